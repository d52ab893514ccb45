#pragma once
// Lyapunov exponents of a trajectory from its tangent (variational) equation d/dt v = J(y(t)) v, integrated along
// the integrator's accepted steps with the Jacobian at both ends of each step.
//  - The largest exponent: one tangent vector, renormalised to length 1 at the end of every Interval; the exponent
//    is the sum of the logarithms of its growths over the time they took.
//  - All eight: an orthonormal frame of eight tangent vectors, made orthonormal again after every step by QR
//    (Gram-Schmidt, twice). The exponent of column i is the time average of the logarithm of its length after
//    each step (the diagonal of R), as for the largest; for the stiff columns it is the time average of its rate
//    q_i . J q_i instead, the diagonal of the Jacobian in the frame. Across a step of 0.1 s a direction with a
//    rate of -1e4 /s shrinks by e^-1000, below any double, and the step's map, stable as it is, shrinks it by
//    far less; its rate is an ordinary number. The frame's directions come from the maps, which keep the
//    stiff directions' order.
// Each step is one of ROS2, the two-stage linearly implicit method of second order for any matrix in its
// iteration matrix and L-stable with the Jacobian there: the tangent equation is as stiff as the model. The state
// is the caller's, one per simulation; the Jacobians come from the caller (TangentJacobian for the model).
#include <vector>

#include "sim/kernel_lanes.h"
#include "sim/lu.h"
#include "sim/model.h"

enum class LyapunovSpectrum { Largest, All };

// The tangent vectors between steps, owned by the caller; StartTangent sets it up.
struct TangentState {
    int Count;              // vectors followed: 1 for the largest exponent, NumSpecies for all
    double Interval;        // time between two renormalisations (Largest) or two readings of the running estimate
    double StartTime, Time; // the start of the analysis and the end of the last step
    double IntervalStart;   // the time the current interval began
    double Jacobian[NumSpecies][NumSpecies]; // J at Time, row-major
    double Vectors[NumSpecies][NumSpecies];  // Vectors[c]: tangent vector c at Time
    double Products[NumSpecies][NumSpecies]; // Products[c] = J Vectors[c]
    double Rates[NumSpecies];                // All: Vectors[c] . Products[c] at Time
    double Trace;                            // the trace of J at Time
    double Growth[NumSpecies];     // within the current interval: the log of each vector's growth by the maps
    double RateGrowth[NumSpecies]; // All: within the current interval, the integral of each column's rate
    double TraceIntegral;      // the integral of the trace since StartTime
    std::vector<double> IntervalEnds;   // the time each interval ended
    std::vector<double> IntervalGrowth; // per interval and vector, Growth and RateGrowth at its end
    long long Steps;                    // steps taken since StartTime
    LinearSystem Linear;       // the iteration matrix of the step: I - gamma h J at the step's start
    KernelLanes Lanes;
    bool Failed;               // an iteration matrix was singular or a vector stopped being finite: no estimate
};

// Starts following the tangent vectors at time, where the Jacobian is jacobian: the largest exponent from the
// vector (1, 1, ..., 1) made of length 1, or all of them from the unit vectors. lanes picks the kernels.
void StartTangent(TangentState &tangent, LyapunovSpectrum spectrum, double interval, double time,
                  const double jacobian[NumSpecies][NumSpecies], KernelLanes lanes);
// Takes the tangent vectors across the step from tangent.Time to time, where the Jacobian is jacobian.
void AdvanceTangent(TangentState &tangent, double time, const double jacobian[NumSpecies][NumSpecies]);

// The exponents so far, in 1/s (the model's time unit), largest first for All; each with its uncertainty: the
// largest distance of the running estimate, read at the end of every interval of the second half of the span,
// from the final value (NaN when fewer than two readings fall there). Failed: the tangent equation could not be
// followed, and nothing else holds.
struct LyapunovEstimate {
    int Count;
    double Exponents[NumSpecies];
    double Uncertainties[NumSpecies];
    double MeanTrace; // the time average of the Jacobian's trace over the span (All)
    double Span;      // the time the estimate covers
    bool Failed;
};
LyapunovEstimate EstimateLyapunov(const TangentState &tangent);

// The model's Jacobian at y for the tangent equation: the integrator's forward differences, in the kernel of this
// processor. The rates are of second degree in the concentrations, so the differences are off only by half the
// increment (1e-7 of y) times the second derivative: on the default model the largest exponent moves by 7e-7 /s
// against central differences, which are exact but for rounding and cost twice as much.
void TangentJacobian(const RateConstants &constants, const double y[NumSpecies],
                     double jacobian[NumSpecies][NumSpecies]);
