// The two-lane kernels, in the SSE2 of every x86-64 build.
#include "sim/difference_columns.h"
#include "sim/elimination.h"
#include "sim/kernel_lanes.h"
#include "sim/pair.h"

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
