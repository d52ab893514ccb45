// The one-lane kernels: the templates of the vector kernels on vectors of a single double, so every operation is
// the plain scalar one, in the order each lane of the wider kernels follows. Every build has them, for any
// processor; a build without the x86-64 vector kernels runs them alone.
#include "sim/difference_columns.h"
#include "sim/elimination.h"
#include "sim/kernel_lanes.h"

// One double, in whatever register the target keeps doubles in.
typedef double Single __attribute__((vector_size(sizeof(double))));

// Eight evaluations of one lane.
void DifferenceJacobianOneLane(const RateConstants &constants, const double y[NumSpecies],
                               const double rates[NumSpecies], double jacobian[NumSpecies][NumSpecies]) {
    DifferenceColumns<Single>(constants, y, rates, jacobian);
}

// Rows of eight vectors of one column.
void BuildRowsOneLane(LinearSystem &linear, const double jacobian[NumSpecies][NumSpecies], double hgamma) {
    BuildRows<Single>(linear, jacobian, hgamma);
}

int FactorRowsOneLane(LinearSystem &linear) { return FactorRows<Single>(linear); }
