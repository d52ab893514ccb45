#pragma once
// Building and factoring the iteration matrix on whole rows, Lanes columns per vector, for any width of vector.
// Its functions have internal linkage, so each kernel's file compiles its own copy with its own instruction set:
// the AVX copy is never the one the SSE2 code calls.
//
// The elimination is unrolled over its seven stages, so every index is fixed at compile time and the loops hold
// no bounds arithmetic. Each element still goes through exactly the operations of a plain elimination loop, in
// the same order: a vector lane is one element's sequence, and the lanes an operation must not touch keep their
// old value by selection, never by arithmetic.
#include <cmath>
#include <utility>

#include "sim/lu.h"
#include "sim/vector_lanes.h"

// A = I - hgamma * jacobian. The product is formed first and the one added afterwards, on the diagonal only, so
// hgamma = 0 gives exactly the identity.
template <typename Vector>
static void BuildRows(LinearSystem &linear, const double jacobian[NumSpecies][NumSpecies], double hgamma) {
    constexpr int W = LanesOf<Vector>;
    const Vector minusHgamma = Broadcast<Vector>(-hgamma);
    const MaskOf<Vector> lane = LaneNumbers<Vector>();
#pragma GCC unroll 8
    for (int i = 0; i < NumSpecies; i++) {
#pragma GCC unroll 4
        for (int c = 0; c < NumSpecies / W; c++) {
            const Vector product = minusHgamma * LoadLanes<Vector>(&jacobian[i][W * c]);
            StoreLanes(&linear.IterationMatrix[i][W * c], lane + W * c == i ? product + 1.0 : product);
        }
    }
}

template <typename Vector> static void SwapRows(double (&a)[NumSpecies][NumSpecies], int i, int j) {
    constexpr int W = LanesOf<Vector>;
    for (int c = 0; c < NumSpecies / W; c++) {
        const Vector x = LoadLanes<Vector>(&a[i][W * c]), y = LoadLanes<Vector>(&a[j][W * c]);
        StoreLanes(&a[i][W * c], y);
        StoreLanes(&a[j][W * c], x);
    }
}

// Stage k (0-based) of the elimination; false when its pivot is zero. The largest magnitude in column k from
// the diagonal down is the pivot, strictly larger, so ties keep the topmost row and a NaN never wins. The rows
// are interchanged whole, so a row's earlier multipliers move with it and the solve can permute its right-hand
// side once, before the elimination, instead of stage by stage.
template <typename Vector, int k> static bool EliminationStage(LinearSystem &linear) {
    constexpr int W = LanesOf<Vector>;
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
        SwapRows<Vector>(a, k, m);
        const int order = linear.Order[k];
        linear.Order[k] = linear.Order[m];
        linear.Order[m] = order;
    }
    if (a[k][k] == 0.0) return false;

    // Multipliers, stored negated so the solve only adds; one division per stage. The updates take each in every
    // lane of a vector. Two lanes get a double from a register in one shuffle, so there it is formed once and
    // spread; four lanes would need a slower shuffle on the chain from the pivot to the updates, so there the
    // pivot and the column are spread as they are loaded and the multiplier is formed in every lane (one lane
    // takes this way too, where it is the plain scalar one).
    Vector multiplier[NumSpecies];
    if constexpr (W == 2) {
        const double r = 1.0 / a[k][k];
#pragma GCC unroll 8
        for (int i = k + 1; i < NumSpecies; i++) multiplier[i] = Broadcast<Vector>(-a[i][k] * r);
    } else {
        const Vector r = 1.0 / Broadcast<Vector>(a[k][k]);
#pragma GCC unroll 8
        for (int i = k + 1; i < NumSpecies; i++) multiplier[i] = -Broadcast<Vector>(a[i][k]) * r;
    }

    // Row i, columns j > k: a[i][j] + a[i][k] * a[k][j], skipped where a[k][j] is zero (adding a zero product
    // could still turn -0 into +0, or an infinite multiplier into NaN, so the skip is kept exactly). The matrix's
    // zeros sit where the model's Jacobian has them, so the cases come in the same pattern factorisation after
    // factorisation.
    // The vector of columns that holds column k: its lanes left of k keep the earlier multipliers, lane k takes
    // this stage's, and the lanes right of k take the update where the pivot row is not zero. Which lanes are
    // which is known at compile time, so they are put together by shuffles with fixed lanes; only the zeros of
    // the pivot row need a selection at run time, and only where there are any.
    constexpr int first = k / W, at = k % W;
    {
        const Vector pivotRow = LoadLanes<Vector>(&a[k][W * first]);
        const MaskOf<Vector> nonzero = pivotRow != 0.0;
        const bool plain = LaneBits<Vector>(nonzero) >> (at + 1) == ((1 << W) - 1) >> (at + 1);
#pragma GCC unroll 8
        for (int i = k + 1; i < NumSpecies; i++) {
            Vector v = LoadLanes<Vector>(&a[i][W * first]);
            if constexpr (at + 1 < W) {
                const Vector updated = v + multiplier[i] * pivotRow;
                v = TakeLanes<Vector, at + 1, W>(v, plain ? updated : (nonzero ? updated : v));
            }
            StoreLanes(&a[i][W * first], TakeLanes<Vector, at, at + 1>(v, multiplier[i]));
        }
        // Row k is final now. Its part right of the diagonal is kept negated: the back substitution then adds
        // (-u) * x, which is exactly u * (-x), without a negation on its chain of dependent operations.
        if constexpr (at + 1 < W) StoreLanes(&a[k][W * first], TakeLanes<Vector, at + 1, W>(pivotRow, -pivotRow));
    }
    // The vectors wholly right of column k: one where every lane takes the update takes it plainly, and one
    // where none does is left alone.
#pragma GCC unroll 4
    for (int c = first + 1; c < NumSpecies / W; c++) {
        const Vector pivotRow = LoadLanes<Vector>(&a[k][W * c]);
        const MaskOf<Vector> update = pivotRow != 0.0;
        if (AllLanes<Vector>(update)) {
#pragma GCC unroll 8
            for (int i = k + 1; i < NumSpecies; i++)
                StoreLanes(&a[i][W * c], LoadLanes<Vector>(&a[i][W * c]) + multiplier[i] * pivotRow);
        } else if (AnyLane<Vector>(update)) {
#pragma GCC unroll 8
            for (int i = k + 1; i < NumSpecies; i++) {
                const Vector old = LoadLanes<Vector>(&a[i][W * c]);
                const Vector updated = old + multiplier[i] * pivotRow;
                StoreLanes(&a[i][W * c], update ? updated : old);
            }
        }
        StoreLanes(&a[k][W * c], -pivotRow); // row k final, negated right of the diagonal (see above)
    }
    return true;
}

template <typename Vector, int... k>
static int EliminateStages(LinearSystem &linear, std::integer_sequence<int, k...>) {
    int failed = 0;
    // Stops at the first zero pivot: its stage, counted from 1.
    (void)((EliminationStage<Vector, k>(linear) || (failed = k + 1, false)) && ...);
    return failed;
}

// Gaussian elimination with partial pivoting, in place; 0, or the stage whose pivot was zero (see FactorLU).
template <typename Vector> static int FactorRows(LinearSystem &linear) {
    for (int i = 0; i < NumSpecies; i++) linear.Order[i] = i;
    const int failed = EliminateStages<Vector>(linear, std::make_integer_sequence<int, NumSpecies - 1>{});
    bool unpermuted = true;
    for (int i = 0; i < NumSpecies; i++) unpermuted = unpermuted && linear.Order[i] == i;
    linear.Unpermuted = unpermuted;
    if (failed != 0) return failed;
    return linear.IterationMatrix[NumSpecies - 1][NumSpecies - 1] == 0.0 ? NumSpecies : 0;
}
