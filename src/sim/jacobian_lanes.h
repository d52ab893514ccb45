#pragma once
// The difference Jacobian's eight perturbed evaluations of the model, as lanes of vectors: two lanes in SSE2
// registers, which every x86-64 processor has, or four in AVX registers where the processor has them. Both give
// the same bits: every lane does the scalar operations in the scalar order.
#include "sim/model.h"

// How many perturbed states one vector evaluation of the model takes. ForThisCpu (the value of a new Solver)
// becomes Four or Two at the first step, by what the processor offers; a test may set Two or Four before.
enum class JacobianLanes { ForThisCpu, Two, Four };

JacobianLanes JacobianLanesOfThisCpu();

// Forward differences: column j of the Jacobian is (f(y + d e_j) - rates) * (1 / d), rates being f(y) and d the
// increment of y[j], 1e-7 |y[j]| and at least 1e-12; jacobian is row-major, jacobian[i][j] = df[i]/dy[j]. The
// four-lane kernel needs a processor with AVX.
void DifferenceJacobianTwoLanes(const RateConstants &constants, const double y[NumSpecies], const double rates[NumSpecies],
                                double jacobian[NumSpecies][NumSpecies]);
void DifferenceJacobianFourLanes(const RateConstants &constants, const double y[NumSpecies], const double rates[NumSpecies],
                                 double jacobian[NumSpecies][NumSpecies]);
