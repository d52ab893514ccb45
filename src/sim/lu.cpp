#include "sim/lu.h"

#include <cmath>

// The elimination is written with rows and columns counted from 1, as a(i,j); Rows maps that onto the
// row-major storage. PivotRows is indexed by the stage 1..7 directly (element 0 is unused).
namespace {
struct Rows {
    double (&a)[NumSpecies][NumSpecies];
    double &operator()(int i, int j) const { return a[i - 1][j - 1]; }
};
struct ConstRows {
    const double (&a)[NumSpecies][NumSpecies];
    double operator()(int i, int j) const { return a[i - 1][j - 1]; }
};
} // namespace

void BuildIterationMatrix(LinearSystem &linear, const double jacobian[NumSpecies][NumSpecies], double hgamma) {
    for (int i = 0; i < NumSpecies; i++) {
        for (int j = 0; j < NumSpecies; j++) linear.IterationMatrix[i][j] = (-hgamma) * jacobian[i][j];
        // The product is formed first and the one added afterwards, so hgamma = 0 gives exactly the identity.
        linear.IterationMatrix[i][i] = linear.IterationMatrix[i][i] + 1.0;
    }
}

// Gaussian elimination with partial pivoting, in place. Below the diagonal the multipliers are stored negated,
// so the solve only adds. Interchanges touch columns k..8 of the two rows; earlier multipliers stay where they
// were computed, and SolveLU replays the interchanges stage by stage, which keeps the two consistent.
// Entries that are not numbers are not guarded against: a NaN never wins the pivot search and is not zero, so it
// flows into the factors and from there into the step, whose finite-state check stops the run.
int FactorLU(LinearSystem &linear, SolverStats &stats) {
    stats.LUm += 1;
    const Rows A{linear.IterationMatrix};
    for (int k = 1; k <= 7; k++) {
        int m = k;
        for (int i = k + 1; i <= 8; i++)
            if (std::fabs(A(i, k)) > std::fabs(A(m, k))) m = i; // strictly larger: ties keep the topmost row
        linear.PivotRows[k] = m;
        double t = A(m, k);
        if (m != k) {
            A(m, k) = A(k, k);
            A(k, k) = t;
        }
        if (t == 0.0) return k;

        const double r = 1.0 / t; // one division per stage
        for (int i = k + 1; i <= 8; i++) A(i, k) = -A(i, k) * r;

        for (int j = k + 1; j <= 8; j++) {
            t = A(m, j);
            A(m, j) = A(k, j);
            A(k, j) = t;
            if (t != 0.0)
                for (int i = k + 1; i <= 8; i++) A(i, j) = A(i, j) + A(i, k) * t;
        }
    }
    return A(8, 8) == 0.0 ? 8 : 0;
}

void SolveLU(const LinearSystem &linear, SolverStats &stats, double v[NumSpecies]) {
    stats.Slt += 1;
    const ConstRows A{linear.IterationMatrix};
    auto b = [v](int i) -> double & { return v[i - 1]; }; // b(1..8)

    // Forward elimination, replaying the interchanges of FactorLU in their order.
    for (int k = 1; k <= 7; k++) {
        const int m = linear.PivotRows[k];
        const double t = b(m);
        b(m) = b(k);
        b(k) = t;
        for (int i = k + 1; i <= 8; i++) b(i) = b(i) + A(i, k) * t;
    }
    // Back substitution, column by column.
    for (int k = 8; k >= 2; k--) {
        b(k) = b(k) / A(k, k);
        const double t = -b(k);
        for (int i = 1; i <= k - 1; i++) b(i) = b(i) + A(i, k) * t;
    }
    b(1) = b(1) / A(1, 1);
}
