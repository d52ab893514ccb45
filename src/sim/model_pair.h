#pragma once
// The reaction model at two states at once, one per lane, for the difference Jacobian's perturbed evaluations.
// Lane l of every result is, to the bit, what EvalRates gives for lane l of y.
#include "sim/model.h"
#include "sim/pair.h"

// The rate constants with each one in both lanes, formed once for a batch of evaluations: the evaluations then
// read their constants as whole vectors, with no copying of a constant into the second lane each time.
struct PairConstants {
    Pair k[NumRateConstants];
};
PairConstants PairConstantsOf(const RateConstants &constants);

// Writes f = dy/dt at each lane of y; like EvalRates, keeps no state and counts nothing.
void EvalRatesPair(const PairConstants &constants, const Pair y[NumSpecies], Pair f[NumSpecies]);
