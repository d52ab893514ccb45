// The state after the default transient against an independent solution: a tight-tolerance implicit
// Runge-Kutta solver (Radau, rtol 1e-12, atol 1e-26), which agrees with a second solver to about ten digits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "app/parameter_file.h"
#include "app/sampling.h"
#include "sim/integrator.h"
#include "support/captured_console.h"
#include "support/case_name.h"

namespace {

const double ReferenceAt1050[NumSpecies] = {
    1.4522817111051419e-06, 2.5712126690052019e-08, 7.4125801807797724e-10, 3.8605288084754754e-10,
    1.6508045475461974e-04, 1.0531331385909178e-07, 1.5404994252965482e-08, 1.4273844129804906e-12,
};

struct PrecisionCase {
    const char *name;
    double precision;   // the tolerance the transient is integrated with
    double agreement;   // largest relative deviation allowed, just above the one measured
};

// Measured: 3.40e-5, 1.356e-6 (the example's own Precision), 1.75e-9, 3.48e-10. The last is near the
// reference's own accuracy of about ten digits.
const PrecisionCase PrecisionCases[] = {
    {"Precision1em6", 1e-6, 4e-5},
    {"ExamplePrecision1em7", 1e-7, 1.5e-6},
    {"Precision1em8", 1e-8, 2e-9},
    {"Precision1em9", 1e-9, 4e-10},
};

struct ReferenceSolution : ::testing::TestWithParam<PrecisionCase> {};

TEST_P(ReferenceSolution, TransientOfTheDefaultExampleAgreesWithIt) {
    const char *path = KINOVEX_SOURCE_DIR "/examples/kinovex.dat";
    FILE *file = std::fopen(path, "r");
    ASSERT_NE(file, nullptr) << path;
    CapturedConsole captured;
    ParameterFile read = ReadParameterFile(file, path, captured.console());
    ASSERT_EQ(read.outcome, ParameterFileOutcome::Read);
    ASSERT_EQ(read.parameters.BegRange, 1050.0);
    ASSERT_EQ(read.parameters.Precision, 1e-7);
    read.parameters.Precision = GetParam().precision;
    Solver s;
    StartSimulation(s, read.parameters);

    ASSERT_EQ(AdvanceBy(s, read.parameters.BegRange), IntegratorStatus::Ok);
    EXPECT_NEAR(s.Integrator.Time, 1050.0, 1e-12);
    double worst = 0.0;
    for (int i = 0; i < NumSpecies; i++) {
        const double deviation = std::fabs(s.State.y[i] - ReferenceAt1050[i]) / ReferenceAt1050[i];
        EXPECT_LT(deviation, GetParam().agreement) << "y[" << i << "] = " << s.State.y[i];
        worst = std::fmax(worst, deviation);
    }
    std::printf("Precision %.0e: largest relative deviation %.3e\n", GetParam().precision, worst);
}

INSTANTIATE_TEST_SUITE_P(Simulation, ReferenceSolution, ::testing::ValuesIn(PrecisionCases), CaseName<PrecisionCase>);

} // namespace
