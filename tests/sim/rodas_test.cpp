// The high-order methods: their order and that of their interpolant, the dense output at sample times, and
// runs that the caller restarts, stops or spoils.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "sim/integrator.h"
#include "sim/rodas.h"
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

} // namespace
