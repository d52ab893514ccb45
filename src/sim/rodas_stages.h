#pragma once
// The stages of the high-order methods' attempts for any width of vector, a lane being one species (see
// sim/rodas_kernels.h). Its functions have internal linkage, so each width's file compiles its own copy with its
// own instruction set.
//
// The stages solve with one matrix, A = I - h*gamma*J, one solve after the other, each waiting for the stage
// before. A solve by the LU factors is two chains of seven dependent updates and eight divisions; a product with
// A^-1 is eight products summed in a tree three additions deep. So the attempt forms A^-1 from the factors once,
// with the eight rows of the identity as right-hand sides of every operation, and every stage multiplies by it.
#include <cstring>

#include "sim/rates_of.h"
#include "sim/rodas_kernels.h"
#include "sim/vector_lanes.h"

// ============================================================================================================
// The inverse of the iteration matrix
// ============================================================================================================

// Column j of A^-1 is inverse[j].
using InverseColumns = double[NumSpecies][NumSpecies];

// The block of W x W of the rows rows[0..W-1] (each a vector of W columns) as the vectors of its columns.
template <typename Vector> static void TransposeBlock(const Vector rows[], Vector columns[]) {
    if constexpr (LanesOf<Vector> == 1) {
        columns[0] = rows[0];
    } else if constexpr (LanesOf<Vector> == 2) {
        columns[0] = __builtin_shufflevector(rows[0], rows[1], 0, 2);
        columns[1] = __builtin_shufflevector(rows[0], rows[1], 1, 3);
    } else {
        const Vector even01 = __builtin_shufflevector(rows[0], rows[1], 0, 4, 2, 6);
        const Vector odd01 = __builtin_shufflevector(rows[0], rows[1], 1, 5, 3, 7);
        const Vector even23 = __builtin_shufflevector(rows[2], rows[3], 0, 4, 2, 6);
        const Vector odd23 = __builtin_shufflevector(rows[2], rows[3], 1, 5, 3, 7);
        columns[0] = __builtin_shufflevector(even01, even23, 0, 1, 4, 5);
        columns[1] = __builtin_shufflevector(odd01, odd23, 0, 1, 4, 5);
        columns[2] = __builtin_shufflevector(even01, even23, 2, 3, 6, 7);
        columns[3] = __builtin_shufflevector(odd01, odd23, 2, 3, 6, 7);
    }
}

// A^-1 = U^-1 L^-1 P from the factors (see LinearSystem): the identity goes through the forward elimination and
// the back substitution of a solve, a row of eight columns at a time, and the columns of the result go where the
// row interchanges took them. Row k of L^-1 is zero right of column k, so the forward elimination adds only its
// vectors up to column k. The divisions by U's diagonal are multiplications by reciprocals, all formed at once.
template <typename Vector> static void InvertFactors(const LinearSystem &linear, InverseColumns &inverse) {
    constexpr int W = LanesOf<Vector>, V = NumSpecies / W;
    const double(&a)[NumSpecies][NumSpecies] = linear.IterationMatrix;
    double reciprocals[NumSpecies];
#pragma GCC unroll 8
    for (int k = 0; k < NumSpecies; k++) reciprocals[k] = 1.0 / a[k][k];
    const MaskOf<Vector> lane = LaneNumbers<Vector>();
    Vector rows[NumSpecies][V];
#pragma GCC unroll 8
    for (int i = 0; i < NumSpecies; i++)
#pragma GCC unroll 4
        for (int c = 0; c < V; c++) rows[i][c] = lane + W * c == i ? Broadcast<Vector>(1.0) : Vector{};
#pragma GCC unroll 8
    for (int k = 0; k < NumSpecies - 1; k++)
#pragma GCC unroll 8
        for (int i = k + 1; i < NumSpecies; i++)
#pragma GCC unroll 4
            for (int c = 0; c < V; c++)
                if (W * c <= k) rows[i][c] = rows[i][c] + a[i][k] * rows[k][c];
    // Above the diagonal the factors hold -u, so the updates only add.
#pragma GCC unroll 8
    for (int k = NumSpecies - 1; k >= 0; k--) {
#pragma GCC unroll 4
        for (int c = 0; c < V; c++) rows[k][c] = rows[k][c] * reciprocals[k];
#pragma GCC unroll 8
        for (int i = k - 1; i >= 0; i--)
#pragma GCC unroll 4
            for (int c = 0; c < V; c++) rows[i][c] = rows[i][c] + a[i][k] * rows[k][c];
    }
#pragma GCC unroll 4
    for (int rowBlock = 0; rowBlock < V; rowBlock++)
#pragma GCC unroll 4
        for (int c = 0; c < V; c++) {
            Vector blockRows[W], blockColumns[W];
#pragma GCC unroll 4
            for (int l = 0; l < W; l++) blockRows[l] = rows[W * rowBlock + l][c];
            TransposeBlock<Vector>(blockRows, blockColumns);
#pragma GCC unroll 4
            for (int l = 0; l < W; l++)
                StoreLanes(&inverse[linear.Order[W * c + l]][W * rowBlock], blockColumns[l]);
        }
}

// x = A^-1 b, column j times b[j], summed in a tree.
template <typename Vector>
static void MultiplyByInverse(const InverseColumns &inverse, const double b[NumSpecies],
                              Vector x[NumSpecies / LanesOf<Vector>]) {
    constexpr int W = LanesOf<Vector>, V = NumSpecies / W;
    Vector v[NumSpecies];
#pragma GCC unroll 8
    for (int j = 0; j < NumSpecies; j++) v[j] = Broadcast<Vector>(b[j]);
#pragma GCC unroll 4
    for (int c = 0; c < V; c++) {
        Vector t[NumSpecies];
#pragma GCC unroll 8
        for (int j = 0; j < NumSpecies; j++) t[j] = LoadLanes<Vector>(&inverse[j][W * c]) * v[j];
        x[c] = ((t[0] + t[1]) + (t[2] + t[3])) + ((t[4] + t[5]) + (t[6] + t[7]));
    }
}

// ============================================================================================================
// The stages
// ============================================================================================================

// The form of the method is that of sim/rodas_tableaus.h. Each stage sums its couplings before it adds h*gamma
// times f of its own argument, so that the sum does not wait for the evaluation.
template <typename Vector, class Tableau>
static void AttemptStages(const RateConstants &constants, const LinearSystem &linear, const double y[NumSpecies],
                          const double rates[NumSpecies], double hgamma, RodasAttempt &attempt) {
    constexpr int W = LanesOf<Vector>, V = NumSpecies / W;
    static constexpr ScaledCouplings<Tableau> couplings;
    InverseColumns inverse;
    InvertFactors<Vector>(linear, inverse);
    Vector start[V], argument[V], u[Tableau::Stages][V];
    double rhs[NumSpecies];
#pragma GCC unroll 4
    for (int c = 0; c < V; c++) {
        start[c] = LoadLanes<Vector>(&y[W * c]);
        argument[c] = start[c];
        StoreLanes(&rhs[W * c], hgamma * LoadLanes<Vector>(&rates[W * c]));
    }
    MultiplyByInverse<Vector>(inverse, rhs, u[0]);
#pragma GCC unroll 8
    for (int i = 1; i < Tableau::Stages; i++) {
#pragma GCC unroll 4
        for (int c = 0; c < V; c++) {
            if (i < Tableau::Plain) {
                Vector sum = start[c];
#pragma GCC unroll 8
                for (int j = 0; j < i; j++) sum = sum + Tableau::A[i][j] * u[j][c];
                argument[c] = sum;
            } else {
                argument[c] = argument[c] + u[i - 1][c];
            }
        }
        double at[NumSpecies], f[NumSpecies];
#pragma GCC unroll 4
        for (int c = 0; c < V; c++) StoreLanes(&at[W * c], argument[c]);
        RatesOf(constants.k, at, f);
#pragma GCC unroll 4
        for (int c = 0; c < V; c++) {
            Vector sum = couplings.GC[i][0] * u[0][c];
#pragma GCC unroll 8
            for (int j = 1; j < i; j++) sum = sum + couplings.GC[i][j] * u[j][c];
            StoreLanes(&rhs[W * c], sum + hgamma * LoadLanes<Vector>(&f[W * c]));
        }
        MultiplyByInverse<Vector>(inverse, rhs, u[i]);
    }
#pragma GCC unroll 8
    for (int i = 0; i < Tableau::Stages; i++)
#pragma GCC unroll 4
        for (int c = 0; c < V; c++) StoreLanes(&attempt.U[i][W * c], u[i][c]);
#pragma GCC unroll 4
    for (int c = 0; c < V; c++) StoreLanes(&attempt.Yn[W * c], argument[c] + u[Tableau::Stages - 1][c]);
}

template <typename Vector, class Tableau>
static void FormDenseOutput(const RodasAttempt &attempt, double dense[3][NumSpecies]) {
    constexpr int W = LanesOf<Vector>, V = NumSpecies / W;
#pragma GCC unroll 3
    for (int d = 0; d < Tableau::DenseTerms; d++)
#pragma GCC unroll 4
        for (int c = 0; c < V; c++) {
            Vector sum = Tableau::H[d][0] * LoadLanes<Vector>(&attempt.U[0][W * c]);
#pragma GCC unroll 8
            for (int i = 1; i < Tableau::Stages; i++)
                sum = sum + Tableau::H[d][i] * LoadLanes<Vector>(&attempt.U[i][W * c]);
            StoreLanes(&dense[d][W * c], sum);
        }
}

// The kernels of one width.
template <typename Vector>
static constexpr RodasKernels RodasKernelsOf = {
    {AttemptStages<Vector, Rodas5PTableau>, FormDenseOutput<Vector, Rodas5PTableau>},
    {AttemptStages<Vector, Rodas4Tableau>, FormDenseOutput<Vector, Rodas4Tableau>},
};
