#pragma once
// The simulation's vector kernels, each in two widths: two lanes in SSE2 registers, which every x86-64 processor
// has, or four in AVX registers where the processor has them. The difference Jacobian evaluates the model on as
// many perturbed states at once; building and factoring the iteration matrix work on as many columns of a row at
// once. Both widths give the same bits: every lane does the scalar operations in the scalar order.
#include "sim/lu.h"
#include "sim/model.h"

// Which width a simulation's kernels run in. ForThisCpu (the value of a new Solver) becomes Four or Two at the
// first step, by what the processor offers; a test may set Two or Four before. Anything but Four runs two lanes.
enum class KernelLanes { ForThisCpu, Two, Four };

KernelLanes KernelLanesOfThisCpu();

// Forward differences: column j of the Jacobian is (f(y + d e_j) - rates) * (1 / d), rates being f(y) and d the
// increment of y[j], 1e-7 |y[j]| and at least 1e-12; jacobian is row-major, jacobian[i][j] = df[i]/dy[j].
void DifferenceJacobianTwoLanes(const RateConstants &constants, const double y[NumSpecies],
                                const double rates[NumSpecies], double jacobian[NumSpecies][NumSpecies]);
// A = I - hgamma * jacobian (see BuildIterationMatrix).
void BuildRowsTwoLanes(LinearSystem &linear, const double jacobian[NumSpecies][NumSpecies], double hgamma);
// The elimination of FactorLU, without its counter.
int FactorRowsTwoLanes(LinearSystem &linear);

// The same in four lanes; they need a processor with AVX.
void DifferenceJacobianFourLanes(const RateConstants &constants, const double y[NumSpecies],
                                 const double rates[NumSpecies], double jacobian[NumSpecies][NumSpecies]);
void BuildRowsFourLanes(LinearSystem &linear, const double jacobian[NumSpecies][NumSpecies], double hgamma);
int FactorRowsFourLanes(LinearSystem &linear);
