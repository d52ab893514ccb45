#pragma once
// The reaction model at two states at once, one per lane, for the difference Jacobian's perturbed evaluations.
// Lane l of every result is, to the bit, what EvalRates gives for lane l of y.
#include "sim/model.h"
#include "sim/pair.h"

// Writes f = dy/dt at each lane of y; like EvalRates, keeps no state and counts nothing.
void EvalRatesPair(const RateConstants &constants, const Pair y[NumSpecies], Pair f[NumSpecies]);
