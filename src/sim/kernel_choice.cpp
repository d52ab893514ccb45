// The choice among the kernels' widths. KINOVEX_VECTOR_KERNELS is 1 where the build has the two- and four-lane
// kernels (src/sim/CMakeLists.txt): only there are they called, and only there is the processor asked for AVX.
#include "sim/kernel_lanes.h"

static constexpr bool VectorKernels = KINOVEX_VECTOR_KERNELS;

// The processor's own report, read once when a simulation starts; AVX counts only where the system saves the
// AVX registers too.
KernelLanes KernelLanesOfThisCpu() {
#if KINOVEX_VECTOR_KERNELS
    return __builtin_cpu_supports("avx") ? KernelLanes::Four : KernelLanes::Two;
#else
    return KernelLanes::One;
#endif
}

bool KernelLanesRunHere(KernelLanes lanes) {
    switch (lanes) {
    case KernelLanes::Two: return VectorKernels;
    case KernelLanes::Four: return KernelLanesOfThisCpu() == KernelLanes::Four;
    default: return true;
    }
}

// Eight evaluations of one lane, four of two or two of four.
void DifferenceJacobianInLanes(KernelLanes lanes, const RateConstants &constants, const double y[NumSpecies],
                               const double rates[NumSpecies], double jacobian[NumSpecies][NumSpecies]) {
    if constexpr (VectorKernels) {
        if (lanes == KernelLanes::Four) return DifferenceJacobianFourLanes(constants, y, rates, jacobian);
        if (lanes == KernelLanes::Two) return DifferenceJacobianTwoLanes(constants, y, rates, jacobian);
    }
    DifferenceJacobianOneLane(constants, y, rates, jacobian);
}

void BuildRowsInLanes(KernelLanes lanes, LinearSystem &linear, const double jacobian[NumSpecies][NumSpecies],
                      double hgamma) {
    if constexpr (VectorKernels) {
        if (lanes == KernelLanes::Four) return BuildRowsFourLanes(linear, jacobian, hgamma);
        if (lanes == KernelLanes::Two) return BuildRowsTwoLanes(linear, jacobian, hgamma);
    }
    BuildRowsOneLane(linear, jacobian, hgamma);
}

int FactorRowsInLanes(KernelLanes lanes, LinearSystem &linear) {
    if constexpr (VectorKernels) {
        if (lanes == KernelLanes::Four) return FactorRowsFourLanes(linear);
        if (lanes == KernelLanes::Two) return FactorRowsTwoLanes(linear);
    }
    return FactorRowsOneLane(linear);
}
