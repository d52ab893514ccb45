#pragma once
// The simulation's kernels, in up to three widths: one lane, plain scalar operations, which every build has; and
// where the build targets x86-64, two lanes in SSE2 registers, which every x86-64 processor has, or four in AVX
// registers where the processor has them. The difference Jacobian evaluates the model on as many perturbed
// states at once; building and factoring the iteration matrix work on as many columns of a row at once. All
// widths give the same bits: every lane does the scalar operations in the scalar order.
#include "sim/lu.h"
#include "sim/model.h"

// Which width a simulation's kernels run in. ForThisCpu (the value of a new Solver) becomes the widest this build
// and processor run at the first step; a test may set a width before. Until then, and in a width this build
// lacks, the kernels run one lane.
enum class KernelLanes { ForThisCpu, One, Two, Four };

KernelLanes KernelLanesOfThisCpu();
// Whether lanes names kernels that this build has and this processor can run (ForThisCpu: always).
bool KernelLanesRunHere(KernelLanes lanes);

// Forward differences: column j of the Jacobian is (f(y + d e_j) - rates) * (1 / d), rates being f(y) and d the
// increment of y[j], 1e-7 |y[j]| and at least 1e-12; jacobian is row-major, jacobian[i][j] = df[i]/dy[j].
void DifferenceJacobianInLanes(KernelLanes lanes, const RateConstants &constants, const double y[NumSpecies],
                               const double rates[NumSpecies], double jacobian[NumSpecies][NumSpecies]);
// A = I - hgamma * jacobian (see BuildIterationMatrix).
void BuildRowsInLanes(KernelLanes lanes, LinearSystem &linear, const double jacobian[NumSpecies][NumSpecies],
                      double hgamma);
// The elimination of FactorLU, without its counter.
int FactorRowsInLanes(KernelLanes lanes, LinearSystem &linear);

// The kernels of each width, which the three above choose from.
void DifferenceJacobianOneLane(const RateConstants &constants, const double y[NumSpecies],
                               const double rates[NumSpecies], double jacobian[NumSpecies][NumSpecies]);
void BuildRowsOneLane(LinearSystem &linear, const double jacobian[NumSpecies][NumSpecies], double hgamma);
int FactorRowsOneLane(LinearSystem &linear);

// Two lanes, in builds for x86-64 only.
void DifferenceJacobianTwoLanes(const RateConstants &constants, const double y[NumSpecies],
                                const double rates[NumSpecies], double jacobian[NumSpecies][NumSpecies]);
void BuildRowsTwoLanes(LinearSystem &linear, const double jacobian[NumSpecies][NumSpecies], double hgamma);
int FactorRowsTwoLanes(LinearSystem &linear);

// Four lanes, in builds for x86-64 only; they need a processor with AVX.
void DifferenceJacobianFourLanes(const RateConstants &constants, const double y[NumSpecies],
                                 const double rates[NumSpecies], double jacobian[NumSpecies][NumSpecies]);
void BuildRowsFourLanes(LinearSystem &linear, const double jacobian[NumSpecies][NumSpecies], double hgamma);
int FactorRowsFourLanes(LinearSystem &linear);
