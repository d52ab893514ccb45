#include "sim/lu.h"

#include <cmath>
#include <utility>

#include "sim/lu_solve.h"
#include "sim/pair.h"

// The elimination works on whole rows of the row-major matrix, two columns per vector (SSE2, the baseline of
// every x86-64 build), and is unrolled over its seven stages, so every index is fixed at compile time and the
// loops hold no bounds arithmetic. Each element still goes through exactly the operations of a plain elimination
// loop, in the same order: a vector lane is one element's sequence, and the lanes an operation must not touch
// keep their old value by selection, never by arithmetic.
namespace {

constexpr int PairsPerRow = NumSpecies / 2;

void SwapRows(double (&a)[NumSpecies][NumSpecies], int i, int j) {
    for (int c = 0; c < PairsPerRow; c++) {
        const Pair x = LoadPair(&a[i][2 * c]), y = LoadPair(&a[j][2 * c]);
        StorePair(&a[i][2 * c], y);
        StorePair(&a[j][2 * c], x);
    }
}

// Stage k (0-based) of the elimination; false when its pivot is zero. The largest magnitude in column k from
// the diagonal down is the pivot, strictly larger, so ties keep the topmost row and a NaN never wins. The rows
// are interchanged whole, so a row's earlier multipliers move with it and the solve can permute its right-hand
// side once, before the elimination, instead of stage by stage.
template <int k> bool EliminationStage(LinearSystem &linear) {
    double(&a)[NumSpecies][NumSpecies] = linear.IterationMatrix;
    int m = k;
    double largest = std::fabs(a[k][k]);
#pragma GCC unroll 8
    for (int i = k + 1; i < NumSpecies; i++) {
        const double magnitude = std::fabs(a[i][k]);
        if (magnitude > largest) {
            largest = magnitude;
            m = i;
        }
    }
    linear.PivotRows[k + 1] = m + 1;
    if (m != k) {
        SwapRows(a, k, m);
        const int order = linear.Order[k];
        linear.Order[k] = linear.Order[m];
        linear.Order[m] = order;
    }
    const double pivot = a[k][k];
    if (pivot == 0.0) return false;

    // Multipliers, stored negated so the solve only adds; one division per stage. They stay in registers for the
    // update below and reach the matrix by pairs, each with its row's other element of the same pair: a pair
    // load that spans a single double stored just before waits for that store to reach the cache.
    const double r = 1.0 / pivot;
    double multiplier[NumSpecies];
#pragma GCC unroll 8
    for (int i = k + 1; i < NumSpecies; i++) multiplier[i] = -a[i][k] * r;
    if constexpr (k % 2 == 1) {
#pragma GCC unroll 8
        for (int i = k + 1; i < NumSpecies; i++) StorePair(&a[i][k - 1], Pair{a[i][k - 1], multiplier[i]});
    }

    // Row i, columns j > k: a[i][j] + a[i][k] * a[k][j], skipped where a[k][j] is zero (adding a zero product
    // could still turn -0 into +0, or an infinite multiplier into NaN, so the skip is kept exactly). A pair of
    // columns that both take the update takes it plainly, and one that takes it in neither is left alone. The
    // matrix's zeros sit where the model's Jacobian has them, so the cases come in the same pattern
    // factorisation after factorisation. For even k the pair of columns k and k+1 takes the multiplier in its
    // first lane and the update, or the old value, in its second.
    if constexpr (k % 2 == 0) {
        const double pivotRowNext = a[k][k + 1];
        if (pivotRowNext != 0.0) {
#pragma GCC unroll 8
            for (int i = k + 1; i < NumSpecies; i++)
                StorePair(&a[i][k], Pair{multiplier[i], a[i][k + 1] + multiplier[i] * pivotRowNext});
        } else {
#pragma GCC unroll 8
            for (int i = k + 1; i < NumSpecies; i++) StorePair(&a[i][k], Pair{multiplier[i], a[i][k + 1]});
        }
        // Row k is final now. Its part right of the diagonal is kept negated: the back substitution then adds
        // (-u) * x, which is exactly u * (-x), without a negation on its chain of dependent operations.
        StorePair(&a[k][k], Pair{pivot, -pivotRowNext});
    }
    constexpr int firstPair = (k + 2) / 2;
#pragma GCC unroll 4
    for (int c = firstPair; c < PairsPerRow; c++) {
        const Pair pivotRow = LoadPair(&a[k][2 * c]);
        const PairMask update = pivotRow != 0.0;
        if (update[0] && update[1]) {
#pragma GCC unroll 8
            for (int i = k + 1; i < NumSpecies; i++)
                StorePair(&a[i][2 * c], LoadPair(&a[i][2 * c]) + multiplier[i] * pivotRow);
        } else if (update[0] || update[1]) {
#pragma GCC unroll 8
            for (int i = k + 1; i < NumSpecies; i++) {
                const Pair old = LoadPair(&a[i][2 * c]);
                const Pair updated = old + multiplier[i] * pivotRow;
                StorePair(&a[i][2 * c], update ? updated : old);
            }
        }
        StorePair(&a[k][2 * c], -pivotRow); // row k final, negated right of the diagonal (see above)
    }
    return true;
}

template <int... k> int EliminateStages(LinearSystem &linear, std::integer_sequence<int, k...>) {
    int failed = 0;
    // Stops at the first zero pivot: its stage, counted from 1.
    (void)((EliminationStage<k>(linear) || (failed = k + 1, false)) && ...);
    return failed;
}

} // namespace

void BuildIterationMatrix(LinearSystem &linear, const double jacobian[NumSpecies][NumSpecies], double hgamma) {
    const double minusHgamma = -hgamma;
#pragma GCC unroll 8
    for (int i = 0; i < NumSpecies; i++) {
#pragma GCC unroll 4
        for (int c = 0; c < PairsPerRow; c++) {
            // The product is formed first and the one added afterwards, on the diagonal only, so hgamma = 0 gives
            // exactly the identity.
            const Pair product = minusHgamma * LoadPair(&jacobian[i][2 * c]);
            const PairMask diagonal = {2 * c == i ? -1 : 0, 2 * c + 1 == i ? -1 : 0};
            StorePair(&linear.IterationMatrix[i][2 * c], diagonal ? product + 1.0 : product);
        }
    }
}

// Gaussian elimination with partial pivoting, in place. Entries that are not numbers are not guarded against: a
// NaN never wins the pivot search and is not zero, so it flows into the factors and from there into the step,
// whose finite-state check stops the run.
int FactorLU(LinearSystem &linear, SolverStats &stats) {
    stats.LUm += 1;
    for (int i = 0; i < NumSpecies; i++) linear.Order[i] = i;
    const int failed = EliminateStages(linear, std::make_integer_sequence<int, NumSpecies - 1>{});
    if (failed != 0) return failed;
    bool unpermuted = true;
    for (int i = 0; i < NumSpecies; i++) unpermuted = unpermuted && linear.Order[i] == i;
    linear.Unpermuted = unpermuted;
    return linear.IterationMatrix[NumSpecies - 1][NumSpecies - 1] == 0.0 ? NumSpecies : 0;
}

void SolveLU(const LinearSystem &linear, SolverStats &stats, double v[NumSpecies]) {
    stats.Slt += 1;
    double b[NumSpecies];
#pragma GCC unroll 8
    for (int i = 0; i < NumSpecies; i++) b[i] = v[i];
    SubstituteFactors(linear, b);
#pragma GCC unroll 8
    for (int i = 0; i < NumSpecies; i++) v[i] = b[i];
}
