#pragma once
// The working state of the high-order Rosenbrock methods (sim/rodas.cpp), a part of every Solver. Its fields start
// at their initial values, so a Solver's `= {}` gives a new simulation for these methods too.
#include "sim/model.h"

// The methods step on their own state, Y at Time, and do not shorten a step to meet the end of an interval: the
// state a caller reads there (Solver::State at Integrator.Time) comes from the last step's interpolant.
struct RodasState {
    bool Started;                            // set by the first step
    double Time;                             // the time of Y: the end of the last accepted step
    double StepSize;                         // h of the next attempt; the first step chooses it
    double Y[NumSpecies];                    // the method's own state at Time
    double Rates[NumSpecies];                // f(Y)
    double Jacobian[NumSpecies][NumSpecies]; // the exact Jacobian at Y, row-major
    // The last accepted step went from StepStart to Time (LastStep long, 0 before the first step), from Start to
    // Y; Dense holds the coefficients of its interpolant (the fourth-order method uses the first two), formed for
    // a step that ends past the end of the interval it was taken for (one that ends earlier is only read there).
    double StepStart;
    double LastStep;
    double Start[NumSpecies];
    double Dense[3][NumSpecies];
    // The step-size control: the error measure of the last accepted step, as its power ErrorExponent (the
    // measure taken as at least 1e-2), and its size (the predictive rule sets the two against the step in hand),
    // and whether the last attempt was rejected.
    double AcceptedErrorPower;
    double AcceptedStep;
    bool Rejected;
    long long RejectedSteps; // rejected attempts, a counter beside Solver::Stats, which counts the rest
    // What the last AdvanceBy left in Solver::State and Integrator.Time. A caller that changes either (to start
    // from another state) has the method start again from there.
    double Shown[NumSpecies];
    double ShownTime;
};
