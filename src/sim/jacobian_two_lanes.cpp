// The two-lane Jacobian kernel, in the SSE2 of every x86-64 build, and the choice between it and the four-lane one.
#include "sim/difference_columns.h"
#include "sim/jacobian_lanes.h"
#include "sim/pair.h"

// The processor's own report, read once when a simulation starts; AVX counts only where the system saves the
// AVX registers too.
JacobianLanes JacobianLanesOfThisCpu() {
    return __builtin_cpu_supports("avx") ? JacobianLanes::Four : JacobianLanes::Two;
}

// Four evaluations of two lanes.
void DifferenceJacobianTwoLanes(const RateConstants &constants, const double y[NumSpecies], const double rates[NumSpecies],
                                double jacobian[NumSpecies][NumSpecies]) {
    DifferenceColumns<Pair>(constants, y, rates, jacobian);
}
