// The tangent equation on linear systems, whose exponents are the eigenvalues of their matrix, through the same
// functions the run's analysis calls, with steps of uneven size as the integrator takes them.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/lyapunov.h"
#include "sim/model.h"

namespace {

// A symmetric matrix with the eigenvalues of Eigenvalues: Householder's reflection of the diagonal matrix, which
// takes e1 to (1, ..., 1) / sqrt(8), so the largest eigenvalue's eigenvector is (1, ..., 1).
const double Eigenvalues[NumSpecies] = {0.25, -0.5, -1.5, -4, -30, -300, -5e3, -4e4};

struct Matrix {
    double m[NumSpecies][NumSpecies];
};

Matrix Reflected() {
    double u[NumSpecies];
    const double w = 1 / std::sqrt(8.0);
    for (int i = 0; i < NumSpecies; i++) u[i] = (i == 0 ? 1.0 : 0.0) - w;
    double uu = 0;
    for (double x : u) uu += x * x;
    double p[NumSpecies][NumSpecies];
    for (int i = 0; i < NumSpecies; i++)
        for (int j = 0; j < NumSpecies; j++) p[i][j] = (i == j ? 1.0 : 0.0) - 2 * u[i] * u[j] / uu;
    Matrix a = {};
    for (int i = 0; i < NumSpecies; i++)
        for (int j = 0; j < NumSpecies; j++)
            for (int k = 0; k < NumSpecies; k++) a.m[i][j] += p[i][k] * Eigenvalues[k] * p[j][k];
    return a;
}

// Steps of h times 0.6, 1 and 1.4 in turn up to end.
LyapunovEstimate Follow(LyapunovSpectrum spectrum, const Matrix &a, double end, double h) {
    TangentState tangent = {};
    StartTangent(tangent, spectrum, 10.0, 0, a.m, KernelLanes::Two);
    const double factors[3] = {0.6, 1.0, 1.4};
    for (int k = 0; tangent.Time < end; k++) AdvanceTangent(tangent, std::fmin(end, tangent.Time + h * factors[k % 3]), a.m);
    return EstimateLyapunov(tangent);
}

// The largest exponent is the largest eigenvalue to 1e-6, stiff eigenvalues beside it and steps far longer than
// their time scales (h times -4e4 is -80) notwithstanding; the renormalisations keep its vector's length finite
// over e^50.
TEST(Lyapunov, LargestExponentOfALinearSystemIsItsLargestEigenvalue) {
    const LyapunovEstimate estimate = Follow(LyapunovSpectrum::Largest, Reflected(), 200, 2e-3);
    ASSERT_FALSE(estimate.Failed);
    EXPECT_NEAR(estimate.Exponents[0], Eigenvalues[0], 1e-6 * Eigenvalues[0]);
    EXPECT_LT(estimate.Uncertainties[0], 1e-6);
    EXPECT_EQ(estimate.Span, 200);
}

// All eight from the unit vectors, which are none of the eigenvectors: each eigenvalue, the stiff ones too,
// within what the frame's turning towards the eigenvectors costs over the span (of order 1/span); their sum is
// the trace, which the mean trace gives exactly.
TEST(Lyapunov, AllExponentsOfALinearSystemAreItsEigenvalues) {
    const Matrix a = Reflected();
    const LyapunovEstimate estimate = Follow(LyapunovSpectrum::All, a, 400, 2e-3);
    ASSERT_FALSE(estimate.Failed);
    ASSERT_EQ(estimate.Count, NumSpecies);
    double trace = 0, sum = 0;
    for (int i = 0; i < NumSpecies; i++) {
        EXPECT_NEAR(estimate.Exponents[i], Eigenvalues[i], 2e-2 + 2e-4 * std::fabs(Eigenvalues[i])) << i;
        trace += Eigenvalues[i];
        sum += estimate.Exponents[i];
    }
    EXPECT_NEAR(estimate.MeanTrace, trace, 1e-9 * std::fabs(trace));
    EXPECT_NEAR(sum, trace, 1e-4 * std::fabs(trace));
}

// A singular iteration matrix (1 / (gamma h) an eigenvalue of J) ends the estimate instead of giving numbers.
TEST(Lyapunov, ASingularIterationMatrixGivesNoEstimate) {
    Matrix a = {};
    const double h = 0.5;
    for (int i = 0; i < NumSpecies; i++) a.m[i][i] = 1 / (1.7071067811865475 * h);
    TangentState tangent = {};
    StartTangent(tangent, LyapunovSpectrum::Largest, 10.0, 0, a.m, KernelLanes::Two);
    AdvanceTangent(tangent, h, a.m);
    EXPECT_TRUE(EstimateLyapunov(tangent).Failed);
}

} // namespace
