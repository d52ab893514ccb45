/*
 * Follows a sampling run through the solver's step callback and turns what was gathered into text,
 * a status line or a JSON file. StartRunAnalysis seeds the maxima search and, on request, the
 * tangent equation at the solver's present state, then hooks FollowAcceptedStep, which feeds both
 * until StopRunAnalysis unhooks it. The solver holds a bare pointer to the analysis meanwhile, so
 * the analysis must stay where it is. The writers change nothing in it and summarise the maxima
 * anew at each call.
 */
#include "app/run_analysis.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/file_writer.h"
#include "sim/exact_jacobian.h"
#include "sim/species.h"

// ---------------------------------------------------------------------------------------------------------------
// Following the steps
// ---------------------------------------------------------------------------------------------------------------

// The Jacobian the tangent equation takes at the solver's state: the exact one of the high-order methods, which
// they have at the end of every step, or the built-in method's forward differences.
static void JacobianForTangent(const Solver &solver, double jacobian[NumSpecies][NumSpecies]) {
    // Start and steps both choose here, so the tangent equation gets one kind of Jacobian
    // throughout a run.
    if (solver.Method == IntegrationMethod::BuiltIn)
        TangentJacobian(solver.Constants, solver.State.y, jacobian);
    else
        ExactJacobian(solver.Constants, solver.State.y, jacobian);
}

// The context is the RunAnalysis that StartRunAnalysis stored beside the hook. The rates come from
// the integrator for either method here, while the start has to evaluate them for a high-order
// one.
static void FollowAcceptedStep(void *context, const Solver &solver) {
    RunAnalysis &analysis = *static_cast<RunAnalysis *>(context);
    FollowStep(analysis.maxima, solver.Integrator.Time, solver.State.y, solver.Integrator.Rates);
    // Without a request the tangent state was never started and must not be advanced; returning
    // here also spares a Jacobian at each step.
    if (analysis.request.lyapunov == LyapunovRequest::None) return;
    double jacobian[NumSpecies][NumSpecies];
    JacobianForTangent(solver, jacobian);
    AdvanceTangent(analysis.tangent, solver.Integrator.Time, jacobian);
}

// The request must be set before this call, and the solver must stand where the samples begin,
// since its time and state become the first point of the search.
void StartRunAnalysis(RunAnalysis &analysis, Solver &solver) {
    const double time = solver.Integrator.Time;
    // The built-in method keeps the rates of its state; a high-order method's state between intervals comes from
    // its interpolant, with no rates beside it.
    double rates[NumSpecies];
    if (solver.Method == IntegrationMethod::BuiltIn)
        std::memcpy(rates, solver.Integrator.Rates, sizeof rates);
    else
        EvalRates(solver.Constants, solver.State.y, rates);
    StartMaxima(analysis.maxima, analysis.request.species, time, solver.State.y, rates);
    if (analysis.request.lyapunov != LyapunovRequest::None) {
        double jacobian[NumSpecies][NumSpecies];
        JacobianForTangent(solver, jacobian);
        const LyapunovSpectrum spectrum =
            analysis.request.lyapunov == LyapunovRequest::All ? LyapunovSpectrum::All : LyapunovSpectrum::Largest;
        // The tangent equation starts from the same time and state as the maxima search, so both
        // cover the same stretch of the trajectory.
        StartTangent(analysis.tangent, spectrum, LyapunovInterval, time, jacobian, solver.Integrator.Lanes);
    }
    // The hook goes in last: the first step then finds the search and the tangent state ready.
    analysis.started = true;
    solver.Control.onStep = FollowAcceptedStep;
    solver.Control.stepContext = &analysis;
}

// What was gathered stays in the analysis; the solver merely forgets its address. It does no harm
// when no analysis was started, and the sampling loop calls it in that case too.
void StopRunAnalysis(Solver &solver) {
    solver.Control.onStep = nullptr;
    solver.Control.stepContext = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------------------------------------------

// The lowest and highest of the first count maxima: the values of one period's maxima.
static void ValueRange(const MaximaSearch &maxima, int count, double &low, double &high) {
    // Maxima[0] is read before the loop, so count must lie between 1 and the number of maxima
    // found. Values 3, 5, 4 with count 2 give low 3 and high 5.
    low = high = maxima.Maxima[0].Value;
    for (int i = 1; i < count; i++) {
        low = std::fmin(low, maxima.Maxima[i].Value);
        high = std::fmax(high, maxima.Maxima[i].Value);
    }
}

// "3.09e-03 +- 9.7e-04", or "3.09e-03 (too short to tell how exact)" without an uncertainty.
static std::string ExponentText(double exponent, double uncertainty) {
    // A NaN uncertainty means that none could be told. The %g format keeps plain decimals down to
    // 0.0001: 0.00309 and 0.00097 give "0.00309 +- 0.00097", while 0.00003 gives "3e-05".
    char text[64];
    if (std::isnan(uncertainty))
        std::snprintf(text, sizeof text, "%.3g (the run is too short to tell its uncertainty)", exponent);
    else
        std::snprintf(text, sizeof text, "%.3g +- %.2g", exponent, uncertainty);
    return text;
}

// The result has no line feed at its end, because WriteAnalysis may append the exponents to the
// same line.
static std::string ClassText(const RunAnalysis &analysis, const AttractorSummary &summary) {
    const MaximaSearch &maxima = analysis.maxima;
    const char *name = SpeciesNames[maxima.Species];
    char text[256];
    switch (summary.Class) {
    case AttractorClass::SteadyState:
        // The level is taken from the search itself, not from the summary.
        std::snprintf(text, sizeof text, "%s: steady state at %.4e mol/L", name, maxima.Value);
        break;
    case AttractorClass::TooShort:
        std::snprintf(text, sizeof text, "%s: fewer than two maxima in the run (%zu): too short for a period", name,
                      maxima.Maxima.size());
        break;
    case AttractorClass::Irregular:
        std::snprintf(text, sizeof text, "%s: irregular, %zu maxima %.4g to %.4g s apart", name, maxima.Maxima.size(),
                      summary.MinSpacing, summary.MaxSpacing);
        break;
    case AttractorClass::Periodic: {
        double low, high;
        ValueRange(maxima, summary.Order, low, high);
        // Order 1 leaves this empty, for "period 97.06 s"; order 2 makes it " 2,", for "period 2,
        // 194.1 s".
        char order[24] = "";
        if (summary.Order > 1) std::snprintf(order, sizeof order, " %d,", summary.Order);
        // With one distinct maximum a range would show the same level twice, so high stands for it
        // alone.
        if (summary.DistinctMaxima == 1)
            std::snprintf(text, sizeof text, "%s: period%s %.4g s (1 maximum, %.4e mol/L), %d cycles", name, order,
                          summary.Period, high, summary.Cycles);
        else
            std::snprintf(text, sizeof text, "%s: period%s %.4g s (%d maxima, %.4e to %.4e mol/L), %d cycles", name,
                          order, summary.Period, summary.DistinctMaxima, low, high, summary.Cycles);
        break;
    }
    }
    return text;
}

void WriteAnalysis(const RunAnalysis &analysis, const Console &console) {
    // A run that ended during the transient never started its analysis and writes nothing.
    if (!analysis.started) return;
    std::string line = ClassText(analysis, SummariseMaxima(analysis.maxima));
    if (analysis.request.lyapunov != LyapunovRequest::None) {
        const LyapunovEstimate estimate = EstimateLyapunov(analysis.tangent);
        // A failed estimate is reported in words, and its exponents are not read.
        if (estimate.Failed) {
            line += "; the tangent equation could not be followed: no Lyapunov exponent";
        } else {
            line += "; largest Lyapunov exponent " + ExponentText(estimate.Exponents[0], estimate.Uncertainties[0]) +
                    " /s";
            // The first exponent is already on the line above; a whole spectrum gets a second line
            // that lists it again with the others.
            if (estimate.Count > 1) {
                double sum = 0;
                line += "\nLyapunov exponents (/s):";
                for (int i = 0; i < estimate.Count; i++) {
                    line += (i == 0 ? " " : ", ") + ExponentText(estimate.Exponents[i], estimate.Uncertainties[i]);
                    sum += estimate.Exponents[i];
                }
                char closing[128];
                // The exponents of a full spectrum add up to the mean trace of the Jacobian along
                // the trajectory, so the two numbers side by side show how well the tangent
                // equation was followed.
                std::snprintf(closing, sizeof closing, "; sum %.6g /s, mean trace of the Jacobian %.6g /s", sum,
                              estimate.MeanTrace);
                line += closing;
            }
        }
    }
    // The text goes in as an argument, not as the format, so a percent sign in it would be
    // harmless.
    Warn(console, "%s\n", line.c_str());
}

// An irregular run gets no number, because its summary's Period is a mean spacing and not a
// period.
void AnalysisStatus(const RunAnalysis &analysis, char *text, size_t size) {
    const AttractorSummary summary = SummariseMaxima(analysis.maxima);
    switch (summary.Class) {
    case AttractorClass::SteadyState: std::snprintf(text, size, "steady state"); break;
    case AttractorClass::TooShort: std::snprintf(text, size, "no period: too few maxima"); break;
    case AttractorClass::Irregular: std::snprintf(text, size, "irregular"); break;
    case AttractorClass::Periodic:
        if (summary.Order == 1)
            std::snprintf(text, size, "period %.4g s", summary.Period);
        else
            std::snprintf(text, size, "period %d, %.4g s", summary.Order, summary.Period);
        break;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// JSON
// ---------------------------------------------------------------------------------------------------------------

// A number as JSON has it: the shortest text that reads back to the same double; null for what JSON cannot hold.
static void PutNumber(std::string &json, double value) {
    // Callers pass NAN on purpose for a value that does not apply, and it becomes null here.
    if (!std::isfinite(value)) {
        json += "null";
        return;
    }
    char text[32];
    // Seventeen significant digits identify every double, at times with more digits than needed:
    // 0.1 becomes 0.10000000000000001. The longest results, such as -1.7976931348623157e+308, take
    // 24 characters, so text holds them all.
    std::snprintf(text, sizeof text, "%.17g", value);
    json += text;
}

// The comma comes first, so another member must already stand in the object. The name is written
// without escaping and must need none.
static void PutField(std::string &json, const char *name, double value) {
    json += ", \"";
    json += name;
    json += "\": ";
    PutNumber(json, value);
}

static void PutExtrema(std::string &json, const char *name, const std::vector<Extremum> &extrema) {
    json += ",\n \"";
    json += name;
    json += "\": [";
    // No extrema leave an empty array, "[]"; otherwise each gets a line of its own.
    for (size_t i = 0; i < extrema.size(); i++) {
        json += i == 0 ? "\n  {\"time\": " : ",\n  {\"time\": ";
        PutNumber(json, extrema[i].Time);
        json += ", \"value\": ";
        PutNumber(json, extrema[i].Value);
        json += "}";
    }
    json += "]";
}

static void PutExponents(std::string &json, const char *name, const LyapunovEstimate &estimate, bool uncertainty) {
    json += ", \"";
    json += name;
    json += "\": [";
    for (int i = 0; i < estimate.Count; i++) {
        if (i > 0) json += ", ";
        // An unknown uncertainty is written as null instead of being left out, so both arrays have
        // the same length and equal positions belong together.
        PutNumber(json, uncertainty ? estimate.Uncertainties[i] : estimate.Exponents[i]);
    }
    json += "]";
}

const char *AttractorClassName(AttractorClass c) {
    switch (c) {
    case AttractorClass::SteadyState: return "steady state";
    case AttractorClass::Periodic: return "periodic";
    case AttractorClass::Irregular: return "irregular";
    case AttractorClass::TooShort: return "too short";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

// The outer object has the same keys whatever the class; a value that does not apply is null, so a
// reader need not test for missing keys.
static std::string AnalysisJson(const RunAnalysis &analysis) {
    const AttractorSummary summary = SummariseMaxima(analysis.maxima);
    const bool periodic = summary.Class == AttractorClass::Periodic;
    const bool spaced = periodic || summary.Class == AttractorClass::Irregular;
    std::string json = "{\"species\": \"";
    json += SpeciesNames[analysis.maxima.Species];
    json += "\", \"index\": " + std::to_string(analysis.maxima.Species);
    json += ", \"class\": \"";
    json += AttractorClassName(summary.Class);
    json += "\", \"order\": " + std::to_string(summary.Order);
    // The summary's Period has two meanings. A periodic run with 97.06 writes it as "period" and
    // null as "mean_spacing"; an irregular one does the reverse. The spreads follow the same rule.
    PutField(json, "period", periodic ? summary.Period : NAN);
    PutField(json, "period_spread", periodic ? summary.PeriodSpread : NAN);
    json += ", \"cycles\": " + std::to_string(summary.Cycles);
    json += ",\n \"distinct_maxima\": " + std::to_string(summary.DistinctMaxima);
    PutField(json, "amplitude", summary.Amplitude);
    PutField(json, "mean_spacing", summary.Class == AttractorClass::Irregular ? summary.Period : NAN);
    PutField(json, "spacing_spread", summary.Class == AttractorClass::Irregular ? summary.PeriodSpread : NAN);
    PutField(json, "min_spacing", spaced ? summary.MinSpacing : NAN);
    PutField(json, "max_spacing", spaced ? summary.MaxSpacing : NAN);
    PutExtrema(json, "maxima", analysis.maxima.Maxima);
    PutExtrema(json, "minima", analysis.maxima.Minima);
    json += ",\n \"lyapunov\": ";
    // The value takes one of three forms: null when not requested, an object with just "failed",
    // or the full result.
    if (analysis.request.lyapunov == LyapunovRequest::None) {
        json += "null";
    } else {
        const LyapunovEstimate estimate = EstimateLyapunov(analysis.tangent);
        if (estimate.Failed) {
            json += "{\"failed\": true}";
        } else {
            json += "{\"method\": \"tangent equation\"";
            PutExponents(json, "exponents", estimate, false);
            PutExponents(json, "uncertainties", estimate, true);
            PutField(json, "span", estimate.Span);
            // As in the text, the mean trace is given only beside several exponents, whose sum it
            // can be compared with.
            PutField(json, "mean_trace", estimate.Count > 1 ? estimate.MeanTrace : NAN);
            json += "}";
        }
    }
    json += "}\n";
    return json;
}

// An error in opening returns before the JSON is built; after that, the result of Finish is what
// the caller gets.
int SaveAnalysis(const RunAnalysis &analysis, const char *file) {
    OutputFile output;
    if (const int error = output.Open(file)) return error;
    output.Writer().Put(AnalysisJson(analysis));
    return output.Finish();
}
