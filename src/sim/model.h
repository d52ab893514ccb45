#pragma once
// The reaction model: the right-hand side f of dy/dt = f(y) for the eight-variable Belousov-Zhabotinsky scheme.
// Species, in the order of y: Br-, HBrO2, HOBr, BrO2*, Ce(IV), Br2, MA*, Br*.

enum { NumSpecies = 8, NumRateConstants = 18 };

// The eighteen rate constants k[0..17]. The parameter reader fills the one instance before the integration
// starts; only EvalRates reads it.
struct RateConstants {
    double k[NumRateConstants];
};
extern RateConstants Constants;

// The concentrations y[0..7] being integrated. The parameter reader sets them to the initial concentrations, the
// integrator advances them in place, the sampling run reads them after every interval.
struct StateVector {
    double y[NumSpecies];
};
extern StateVector State;

// Writes f = dy/dt at y into f[0..7]. Keeps no state and counts nothing (its callers advance Stats.Funs).
void EvalRates(const double y[NumSpecies], double f[NumSpecies]);
