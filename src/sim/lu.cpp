#include "sim/lu.h"

#include "sim/kernel_lanes.h"
#include "sim/lu_solve.h"

void BuildIterationMatrix(LinearSystem &linear, const double jacobian[NumSpecies][NumSpecies], double hgamma,
                          KernelLanes lanes) {
    BuildRowsInLanes(lanes, linear, jacobian, hgamma);
}

// Entries that are not numbers are not guarded against: a NaN never wins the pivot search and is not zero, so it
// flows into the factors and from there into the step, whose finite-state check stops the run.
int FactorLU(LinearSystem &linear, SolverStats &stats, KernelLanes lanes) {
    stats.LUm += 1;
    return FactorRowsInLanes(lanes, linear);
}

void SolveLU(const LinearSystem &linear, SolverStats &stats, double v[NumSpecies]) {
    stats.Slt += 1;
    SubstituteFactors(linear, v);
}
