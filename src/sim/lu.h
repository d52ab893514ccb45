#pragma once
// The iteration matrix A = I - hgamma*J of the implicit method and its LU factors (partial pivoting), 8 x 8.
#include "sim/model.h"

struct LinearSystem {
    double IterationMatrix[NumSpecies][NumSpecies]; // row-major; holds the factors after a successful FactorLU
    int PivotRows[NumSpecies];                      // PivotRows[k], k = 1..7: row (1..8) swapped with row k
};
extern LinearSystem Linear;

// A = I - hgamma * Integrator.Jacobian.
void BuildIterationMatrix(double hgamma);
// Factors A in place. Returns 0, or the stage 1..7 whose pivot was zero, or 8 when U's last diagonal is zero.
int FactorLU();
// Overwrites v with A^-1 v, using the factors of the latest successful FactorLU.
void SolveLU(double v[NumSpecies]);
