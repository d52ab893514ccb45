#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "sim/integrator.h"
#include "support/case_name.h"
#include "support/data_run.h"
#include "support/default_model.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// The runs below must end within a second or two, where a fault would keep them going for hours; a build with
// the address or thread sanitizer runs several times slower, and its bounds are that much wider.
const double Slowdown = SanitizedSlowdown;

struct TimedRun {
    IntegratorStatus status;
    double seconds;
};

TimedRun AdvanceTimed(Solver &s, double interval) {
    const auto start = std::chrono::steady_clock::now();
    const IntegratorStatus status = AdvanceBy(s, interval);
    return {status, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

// ---- Tolerance -------------------------------------------------------------------------------------------------

struct ToleranceCase {
    const char *name;
    double tolerance;
};

// The front end refuses such a Precision before integrating; the integrator refuses it too, at once and without
// touching anything, because with it the error test could never pass or the step would collapse to its floor.
const ToleranceCase ToleranceCases[] = {
    {"Zero", 0.0}, {"Negative", -1.0}, {"NotANumber", NaN}, {"Infinite", Inf},
};

struct UnusableToleranceTable : ::testing::TestWithParam<ToleranceCase> {};

TEST_P(UnusableToleranceTable, IsRefusedBeforeAnyStep) {
    Solver s = DefaultSolver();
    s.Integrator.Tolerance = GetParam().tolerance;
    const TimedRun run = AdvanceTimed(s, DefaultTransient);
    EXPECT_LT(run.seconds, 1.0 * Slowdown);
    EXPECT_EQ(run.status, IntegratorStatus::BadTolerance);
    EXPECT_EQ(s.Stats.Funs, 0);
    EXPECT_EQ(s.Stats.Steps, 0);
    EXPECT_EQ(s.Integrator.Time, 0.0);
    EXPECT_FALSE(s.Integrator.Started);
    for (int i = 0; i < NumSpecies; i++) EXPECT_EQ(s.State.y[i], DefaultConcentrations[i]);
}

INSTANTIATE_TEST_SUITE_P(Robustness, UnusableToleranceTable, ::testing::ValuesIn(ToleranceCases),
                         CaseName<ToleranceCase>);

// ---- States that stop being finite -----------------------------------------------------------------------------

struct NotFiniteCase {
    const char *name;
    void (*spoil)(Solver &); // changes the default model
    int variable;            // the variable reported, or -1 when any may be the first
    bool atStart;            // the failure is found before the first step
};

const NotFiniteCase NotFiniteCases[] = {
    // A concentration that is not a number is named as given, at time 0.
    {"NotANumberConcentration", [](Solver &s) { s.State.y[3] = NaN; }, 3, true},
    {"InfiniteConcentration", [](Solver &s) { s.State.y[6] = -Inf; }, 6, true},
    // Ce(IV) alone, with a negative decay constant: it grows like exp(1e3 t) and overflows within the transient.
    {"ExplodingCeriumIV",
     [](Solver &s) {
         s.Constants = {};
         s.Constants.k[9] = -1e3;
         s.Constants.k[16] = 1.0;
         s.State = {};
         s.State.y[4] = 1e-6;
     },
     -1, false},
    // Constants whose product overflows: the rates are infinite from the start.
    {"OverflowingRateConstants", [](Solver &s) { s.Constants.k[0] = 1e300, s.Constants.k[17] = 1e300; }, -1, false},
};

struct NotFiniteTable : ::testing::TestWithParam<NotFiniteCase> {};

TEST_P(NotFiniteTable, StopsPromptlyAndKeepsTheLastFiniteState) {
    Solver s = DefaultSolver();
    GetParam().spoil(s);
    const TimedRun run = AdvanceTimed(s, DefaultTransient);
    EXPECT_LT(run.seconds, 1.0 * Slowdown);
    ASSERT_EQ(run.status, IntegratorStatus::NotFinite);
    if (GetParam().variable >= 0) {
        EXPECT_EQ(s.Integrator.FailedVariable, GetParam().variable);
    }
    EXPECT_GE(s.Integrator.FailedVariable, 0);
    EXPECT_LT(s.Integrator.FailedVariable, NumSpecies);
    if (GetParam().atStart) {
        EXPECT_EQ(s.Stats.Funs, 0);
        EXPECT_EQ(s.Integrator.Time, 0.0);
    } else {
        EXPECT_LT(s.Integrator.Time, DefaultTransient);
        for (int i = 0; i < NumSpecies; i++) EXPECT_TRUE(std::isfinite(s.State.y[i])) << "y[" << i << "]";
    }
}

INSTANTIATE_TEST_SUITE_P(Robustness, NotFiniteTable, ::testing::ValuesIn(NotFiniteCases), CaseName<NotFiniteCase>);

// ---- Tolerances that cannot be met -----------------------------------------------------------------------------

struct CollapseCase {
    const char *name;
    void (*spoil)(Solver &);
};

// Neither drives the state to infinity: the step falls to its floor and stays there, where it is taken without
// error test. The run stops after a thousand such steps instead of crawling on at 1e-12 time units per step.
const CollapseCase CollapseCases[] = {
    // A negative decay constant of Ce(IV) in the full scheme: the linearly implicit step keeps the state finite
    // but huge, and the error at the smallest step stays far above the limit.
    {"NegativeDecayConstant", [](Solver &s) { s.Constants.k[9] = -2.5e5; }},
    // A finite positive tolerance far below the rounding error of the concentrations.
    {"ToleranceBelowRounding", [](Solver &s) { s.Integrator.Tolerance = 1e-30; }},
};

struct CollapseTable : ::testing::TestWithParam<CollapseCase> {};

TEST_P(CollapseTable, StopsWhenTheSmallestStepCannotMeetTheTolerance) {
    Solver s = DefaultSolver();
    GetParam().spoil(s);
    const TimedRun run = AdvanceTimed(s, DefaultTransient);
    EXPECT_LT(run.seconds, 1.0 * Slowdown);
    EXPECT_EQ(run.status, IntegratorStatus::StepTooSmall);
    EXPECT_EQ(s.Integrator.ForcedSteps, 1000);
    EXPECT_LT(s.Integrator.Time, DefaultTransient);
    for (int i = 0; i < NumSpecies; i++) EXPECT_TRUE(std::isfinite(s.State.y[i])) << "y[" << i << "]";
}

INSTANTIATE_TEST_SUITE_P(Robustness, CollapseTable, ::testing::ValuesIn(CollapseCases), CaseName<CollapseCase>);

// ---- Runs that would not get on ---------------------------------------------------------------------------------

// Models found by integrating thousands of perturbed copies of the default model (rate constants and
// concentrations scaled by up to 1e3 either way, some signs turned, tolerances from 1e-3 to 1e-13).
struct Model {
    double tolerance;
    double k[NumRateConstants];
    double c[NumSpecies];
};

Solver SolverOf(const Model &m) {
    Solver s = {};
    for (int i = 0; i < NumRateConstants; i++) s.Constants.k[i] = m.k[i];
    for (int i = 0; i < NumSpecies; i++) s.State.y[i] = m.c[i];
    s.Integrator.Tolerance = m.tolerance;
    return s;
}

// From t = 5e-8 on every step is taken at 1e-12, where it meets the tolerance but leaves no room to grow: the 27
// time units of its transient would take 2.7e13 steps. fuzz/corpus/parameter_file/never_ending_min_step_cycle.dat
// holds the same model.
const Model FloorCrawler = {
    8.7631231852953079e-09,
    {673.94442209114175, 33985500.848216921, -2655.2800191911897, 11142.871085942519, -58.313870915844575,
     490965486346.53522, 501.44989606398633, -159712599281.57959, -143814614.26221845, 0.0011482225092537966,
     177008151134.7063, -0.026123960833890725, 25943997613.513622, -5853129.0587250981, 4819.6720581550653,
     5.8938582761615511e-05, 4.1976145404590817, 0.023047050156552701},
    {1e-6, 1e-9, 1e-8, 1e-10, 1e-6, 1e-8, 1e-10, 1e-14}};

// Steps of 1e-12 to 1e-4, a third of a millisecond of model time per 10000 steps, for ever: a short run ends,
// but 2.1e9 time units at that pace would take some 1e17 steps.
const Model SlowPacer = {
    1e-7,
    {-0.72, 1800000, -25.2, 48000, 3000, 220255156.59520674, 29, 5000000000, 1000000, 604.18258152975113,
     35047699568.644859, -3.2, 42000000, 8900, 0.014285882968771448, -0.0016178598041404718, 0.04, 0.04},
    {0.00010652556394254488, 1.9886232840283471e-12, 5.2671012132789251e-05, 9.7054087499629215e-05,
     0.0089676682739598893, 3.389417126514866e-08, 7.8748453803469006e-15, 2.7425188773644204e-17}};

// A stiff start: 6666 steps in a row at 1e-12 around t = 0.82, then the steps grow and the transient of 1050
// time units ends after 21871 steps. (Runs that crawl for 47340 steps and then get on exist as well.)
const Model StiffStart = {
    1e-7,
    {0.72, 1800000, 25.2, 38581.870554557805, 3000, 9600000000, 7.2352742950761444, 5000000000, 1000000, 0.23,
     11479236.623517731, 3.2, 42000000, 8900, 97, 3.222380255696911e-05, 0.0033632224421724765, 0.04},
    {2.3026166721914813e-08, 2.6816222252055715e-12, 3.7127104564098205e-10, 3.549536533085669e-13,
     0.00078151270640219005, 4.7045532469774606e-07, 1.5027952205594077e-10, 4.1307329971810447e-16}};

// The run at the floor ends the integration after the guard's steps: 200000 by default, fewer when asked. (Over
// one time unit the pace of the window alone would not tell: the rest of it would take only 1e12 steps.)
TEST(Robustness, AStepThatStaysAtItsFloorEndsTheRun) {
    const struct {
        int guardSteps, floorSteps;
    } cases[] = {{0, 200000}, {20000, 20000}};
    for (const auto &c : cases) {
        Solver s = SolverOf(FloorCrawler);
        s.Control.GuardSteps = c.guardSteps;
        const TimedRun run = AdvanceTimed(s, 1.0);
        EXPECT_LT(run.seconds, 2.0 * Slowdown);
        EXPECT_EQ(run.status, IntegratorStatus::NoProgress);
        EXPECT_EQ(s.Integrator.MinStepRun, c.floorSteps);
        EXPECT_EQ(s.Integrator.ForcedSteps, 0); // every one of them met the tolerance
        EXPECT_LT(s.Integrator.Time, 1e-6);
        for (int i = 0; i < NumSpecies; i++) EXPECT_TRUE(std::isfinite(s.State.y[i])) << "y[" << i << "]";
    }
}

// The pace is measured against the time still to go to the end of the whole run, also across intervals.
TEST(Robustness, APaceThatCannotReachTheEndOfTheRunEndsIt) {
    const struct {
        const char *name;
        double runEnd, interval;
    } cases[] = {{"one long interval", 0, 2.1e9}, {"samples of a long run", 2.1e9, 0.25}};
    for (const auto &c : cases) {
        Solver s = SolverOf(SlowPacer);
        s.Control.RunEnd = c.runEnd;
        IntegratorStatus status = IntegratorStatus::Ok;
        const auto start = std::chrono::steady_clock::now();
        while (status == IntegratorStatus::Ok) status = AdvanceBy(s, c.interval);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 2.0 * Slowdown)
            << c.name;
        EXPECT_EQ(status, IntegratorStatus::NoProgress) << c.name;
        EXPECT_EQ(s.Stats.Steps, 200000) << c.name; // the first window tells
        EXPECT_LT(s.Integrator.Time, 1.0) << c.name;
    }
}

// A run that gets on is left alone however long it is: the stiff start passes, the default model runs on towards
// the largest end time until the step budget stops it, and the same model over a short interval ends there.
TEST(Robustness, TheProgressGuardsLeaveRunsThatGetOnAlone) {
    Solver stiff = SolverOf(StiffStart);
    EXPECT_EQ(AdvanceBy(stiff, 1050.0), IntegratorStatus::Ok);
    EXPECT_EQ(stiff.Integrator.Time, 1050.0);

    Solver long_ = DefaultSolver();
    long_.Control.StepBudget = 150000;
    EXPECT_EQ(AdvanceBy(long_, 2.1e9), IntegratorStatus::BudgetSpent);
    EXPECT_EQ(long_.Stats.Steps, 150000);
    EXPECT_GT(long_.Integrator.Time, 1000.0);

    Solver slow = SolverOf(SlowPacer);
    EXPECT_EQ(AdvanceBy(slow, 0.001), IntegratorStatus::Ok);
}

// ---- Intervals that are not numbers ----------------------------------------------------------------------------

// A target time that is not a number cannot be fitted to: the step that tries it is rejected down to the smallest
// step and taken there, and the interval ends, because no distance to such a target exceeds the end tolerance. At
// the rest point that step has no error at all, so only the bound of the growth search ends the choice of the
// next step.
struct NotANumberIntervalCase {
    const char *name;
    bool restPoint; // all concentrations zero instead of the default start
};

const NotANumberIntervalCase NotANumberIntervalCases[] = {{"DefaultModel", false}, {"RestPoint", true}};

struct NotANumberIntervalTable : ::testing::TestWithParam<NotANumberIntervalCase> {};

TEST_P(NotANumberIntervalTable, EndsAfterOneSmallestStep) {
    Solver s = DefaultSolver();
    if (GetParam().restPoint) s.State = {};
    ASSERT_EQ(AdvanceBy(s, 1.0), IntegratorStatus::Ok);
    const double t = s.Integrator.Time;
    const long long steps = s.Stats.Steps;
    const TimedRun run = AdvanceTimed(s, NaN);
    EXPECT_LT(run.seconds, 1.0 * Slowdown);
    EXPECT_EQ(run.status, IntegratorStatus::Ok);
    EXPECT_EQ(s.Stats.Steps, steps + 1);
    EXPECT_NEAR(s.Integrator.Time, t, 1e-11);
    for (int i = 0; i < NumSpecies; i++) EXPECT_TRUE(std::isfinite(s.State.y[i]));
}

INSTANTIATE_TEST_SUITE_P(Robustness, NotANumberIntervalTable, ::testing::ValuesIn(NotANumberIntervalCases),
                         CaseName<NotANumberIntervalCase>);

} // namespace
