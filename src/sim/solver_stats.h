#pragma once
// Work counters of one simulation, totals since it started; printed once at the end of the sampling run.
// They are 64-bit: the default model at Precision 1e-9 takes about 4000 evaluations per time unit, so a run of
// five million samples 0.1 apart, well within the NumPoints a run accepts, passes 2^31 of them.
struct SolverStats {
    long long Funs;  // evaluations of the model
    long long Jacs;  // difference Jacobians
    long long LUm;   // factorisations of the iteration matrix, failed ones included
    long long Slt;   // linear solves with the factors
    long long Steps; // accepted steps
};
