// The high-order methods on the example files, run as the program runs them, against the states of an
// independent solver (tests/support/radau_reference.h): after the transient of both files, and at the end of the
// default file's run of 100,000 samples at a tight Precision.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/parameter_file.h"
#include "app/sampling.h"
#include "support/captured_console.h"
#include "support/case_name.h"
#include "support/radau_reference.h"

namespace {

struct AccuracyCase {
    const char *name;
    IntegrationMethod method;
    const char *file;       // in examples/
    double precision;
    int samples;            // 0: the transient alone, else the sampling run with this many samples
    const double *reference;
    double agreement;       // largest relative deviation allowed, just above the one measured
};

// Measured (largest relative deviation of the eight concentrations): Rodas5P 2.45e-8 after the default transient,
// 1.99e-6 after the chaotic one (which amplifies errors about a thousandfold), 5.18e-10 and 8.23e-11 at the end of
// the long run at Precision 1e-9 and 1e-10; Rodas4 6.42e-8, 5.41e-6 and, at 1e-9, 1.92e-9. The built-in method
// reaches 1.4e-6 after the default transient (reference_solution_test.cpp); bench_method gives its error at the
// end of the long run.
const AccuracyCase AccuracyCases[] = {
    {"Rodas5PDefaultTransient", IntegrationMethod::Rodas5P, "kinovex.dat", 1e-7, 0, DefaultAt1050, 4e-8},
    {"Rodas5PChaoticTransient", IntegrationMethod::Rodas5P, "chaotic.dat", 1e-7, 0, ChaoticAt1900, 3e-6},
    {"Rodas5PLongRunPrecision1em9", IntegrationMethod::Rodas5P, "kinovex.dat", 1e-9, 100000, DefaultAtLongRunEnd,
     7e-10},
    {"Rodas5PLongRunPrecision1em10", IntegrationMethod::Rodas5P, "kinovex.dat", 1e-10, 100000, DefaultAtLongRunEnd,
     1.2e-10},
    {"Rodas4DefaultTransient", IntegrationMethod::Rodas4, "kinovex.dat", 1e-7, 0, DefaultAt1050, 8e-8},
    {"Rodas4ChaoticTransient", IntegrationMethod::Rodas4, "chaotic.dat", 1e-7, 0, ChaoticAt1900, 7e-6},
    {"Rodas4LongRunPrecision1em9", IntegrationMethod::Rodas4, "kinovex.dat", 1e-9, 100000, DefaultAtLongRunEnd,
     2.5e-9},
};

struct MethodAccuracy : ::testing::TestWithParam<AccuracyCase> {};

TEST_P(MethodAccuracy, FinalStateAgreesWithTheRadauReference) {
    const AccuracyCase &c = GetParam();
    const std::string path = std::string(KINOVEX_SOURCE_DIR "/examples/") + c.file;
    FILE *file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr) << path;
    CapturedConsole captured;
    ParameterFile read = ReadParameterFile(file, path.c_str(), captured.console());
    ASSERT_EQ(read.outcome, ParameterFileOutcome::Read);
    RunParameters parameters = read.parameters;
    parameters.Precision = c.precision;
    parameters.Method = c.method;
    Solver s;
    StartSimulation(s, parameters);
    ASSERT_EQ(s.Method, c.method);
    double end = parameters.BegRange;
    if (c.samples == 0) {
        ASSERT_EQ(AdvanceBy(s, parameters.BegRange), IntegratorStatus::Ok);
    } else {
        parameters.NumPoints = c.samples;
        end += parameters.NumPoints * parameters.DeltaSolve;
        PointSet points;
        ASSERT_EQ(RunSampling(parameters, s, points, captured.console()), SamplingOutcome::Done);
        // The run's own counters line names the method.
        const std::string line = std::string("Method ") + NameOfMethod(c.method) + ": steps ";
        EXPECT_NE(captured.out.find(line), std::string::npos) << captured.out;
    }
    EXPECT_NEAR(s.Integrator.Time, end, 1e-9 * end);
    if (c.samples != 0) {
        EXPECT_EQ(s.Integrator.Time, LongRunEnd);
    }
    const double deviation = LargestRelativeDeviation(s.State.y, c.reference);
    EXPECT_LT(deviation, c.agreement);
    std::printf("%s: largest relative deviation %.3e in %lld steps\n", c.name, deviation, s.Stats.Steps);
}

INSTANTIATE_TEST_SUITE_P(Simulation, MethodAccuracy, ::testing::ValuesIn(AccuracyCases), CaseName<AccuracyCase>);

} // namespace
