#pragma once
// The reaction model: the right-hand side f of dy/dt = f(y) for the eight-variable Belousov-Zhabotinsky scheme.
// The species in the order of y, with their names, are in sim/species.h.

enum { NumSpecies = 8, NumRateConstants = 18 };

// The eighteen rate constants k[0..17], fixed for the whole of a simulation; only the model reads them.
struct RateConstants {
    double k[NumRateConstants];
};

// The concentrations y[0..7] being integrated: set to the initial concentrations, advanced in place by the
// integrator, read by the sampling run after every interval.
struct StateVector {
    double y[NumSpecies];
};

// Writes f = dy/dt at y into f[0..7]. Keeps no state and counts nothing (its callers advance Funs). The
// integrator evaluates the same expressions inline, from sim/rates_of.h, so that y and f stay in registers.
void EvalRates(const RateConstants &constants, const double y[NumSpecies], double f[NumSpecies]);
