#include <chrono>
#include <cmath>
#include <limits>

#include "sim_fixture.h"

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

double SecondsFor(int (*run)(), int &status) {
    const auto start = std::chrono::steady_clock::now();
    status = run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int AdvanceOverTheTransient() { return AdvanceBy(1050.0); }

// ---- Tolerance -------------------------------------------------------------------------------------------------

struct ToleranceCase {
    const char *name;
    double tolerance;
};

// The front end refuses such a Precision before integrating; the integrator refuses it too, at once and without
// touching anything, because with it the error test could never pass or the step would collapse to MinStep.
const ToleranceCase ToleranceCases[] = {
    {"Zero", 0.0}, {"Negative", -1.0}, {"NotANumber", NaN}, {"Infinite", Inf},
};

struct UnusableToleranceTable : SimulationTest, ::testing::WithParamInterface<ToleranceCase> {};

TEST_P(UnusableToleranceTable, IsRefusedBeforeAnyStep) {
    LoadDefaultModel();
    Integrator.Tolerance = GetParam().tolerance;
    int status;
    EXPECT_LT(SecondsFor(AdvanceOverTheTransient, status), 1.0);
    EXPECT_EQ(status, IntegratorBadTolerance);
    EXPECT_EQ(Stats.Funs, 0);
    EXPECT_EQ(Stats.Steps, 0);
    EXPECT_EQ(Integrator.Time, 0.0);
    EXPECT_FALSE(Integrator.Started);
    for (int i = 0; i < NumSpecies; i++) EXPECT_EQ(State.y[i], DefaultConcentrations[i]);
}

INSTANTIATE_TEST_SUITE_P(Robustness, UnusableToleranceTable, ::testing::ValuesIn(ToleranceCases),
                         [](const ::testing::TestParamInfo<ToleranceCase> &info) { return info.param.name; });

// ---- States that stop being finite -----------------------------------------------------------------------------

struct NotFiniteCase {
    const char *name;
    void (*spoil)();  // changes the default model
    int variable;     // the variable reported, or -1 when any may be the first
    bool atStart;     // the failure is found before the first step
};

const NotFiniteCase NotFiniteCases[] = {
    // A concentration that is not a number is named as given, at time 0.
    {"NotANumberConcentration", [] { State.y[3] = NaN; }, 3, true},
    {"InfiniteConcentration", [] { State.y[6] = -Inf; }, 6, true},
    // Ce(IV) alone, with a negative decay constant: it grows like exp(1e3 t) and overflows within the transient.
    {"ExplodingCeriumIV",
     [] {
         Constants = {};
         Constants.k[9] = -1e3;
         Constants.k[16] = 1.0;
         State = {};
         State.y[4] = 1e-6;
     },
     -1, false},
    // Constants whose product overflows: the rates are infinite from the start.
    {"OverflowingRateConstants", [] { Constants.k[0] = 1e300, Constants.k[17] = 1e300; }, -1, false},
};

struct NotFiniteTable : SimulationTest, ::testing::WithParamInterface<NotFiniteCase> {};

TEST_P(NotFiniteTable, StopsPromptlyAndKeepsTheLastFiniteState) {
    LoadDefaultModel();
    GetParam().spoil();
    int status;
    EXPECT_LT(SecondsFor(AdvanceOverTheTransient, status), 1.0);
    ASSERT_EQ(status, IntegratorNotFinite);
    if (GetParam().variable >= 0) {
        EXPECT_EQ(Integrator.FailedVariable, GetParam().variable);
    }
    EXPECT_GE(Integrator.FailedVariable, 0);
    EXPECT_LT(Integrator.FailedVariable, NumSpecies);
    if (GetParam().atStart) {
        EXPECT_EQ(Stats.Funs, 0);
        EXPECT_EQ(Integrator.Time, 0.0);
    } else {
        EXPECT_LT(Integrator.Time, 1050.0);
        for (int i = 0; i < NumSpecies; i++) EXPECT_TRUE(std::isfinite(State.y[i])) << "y[" << i << "]";
    }
}

INSTANTIATE_TEST_SUITE_P(Robustness, NotFiniteTable, ::testing::ValuesIn(NotFiniteCases),
                         [](const ::testing::TestParamInfo<NotFiniteCase> &info) { return info.param.name; });

// ---- Tolerances that cannot be met -----------------------------------------------------------------------------

struct CollapseCase {
    const char *name;
    void (*spoil)();
};

// Neither drives the state to infinity: the step falls to MinStep and stays there, where it is taken without
// error test. The run stops after a thousand such steps instead of crawling on at 1e-12 time units per step.
const CollapseCase CollapseCases[] = {
    // A negative decay constant of Ce(IV) in the full scheme: the linearly implicit step keeps the state finite
    // but huge, and the error at MinStep stays far above the limit.
    {"NegativeDecayConstant", [] { Constants.k[9] = -2.5e5; }},
    // A finite positive tolerance far below the rounding error of the concentrations.
    {"ToleranceBelowRounding", [] { Integrator.Tolerance = 1e-30; }},
};

struct CollapseTable : SimulationTest, ::testing::WithParamInterface<CollapseCase> {};

TEST_P(CollapseTable, StopsWhenTheSmallestStepCannotMeetTheTolerance) {
    LoadDefaultModel();
    GetParam().spoil();
    int status;
    EXPECT_LT(SecondsFor(AdvanceOverTheTransient, status), 1.0);
    EXPECT_EQ(status, IntegratorStepTooSmall);
    EXPECT_EQ(Integrator.ForcedSteps, 1000);
    EXPECT_LT(Integrator.Time, 1050.0);
    for (int i = 0; i < NumSpecies; i++) EXPECT_TRUE(std::isfinite(State.y[i])) << "y[" << i << "]";
}

INSTANTIATE_TEST_SUITE_P(Robustness, CollapseTable, ::testing::ValuesIn(CollapseCases),
                         [](const ::testing::TestParamInfo<CollapseCase> &info) { return info.param.name; });

// ---- Intervals that are not numbers ----------------------------------------------------------------------------

// A target time that is not a number cannot be fitted to: the step that tries it is rejected down to MinStep and
// taken there, and the interval ends, because no distance to such a target exceeds the end tolerance. At the rest
// point that step has no error at all, so only the bound of the growth search ends the choice of the next step.
struct NotANumberIntervalCase {
    const char *name;
    bool restPoint; // all concentrations zero instead of the default start
};

const NotANumberIntervalCase NotANumberIntervalCases[] = {{"DefaultModel", false}, {"RestPoint", true}};

struct NotANumberIntervalTable : SimulationTest, ::testing::WithParamInterface<NotANumberIntervalCase> {};

TEST_P(NotANumberIntervalTable, EndsAfterOneSmallestStep) {
    LoadDefaultModel();
    if (GetParam().restPoint) State = {};
    ASSERT_EQ(AdvanceBy(1.0), IntegratorOk);
    const double t = Integrator.Time;
    const long long steps = Stats.Steps;
    int status;
    EXPECT_LT(SecondsFor([] { return AdvanceBy(NaN); }, status), 1.0);
    EXPECT_EQ(status, IntegratorOk);
    EXPECT_EQ(Stats.Steps, steps + 1);
    EXPECT_NEAR(Integrator.Time, t, 1e-11);
    for (int i = 0; i < NumSpecies; i++) EXPECT_TRUE(std::isfinite(State.y[i]));
}

INSTANTIATE_TEST_SUITE_P(Robustness, NotANumberIntervalTable, ::testing::ValuesIn(NotANumberIntervalCases),
                         [](const ::testing::TestParamInfo<NotANumberIntervalCase> &info) { return info.param.name; });

} // namespace
