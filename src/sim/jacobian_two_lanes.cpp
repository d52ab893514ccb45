// The two-lane Jacobian kernel, in the SSE2 of every x86-64 build, and the choice between it and the four-lane one.
#include "sim/jacobian_lanes.h"
#include "sim/model_pair.h"

// The processor's own report, read once when a simulation starts; AVX counts only where the system saves the
// AVX registers too.
JacobianLanes JacobianLanesOfThisCpu() {
    return __builtin_cpu_supports("avx") ? JacobianLanes::Four : JacobianLanes::Two;
}

// Four evaluations of two lanes: lanes 0 and 1 of evaluation c are y with y[2c] and y[2c+1] moved by their
// increments, and lane l of row i is df[i]/dy[2c+l], so the evaluation gives two neighbouring columns of the
// Jacobian. The constants and the rates at y are put into both lanes once, for all four evaluations.
void DifferenceJacobianTwoLanes(const RateConstants &constants, const double y[NumSpecies],
                                const double increments[NumSpecies], const double rates[NumSpecies],
                                double jacobian[NumSpecies][NumSpecies]) {
    const PairConstants k = PairConstantsOf(constants);
    Pair ratesAtY[NumSpecies];
    for (int i = 0; i < NumSpecies; i++) ratesAtY[i] = Pair{rates[i], rates[i]};
#pragma GCC unroll 4
    for (int c = 0; c < NumSpecies / 2; c++) {
        const int j = 2 * c;
        const Pair d = LoadPair(&increments[j]);
        const Pair moved = LoadPair(&y[j]) + d; // lane l: y[j+l] + increments[j+l]
        Pair perturbed[NumSpecies], p[NumSpecies];
        for (int i = 0; i < NumSpecies; i++) perturbed[i] = Pair{y[i], y[i]};
        perturbed[j] = Pair{moved[0], y[j]};
        perturbed[j + 1] = Pair{y[j + 1], moved[1]};
        EvalRatesPair(k, perturbed, p);
        const Pair r = 1.0 / d;
        for (int i = 0; i < NumSpecies; i++) StorePair(&jacobian[i][j], (p[i] - ratesAtY[i]) * r);
    }
}
