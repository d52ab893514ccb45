#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "sim/integrator.h"
#include "support/case_name.h"
#include "support/default_model.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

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
    EXPECT_LT(run.seconds, 1.0);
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
    EXPECT_LT(run.seconds, 1.0);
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
    EXPECT_LT(run.seconds, 1.0);
    EXPECT_EQ(run.status, IntegratorStatus::StepTooSmall);
    EXPECT_EQ(s.Integrator.ForcedSteps, 1000);
    EXPECT_LT(s.Integrator.Time, DefaultTransient);
    for (int i = 0; i < NumSpecies; i++) EXPECT_TRUE(std::isfinite(s.State.y[i])) << "y[" << i << "]";
}

INSTANTIATE_TEST_SUITE_P(Robustness, CollapseTable, ::testing::ValuesIn(CollapseCases), CaseName<CollapseCase>);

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
    EXPECT_LT(run.seconds, 1.0);
    EXPECT_EQ(run.status, IntegratorStatus::Ok);
    EXPECT_EQ(s.Stats.Steps, steps + 1);
    EXPECT_NEAR(s.Integrator.Time, t, 1e-11);
    for (int i = 0; i < NumSpecies; i++) EXPECT_TRUE(std::isfinite(s.State.y[i]));
}

INSTANTIATE_TEST_SUITE_P(Robustness, NotANumberIntervalTable, ::testing::ValuesIn(NotANumberIntervalCases),
                         CaseName<NotANumberIntervalCase>);

} // namespace
