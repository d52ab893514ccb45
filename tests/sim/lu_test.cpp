/*
 * Checks building the iteration matrix from a Jacobian, factoring it with row pivoting and solving
 * with the factors. The steps share one LinearSystem: BuildIterationMatrix or a direct fill sets
 * the matrix, FactorLU turns it into factors and PivotRows, and SolveLU then replaces a right-hand
 * side by the solution. A solve therefore needs a factorisation that returned 0, and a new matrix
 * must be set before factoring again. Most cases use matrices whose factors can be worked out by
 * hand, so results are compared exactly; the one taken from the model is checked through its
 * residual.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sim/integrator.h"
#include "sim/lu.h"
#include "support/case_name.h"
#include "support/default_model.h"

namespace {

// The entries are distinct and nonzero, so a solution with two rows in the wrong order cannot pass
// by chance.
const double Rhs[NumSpecies] = {3, -1, 4, -1.5, 5, -9, 2.5, 6};

void SetMatrix(LinearSystem &linear, double value) {
    for (auto &row : linear.IterationMatrix)
        for (double &a : row) a = value;
}

// ---- Iteration matrix from the Jacobian ----------------------------------------------------------------------

struct BuildCase {
    const char *name;
    // A nan stands for the full matrix because it cannot be mistaken for a real diagonal; it has
    // to be detected with isnan, as nan compares unequal even to itself.
    double jacobianDiagonal; // J = d*I, or a full matrix of varied entries when nan
    double hgamma;
    double expectedDiagonal; // A = a*I
};

// The matrix is A = I - hgamma * J, so the last case gives 1 - 0.5 * (-1) = 1.5 on the diagonal.
// With hgamma zero even a full Jacobian must drop out entirely.
const BuildCase BuildCases[] = {
    {"ZeroJacobianGivesIdentity", 0.0, 0.37, 1.0},
    {"ZeroHgammaGivesIdentity", std::nan(""), 0.0, 1.0},
    {"MinusIdentityWithHalf", -1.0, 0.5, 1.5},
};

struct IterationMatrixTable : ::testing::TestWithParam<BuildCase> {};

TEST_P(IterationMatrixTable, FactorsAndSolvesAsAMultipleOfTheIdentity) {
    const BuildCase &c = GetParam();
    double jacobian[NumSpecies][NumSpecies];
    for (int i = 0; i < NumSpecies; i++)
        for (int j = 0; j < NumSpecies; j++)
            jacobian[i][j] = std::isnan(c.jacobianDiagonal) ? 1e3 * (i - 2 * j) + 0.25 * i * j
                                                            : (i == j ? c.jacobianDiagonal : 0.0);
    LinearSystem linear = {};
    SolverStats stats = {};
    BuildIterationMatrix(linear, jacobian, c.hgamma, KernelLanes::Two);
    for (int i = 0; i < NumSpecies; i++)
        for (int j = 0; j < NumSpecies; j++)
            EXPECT_EQ(linear.IterationMatrix[i][j], i == j ? c.expectedDiagonal : 0.0) << i << "," << j;

    ASSERT_EQ(FactorLU(linear, stats, KernelLanes::Two), 0);
    // Stages and rows count from 1 here, while the arrays of the matrix count from 0. An entry
    // equal to its own stage means no interchange; stage 8 has a single row left and so no choice
    // to check.
    for (int k = 1; k <= 7; k++) EXPECT_EQ(linear.PivotRows[k], k);
    double v[NumSpecies];
    for (int i = 0; i < NumSpecies; i++) v[i] = Rhs[i];
    SolveLU(linear, stats, v);
    for (int i = 0; i < NumSpecies; i++) EXPECT_EQ(v[i], Rhs[i] / c.expectedDiagonal) << "v[" << i << "]";
}

INSTANTIATE_TEST_SUITE_P(Lu, IterationMatrixTable, ::testing::ValuesIn(BuildCases), CaseName<BuildCase>);

// ---- Pivoting --------------------------------------------------------------------------------------------------

// The exchange matrix needs an interchange at stages 1 to 4 and, because those interchanges move the ones,
// again at stages 5 to 7.
TEST(Lu, ExchangeMatrixPivotsAndReversesTheRightHandSide) {
    LinearSystem linear = {};
    SolverStats stats = {};
    for (int i = 0; i < NumSpecies; i++) linear.IterationMatrix[i][NumSpecies - 1 - i] = 1.0;
    ASSERT_EQ(FactorLU(linear, stats, KernelLanes::Two), 0);
    // Stages 1 to 4 swap rows 1 and 8, 2 and 7, 3 and 6, 4 and 5. That leaves the identity, so
    // stages 5 to 7 find their pivots in place and record their own numbers.
    const int expected[8] = {0, 8, 7, 6, 5, 5, 6, 7};
    for (int k = 1; k <= 7; k++) EXPECT_EQ(linear.PivotRows[k], expected[k]) << "stage " << k;
    double v[NumSpecies];
    for (int i = 0; i < NumSpecies; i++) v[i] = Rhs[i];
    SolveLU(linear, stats, v);
    for (int i = 0; i < NumSpecies; i++) EXPECT_EQ(v[i], Rhs[NumSpecies - 1 - i]) << "v[" << i << "]";
}

// The factors remember whether their rows were interchanged; factoring a matrix that needs no interchange after
// one that did must solve in the rows' own order again.
TEST(Lu, FactorsWithoutInterchangesAfterOnesWithThemSolveInOrder) {
    LinearSystem linear = {};
    SolverStats stats = {};
    for (int i = 0; i < NumSpecies; i++) linear.IterationMatrix[i][NumSpecies - 1 - i] = 1.0;
    ASSERT_EQ(FactorLU(linear, stats, KernelLanes::Two), 0);
    double jacobian[NumSpecies][NumSpecies] = {};
    for (int i = 0; i < NumSpecies; i++) jacobian[i][i] = -1.0;
    // The same LinearSystem is reused on purpose, now holding 2 * I. If the earlier interchanges
    // were still applied, v[0] would come out as 6 / 2 = 3 instead of 3 / 2 = 1.5.
    BuildIterationMatrix(linear, jacobian, 1.0, KernelLanes::Two);
    ASSERT_EQ(FactorLU(linear, stats, KernelLanes::Two), 0);
    double v[NumSpecies];
    for (int i = 0; i < NumSpecies; i++) v[i] = Rhs[i];
    SolveLU(linear, stats, v);
    for (int i = 0; i < NumSpecies; i++) EXPECT_EQ(v[i], Rhs[i] / 2.0) << "v[" << i << "]";
}

TEST(Lu, EqualMagnitudesKeepTheTopmostRow) {
    LinearSystem linear = {};
    SolverStats stats = {};
    for (int i = 0; i < NumSpecies; i++) {
        // Every entry of the first column has magnitude 1, so only a strictly larger magnitude may
        // replace the candidate row; accepting equal ones would record row 8. The unit diagonal
        // keeps the later stages from meeting a zero pivot.
        linear.IterationMatrix[i][0] = i == 0 ? 1.0 : -1.0;
        linear.IterationMatrix[i][i] = 1.0;
    }
    ASSERT_EQ(FactorLU(linear, stats, KernelLanes::Two), 0);
    EXPECT_EQ(linear.PivotRows[1], 1);
}

// A matrix that needs pivoting at most stages (the iteration matrix of the default model at its start, with a
// large step): the solution must satisfy A x = b to rounding.
TEST(Lu, SolutionSatisfiesTheSystem) {
    Solver s = DefaultSolver();
    // Rates must hold the rates of the unperturbed state first, because the forward differences of
    // the Jacobian are taken against them.
    EvalRates(s.Constants, s.State.y, s.Integrator.Rates);
    ComputeJacobian(s);
    BuildIterationMatrix(s.Linear, s.Integrator.Jacobian, 0.5, KernelLanes::Two);
    // The residual needs the matrix itself, so it is copied before FactorLU works on the system.
    double a[NumSpecies][NumSpecies];
    for (int i = 0; i < NumSpecies; i++)
        for (int j = 0; j < NumSpecies; j++) a[i][j] = s.Linear.IterationMatrix[i][j];
    ASSERT_EQ(FactorLU(s.Linear, s.Stats, KernelLanes::Two), 0);
    // Guards the test's purpose: without at least one interchange the residual would say nothing
    // about pivoting.
    int interchanges = 0;
    for (int k = 1; k <= 7; k++) interchanges += s.Linear.PivotRows[k] != k;
    EXPECT_GT(interchanges, 0);

    double x[NumSpecies];
    for (int i = 0; i < NumSpecies; i++) x[i] = Rhs[i];
    SolveLU(s.Linear, s.Stats, x);
    for (int i = 0; i < NumSpecies; i++) {
        // The tolerance follows the size of the terms, not of their sum, since large terms may
        // cancel. Terms of 1e6 and about -1e6 that sum to 3 allow an error of about 2e-7, not
        // 3e-13.
        double sum = 0.0, scale = 0.0;
        for (int j = 0; j < NumSpecies; j++) {
            sum += a[i][j] * x[j];
            scale += std::fabs(a[i][j] * x[j]);
        }
        EXPECT_NEAR(sum, Rhs[i], 1e-13 * (scale + std::fabs(Rhs[i]))) << "row " << i;
    }
}

// ---- Singular matrices ----------------------------------------------------------------------------------------

struct SingularCase {
    const char *name;
    void (*fill)(LinearSystem &);
    // Stage, counted from 1, at which no nonzero pivot is left; FactorLU returns it, which keeps 0
    // free to mean success.
    int stage;
};

// In the first case seven unit pivots succeed and only the last is zero, so stage 8 must be
// checked although it has no rows to choose from. With all ones, stage 1 subtracts the first row
// from the others and leaves them zero, so stage 2 fails.
const SingularCase SingularCases[] = {
    {"LastDiagonalZero",
     [](LinearSystem &linear) {
         SetMatrix(linear, 0.0);
         for (int i = 0; i < NumSpecies - 1; i++) linear.IterationMatrix[i][i] = 1.0;
     },
     8},
    {"FirstColumnZero",
     [](LinearSystem &linear) {
         SetMatrix(linear, 2.0);
         for (auto &row : linear.IterationMatrix) row[0] = 0.0;
     },
     1},
    {"AllOnes", [](LinearSystem &linear) { SetMatrix(linear, 1.0); }, 2},
};

struct SingularTable : ::testing::TestWithParam<SingularCase> {};

TEST_P(SingularTable, ReportsTheStageOfTheZeroPivot) {
    LinearSystem linear = {};
    SolverStats stats = {};
    GetParam().fill(linear);
    EXPECT_EQ(FactorLU(linear, stats, KernelLanes::Two), GetParam().stage);
}

INSTANTIATE_TEST_SUITE_P(Lu, SingularTable, ::testing::ValuesIn(SingularCases), CaseName<SingularCase>);

// Failed factorisations count as well; solves count one each.
TEST(Lu, CountsEveryFactorisationAndSolve) {
    const double zero[NumSpecies][NumSpecies] = {};
    LinearSystem linear = {};
    SolverStats stats = {};
    // Starting from nonzero counts shows that the functions add to them rather than set them:
    // three factorisations, the middle one failing at stage 2, give 13, and five solves give 25.
    stats.LUm = 10;
    stats.Slt = 20;
    BuildIterationMatrix(linear, zero, 0.0, KernelLanes::Two);
    EXPECT_EQ(FactorLU(linear, stats, KernelLanes::Two), 0);
    SetMatrix(linear, 1.0);
    EXPECT_EQ(FactorLU(linear, stats, KernelLanes::Two), 2);
    // The failed factorisation leaves no usable factors, so the matrix is built and factored again
    // before the solves.
    BuildIterationMatrix(linear, zero, 0.0, KernelLanes::Two);
    EXPECT_EQ(FactorLU(linear, stats, KernelLanes::Two), 0);
    double v[NumSpecies] = {};
    for (int n = 0; n < 5; n++) SolveLU(linear, stats, v);
    EXPECT_EQ(stats.LUm, 13);
    EXPECT_EQ(stats.Slt, 25);
}

} // namespace
