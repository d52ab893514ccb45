// The two-lane kernels, in the SSE2 of every x86-64 build, and the choice between them and the four-lane ones.
#include "sim/difference_columns.h"
#include "sim/elimination.h"
#include "sim/kernel_lanes.h"
#include "sim/pair.h"

// The processor's own report, read once when a simulation starts; AVX counts only where the system saves the
// AVX registers too.
KernelLanes KernelLanesOfThisCpu() {
    return __builtin_cpu_supports("avx") ? KernelLanes::Four : KernelLanes::Two;
}

// Four evaluations of two lanes.
void DifferenceJacobianTwoLanes(const RateConstants &constants, const double y[NumSpecies],
                                const double rates[NumSpecies], double jacobian[NumSpecies][NumSpecies]) {
    DifferenceColumns<Pair>(constants, y, rates, jacobian);
}

// Rows of four vectors of two columns.
void BuildRowsTwoLanes(LinearSystem &linear, const double jacobian[NumSpecies][NumSpecies], double hgamma) {
    BuildRows<Pair>(linear, jacobian, hgamma);
}

int FactorRowsTwoLanes(LinearSystem &linear) { return FactorRows<Pair>(linear); }
