#pragma once
// The substitutions with the LU factors, inline: a caller that keeps its right-hand side in local variables keeps
// it in registers from the stage that forms it through the solve to the stage that reads the solution, where a
// call would pass it through memory twice, each time waiting for the stored values to come back.
#include "sim/lu.h"

// Overwrites b with A^-1 b, using the factors of the latest successful FactorLU. b is permuted into the factors'
// row order first (a copy in memory, read at the permuted places), only when a stage interchanged rows; then it
// stays in registers through both substitutions, the updates of every element coming in the order of the stages,
// as the elimination made them.
[[gnu::always_inline]] inline void SubstituteFactors(const LinearSystem &linear, double b[NumSpecies]) {
    const double(&a)[NumSpecies][NumSpecies] = linear.IterationMatrix;
    if (!linear.Unpermuted) {
        double original[NumSpecies];
#pragma GCC unroll 8
        for (int i = 0; i < NumSpecies; i++) original[i] = b[i];
#pragma GCC unroll 8
        for (int i = 0; i < NumSpecies; i++) b[i] = original[linear.Order[i]];
    }
    // Forward elimination.
#pragma GCC unroll 8
    for (int k = 0; k < NumSpecies - 1; k++) {
        const double t = b[k];
#pragma GCC unroll 8
        for (int i = k + 1; i < NumSpecies; i++) b[i] = b[i] + a[i][k] * t;
    }
    // Back substitution, column by column: seven dependent divisions, each where the elimination puts it. Above
    // the diagonal the factors hold -u, so the update b[i] + (-u) * b[k] is exactly b[i] + u * (-b[k]). Within a
    // column the rows are updated from the diagonal up, so the one the next division waits for comes first; each
    // element's own sequence of updates is the same in any such order.
#pragma GCC unroll 8
    for (int k = NumSpecies - 1; k >= 1; k--) {
        b[k] = b[k] / a[k][k];
        const double t = b[k];
#pragma GCC unroll 8
        for (int i = k - 1; i >= 0; i--) b[i] = b[i] + a[i][k] * t;
    }
    b[0] = b[0] / a[0][0];
}
