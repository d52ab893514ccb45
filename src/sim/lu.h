#pragma once
// The iteration matrix A = I - hgamma*J of the implicit method and its LU factors (partial pivoting), 8 x 8.
#include "sim/model.h"
#include "sim/solver_stats.h"

struct LinearSystem {
    // Row-major. After a successful FactorLU it holds the factors with whole rows interchanged: row i is the
    // original row Order[i], with its multipliers left of the diagonal and U right of it, both negated, and U's
    // diagonal element on it.
    double IterationMatrix[NumSpecies][NumSpecies];
    int PivotRows[NumSpecies]; // PivotRows[k], k = 1..7: row (1..8) swapped with row k at stage k
    int Order[NumSpecies];     // the interchanges of all stages together: factor row i came from row Order[i]
    bool Unpermuted;           // Order is the identity (no stage interchanged rows), as it nearly always is
};

enum class KernelLanes;

// A = I - hgamma * jacobian, by the kernels of the width lanes names (see kernel_lanes.h).
void BuildIterationMatrix(LinearSystem &linear, const double jacobian[NumSpecies][NumSpecies], double hgamma,
                          KernelLanes lanes);
// Factors A in place, by the kernels of the width lanes names, and adds one to LUm. Returns 0, or the stage 1..7
// whose pivot was zero, or 8 when U's last diagonal element is zero; the matrix is then good for nothing until it
// is built again.
[[nodiscard]] int FactorLU(LinearSystem &linear, SolverStats &stats, KernelLanes lanes);
// Overwrites v with A^-1 v, using the factors of the latest successful FactorLU, and adds one to Slt.
void SolveLU(const LinearSystem &linear, SolverStats &stats, double v[NumSpecies]);
