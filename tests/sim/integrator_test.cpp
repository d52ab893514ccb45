#include <cmath>

#include "sim_fixture.h"

namespace {

const double MinStep = 1e-12;
const double MaxStep = 10.0;

struct Counters {
    long long funs, jacs, lum, slt, steps;
};
Counters Now() { return {Stats.Funs, Stats.Jacs, Stats.LUm, Stats.Slt, Stats.Steps}; }
Counters Since(const Counters &before) {
    const Counters now = Now();
    return {now.funs - before.funs, now.jacs - before.jacs, now.lum - before.lum, now.slt - before.slt,
            now.steps - before.steps};
}

using IntegratorTest = SimulationTest;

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

struct FirstStepTable : SimulationTest, ::testing::WithParamInterface<FirstStepCase> {};

TEST_P(FirstStepTable, CountsOneJacobianOneFactorisationAndTwelveRates) {
    LoadDefaultModel();
    if (GetParam().restPoint)
        for (double &y : State.y) y = 0.0;
    Integrator.StepSize = GetParam().stepSize;
    Integrator.TargetTime = 1e6;
    ASSERT_EQ(IntegratorStep(), IntegratorOk);
    EXPECT_EQ(Stats.Funs, 12); // initial rates, eight for the Jacobian, two stages, the new state
    EXPECT_EQ(Stats.Jacs, 1);
    EXPECT_EQ(Stats.LUm, 1);
    EXPECT_TRUE(Stats.Slt == 4 || Stats.Slt == 5) << Stats.Slt;
    EXPECT_EQ(Stats.Steps, 1);
    EXPECT_EQ(Integrator.Time, GetParam().stepSize);
    // The rates and weights kept are those of the new state.
    double f[NumSpecies];
    EvalRates(State.y, f);
    for (int i = 0; i < NumSpecies; i++) {
        EXPECT_EQ(Integrator.Rates[i], f[i]);
        EXPECT_EQ(Integrator.Weights[i], 1.0 / (std::fabs(State.y[i]) + DefaultPrecision));
    }
}

INSTANTIATE_TEST_SUITE_P(Integrator, FirstStepTable, ::testing::ValuesIn(FirstStepCases),
                         [](const ::testing::TestParamInfo<FirstStepCase> &info) { return info.param.name; });

// At the rest point the error is zero, so one accepted step raises h by many factors of 1.1, up to MaxStep. At
// MaxStep every further step still proposes more than twice its size, which keeps h and forces a new Jacobian.
TEST_F(IntegratorTest, ZeroErrorGrowsTheStepToMaxStepAndRenewsTheJacobianEveryStep) {
    Integrator.Tolerance = DefaultPrecision;
    Integrator.TargetTime = 1e6;
    ASSERT_EQ(IntegratorStep(), IntegratorOk);
    EXPECT_EQ(Integrator.StepSize, MaxStep);
    EXPECT_TRUE(Integrator.JacobianStale);
    for (int n = 0; n < 3; n++) {
        const Counters before = Now();
        ASSERT_EQ(IntegratorStep(), IntegratorOk);
        const Counters d = Since(before);
        EXPECT_EQ(d.jacs, 1);
        EXPECT_EQ(d.lum, 1);
        EXPECT_EQ(d.funs, 11);
        EXPECT_EQ(Integrator.StepSize, MaxStep);
        EXPECT_TRUE(Integrator.JacobianStale);
    }
    EXPECT_DOUBLE_EQ(Integrator.Time, 0.01 + 3 * MaxStep);
}

// ---- Intervals -------------------------------------------------------------------------------------------------

// Starts from a state whose last step kept its size, Jacobian and factors (default start, first h = 2e-6).
struct IntervalTest : SimulationTest {
    void SetUp() override {
        SimulationTest::SetUp();
        LoadDefaultModel();
        Integrator.StepSize = 2e-6;
        ASSERT_EQ(AdvanceBy(2e-6), IntegratorOk);
        ASSERT_FALSE(Integrator.JacobianStale);
        ASSERT_EQ(Integrator.StepSize, 2e-6);
    }
};

TEST_F(IntervalTest, ZeroIntervalTakesOneStepOfLengthZero) {
    const double t = Integrator.Time;
    const double y1 = State.y[1];
    const Counters before = Now();
    ASSERT_EQ(AdvanceBy(0.0), IntegratorOk);
    EXPECT_EQ(Since(before).steps, 1);
    EXPECT_EQ(Integrator.Time, t);
    EXPECT_EQ(State.y[1], y1);
    EXPECT_NEAR(Integrator.StepSize, MinStep, 1e-27);
    EXPECT_EQ(Integrator.StepSize, MinStep * 1.1 * 0.9090909090909091);
    EXPECT_TRUE(Integrator.JacobianStale);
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
    const Counters before = Now();
    ASSERT_EQ(AdvanceBy(Integrator.StepSize - GetParam().shortening), IntegratorOk);
    const Counters d = Since(before);
    EXPECT_EQ(d.steps, 1);
    EXPECT_EQ(d.jacs, GetParam().jacobians);
    EXPECT_EQ(d.lum, GetParam().jacobians);
    EXPECT_LE(std::fabs(Integrator.Time - Integrator.TargetTime), 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Integrator, ShortIntervalTable, ::testing::ValuesIn(ShortIntervalCases),
                         [](const ::testing::TestParamInfo<ShortIntervalCase> &info) { return info.param.name; });

// Like the sampling run: consecutive intervals continue where the last one ended, and each ends on its target.
TEST_F(IntervalTest, IntervalsContinueWhereThePreviousEnded) {
    double target = Integrator.Time;
    for (int n = 0; n < 5; n++) {
        target += 0.1;
        ASSERT_EQ(AdvanceBy(0.1), IntegratorOk);
        EXPECT_NEAR(Integrator.Time, target, 1e-12);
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
TEST_F(IntegratorTest, JacobianIsReusedRenewedAfterTwentyStepsAndOnRejection) {
    LoadDefaultModel();
    Integrator.TargetTime = 1e6;
    int reused = 0, rejectedFresh = 0, rejectedOld = 0, filteredPasses = 0, agedOut = 0, oldest = 0;
    while (Integrator.Time < 1050.0) {
        const bool fresh = !Integrator.Started || Integrator.JacobianStale;
        const Counters before = Now();
        ASSERT_EQ(IntegratorStep(), IntegratorOk);
        const Counters d = Since(before);
        const int initial = Stats.Steps == 1 ? 1 : 0; // the first step also evaluates the initial rates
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

        ASSERT_LE(Integrator.StepsSinceJacobian, 20);
        if (Integrator.StepsSinceJacobian > oldest) oldest = Integrator.StepsSinceJacobian;
        if (Integrator.StepsSinceJacobian == 20) {
            ASSERT_TRUE(Integrator.JacobianStale);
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
TEST_F(IntegratorTest, RejectionRightAfterANewJacobianOnlyRefactors) {
    LoadDefaultModel();
    Integrator.TargetTime = 1e6;
    ASSERT_EQ(IntegratorStep(), IntegratorOk);
    EXPECT_EQ(Stats.Jacs, 1);
    EXPECT_GT(Stats.LUm, 1);
    EXPECT_EQ(Stats.Funs, 1 + 8 + 2 * Stats.LUm + 1);
    EXPECT_LE(Integrator.Time, 0.01 * std::pow(0.9090909090909091, 2 * (Stats.LUm - 1)) * (1 + 1e-15));
}

// A singular iteration matrix shrinks h by 0.8 and factors again with the same Jacobian. Only Ce(IV) reacts, with
// the negative constant k[9] = -1024 (k[16] = 1), so at the rest point the difference Jacobian holds exactly 1024
// at (4,4); with h*gamma exactly 1/1024 the diagonal element a(5,5) of A is exactly 0.
TEST_F(IntegratorTest, SingularMatrixShrinksTheStepAndRefactorsWithTheSameJacobian) {
    Integrator.Tolerance = DefaultPrecision;
    Constants.k[9] = -1024.0;
    Constants.k[16] = 1.0;
    const double h = 0x1.4221fe13b7f1ap-9; // h * 0.39735167201943117 == 2^-10
    Integrator.StepSize = h;
    Integrator.TargetTime = 1e6;
    ASSERT_EQ(IntegratorStep(), IntegratorOk);
    EXPECT_EQ(Integrator.Jacobian[4][4], 1024.0);
    EXPECT_EQ(Stats.Jacs, 1);
    EXPECT_EQ(Stats.LUm, 2);
    EXPECT_EQ(Stats.Slt, 4);
    EXPECT_EQ(Integrator.Time, h * 0.8);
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

struct JacobianIncrementTable : SimulationTest, ::testing::WithParamInterface<IncrementCase> {};

TEST_P(JacobianIncrementTable, PerturbsEachVariableAndRestoresIt) {
    Constants.k[4] = 1.0;
    State.y[1] = GetParam().y1;
    EvalRates(State.y, Integrator.Rates);
    ComputeJacobian();
    const double delta = GetParam().increment;
    EXPECT_NEAR(Integrator.Jacobian[1][1], -2.0 * (2.0 * GetParam().y1 + delta), 0.2 * delta);
    EXPECT_EQ(State.y[1], GetParam().y1);
    EXPECT_EQ(Stats.Funs, 8);
    EXPECT_EQ(Stats.Jacs, 1);
}

INSTANTIATE_TEST_SUITE_P(Integrator, JacobianIncrementTable, ::testing::ValuesIn(IncrementCases),
                         [](const ::testing::TestParamInfo<IncrementCase> &info) { return info.param.name; });

} // namespace
