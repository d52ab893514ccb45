#include "sim/maxima.h"

#include <algorithm>
#include <cmath>

// ============================================================================================================
// Extrema between steps
// ============================================================================================================

// Bisections of the cubic's slope: each halves the part of the step that holds the extremum, so 60 of them leave
// it within the rounding of the time.
static const int Bisections = 60;

// The cubic p(u), u from 0 to 1 across a step of length h, that has the value and rate of the species at both
// ends (Hermite's). Its slope in u is a*u*u + b*u + c; it is h*rate0 at u = 0 and h*rate1 at u = 1.
struct StepCubic {
    double y0, y1, d0, d1; // the values and the rates times h at both ends
    double a, b, c;        // the slope's coefficients
};

static StepCubic CubicOfStep(double h, double y0, double rate0, double y1, double rate1) {
    const double d0 = h * rate0, d1 = h * rate1;
    return {y0, y1, d0, d1, 6 * y0 + 3 * d0 - 6 * y1 + 3 * d1, -6 * y0 - 4 * d0 + 6 * y1 - 2 * d1, d0};
}

static double SlopeAt(const StepCubic &p, double u) { return p.c + u * (p.b + u * p.a); }

static double ValueAt(const StepCubic &p, double u) {
    const double u2 = u * u, u3 = u2 * u;
    return p.y0 * (2 * u3 - 3 * u2 + 1) + p.d0 * (u3 - 2 * u2 + u) + p.y1 * (3 * u2 - 2 * u3) + p.d1 * (u3 - u2);
}

// The place in 0..1 where the slope, of the sign of the step's start there, changes sign: the slope is a quadratic
// with opposite signs (or a zero) at the ends, so exactly one of its roots lies between them.
static double SlopeRoot(const StepCubic &p) {
    const bool risingAtStart = SlopeAt(p, 0) > 0;
    double low = 0, high = 1;
    for (int i = 0; i < Bisections; i++) {
        const double middle = 0.5 * (low + high);
        if ((SlopeAt(p, middle) > 0) == risingAtStart)
            low = middle;
        else
            high = middle;
    }
    return 0.5 * (low + high);
}

void StartMaxima(MaximaSearch &search, int species, double time, const double y[NumSpecies],
                 const double rates[NumSpecies]) {
    search.Species = species;
    search.Start = time;
    search.Time = time;
    search.Value = y[species];
    search.Rate = rates[species];
    search.Low = search.High = search.Value;
    search.Maxima.clear();
    search.Minima.clear();
    search.CandidateKind = 0;
}

void KeepCandidate(MaximaSearch &search, Extremum next) {
    (search.CandidateKind > 0 ? search.Maxima : search.Minima).push_back(search.Candidate);
    search.Candidate = next;
    search.CandidateKind = -search.CandidateKind;
}

void AddExtremum(MaximaSearch &search, double time, double value, double rate) {
    const double h = time - search.Time;
    const StepCubic cubic = CubicOfStep(h, search.Value, search.Rate, value, rate);
    const double u = SlopeRoot(cubic);
    const Extremum found = {search.Time + u * h, ValueAt(cubic, u)};
    const int kind = search.Rate > 0 ? 1 : -1;
    if (kind > 0)
        search.High = std::max(search.High, found.Value);
    else
        search.Low = std::min(search.Low, found.Value);
    if (search.CandidateKind == 0) {
        search.Candidate = found;
        search.CandidateKind = kind;
    } else if (kind == search.CandidateKind) {
        if (kind * (found.Value - search.Candidate.Value) > 0) search.Candidate = found;
    } else if (LeftCandidate(search, found.Value)) {
        KeepCandidate(search, found);
    }
    // Otherwise a turn back within the tolerance, which is no extremum, or one beyond the candidate, where the
    // step's end takes the candidate further.
}

static bool SameValue(double a, double b) {
    return std::fabs(a - b) <= RepeatTolerance * std::max(std::fabs(a), std::fabs(b));
}

// ============================================================================================================
// The class
// ============================================================================================================

// The number of values that differ from all others: the sorted values, split wherever two neighbours differ.
static int DistinctValues(const Extremum *extrema, int count) {
    std::vector<double> values(count);
    for (int i = 0; i < count; i++) values[i] = extrema[i].Value;
    std::sort(values.begin(), values.end());
    int distinct = count > 0 ? 1 : 0;
    for (int i = 1; i < count; i++) distinct += !SameValue(values[i - 1], values[i]);
    return distinct;
}

// The smallest N for which every maximum repeats the one N before it, with at least N such pairs (the pattern
// seen twice); 0 when there is none.
static int RepeatOrder(const std::vector<Extremum> &maxima) {
    const int count = static_cast<int>(maxima.size());
    for (int order = 1; 2 * order <= count; order++) {
        bool repeats = true;
        for (int i = order; i < count && repeats; i++) repeats = SameValue(maxima[i].Value, maxima[i - order].Value);
        if (repeats) return order;
    }
    return 0;
}

// The mean and the standard deviation of the times between maxima lag apart.
static void MeanSpacing(const std::vector<Extremum> &maxima, int lag, double &mean, double &spread) {
    const int pairs = static_cast<int>(maxima.size()) - lag;
    double sum = 0;
    for (int i = 0; i < pairs; i++) sum += maxima[i + lag].Time - maxima[i].Time;
    mean = sum / pairs;
    double squares = 0;
    for (int i = 0; i < pairs; i++) {
        const double d = maxima[i + lag].Time - maxima[i].Time - mean;
        squares += d * d;
    }
    spread = pairs > 1 ? std::sqrt(squares / (pairs - 1)) : 0.0;
}

AttractorSummary SummariseMaxima(const MaximaSearch &search) {
    AttractorSummary summary = {};
    const std::vector<Extremum> &maxima = search.Maxima;
    const int count = static_cast<int>(maxima.size());
    summary.Amplitude = search.High - search.Low;
    const bool still = SameValue(search.High, search.Low);
    // A run that spans no time (DeltaSolve 0) says nothing of where the species goes.
    if (!(search.Time > search.Start)) {
        summary.Class = AttractorClass::TooShort;
        return summary;
    }
    if (still || count == 0) {
        // No oscillation; without a maximum the species may also still be on its way.
        summary.Class = still ? AttractorClass::SteadyState : AttractorClass::TooShort;
        return summary;
    }
    if (count == 1) {
        summary.Class = AttractorClass::TooShort;
        summary.DistinctMaxima = 1;
        return summary;
    }
    summary.MinSpacing = summary.MaxSpacing = maxima[1].Time - maxima[0].Time;
    for (int i = 2; i < count; i++) {
        const double spacing = maxima[i].Time - maxima[i - 1].Time;
        summary.MinSpacing = std::min(summary.MinSpacing, spacing);
        summary.MaxSpacing = std::max(summary.MaxSpacing, spacing);
    }
    // An oscillation that has died down: its swings shrank within the tolerance, and nothing has counted for
    // longer than two of its longest cycles.
    const double lastTurn = std::max(maxima.back().Time, search.Minima.empty() ? 0.0 : search.Minima.back().Time);
    if (search.Time - lastTurn > 2 * summary.MaxSpacing) {
        const double amplitude = summary.Amplitude;
        summary = {};
        summary.Class = AttractorClass::SteadyState;
        summary.Amplitude = amplitude;
        return summary;
    }
    const int order = RepeatOrder(maxima);
    if (order == 0) {
        summary.Class = AttractorClass::Irregular;
        summary.DistinctMaxima = DistinctValues(maxima.data(), count);
        MeanSpacing(maxima, 1, summary.Period, summary.PeriodSpread);
        return summary;
    }
    summary.Class = AttractorClass::Periodic;
    summary.Order = order;
    summary.DistinctMaxima = DistinctValues(maxima.data(), order);
    summary.Cycles = (count - 1) / order;
    MeanSpacing(maxima, order, summary.Period, summary.PeriodSpread);
    return summary;
}
