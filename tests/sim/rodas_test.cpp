// The high-order methods: their order and that of their interpolant, the dense output at sample times, runs that
// the caller restarts, stops or spoils, and their kernels' solves in every width.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "sim/integrator.h"
#include "sim/kernel_lanes.h"
#include "sim/rodas.h"
#include "sim/rodas_kernels.h"
#include "support/case_name.h"
#include "support/default_model.h"
#include "support/radau_reference.h"

namespace {

struct MethodCase {
    const char *name;
    IntegrationMethod method;
    double order;      // of the step
    double denseOrder; // of the interpolant
    // Where the errors of the order tests are in their asymptotic range: the fewest steps of the global error,
    // the longest step of the interpolant's (each halved three times).
    int fewestSteps;
    double longestStep;
};

const MethodCase MethodCases[] = {
    {"Rodas5P", IntegrationMethod::Rodas5P, 5, 4, 16, 0.025},
    {"Rodas4", IntegrationMethod::Rodas4, 4, 3, 64, 0.00625},
};

// ---- Order -----------------------------------------------------------------------------------------------------

// A mild version of the scheme (every constant 1, every concentration 1 at the start), whose solution over one
// time unit is smooth, and a tolerance so loose that every attempt passes: each step is as long as asked.
Solver MildModel(IntegrationMethod method) {
    Solver s = {};
    for (double &k : s.Constants.k) k = 1.0;
    for (double &y : s.State.y) y = 1.0;
    s.Integrator.Tolerance = 1e10;
    s.Method = method;
    return s;
}

// The state at time 1 after n steps of 1/n.
void FixedSteps(IntegrationMethod method, int n, double y[NumSpecies]) {
    Solver s = MildModel(method);
    for (int step = 0; step < n; step++) {
        s.Rodas.StepSize = 1.0 / n;
        ASSERT_EQ(RodasStep(s), IntegratorStatus::Ok);
    }
    ASSERT_NEAR(s.Integrator.Time, 1.0, 1e-14);
    for (int i = 0; i < NumSpecies; i++) y[i] = s.State.y[i];
}

double LargestDifference(const double a[NumSpecies], const double b[NumSpecies]) {
    double m = 0.0;
    for (int i = 0; i < NumSpecies; i++) m = std::fmax(m, std::fabs(a[i] - b[i]));
    return m;
}

struct OrderTable : ::testing::TestWithParam<MethodCase> {};

// The global error at time 1 falls by 2^order whenever the step is halved. The reference is the fifth-order method
// at 1024 steps, whose error (about 1e-16 by its own rate) is below its rounding, some 1e-15.
TEST_P(OrderTable, GlobalErrorAtFixedStepsGivesTheMethodsOrder) {
    double reference[NumSpecies];
    FixedSteps(IntegrationMethod::Rodas5P, 1024, reference);
    const int first = GetParam().fewestSteps;
    const int steps[] = {first, 2 * first, 4 * first, 8 * first};
    double errors[4];
    for (int n = 0; n < 4; n++) {
        double y[NumSpecies];
        FixedSteps(GetParam().method, steps[n], y);
        errors[n] = LargestDifference(y, reference);
    }
    for (int n = 0; n + 1 < 4; n++) {
        const double observed = std::log2(errors[n] / errors[n + 1]);
        EXPECT_NEAR(observed, GetParam().order, 0.3) << steps[n] << " steps: " << errors[n] << ", twice as many: "
                                                     << errors[n + 1];
        std::printf("%d steps: error %.3e, order %.2f\n", steps[n], errors[n], observed);
    }
}

// An interval of h/3 from the start, with a first step of h: the one step reaches past its end, and the state
// there comes from the interpolant. Against the state there from 2048 short steps, its local error falls by
// 2^(dense order + 1) when h is halved.
TEST_P(OrderTable, InterpolantWithinAStepHasItsOrder) {
    const double first = GetParam().longestStep;
    const double steps[] = {first, first / 2, first / 4, first / 8};
    double errors[4];
    for (int n = 0; n < 4; n++) {
        const double h = steps[n];
        Solver s = MildModel(GetParam().method);
        s.Rodas.StepSize = h;
        ASSERT_EQ(AdvanceBy(s, h / 3), IntegratorStatus::Ok);
        ASSERT_EQ(s.Stats.Steps, 1);
        ASSERT_EQ(s.Rodas.Time, h);
        ASSERT_EQ(s.Integrator.Time, h / 3);
        Solver fine = MildModel(GetParam().method);
        for (int step = 0; step < 2048; step++) {
            fine.Rodas.StepSize = h / 3 / 2048;
            ASSERT_EQ(RodasStep(fine), IntegratorStatus::Ok);
        }
        errors[n] = LargestDifference(s.State.y, fine.State.y);
    }
    for (int n = 0; n + 1 < 4; n++) {
        const double observed = std::log2(errors[n] / errors[n + 1]);
        EXPECT_NEAR(observed, GetParam().denseOrder + 1, 0.3) << "h = " << steps[n] << ": " << errors[n]
                                                               << ", h/2: " << errors[n + 1];
        std::printf("h %.5f: interpolation error %.3e, local order %.2f\n", steps[n], errors[n], observed);
    }
}

INSTANTIATE_TEST_SUITE_P(Rodas, OrderTable, ::testing::ValuesIn(MethodCases), CaseName<MethodCase>);

// ---- Intervals ---------------------------------------------------------------------------------------------------

struct IntervalTable : ::testing::TestWithParam<MethodCase> {};

Solver DefaultWith(IntegrationMethod method) {
    Solver s = DefaultSolver();
    s.Method = method;
    return s;
}

// The steps do not depend on where the samples fall: the default transient in one interval and in 10500 samples
// takes the same steps to the same bits, the samples reading the interpolant in between. Each sample's state lies
// between those of the step it falls in, and the time is the sample's.
TEST_P(IntervalTable, SamplesDoNotShortenTheSteps) {
    Solver whole = DefaultWith(GetParam().method);
    ASSERT_EQ(AdvanceBy(whole, DefaultTransient), IntegratorStatus::Ok);
    EXPECT_EQ(whole.Integrator.Time, DefaultTransient);
    Solver sampled = DefaultWith(GetParam().method);
    double expectedTime = 0.0;
    for (int i = 0; i < 10500; i++) {
        ASSERT_EQ(AdvanceBy(sampled, 0.1), IntegratorStatus::Ok);
        expectedTime += 0.1;
        ASSERT_EQ(sampled.Integrator.Time, expectedTime);
        ASSERT_LE(sampled.Rodas.StepStart, expectedTime);
        ASSERT_GE(sampled.Rodas.Time, expectedTime);
    }
    EXPECT_EQ(sampled.Stats.Steps, whole.Stats.Steps);
    for (int i = 0; i < NumSpecies; i++) EXPECT_EQ(sampled.Rodas.Y[i], whole.Rodas.Y[i]) << "y[" << i << "]";
    EXPECT_LT(LargestRelativeDeviation(sampled.State.y, whole.State.y), 1e-6);
}

// A caller may set a state of its own between intervals: the method starts again from it, here from the initial
// state at time 0 after a first interval, and reaches the reference state after the transient as a new
// simulation does. Without the restart it would go on from where the first interval ended.
TEST_P(IntervalTable, AStateTheCallerSetsIsWhereTheNextIntervalStarts) {
    Solver s = DefaultWith(GetParam().method);
    ASSERT_EQ(AdvanceBy(s, 10.0), IntegratorStatus::Ok);
    for (int i = 0; i < NumSpecies; i++) s.State.y[i] = DefaultConcentrations[i];
    s.Integrator.Time = 0.0;
    ASSERT_EQ(AdvanceBy(s, DefaultTransient), IntegratorStatus::Ok);
    EXPECT_EQ(s.Integrator.Time, DefaultTransient);
    EXPECT_LT(LargestRelativeDeviation(s.State.y, DefaultAt1050), 1e-6);
}

// The step budget, the observer and its request to stop end the interval as they do for the built-in method,
// the state being that of the time reached.
TEST_P(IntervalTable, BudgetAndObserverEndTheIntervalEarly) {
    Solver s = DefaultWith(GetParam().method);
    s.Control.StepBudget = 1000;
    EXPECT_EQ(AdvanceBy(s, DefaultTransient), IntegratorStatus::BudgetSpent);
    EXPECT_EQ(s.Stats.Steps, 1000);
    EXPECT_EQ(s.Integrator.Time, s.Rodas.Time);
    for (int i = 0; i < NumSpecies; i++) EXPECT_EQ(s.State.y[i], s.Rodas.Y[i]);

    struct Seen {
        int calls;
        long long steps;
    } seen = {0, 0};
    Solver watched = DefaultWith(GetParam().method);
    watched.Integrator.Tolerance = 1e-10; // enough steps for two looks
    watched.Control.observe = [](void *context, const Solver &solver) {
        Seen &seen = *static_cast<Seen *>(context);
        seen.calls += 1;
        seen.steps = solver.Stats.Steps;
        return seen.calls < 2;
    };
    watched.Control.context = &seen;
    EXPECT_EQ(AdvanceBy(watched, DefaultTransient), IntegratorStatus::Stopped);
    EXPECT_EQ(seen.calls, 2);
    EXPECT_EQ(seen.steps, 2 * ObserveInterval);
    EXPECT_LT(watched.Integrator.Time, DefaultTransient);
}

// The widths wider than one lane that this build and processor run; each must give the bits of one lane.
std::vector<KernelLanes> WiderLanesHere() {
    std::vector<KernelLanes> lanes;
    for (KernelLanes l : {KernelLanes::Two, KernelLanes::Four})
        if (KernelLanesRunHere(l)) lanes.push_back(l);
    return lanes;
}

// A run in every width takes the same steps to the same bits as one in one lane.
TEST_P(IntervalTable, EveryWidthGivesTheSameRun) {
    Solver one = DefaultWith(GetParam().method);
    one.Integrator.Lanes = KernelLanes::One;
    ASSERT_EQ(AdvanceBy(one, DefaultTransient), IntegratorStatus::Ok);
    for (KernelLanes lanes : WiderLanesHere()) {
        Solver wide = DefaultWith(GetParam().method);
        wide.Integrator.Lanes = lanes;
        ASSERT_EQ(AdvanceBy(wide, DefaultTransient), IntegratorStatus::Ok);
        EXPECT_EQ(wide.Stats.Steps, one.Stats.Steps) << static_cast<int>(lanes) << " lanes";
        EXPECT_EQ(wide.Rodas.RejectedSteps, one.Rodas.RejectedSteps);
        for (int i = 0; i < NumSpecies; i++) EXPECT_EQ(wide.State.y[i], one.State.y[i]) << "y[" << i << "]";
    }
}

INSTANTIATE_TEST_SUITE_P(Rodas, IntervalTable, ::testing::ValuesIn(MethodCases), CaseName<MethodCase>);

// ---- Kernels ---------------------------------------------------------------------------------------------------

// The first stage of an attempt is A^-1 (hgamma f) for the factors it is given, whatever rows their pivoting
// interchanged, and every width gives it to the same bits. The reference is the shared LU solve, which the LU tests
// check on their own.
struct SolveCase {
    const char *name;
    double (*entry)(int i, int j);
};

const SolveCase SolveCases[] = {
    {"DiagonallyDominant", [](int i, int j) { return i == j ? 4.0 + i : 0.5 / (1 + i + 2 * j); }},
    // The largest element of every column in another row: the factors interchange rows at every stage.
    {"ExchangeLike", [](int i, int j) { return i + j == NumSpecies - 1 ? 3.0 + j : 0.25 * (i - j) / (1 + i * j); }},
    // Entries of eleven decades, as the iteration matrix of a stiff step has them.
    {"StiffScales", [](int i, int j) { return (i == j ? 1.0 : 0.0) + std::ldexp(1.0 + 0.1 * (3 * i + j), 4 * (i - j)); }},
};

struct SolveTable : ::testing::TestWithParam<SolveCase> {};

TEST_P(SolveTable, FirstStageIsTheSolveInEveryWidth) {
    LinearSystem linear = {};
    for (int i = 0; i < NumSpecies; i++)
        for (int j = 0; j < NumSpecies; j++) linear.IterationMatrix[i][j] = GetParam().entry(i, j);
    SolverStats stats = {};
    ASSERT_EQ(FactorLU(linear, stats, KernelLanes::One), 0);
    const double hgamma = 0.375;
    const double y[NumSpecies] = {1, 2, 3, 4, 5, 6, 7, 8};
    const double rates[NumSpecies] = {3, -1, 4, -1.5, 5, -9, 2.5, 6};
    double expected[NumSpecies];
    for (int i = 0; i < NumSpecies; i++) expected[i] = hgamma * rates[i];
    SolveLU(linear, stats, expected);
    const RateConstants constants = {};
    RodasAttempt one = {};
    RodasKernelsInLanes(KernelLanes::One).rodas5P.stages(constants, linear, y, rates, hgamma, one);
    double scale = 0.0;
    for (double x : expected) scale = std::fmax(scale, std::fabs(x));
    for (int i = 0; i < NumSpecies; i++) EXPECT_NEAR(one.U[0][i], expected[i], 1e-13 * scale) << "U[0][" << i << "]";
    for (KernelLanes lanes : WiderLanesHere()) {
        RodasAttempt wide = {};
        RodasKernelsInLanes(lanes).rodas5P.stages(constants, linear, y, rates, hgamma, wide);
        for (int s = 0; s < MaxStages; s++)
            for (int i = 0; i < NumSpecies; i++)
                EXPECT_EQ(wide.U[s][i], one.U[s][i]) << static_cast<int>(lanes) << " lanes, U[" << s << "][" << i << "]";
    }
}

INSTANTIATE_TEST_SUITE_P(Rodas, SolveTable, ::testing::ValuesIn(SolveCases), CaseName<SolveCase>);


// ---- Models the methods cannot integrate ----------------------------------------------------------------------

const double NaN = std::numeric_limits<double>::quiet_NaN();

void SetBlowUpModel(Solver &s) {
    const double k[NumRateConstants] = {
        0.72,  1800000, 25.2,       38581.870554557805, 3000, 9600000000, 7.2352742950761444, 5000000000, 1000000,
        0.23,  11479236.623517731,  3.2, 42000000, 8900, 97, 3.222380255696911e-05, 0.0033632224421724765, 0.04};
    const double c[NumSpecies] = {2.3026166721914813e-08, 2.6816222252055715e-12, 3.7127104564098205e-10,
                                  3.549536533085669e-13,  0.00078151270640219005, 4.7045532469774606e-07,
                                  1.5027952205594077e-10, 4.1307329971810447e-16};
    for (int i = 0; i < NumRateConstants; i++) s.Constants.k[i] = k[i];
    for (int i = 0; i < NumSpecies; i++) s.State.y[i] = c[i];
    s.Integrator.Tolerance = 1e-7;
}

struct FailureCase {
    const char *name;
    void (*spoil)(Solver &);
    IntegratorStatus status;
    int variable; // the variable a NotFinite names, or -1
};

const FailureCase FailureCases[] = {
    {"UnusableTolerance", [](Solver &s) { s.Integrator.Tolerance = NaN; }, IntegratorStatus::BadTolerance, -1},
    {"NotANumberConcentration", [](Solver &s) { s.State.y[3] = NaN; }, IntegratorStatus::NotFinite, 3},
    // Constants whose product overflows: the rates are infinite from the start, and so is every candidate.
    {"OverflowingRateConstants", [](Solver &s) { s.Constants.k[0] = 1e300, s.Constants.k[17] = 1e300; },
     IntegratorStatus::NotFinite, -1},
    // A finite positive tolerance far below the rounding error of the concentrations.
    {"ToleranceBelowRounding", [](Solver &s) { s.Integrator.Tolerance = 1e-30; }, IntegratorStatus::StepTooSmall,
     -1},
    // A perturbed model with more Ce(IV) than cerium, whose solution leaves the positive states and grows without
    // bound near t = 0.8244: SciPy's Radau (rtol 1e-10) gives up at 0.82 as well, its step below the spacing of
    // the numbers there. The built-in method crawls through at its smallest step and goes on.
    {"BlowUpInFiniteTime", SetBlowUpModel,
     IntegratorStatus::StepTooSmall, -1},
};

struct FailureTable : ::testing::TestWithParam<FailureCase> {};

// Each ends at once with its status, the time short of the end and the state finite (or as given).
TEST_P(FailureTable, EndsPromptlyWithItsStatus) {
    for (const MethodCase &m : MethodCases) {
        Solver s = DefaultWith(m.method);
        GetParam().spoil(s);
        const auto start = std::chrono::steady_clock::now();
        const IntegratorStatus status = AdvanceBy(s, DefaultTransient);
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 10.0) << m.name;
        EXPECT_EQ(status, GetParam().status) << m.name;
        if (GetParam().variable >= 0) {
            EXPECT_EQ(s.Integrator.FailedVariable, GetParam().variable) << m.name;
        }
        EXPECT_LT(s.Integrator.Time, DefaultTransient) << m.name;
        if (GetParam().status == IntegratorStatus::StepTooSmall) {
            for (int i = 0; i < NumSpecies; i++) EXPECT_TRUE(std::isfinite(s.State.y[i])) << m.name << " y" << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rodas, FailureTable, ::testing::ValuesIn(FailureCases), CaseName<FailureCase>);

} // namespace
