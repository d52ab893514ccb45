// The kernels against plain scalar computations, bit for bit. The model's pair evaluation, and the difference
// Jacobian and the elimination on whole rows, each in its one-lane (scalar), two-lane (SSE2) and four-lane (AVX)
// kernel where the build and the processor have it, must give exactly the doubles that one scalar operation after
// another gives: on random inputs (magnitudes over many decades, both signs, zeros of both signs, infinities, NaN,
// subnormals), on matrices with zeros in many places (every case of the elimination's update: all columns of a
// vector, some of them, none) and on the states and matrices of a real run.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "sim/integrator.h"
#include "sim/lu.h"
#include "sim/pair.h"
#include "sim/rates_of.h"
#include "support/default_model.h"

namespace {

// Equal bits, or both NaN (which NaN an operation on two of them returns may depend on the operand order).
::testing::AssertionResult SameDouble(double a, double b) {
    if (std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b) || (std::isnan(a) && std::isnan(b)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << a << " != " << b;
}

// Doubles with magnitudes from 1e-300 to 1e300, either sign; one in sixteen a special value.
double RandomDouble(std::mt19937_64 &random) {
    static const double special[] = {0.0, -0.0, std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(), std::nan(""),
                                     std::numeric_limits<double>::denorm_min(), -4.9e-310, 1.0};
    if (random() % 16 == 0) return special[random() % std::size(special)];
    std::uniform_real_distribution<double> exponent(-300.0, 300.0), mantissa(1.0, 10.0);
    return (random() % 2 ? -1.0 : 1.0) * mantissa(random) * std::pow(10.0, exponent(random));
}

// A concentration-like value: positive, 1e-20 to 1e-2, now and then zero or the other sign.
double RandomConcentration(std::mt19937_64 &random) {
    std::uniform_real_distribution<double> exponent(-20.0, -2.0);
    const unsigned kind = random() % 32;
    if (kind == 0) return 0.0;
    if (kind == 1) return -0.0;
    return (kind == 2 ? -1.0 : 1.0) * std::pow(10.0, exponent(random));
}

// States of the default run: the start and every thousandth step of the transient.
std::vector<Solver> StatesOfTheDefaultRun() {
    std::vector<Solver> states;
    Solver s = DefaultSolver();
    s.Integrator.TargetTime = DefaultTransient;
    for (int n = 0; n < 35000 && s.Integrator.Time < DefaultTransient; n++) {
        EXPECT_EQ(IntegratorStep(s), IntegratorStatus::Ok);
        if (n % 1000 == 0) states.push_back(s);
    }
    return states;
}

// ---- The model at two states at once ------------------------------------------------------------------------

void ExpectPairMatchesScalar(const RateConstants &constants, const double y0[NumSpecies],
                             const double y1[NumSpecies]) {
    Pair y[NumSpecies], f[NumSpecies];
    for (int i = 0; i < NumSpecies; i++) y[i] = Pair{y0[i], y1[i]};
    Pair k[NumRateConstants];
    for (int i = 0; i < NumRateConstants; i++) k[i] = Pair{constants.k[i], constants.k[i]};
    RatesOf(k, y, f);
    double f0[NumSpecies], f1[NumSpecies];
    EvalRates(constants, y0, f0);
    EvalRates(constants, y1, f1);
    for (int i = 0; i < NumSpecies; i++) {
        EXPECT_TRUE(SameDouble(f[i][0], f0[i])) << "lane 0, f[" << i << "]";
        EXPECT_TRUE(SameDouble(f[i][1], f1[i])) << "lane 1, f[" << i << "]";
    }
}

TEST(VectorKernels, PairEvaluationGivesTheScalarRatesInEachLane) {
    std::mt19937_64 random(15);
    for (int n = 0; n < 2000; n++) {
        RateConstants constants;
        double y0[NumSpecies], y1[NumSpecies];
        const bool anyValue = n % 2 == 0;
        for (double &k : constants.k) k = anyValue ? RandomDouble(random) : DefaultRates[&k - constants.k];
        for (int i = 0; i < NumSpecies; i++) {
            y0[i] = anyValue ? RandomDouble(random) : RandomConcentration(random);
            y1[i] = anyValue ? RandomDouble(random) : RandomConcentration(random);
        }
        ExpectPairMatchesScalar(constants, y0, y1);
        if (HasFailure()) return;
    }
    const std::vector<Solver> states = StatesOfTheDefaultRun();
    for (size_t n = 1; n < states.size(); n++)
        ExpectPairMatchesScalar(states[n].Constants, states[n - 1].State.y, states[n].State.y);
}

// Each width of the kernels forced in turn, where the build has it and the processor runs it: the vector widths
// only in builds for x86-64, four lanes only where the processor has AVX.
class KernelWidth : public ::testing::TestWithParam<KernelLanes> {
  protected:
    void SetUp() override {
        if (!KernelLanesRunHere(GetParam())) GTEST_SKIP() << "this build or processor has no such kernels";
    }
};

const auto EveryWidth = ::testing::Values(KernelLanes::One, KernelLanes::Two, KernelLanes::Four);

// The name of a test case by the kernels it forces.
std::string LanesName(const ::testing::TestParamInfo<KernelLanes> &info) {
    switch (info.param) {
    case KernelLanes::Four: return "FourLanesAvx";
    case KernelLanes::Two: return "TwoLanesSse2";
    default: return "OneLaneScalar";
    }
}

// ---- Difference Jacobian -------------------------------------------------------------------------------------

class JacobianKernel : public KernelWidth {};

// Column j of the forward-difference Jacobian, one scalar evaluation per column, with the integrator's
// increment: 1e-7 |y[j]|, at least 1e-12. The kernel named by lanes computes it; the one-lane kernel on the same
// state must give the same bits as well.
void ExpectJacobianMatchesColumnByColumn(Solver s, KernelLanes lanes) {
    EvalRates(s.Constants, s.State.y, s.Integrator.Rates);
    s.Integrator.Lanes = lanes;
    const Solver before = s;
    ComputeJacobian(s);
    for (int i = 0; i < NumSpecies; i++) EXPECT_TRUE(SameDouble(s.State.y[i], before.State.y[i]));
    EXPECT_EQ(s.Stats.Funs, before.Stats.Funs + 8);
    EXPECT_EQ(s.Stats.Jacs, before.Stats.Jacs + 1);
    Solver oneLane = before;
    oneLane.Integrator.Lanes = KernelLanes::One;
    ComputeJacobian(oneLane);
    for (int j = 0; j < NumSpecies; j++) {
        double y[NumSpecies], f[NumSpecies];
        for (int i = 0; i < NumSpecies; i++) y[i] = before.State.y[i];
        const double delta = std::fmax(1e-7 * std::fabs(y[j]), 1e-12);
        y[j] = y[j] + delta;
        EvalRates(s.Constants, y, f);
        for (int i = 0; i < NumSpecies; i++) {
            EXPECT_TRUE(SameDouble(s.Integrator.Jacobian[i][j], (f[i] - before.Integrator.Rates[i]) * (1.0 / delta)))
                << "J[" << i << "][" << j << "]";
            EXPECT_EQ(std::bit_cast<std::uint64_t>(s.Integrator.Jacobian[i][j]),
                      std::bit_cast<std::uint64_t>(oneLane.Integrator.Jacobian[i][j]))
                << "J[" << i << "][" << j << "] against the one-lane kernel";
        }
    }
}

TEST_P(JacobianKernel, GivesTheScalarDifferenceQuotients) {
    std::mt19937_64 random(1515);
    for (int n = 0; n < 500; n++) {
        Solver s = DefaultSolver();
        for (double &y : s.State.y) y = RandomConcentration(random);
        ExpectJacobianMatchesColumnByColumn(s, GetParam());
        if (HasFailure()) return;
    }
    for (const Solver &s : StatesOfTheDefaultRun()) ExpectJacobianMatchesColumnByColumn(s, GetParam());
}

// The default transient with the kernel forced from the start ends at the bits and counters of the run with the
// kernels this build and processor choose, and the first step keeps a kernel that was set before it.
TEST_P(JacobianKernel, DefaultTransientEndsAtTheSameBits) {
    Solver forced = DefaultSolver(), chosen = DefaultSolver();
    forced.Integrator.Lanes = GetParam();
    ASSERT_EQ(AdvanceBy(forced, DefaultTransient), IntegratorStatus::Ok);
    ASSERT_EQ(AdvanceBy(chosen, DefaultTransient), IntegratorStatus::Ok);
    EXPECT_EQ(forced.Integrator.Lanes, GetParam());
    EXPECT_EQ(chosen.Integrator.Lanes, KernelLanesOfThisCpu());
    EXPECT_EQ(forced.Stats.Funs, chosen.Stats.Funs);
    EXPECT_EQ(forced.Stats.Jacs, chosen.Stats.Jacs);
    EXPECT_EQ(forced.Stats.Steps, chosen.Stats.Steps);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(forced.Integrator.Time),
              std::bit_cast<std::uint64_t>(chosen.Integrator.Time));
    for (int i = 0; i < NumSpecies; i++)
        EXPECT_EQ(std::bit_cast<std::uint64_t>(forced.State.y[i]), std::bit_cast<std::uint64_t>(chosen.State.y[i]))
            << "y[" << i << "]";
}

INSTANTIATE_TEST_SUITE_P(Kernels, JacobianKernel, EveryWidth, LanesName);

// ---- Elimination and solve -----------------------------------------------------------------------------------

// Elimination with partial pivoting the textbook way, one element at a time: whole rows interchanged at stage k,
// negated multipliers, the update skipped where the pivot row holds zero; the solve interchanges the right-hand
// side as the stages did, then substitutes. Returns the failed stage as FactorLU does, the factors in a and the
// solution in b.
int ReferenceSolve(double a[NumSpecies][NumSpecies], double b[NumSpecies]) {
    int pivots[NumSpecies];
    for (int k = 0; k < NumSpecies - 1; k++) {
        int m = k;
        for (int i = k + 1; i < NumSpecies; i++)
            if (std::fabs(a[i][k]) > std::fabs(a[m][k])) m = i;
        pivots[k] = m;
        for (int j = 0; j < NumSpecies; j++) std::swap(a[k][j], a[m][j]);
        if (a[k][k] == 0.0) return k + 1;
        const double r = 1.0 / a[k][k];
        for (int i = k + 1; i < NumSpecies; i++) a[i][k] = -a[i][k] * r;
        for (int j = k + 1; j < NumSpecies; j++)
            if (a[k][j] != 0.0)
                for (int i = k + 1; i < NumSpecies; i++) a[i][j] = a[i][j] + a[i][k] * a[k][j];
    }
    if (a[NumSpecies - 1][NumSpecies - 1] == 0.0) return NumSpecies;
    for (int k = 0; k < NumSpecies - 1; k++) std::swap(b[k], b[pivots[k]]);
    for (int k = 0; k < NumSpecies - 1; k++)
        for (int i = k + 1; i < NumSpecies; i++) b[i] = b[i] + a[i][k] * b[k];
    for (int k = NumSpecies - 1; k >= 0; k--) {
        b[k] = b[k] / a[k][k];
        for (int i = 0; i < k; i++) b[i] = b[i] + a[i][k] * -b[k];
    }
    return 0;
}

void ExpectSolveMatchesReference(const double a[NumSpecies][NumSpecies], const double rhs[NumSpecies],
                                 KernelLanes lanes) {
    double reference[NumSpecies][NumSpecies], x[NumSpecies];
    LinearSystem linear = {};
    SolverStats stats = {};
    for (int i = 0; i < NumSpecies; i++) {
        for (int j = 0; j < NumSpecies; j++) reference[i][j] = linear.IterationMatrix[i][j] = a[i][j];
        x[i] = rhs[i];
    }
    const int failed = ReferenceSolve(reference, x);
    ASSERT_EQ(FactorLU(linear, stats, lanes), failed);
    if (failed != 0) return;
    // The factors themselves, U right of the diagonal kept negated: a zero of the other sign in them would
    // mostly not show in a solution.
    for (int i = 0; i < NumSpecies; i++)
        for (int j = 0; j < NumSpecies; j++) {
            const double expected = j > i ? -reference[i][j] : reference[i][j];
            EXPECT_TRUE(SameDouble(linear.IterationMatrix[i][j], expected)) << "factor " << i << "," << j;
        }
    double v[NumSpecies];
    for (int i = 0; i < NumSpecies; i++) v[i] = rhs[i];
    SolveLU(linear, stats, v);
    for (int i = 0; i < NumSpecies; i++) EXPECT_TRUE(SameDouble(v[i], x[i])) << "x[" << i << "]";
}

class EliminationKernel : public KernelWidth {};

TEST_P(EliminationKernel, SolvesToTheBitsOfTheTextbookElimination) {
    std::mt19937_64 random(151515);
    int solved = 0;
    for (int n = 0; n < 20000; n++) {
        // Entries: ordinary numbers, with zeros of both signs at a rate that varies from matrix to matrix, and
        // in one matrix of eight a special value among them.
        const unsigned zeros = random() % 5;
        double a[NumSpecies][NumSpecies], rhs[NumSpecies];
        std::uniform_real_distribution<double> entry(-4.0, 4.0);
        for (auto &row : a)
            for (double &x : row) {
                const unsigned kind = random() % 8;
                x = kind < zeros ? (kind % 2 ? -0.0 : 0.0) : entry(random);
                if (n % 8 == 0 && random() % 32 == 0) x = RandomDouble(random);
            }
        for (double &x : rhs) x = random() % 8 == 0 ? -0.0 : entry(random);
        ExpectSolveMatchesReference(a, rhs, GetParam());
        if (HasFailure()) return;
        solved++;
    }
    // The iteration matrices of a real run at three step sizes, with the rates as right-hand side.
    for (const Solver &s : StatesOfTheDefaultRun())
        for (const double hgamma : {1e-6, 1e-3, 0.5}) {
            LinearSystem built = {};
            BuildIterationMatrix(built, s.Integrator.Jacobian, hgamma, GetParam());
            ExpectSolveMatchesReference(built.IterationMatrix, s.Integrator.Rates, GetParam());
        }
    EXPECT_GT(solved, 10000);
}

INSTANTIATE_TEST_SUITE_P(Kernels, EliminationKernel, EveryWidth, LanesName);

} // namespace
