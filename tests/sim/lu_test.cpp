#include <cmath>

#include "sim_fixture.h"

namespace {

const double Rhs[NumSpecies] = {3, -1, 4, -1.5, 5, -9, 2.5, 6};

void SetMatrix(double value) {
    for (auto &row : Linear.IterationMatrix)
        for (double &a : row) a = value;
}

// ---- Iteration matrix from the Jacobian ----------------------------------------------------------------------

struct BuildCase {
    const char *name;
    double jacobianDiagonal; // J = d*I, or a full matrix of varied entries when nan
    double hgamma;
    double expectedDiagonal; // A = a*I
};

const BuildCase BuildCases[] = {
    {"ZeroJacobianGivesIdentity", 0.0, 0.37, 1.0},
    {"ZeroHgammaGivesIdentity", std::nan(""), 0.0, 1.0},
    {"MinusIdentityWithHalf", -1.0, 0.5, 1.5},
};

struct IterationMatrixTable : SimulationTest, ::testing::WithParamInterface<BuildCase> {};

TEST_P(IterationMatrixTable, FactorsAndSolvesAsAMultipleOfTheIdentity) {
    const BuildCase &c = GetParam();
    for (int i = 0; i < NumSpecies; i++)
        for (int j = 0; j < NumSpecies; j++)
            Integrator.Jacobian[i][j] = std::isnan(c.jacobianDiagonal) ? 1e3 * (i - 2 * j) + 0.25 * i * j
                                                                       : (i == j ? c.jacobianDiagonal : 0.0);
    BuildIterationMatrix(c.hgamma);
    for (int i = 0; i < NumSpecies; i++)
        for (int j = 0; j < NumSpecies; j++)
            EXPECT_EQ(Linear.IterationMatrix[i][j], i == j ? c.expectedDiagonal : 0.0) << i << "," << j;

    ASSERT_EQ(FactorLU(), 0);
    for (int k = 1; k <= 7; k++) EXPECT_EQ(Linear.PivotRows[k], k);
    double v[NumSpecies];
    for (int i = 0; i < NumSpecies; i++) v[i] = Rhs[i];
    SolveLU(v);
    for (int i = 0; i < NumSpecies; i++) EXPECT_EQ(v[i], Rhs[i] / c.expectedDiagonal) << "v[" << i << "]";
}

INSTANTIATE_TEST_SUITE_P(Lu, IterationMatrixTable, ::testing::ValuesIn(BuildCases),
                         [](const ::testing::TestParamInfo<BuildCase> &info) { return info.param.name; });

// ---- Pivoting --------------------------------------------------------------------------------------------------

using LuTest = SimulationTest;

// The exchange matrix needs an interchange at stages 1 to 4 and, because those interchanges move the ones,
// again at stages 5 to 7.
TEST_F(LuTest, ExchangeMatrixPivotsAndReversesTheRightHandSide) {
    SetMatrix(0.0);
    for (int i = 0; i < NumSpecies; i++) Linear.IterationMatrix[i][NumSpecies - 1 - i] = 1.0;
    ASSERT_EQ(FactorLU(), 0);
    const int expected[8] = {0, 8, 7, 6, 5, 5, 6, 7};
    for (int k = 1; k <= 7; k++) EXPECT_EQ(Linear.PivotRows[k], expected[k]) << "stage " << k;
    double v[NumSpecies];
    for (int i = 0; i < NumSpecies; i++) v[i] = Rhs[i];
    SolveLU(v);
    for (int i = 0; i < NumSpecies; i++) EXPECT_EQ(v[i], Rhs[NumSpecies - 1 - i]) << "v[" << i << "]";
}

TEST_F(LuTest, EqualMagnitudesKeepTheTopmostRow) {
    SetMatrix(0.0);
    for (int i = 0; i < NumSpecies; i++) {
        Linear.IterationMatrix[i][0] = i == 0 ? 1.0 : -1.0;
        Linear.IterationMatrix[i][i] = 1.0;
    }
    ASSERT_EQ(FactorLU(), 0);
    EXPECT_EQ(Linear.PivotRows[1], 1);
}

// A matrix that needs pivoting at most stages (the iteration matrix of the default model at its start, with a
// large step): the solution must satisfy A x = b to rounding.
TEST_F(LuTest, SolutionSatisfiesTheSystem) {
    LoadDefaultModel();
    EvalRates(State.y, Integrator.Rates);
    ComputeJacobian();
    BuildIterationMatrix(0.5);
    double a[NumSpecies][NumSpecies];
    for (int i = 0; i < NumSpecies; i++)
        for (int j = 0; j < NumSpecies; j++) a[i][j] = Linear.IterationMatrix[i][j];
    ASSERT_EQ(FactorLU(), 0);
    int interchanges = 0;
    for (int k = 1; k <= 7; k++) interchanges += Linear.PivotRows[k] != k;
    EXPECT_GT(interchanges, 0);

    double x[NumSpecies];
    for (int i = 0; i < NumSpecies; i++) x[i] = Rhs[i];
    SolveLU(x);
    for (int i = 0; i < NumSpecies; i++) {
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
    void (*fill)();
    int stage;
};

const SingularCase SingularCases[] = {
    {"LastDiagonalZero",
     [] {
         SetMatrix(0.0);
         for (int i = 0; i < NumSpecies - 1; i++) Linear.IterationMatrix[i][i] = 1.0;
     },
     8},
    {"FirstColumnZero",
     [] {
         SetMatrix(2.0);
         for (auto &row : Linear.IterationMatrix) row[0] = 0.0;
     },
     1},
    {"AllOnes", [] { SetMatrix(1.0); }, 2},
};

struct SingularTable : SimulationTest, ::testing::WithParamInterface<SingularCase> {};

TEST_P(SingularTable, ReportsTheStageOfTheZeroPivot) {
    GetParam().fill();
    EXPECT_EQ(FactorLU(), GetParam().stage);
}

INSTANTIATE_TEST_SUITE_P(Lu, SingularTable, ::testing::ValuesIn(SingularCases),
                         [](const ::testing::TestParamInfo<SingularCase> &info) { return info.param.name; });

// Failed factorisations count as well; solves count one each.
TEST_F(LuTest, CountsEveryFactorisationAndSolve) {
    Stats.LUm = 10;
    Stats.Slt = 20;
    BuildIterationMatrix(0.0);
    EXPECT_EQ(FactorLU(), 0);
    SetMatrix(1.0);
    EXPECT_EQ(FactorLU(), 2);
    BuildIterationMatrix(0.0);
    EXPECT_EQ(FactorLU(), 0);
    double v[NumSpecies] = {};
    for (int n = 0; n < 5; n++) SolveLU(v);
    EXPECT_EQ(Stats.LUm, 13);
    EXPECT_EQ(Stats.Slt, 25);
}

} // namespace
