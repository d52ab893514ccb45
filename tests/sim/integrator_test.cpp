#include <gtest/gtest.h>

#include <cmath>

#include "sim/integrator.h"
#include "support/case_name.h"
#include "support/default_model.h"

namespace {

struct Counters {
    long long funs, jacs, lum, slt, steps;
};
Counters Since(const SolverStats &before, const SolverStats &now) {
    return {now.Funs - before.Funs, now.Jacs - before.Jacs, now.LUm - before.LUm, now.Slt - before.Slt,
            now.Steps - before.Steps};
}

// The default model with every concentration zero: a rest point, where every step has no error at all.
Solver RestPoint() {
    Solver s = DefaultSolver();
    s.State = {};
    return s;
}

// ---- First step ------------------------------------------------------------------------------------------------

struct FirstStepCase {
    const char *name;
    bool restPoint;   // all concentrations zero instead of the default start
    double stepSize;  // h of the first attempt
};

// Both are accepted at their first attempt: the rest point has no error at all, and the default start at a small
// step passes the raw measure.
const FirstStepCase FirstStepCases[] = {
    {"RestPoint", true, 0.01},
    {"DefaultStartSmallStep", false, 2e-6},
};

struct FirstStepTable : ::testing::TestWithParam<FirstStepCase> {};

TEST_P(FirstStepTable, CountsOneJacobianOneFactorisationAndTwelveRates) {
    Solver s = GetParam().restPoint ? RestPoint() : DefaultSolver();
    s.Integrator.StepSize = GetParam().stepSize;
    s.Integrator.TargetTime = 1e6;
    ASSERT_EQ(IntegratorStep(s), IntegratorStatus::Ok);
    EXPECT_EQ(s.Stats.Funs, 12); // initial rates, eight for the Jacobian, two stages, the new state
    EXPECT_EQ(s.Stats.Jacs, 1);
    EXPECT_EQ(s.Stats.LUm, 1);
    EXPECT_TRUE(s.Stats.Slt == 4 || s.Stats.Slt == 5) << s.Stats.Slt;
    EXPECT_EQ(s.Stats.Steps, 1);
    EXPECT_EQ(s.Integrator.Time, GetParam().stepSize);
    // The rates and weights kept are those of the new state.
    double f[NumSpecies];
    EvalRates(s.Constants, s.State.y, f);
    for (int i = 0; i < NumSpecies; i++) {
        EXPECT_EQ(s.Integrator.Rates[i], f[i]);
        EXPECT_EQ(s.Integrator.Weights[i], 1.0 / (std::fabs(s.State.y[i]) + DefaultPrecision));
    }
}

INSTANTIATE_TEST_SUITE_P(Integrator, FirstStepTable, ::testing::ValuesIn(FirstStepCases), CaseName<FirstStepCase>);

// At the rest point the error is zero, so the step grows after the first step, in one go, up to the integrator's
// ceiling and stays there: every further step still proposes more than twice its size, which keeps h at the
// ceiling and forces a new Jacobian at every step.
TEST(Integrator, ZeroErrorGrowsTheStepToItsCeilingAndRenewsTheJacobianEveryStep) {
    Solver s = RestPoint();
    s.Integrator.TargetTime = 1e6;
    ASSERT_EQ(IntegratorStep(s), IntegratorStatus::Ok);
    const double ceiling = s.Integrator.StepSize;
    EXPECT_GE(ceiling, 1.0); // far beyond the 0.01 of the first step
    EXPECT_TRUE(s.Integrator.JacobianStale);
    for (int n = 0; n < 3; n++) {
        const SolverStats before = s.Stats;
        const double t = s.Integrator.Time;
        ASSERT_EQ(IntegratorStep(s), IntegratorStatus::Ok);
        const Counters d = Since(before, s.Stats);
        EXPECT_EQ(d.jacs, 1);
        EXPECT_EQ(d.lum, 1);
        EXPECT_EQ(d.funs, 11);
        EXPECT_EQ(s.Integrator.Time, t + ceiling); // the step taken is the ceiling ...
        EXPECT_EQ(s.Integrator.StepSize, ceiling); // ... and it does not grow beyond it
        EXPECT_TRUE(s.Integrator.JacobianStale);
    }
}

// No step of the default transient exceeds the ceiling observed at the rest point.
TEST(Integrator, RestPointCeilingBoundsEveryStepOfTheTransient) {
    Solver rest = RestPoint();
    rest.Integrator.TargetTime = 1e6;
    ASSERT_EQ(IntegratorStep(rest), IntegratorStatus::Ok);
    const double ceiling = rest.Integrator.StepSize;

    Solver s = DefaultSolver();
    s.Integrator.TargetTime = 1e6;
    double largest = 0.0;
    while (s.Integrator.Time < DefaultTransient) {
        ASSERT_EQ(IntegratorStep(s), IntegratorStatus::Ok);
        largest = std::fmax(largest, s.Integrator.StepSize);
    }
    EXPECT_LE(largest, ceiling);
}

// ---- Intervals -------------------------------------------------------------------------------------------------

// Starts from a state whose last step kept its size, Jacobian and factors (default start, first h = 2e-6).
struct IntervalTest : ::testing::Test {
    Solver s = DefaultSolver();
    void SetUp() override {
        s.Integrator.StepSize = 2e-6;
        ASSERT_EQ(AdvanceBy(s, 2e-6), IntegratorStatus::Ok);
        ASSERT_FALSE(s.Integrator.JacobianStale);
        ASSERT_EQ(s.Integrator.StepSize, 2e-6);
    }
};

// An interval of zero takes one step of length zero: the time and the state stay, the step counts, and the next
// step size is the smallest the integrator takes, from which a following interval grows it again.
TEST_F(IntervalTest, ZeroIntervalTakesOneStepOfLengthZeroAndTheStepGrowsAgain) {
    const double t = s.Integrator.Time;
    const StateVector y = s.State;
    const SolverStats before = s.Stats;
    ASSERT_EQ(AdvanceBy(s, 0.0), IntegratorStatus::Ok);
    EXPECT_EQ(Since(before, s.Stats).steps, 1);
    EXPECT_EQ(s.Integrator.Time, t);
    for (int i = 0; i < NumSpecies; i++) EXPECT_EQ(s.State.y[i], y.y[i]) << "y[" << i << "]";
    EXPECT_GT(s.Integrator.StepSize, 0.0);
    EXPECT_LT(s.Integrator.StepSize, 1e-11);
    EXPECT_TRUE(s.Integrator.JacobianStale);

    ASSERT_EQ(AdvanceBy(s, 0.1), IntegratorStatus::Ok);
    EXPECT_NEAR(s.Integrator.Time, t + 0.1, 1e-12);
    EXPECT_GT(s.Integrator.StepSize, 2e-6);
}

struct ShortIntervalCase {
    const char *name;
    double shortening; // how much shorter than StepSize the interval is
    int jacobians;     // new Jacobians (and factorisations) the step needs
};

const ShortIntervalCase ShortIntervalCases[] = {
    {"HalfTheStepNeedsANewMatrix", 1e-6, 1},
    {"ShorteningJustAboveFitToleranceNeedsANewMatrix", 2e-12, 1},
    {"ShorteningBelowFitToleranceKeepsTheFactors", 5e-13, 0},
};

struct ShortIntervalTable : IntervalTest, ::testing::WithParamInterface<ShortIntervalCase> {};

TEST_P(ShortIntervalTable, IsCoveredByOneStepOfTheRemainingLength) {
    const SolverStats before = s.Stats;
    ASSERT_EQ(AdvanceBy(s, s.Integrator.StepSize - GetParam().shortening), IntegratorStatus::Ok);
    const Counters d = Since(before, s.Stats);
    EXPECT_EQ(d.steps, 1);
    EXPECT_EQ(d.jacs, GetParam().jacobians);
    EXPECT_EQ(d.lum, GetParam().jacobians);
    EXPECT_LE(std::fabs(s.Integrator.Time - s.Integrator.TargetTime), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Integrator, ShortIntervalTable, ::testing::ValuesIn(ShortIntervalCases),
                         CaseName<ShortIntervalCase>);

// Like the sampling run: consecutive intervals continue where the last one ended, and each ends on its target.
TEST_F(IntervalTest, IntervalsContinueWhereThePreviousEnded) {
    double target = s.Integrator.Time;
    for (int n = 0; n < 5; n++) {
        target += 0.1;
        ASSERT_EQ(AdvanceBy(s, 0.1), IntegratorStatus::Ok);
        EXPECT_NEAR(s.Integrator.Time, target, 1e-12);
    }
}

// ---- Jacobian reuse, age limit and rejections -----------------------------------------------------------------

// Steps through the default transient one IntegratorStep at a time (with a target far away, so no step is
// fitted) and checks the work each step did against what its situation allows:
//  - a step that starts with a valid Jacobian and is accepted at once does three evaluations and no
//    factorisation;
//  - a rejection right after a new Jacobian only refactors; a rejection with an older Jacobian first evaluates a
//    new one at the same state (8 evaluations), once;
//  - no Jacobian serves more than 20 accepted steps.
TEST(Integrator, JacobianIsReusedRenewedAfterTwentyStepsAndOnRejection) {
    Solver s = DefaultSolver();
    s.Integrator.TargetTime = 1e6;
    int reused = 0, rejectedFresh = 0, rejectedOld = 0, filteredPasses = 0, agedOut = 0, oldest = 0;
    while (s.Integrator.Time < DefaultTransient) {
        const bool fresh = !s.Integrator.Started || s.Integrator.JacobianStale;
        const SolverStats before = s.Stats;
        ASSERT_EQ(IntegratorStep(s), IntegratorStatus::Ok);
        const Counters d = Since(before, s.Stats);
        const int initial = s.Stats.Steps == 1 ? 1 : 0; // the first step also evaluates the initial rates
        ASSERT_EQ(d.steps, 1);
        int attempts;
        if (fresh) {
            attempts = d.lum;
            ASSERT_EQ(d.jacs, 1);
            if (attempts > 1) rejectedFresh++;
        } else {
            attempts = d.lum + 1; // the first attempt uses the factors of earlier steps
            ASSERT_EQ(d.jacs, attempts > 1 ? 1 : 0);
            if (attempts > 1) rejectedOld++;
            else reused++;
        }
        ASSERT_EQ(d.funs, initial + 8 * d.jacs + 2 * attempts + 1);
        // Four solves per attempt, one more for every filtered measure: each rejection has one, the accepted
        // attempt may have one.
        const int filtered = d.slt - 4 * attempts;
        ASSERT_TRUE(filtered == attempts - 1 || filtered == attempts) << d.slt << " solves, " << attempts;
        filteredPasses += filtered == attempts;

        ASSERT_LE(s.Integrator.StepsSinceJacobian, 20);
        if (s.Integrator.StepsSinceJacobian > oldest) oldest = s.Integrator.StepsSinceJacobian;
        if (s.Integrator.StepsSinceJacobian == 20) {
            ASSERT_TRUE(s.Integrator.JacobianStale);
            agedOut++;
        }
    }
    // Every kind of step occurs in this run.
    EXPECT_GT(reused, 1000);
    EXPECT_GT(rejectedFresh, 0);
    EXPECT_GT(rejectedOld, 0);
    EXPECT_GT(filteredPasses, 0);
    EXPECT_GT(agedOut, 0);
    EXPECT_EQ(oldest, 20);
}

// A first step far too large for the start is rejected several times; its Jacobian belongs to the state, so the
// rejections only refactor. Each retry shrinks h by at least two factors of 1/1.1.
TEST(Integrator, RejectionRightAfterANewJacobianOnlyRefactors) {
    Solver s = DefaultSolver();
    s.Integrator.TargetTime = 1e6;
    const double first = s.Integrator.StepSize;
    ASSERT_EQ(IntegratorStep(s), IntegratorStatus::Ok);
    EXPECT_EQ(s.Stats.Jacs, 1);
    EXPECT_GT(s.Stats.LUm, 1);
    EXPECT_EQ(s.Stats.Funs, 1 + 8 + 2 * s.Stats.LUm + 1);
    EXPECT_LE(s.Integrator.Time, first * std::pow(1.0 / 1.21, s.Stats.LUm - 1) * (1 + 1e-12));
}

// A singular iteration matrix shrinks h by 0.8 and factors again with the same Jacobian. Only Ce(IV) reacts, with
// the negative constant k[9] = -1024 (k[16] = 1), so at the rest point the difference Jacobian holds exactly 1024
// at (4,4); with h*gamma exactly 1/1024 the diagonal element a(5,5) of A is exactly 0.
TEST(Integrator, SingularMatrixShrinksTheStepAndRefactorsWithTheSameJacobian) {
    Solver s = {};
    s.Integrator.Tolerance = DefaultPrecision;
    s.Constants.k[9] = -1024.0;
    s.Constants.k[16] = 1.0;
    const double h = 0x1.4221fe13b7f1ap-9; // h * 0.39735167201943117 == 2^-10
    s.Integrator.StepSize = h;
    s.Integrator.TargetTime = 1e6;
    ASSERT_EQ(IntegratorStep(s), IntegratorStatus::Ok);
    EXPECT_EQ(s.Integrator.Jacobian[4][4], 1024.0);
    EXPECT_EQ(s.Stats.Jacs, 1);
    EXPECT_EQ(s.Stats.LUm, 2);
    EXPECT_EQ(s.Stats.Slt, 4);
    EXPECT_EQ(s.Integrator.Time, h * 0.8);
}

// ---- Difference Jacobian ---------------------------------------------------------------------------------------

struct IncrementCase {
    const char *name;
    double y1;
    double increment;
};

// With only w5 = k[4]*y1^2 active, f[1] = -2*y1^2 (k[4] = 1), and the forward difference of column 1 is
// -2*(2*y1 + delta): the increment shows in the result.
const IncrementCase IncrementCases[] = {
    {"ZeroComponentUsesTheFloor", 0.0, 1e-12},
    {"UnitComponentUsesTheRelativeIncrement", 1.0, 1e-7},
    {"NegativeComponentUsesItsMagnitude", -3.0, 3e-7},
};

struct JacobianIncrementTable : ::testing::TestWithParam<IncrementCase> {};

TEST_P(JacobianIncrementTable, PerturbsEachVariableAndRestoresIt) {
    Solver s = {};
    s.Constants.k[4] = 1.0;
    s.State.y[1] = GetParam().y1;
    EvalRates(s.Constants, s.State.y, s.Integrator.Rates);
    ComputeJacobian(s);
    const double delta = GetParam().increment;
    EXPECT_NEAR(s.Integrator.Jacobian[1][1], -2.0 * (2.0 * GetParam().y1 + delta), 0.2 * delta);
    EXPECT_EQ(s.State.y[1], GetParam().y1);
    EXPECT_EQ(s.Stats.Funs, 8);
    EXPECT_EQ(s.Stats.Jacs, 1);
}

INSTANTIATE_TEST_SUITE_P(Integrator, JacobianIncrementTable, ::testing::ValuesIn(IncrementCases),
                         CaseName<IncrementCase>);

} // namespace
