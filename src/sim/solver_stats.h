#pragma once
// Work counters of the simulation, totals since program start; printed once at the end of the sampling run.
struct SolverStats {
    int Funs;  // evaluations of the model
    int Jacs;  // difference Jacobians
    int LUm;   // factorisations of the iteration matrix, failed ones included
    int Slt;   // linear solves with the factors
    int Steps; // accepted steps
};
extern SolverStats Stats;
