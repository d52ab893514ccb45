#include "sim/lyapunov.h"

#include <algorithm>
#include <cmath>

#include "sim/kernel_lanes.h"
#include "sim/lu_solve.h"
#include "sim/solver_stats.h"

// ============================================================================================================
// Constants
// ============================================================================================================

// ROS2: (I - gamma h J0) k1 = J0 v, (I - gamma h J0) k2 = J1 (v + h k1) - 2 k1, v1 = v + 3/2 h k1 + 1/2 h k2.
static const double Gamma = 1.7071067811865475; // 1 + 1/sqrt(2)
static const double Weight1 = 1.5;
static const double Weight2 = 0.5;

// A column of the frame that the steps' maps shrink by more than a factor e^-StiffShrink in a mean step takes its
// exponent from its rates. The map of a step of size h follows a direction of exponent L to a relative error of
// about (h L)^2, and shows the shrinking of a stiff one far too weakly (-0.05 per step gives 0.25 %); the rates'
// integral holds an error of a few hundredths per second whatever the exponent, which matters only for the small
// ones. On the default model at Precision 1e-7 the map gives -9.3 and the rates -10.1 for the exponent that both
// give as -10.07 at Precision 1e-9; for the one at -0.79 the map is right and the rates give -0.98.
static const double StiffShrink = 0.05;

// ============================================================================================================
// Small pieces
// ============================================================================================================

static void Product(const double m[NumSpecies][NumSpecies], const double v[NumSpecies], double out[NumSpecies]) {
    for (int i = 0; i < NumSpecies; i++) {
        double sum = 0;
        for (int j = 0; j < NumSpecies; j++) sum += m[i][j] * v[j];
        out[i] = sum;
    }
}

static double Dot(const double a[NumSpecies], const double b[NumSpecies]) {
    double sum = 0;
    for (int i = 0; i < NumSpecies; i++) sum += a[i] * b[i];
    return sum;
}

static void Scale(double v[NumSpecies], double factor) {
    for (int i = 0; i < NumSpecies; i++) v[i] *= factor;
}

static double TraceOf(const double m[NumSpecies][NumSpecies]) {
    double sum = 0;
    for (int i = 0; i < NumSpecies; i++) sum += m[i][i];
    return sum;
}

// Makes the vectors orthonormal in their order: each loses its parts along the ones before it, twice (once is
// not enough after a stiff step, which leaves some of them nearly parallel), and is made of length 1. False when
// one of them has no length left or is not finite.
static bool Orthonormalise(double vectors[][NumSpecies], int count, double lengths[NumSpecies]) {
    for (int c = 0; c < count; c++) {
        for (int pass = 0; pass < 2; pass++)
            for (int j = 0; j < c; j++) {
                const double along = Dot(vectors[j], vectors[c]);
                for (int i = 0; i < NumSpecies; i++) vectors[c][i] -= along * vectors[j][i];
            }
        const double length = std::sqrt(Dot(vectors[c], vectors[c]));
        if (!(length > 0) || !std::isfinite(length)) return false;
        Scale(vectors[c], 1 / length);
        lengths[c] = length;
    }
    return true;
}

// The products, the rates and the trace of the Jacobian just stored, for the vectors at Time.
static void ReadAtTime(TangentState &t) {
    for (int c = 0; c < t.Count; c++) {
        Product(t.Jacobian, t.Vectors[c], t.Products[c]);
        t.Rates[c] = Dot(t.Vectors[c], t.Products[c]);
    }
    t.Trace = TraceOf(t.Jacobian);
}

// ============================================================================================================
// Following the vectors
// ============================================================================================================

void StartTangent(TangentState &tangent, LyapunovSpectrum spectrum, double interval, double time,
                  const double jacobian[NumSpecies][NumSpecies], KernelLanes lanes) {
    TangentState &t = tangent;
    t.Count = spectrum == LyapunovSpectrum::All ? NumSpecies : 1;
    t.Interval = interval;
    t.StartTime = t.Time = t.IntervalStart = time;
    std::copy(&jacobian[0][0], &jacobian[0][0] + NumSpecies * NumSpecies, &t.Jacobian[0][0]);
    for (int c = 0; c < NumSpecies; c++)
        for (int i = 0; i < NumSpecies; i++)
            t.Vectors[c][i] = t.Count == 1 ? 1 / std::sqrt(static_cast<double>(NumSpecies)) : (i == c ? 1.0 : 0.0);
    ReadAtTime(t);
    std::fill(t.Growth, t.Growth + NumSpecies, 0.0);
    std::fill(t.RateGrowth, t.RateGrowth + NumSpecies, 0.0);
    t.Steps = 0;
    t.TraceIntegral = 0;
    t.IntervalEnds.clear();
    t.IntervalGrowth.clear();
    t.Lanes = lanes;
    t.Failed = false;
}

// One ROS2 step of every vector with the factored iteration matrix; Products hold J0 v at the start.
static void StepVectors(TangentState &t, double h, const double jacobian1[NumSpecies][NumSpecies]) {
    for (int c = 0; c < t.Count; c++) {
        double k1[NumSpecies], k2[NumSpecies], y1[NumSpecies];
        for (int i = 0; i < NumSpecies; i++) k1[i] = t.Products[c][i];
        SubstituteFactors(t.Linear, k1);
        for (int i = 0; i < NumSpecies; i++) y1[i] = t.Vectors[c][i] + h * k1[i];
        Product(jacobian1, y1, k2);
        for (int i = 0; i < NumSpecies; i++) k2[i] -= 2 * k1[i];
        SubstituteFactors(t.Linear, k2);
        for (int i = 0; i < NumSpecies; i++) t.Vectors[c][i] += h * (Weight1 * k1[i] + Weight2 * k2[i]);
    }
}

// The end of an interval: its growths are kept, and the largest exponent's vector is made of length 1 again.
static void EndInterval(TangentState &t) {
    if (t.Count == 1) {
        const double length = std::sqrt(Dot(t.Vectors[0], t.Vectors[0]));
        t.Growth[0] = std::log(length);
        Scale(t.Vectors[0], 1 / length);
        Scale(t.Products[0], 1 / length);
    }
    t.IntervalEnds.push_back(t.Time);
    for (int c = 0; c < t.Count; c++) {
        t.IntervalGrowth.push_back(t.Growth[c]);
        t.IntervalGrowth.push_back(t.RateGrowth[c]);
        t.Growth[c] = t.RateGrowth[c] = 0;
    }
    t.IntervalStart = t.Time;
}

void AdvanceTangent(TangentState &tangent, double time, const double jacobian[NumSpecies][NumSpecies]) {
    TangentState &t = tangent;
    if (t.Failed) return;
    const double h = time - t.Time;
    SolverStats uncounted = {}; // the run's counters count the run's own work only
    BuildIterationMatrix(t.Linear, t.Jacobian, Gamma * h, t.Lanes);
    if (FactorLU(t.Linear, uncounted, t.Lanes) != 0) {
        t.Failed = true;
        return;
    }
    StepVectors(t, h, jacobian);
    double lengths[NumSpecies];
    if (t.Count > 1 && !Orthonormalise(t.Vectors, t.Count, lengths)) {
        t.Failed = true;
        return;
    }
    t.Steps += 1;
    const double rates0[NumSpecies] = {t.Rates[0], t.Rates[1], t.Rates[2], t.Rates[3],
                                       t.Rates[4], t.Rates[5], t.Rates[6], t.Rates[7]};
    const double trace0 = t.Trace;
    std::copy(&jacobian[0][0], &jacobian[0][0] + NumSpecies * NumSpecies, &t.Jacobian[0][0]);
    ReadAtTime(t);
    t.Time = time;
    // The rates by the trapezoidal rule across the step, as the method is of second order.
    if (t.Count > 1)
        for (int c = 0; c < t.Count; c++) {
            t.Growth[c] += std::log(lengths[c]);
            t.RateGrowth[c] += 0.5 * h * (rates0[c] + t.Rates[c]);
        }
    t.TraceIntegral += 0.5 * h * (trace0 + t.Trace);
    if (!std::isfinite(t.Vectors[0][0] + t.Products[0][0] + t.TraceIntegral)) {
        t.Failed = true;
        return;
    }
    if (t.Time - t.IntervalStart >= t.Interval) EndInterval(t);
}

// ============================================================================================================
// The estimate
// ============================================================================================================

// The exponent of column c from one of its two records (0: the map's growth, 1: the rates' integral), whose
// current interval holds open so far; with its uncertainty.
static void ExponentOf(const TangentState &t, int c, int record, double open, double span, double &exponent,
                       double &uncertainty) {
    const int intervals = static_cast<int>(t.IntervalEnds.size());
    auto growth = [&](int k) { return t.IntervalGrowth[(k * t.Count + c) * 2 + record]; };
    double total = open;
    for (int k = 0; k < intervals; k++) total += growth(k);
    exponent = total / span;
    // The running estimate at the end of every interval of the second half.
    double running = 0, spread = 0;
    int readings = 1; // the final value itself
    for (int k = 0; k < intervals; k++) {
        running += growth(k);
        const double elapsed = t.IntervalEnds[k] - t.StartTime;
        if (2 * elapsed < span || elapsed >= span) continue;
        spread = std::max(spread, std::fabs(running / elapsed - exponent));
        readings++;
    }
    uncertainty = readings >= 2 ? spread : std::nan("");
}

LyapunovEstimate EstimateLyapunov(const TangentState &tangent) {
    const TangentState &t = tangent;
    LyapunovEstimate estimate = {};
    estimate.Count = t.Count;
    estimate.Span = t.Time - t.StartTime;
    if (t.Failed || !(estimate.Span > 0)) {
        estimate.Failed = true;
        return estimate;
    }
    estimate.MeanTrace = t.TraceIntegral / estimate.Span;
    const double meanStep = t.Steps > 0 ? estimate.Span / t.Steps : estimate.Span;
    for (int c = 0; c < t.Count; c++) {
        // The largest exponent's vector has grown by its length since the current interval began.
        const double open = t.Count == 1 ? std::log(std::sqrt(Dot(t.Vectors[0], t.Vectors[0]))) : t.Growth[c];
        double &exponent = estimate.Exponents[c], &uncertainty = estimate.Uncertainties[c];
        ExponentOf(t, c, 0, open, estimate.Span, exponent, uncertainty);
        if (t.Count > 1 && exponent * meanStep < -StiffShrink)
            ExponentOf(t, c, 1, t.RateGrowth[c], estimate.Span, exponent, uncertainty);
    }
    // Largest first, each with its uncertainty.
    for (int i = 1; i < t.Count; i++)
        for (int j = i; j > 0 && estimate.Exponents[j] > estimate.Exponents[j - 1]; j--) {
            std::swap(estimate.Exponents[j], estimate.Exponents[j - 1]);
            std::swap(estimate.Uncertainties[j], estimate.Uncertainties[j - 1]);
        }
    return estimate;
}

// ============================================================================================================
// The model's Jacobian
// ============================================================================================================

void TangentJacobian(const RateConstants &constants, const double y[NumSpecies],
                     double jacobian[NumSpecies][NumSpecies]) {
    double rates[NumSpecies];
    EvalRates(constants, y, rates);
    DifferenceJacobianInLanes(KernelLanesOfThisCpu(), constants, y, rates, jacobian);
}
