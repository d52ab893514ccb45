#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "sim/integrator.h"

namespace {

// A mild, non-stiff version of the scheme (every constant 1, every concentration 1 at the start), so that the
// step sizes below are in the range where the local error behaves like its leading term.
Solver MildModel() {
    Solver s = {};
    for (double &k : s.Constants.k) k = 1.0;
    for (double &y : s.State.y) y = 1.0;
    // A tolerance so loose that every attempt passes: the step is taken at exactly the h asked for.
    s.Integrator.Tolerance = 1e10;
    s.Integrator.TargetTime = 1e6;
    return s;
}

// One step of size h from the start, with the Jacobian evaluated at the start (the first step always takes one).
void OneStep(double h, double y[NumSpecies]) {
    Solver s = MildModel();
    s.Integrator.StepSize = h;
    ASSERT_EQ(IntegratorStep(s), IntegratorStatus::Ok);
    ASSERT_EQ(s.Integrator.Time, h);
    for (int i = 0; i < NumSpecies; i++) y[i] = s.State.y[i];
}

// The same interval in n steps with a new Jacobian at every step: its error is n^3 times smaller than that of
// one step, far below what is measured here.
void ManySteps(double h, int n, double y[NumSpecies]) {
    Solver s = MildModel();
    for (int step = 0; step < n; step++) {
        s.Integrator.StepSize = h / n;
        s.Integrator.JacobianStale = true;
        ASSERT_EQ(IntegratorStep(s), IntegratorStatus::Ok);
    }
    for (int i = 0; i < NumSpecies; i++) y[i] = s.State.y[i];
}

double StepError(double h) {
    double one[NumSpecies], reference[NumSpecies];
    OneStep(h, one);
    ManySteps(h, 400, reference);
    double error = 0.0;
    for (int i = 0; i < NumSpecies; i++) error = std::fmax(error, std::fabs(one[i] - reference[i]));
    return error;
}

// The method is of third order: the local error of one step behaves like h^4, so it falls sixteenfold when h
// is halved.
TEST(Accuracy, OneStepErrorFallsSixteenfoldWhenTheStepIsHalved) {
    const double hs[] = {0.02, 0.01, 0.005, 0.0025};
    double errors[4];
    for (int n = 0; n < 4; n++) errors[n] = StepError(hs[n]);
    for (int n = 0; n + 1 < 4; n++) {
        const double ratio = errors[n] / errors[n + 1];
        EXPECT_GT(ratio, 13.0) << "h = " << hs[n] << ": " << errors[n] << " / " << errors[n + 1];
        EXPECT_LT(ratio, 19.0) << "h = " << hs[n] << ": " << errors[n] << " / " << errors[n + 1];
        std::printf("h %-5g error %.3e  ratio to h/2 %.2f\n", hs[n], errors[n], ratio);
    }
}

} // namespace
