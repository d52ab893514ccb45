// The four-lane kernels. This file alone is compiled with AVX (never FMA), and it includes nothing that other
// files compile as well apart from declarations and templates of internal linkage, so no AVX instruction reaches
// code that runs on a processor without AVX.
#include "sim/difference_columns.h"
#include "sim/elimination.h"
#include "sim/kernel_lanes.h"

// Four doubles in one AVX register; each operation does, lane by lane, exactly the scalar operation.
typedef double Quad __attribute__((vector_size(4 * sizeof(double))));

// Two evaluations of four lanes.
void DifferenceJacobianFourLanes(const RateConstants &constants, const double y[NumSpecies],
                                 const double rates[NumSpecies], double jacobian[NumSpecies][NumSpecies]) {
    DifferenceColumns<Quad>(constants, y, rates, jacobian);
}

// Rows of two vectors of four columns.
void BuildRowsFourLanes(LinearSystem &linear, const double jacobian[NumSpecies][NumSpecies], double hgamma) {
    BuildRows<Quad>(linear, jacobian, hgamma);
}

int FactorRowsFourLanes(LinearSystem &linear) { return FactorRows<Quad>(linear); }
