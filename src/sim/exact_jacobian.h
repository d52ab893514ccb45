#pragma once
// The Jacobian of the reaction model, J[i][j] = df[i]/dy[j], written out from the rate terms: no difference
// quotient, so it holds to rounding at any state and costs about as much as one evaluation of the model.
#include "sim/model.h"

// Writes the Jacobian of f at y into jacobian (row-major). Every entry is written, the zeros of the scheme too.
void ExactJacobian(const RateConstants &constants, const double y[NumSpecies],
                   double jacobian[NumSpecies][NumSpecies]);
