// The sampling run through the real binary, its whole console text from the transient to "Go to graph". The
// trajectory is replayed here with the same integrator, so the concentrations, the counters and the ranges that the
// run must print are known to the last digit; the percentages and the other figures are worked out by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <string>

#include "app/console.h"
#include "app/parameter_file.h"
#include "app/point_buffer.h"
#include "app/sampling.h"
#include "data_run.h"
#include "sim/integrator.h"
#include "sim/solver_stats.h"

namespace {

struct SimRun {
    double begRange;
    int numPoints;
    double deltaSolve;
    double precision;
    double k[NumRateConstants];
    double c[NumSpecies];
};

// The state decays slowly from y[5] into y[0] and y[2] (k[14]); everything else stays as it starts.
SimRun Decaying(double begRange, int numPoints, double deltaSolve) {
    SimRun run = {begRange, numPoints, deltaSolve, 1e-8, {}, {1, 2, 3, 4, 5, 6, 7, 8}};
    run.k[14] = 0.001;
    return run;
}

// No reaction at all: the state stays exactly where it starts, so the samples have no range.
SimRun Resting(double begRange, int numPoints, double deltaSolve) {
    return {begRange, numPoints, deltaSolve, 1e-8, {}, {1, 2, 3, 4, 5, 6, 7, 8}};
}

std::string ParameterText(const SimRun &run) {
    char line[64];
    std::string text = "; a test run\n";
    auto add = [&](double value) {
        std::snprintf(line, sizeof line, "%.17g\n", value);
        text += line;
    };
    add(run.begRange);
    text += std::to_string(run.numPoints) + "\n";
    add(run.deltaSolve);
    add(run.precision);
    for (double k : run.k) add(k);
    for (double c : run.c) add(c);
    return text;
}

std::string Format(const char *format, int i, double value) {
    char text[80];
    std::snprintf(text, sizeof text, format, i, FormatE(value).text);
    return text;
}

// The same trajectory in this process: what the run must print from the values of the state and the counters.
struct Replay {
    std::string concentrations; // the eight lines after the transient
    std::string counters;       // the counters line
    std::string ranges;         // "Search Max&Min" and the four lines, over all records but the last
    std::string failure;        // the message, when the integration fails
};

Replay ReplayRun(const SimRun &run) {
    Integrator = {};
    Stats = {};
    std::copy(run.k, run.k + NumRateConstants, Constants.k);
    std::copy(run.c, run.c + NumSpecies, State.y);
    Integrator.Tolerance = run.precision;
    Replay replay;
    auto failed = [&](int status) {
        if (status == IntegratorOk) return false;
        replay.failure = "Integration failed at t = " + std::string(FormatE(Integrator.Time).text) +
                         ": concentration c[" + std::to_string(Integrator.FailedVariable) +
                         "] is no longer a finite number\n";
        return true;
    };
    if (failed(AdvanceBy(run.begRange))) return replay;
    for (int i = 0; i < NumSpecies; i++) replay.concentrations += Format("c[%2d] = %s\n", i, State.y[i]);

    const int species[4] = {0, 4, 5, 7};
    float low[4], high[4];
    for (int i = 0; i < run.numPoints; i++) {
        for (int f = 0; f < 4; f++) {
            float value = static_cast<float>(State.y[species[f]]);
            if (i == 0) low[f] = high[f] = value;
            if (i < run.numPoints - 1) low[f] = std::min(low[f], value), high[f] = std::max(high[f], value);
        }
        if (failed(AdvanceBy(run.deltaSolve))) return replay;
    }
    char line[120];
    std::snprintf(line, sizeof line, "Funs: %lld Jacs: %lld LUm: %lld Slt: %lld Steps: %lld\n", Stats.Funs,
                  Stats.Jacs, Stats.LUm, Stats.Slt, Stats.Steps);
    replay.counters = line;
    replay.ranges = "Search Max&Min\n";
    for (int f = 0; f < 4; f++)
        replay.ranges += Format("Min[%d]=%s", species[f] + 1, low[f]) + Format(" Max[%d]=%s\n", species[f] + 1, high[f]);
    return replay;
}

// The two elapsed times, each "%10.3f", become "T".
std::string MaskElapsedTimes(std::string text) {
    const std::string mark = "elapsed time: ";
    size_t at = text.find(mark);
    if (at == std::string::npos) return text;
    auto field = [&](size_t from) {
        std::string value = text.substr(from, 10);
        size_t digits = value.find_first_not_of(' ');
        bool ok = value.size() == 10 && digits != std::string::npos && value.size() - value.find('.') == 4 &&
                  value.find_first_not_of("0123456789.", digits) == std::string::npos;
        return ok;
    };
    size_t first = at + mark.size(), second = first + 10 + 5;
    if (field(first) && text.compare(first + 10, 5, " and ") == 0 && field(second)) {
        text.replace(second, 10, "T");
        text.replace(first, 10, "T");
    }
    return text;
}

struct Outcome {
    std::string text; // from "Calculate begining range" on, elapsed times masked
    int exitCode;
};

Outcome RunBinary(const SimRun &run, unsigned long addressLimit = 0) {
    ScratchDir dir;
    dir.Write("kinovex.dat", ParameterText(run));
    ProgramRun result = RunKinovex({}, {.workDir = dir.path, .timeoutSeconds = 5, .addressLimit = addressLimit});
    EXPECT_FALSE(result.timedOut);
    return {MaskElapsedTimes(DataPhaseText(result.out, "Calculate begining range")), result.exitCode};
}

std::string Percentages(std::initializer_list<const char *> values) {
    std::string text;
    for (const char *value : values) text += std::string("\r ") + value + " %";
    return text;
}

const std::string Complete = "\nCalculation complete, elapsed time: T and T seconds\n";
const std::string Refusal = "I am sorry, you have only the attracting point.\n";

TEST(SamplingRun, WritesProgressTimesCountersAndRanges) {
    SimRun run = Decaying(1000, 10000, 0.1);
    Replay replay = ReplayRun(run);
    Outcome outcome = RunBinary(run);
    EXPECT_EQ(outcome.text, "Calculate begining range:    1000.00\n" + replay.concentrations +
                                "Allocate 160000 bytes memory for 10000 points\n"
                                "Calculate until 2000 \n" +
                                Percentages({" 50.00", " 55.00", " 60.00", " 65.00", " 70.00", " 75.00", " 80.00",
                                             " 85.00", " 90.00", " 95.00"}) +
                                Complete + replay.counters + replay.ranges + "Stretching\nGo to graph\n");
}

// Runs without range: the counts, the end time and its truncation, and the percentages of the first and every
// thousandth sample.
TEST(SamplingRun, TakesItsEndTimeAndPercentagesFromTheRunValues) {
    struct Case {
        const char *what;
        SimRun run;
        std::string lines; // "Allocate" to the percentages
    };
    const Case cases[] = {
        {"one point", Resting(10, 1, 0.5),
         "Allocate 16 bytes memory for 1 points\nCalculate until 10 \n" + Percentages({"100.00"})},
        {"two points", Resting(10, 2, 0.5),
         "Allocate 32 bytes memory for 2 points\nCalculate until 11 \n" + Percentages({" 90.91"})},
        {"2500 points: percentages at 0, 1000 and 2000", Resting(100, 2500, 0.1),
         "Allocate 40000 bytes memory for 2500 points\nCalculate until 350 \n" +
             Percentages({" 28.57", " 57.14", " 85.71"})},
        {"the end time truncated from 12.2", Resting(10.7, 3, 0.5),
         "Allocate 48 bytes memory for 3 points\nCalculate until 12 \n" + Percentages({" 89.17"})},
        {"an end time of 0 counts as complete", Resting(0.2, 3, 0.1),
         "Allocate 48 bytes memory for 3 points\nCalculate until 0 \n" + Percentages({"100.00"})},
        // 3929.9999999999995 / 48 = 81.8749..., where 39.3 * (100 / 48) would give 81.88.
        {"the percentage formed as t x 100, then divided", Resting(39.3, 7, 1.3),
         "Allocate 112 bytes memory for 7 points\nCalculate until 48 \n" + Percentages({" 81.87"})},
    };
    for (const Case &c : cases) {
        char begining[64];
        std::snprintf(begining, sizeof begining, "Calculate begining range: %10.2f\n", c.run.begRange);
        Replay replay = ReplayRun(c.run);
        Outcome outcome = RunBinary(c.run);
        EXPECT_EQ(outcome.text, begining + replay.concentrations + c.lines + Complete + replay.counters +
                                    replay.ranges + Refusal)
            << c.what;
        EXPECT_EQ(outcome.exitCode, 1) << c.what;
    }
}

TEST(SamplingRun, EndsWithMinusOneWhenItsBufferCannotBeHad) {
    if (!AddressLimitUsable) GTEST_SKIP() << NoAddressLimit;
    SimRun run = Resting(1, 1000000, 0.1);
    Outcome outcome = RunBinary(run, NoPointMemoryLimit());
    EXPECT_EQ(outcome.text, "Calculate begining range:       1.00\n" + ReplayRun(run).concentrations +
                                "Allocate 16000000 bytes memory for 1000000 points\nUnable to allocate memory\n\n");
    EXPECT_EQ(outcome.exitCode, 255);
}

// A state that is not finite from the start, and one that grows beyond the double range during the sampling.
TEST(SamplingRun, EndsWithThreeWhenTheIntegrationFails) {
    SimRun notANumber = Resting(10, 100, 0.1);
    notANumber.c[3] = __builtin_nan("");
    Outcome outcome = RunBinary(notANumber);
    EXPECT_EQ(outcome.text, "Calculate begining range:      10.00\n"
                            "Integration failed at t = 0.000000E+000: concentration c[3] is no longer a finite "
                            "number\n");
    EXPECT_EQ(outcome.exitCode, 3);

    SimRun growing = Resting(1, 2500, 0.1);
    growing.k[14] = -5; // y[5] grows as exp(5 t) and leaves the double range at about t = 142
    Replay replay = ReplayRun(growing);
    ASSERT_FALSE(replay.failure.empty());
    outcome = RunBinary(growing);
    const std::string start = "Calculate begining range:       1.00\n" + replay.concentrations +
                              "Allocate 40000 bytes memory for 2500 points\nCalculate until 251 \n";
    EXPECT_EQ(outcome.text.substr(0, start.size()), start);
    ASSERT_GE(outcome.text.size(), replay.failure.size() + 1);
    EXPECT_EQ(outcome.text.substr(outcome.text.size() - replay.failure.size() - 1), "\n" + replay.failure);
    EXPECT_EQ(outcome.exitCode, 3);
}

// A long run passes 2^31 evaluations of the model; the counters line then still gives the true totals. Run in this
// process, with the counters started just below that mark.
TEST(SamplingRun, CountersLineGivesTotalsBeyondTwoToTheThirtyFirst) {
    const SimRun run = Decaying(1, 2, 0.1);
    Integrator = {};
    Constants = {};
    std::copy(run.k, run.k + NumRateConstants, Constants.k);
    std::copy(run.c, run.c + NumSpecies, State.y);
    Params = {};
    Params.BegRange = run.begRange;
    Params.NumPoints = run.numPoints;
    Params.DeltaSolve = run.deltaSolve;
    Params.Precision = run.precision;
    Integrator.Tolerance = run.precision;
    const long long start = 2147483647 - 5;
    Stats = {start, start, start, start, start};

    ::testing::internal::CaptureStdout();
    const int count = RunSampling();
    const std::string out = ::testing::internal::GetCapturedStdout();
    std::free(Points.PointBuffer);
    Points = {};

    EXPECT_EQ(count, 1);
    EXPECT_GT(Stats.Funs, 2147483647ll);
    const std::string line = "Funs: " + std::to_string(Stats.Funs) + " Jacs: " + std::to_string(Stats.Jacs) +
                             " LUm: " + std::to_string(Stats.LUm) + " Slt: " + std::to_string(Stats.Slt) +
                             " Steps: " + std::to_string(Stats.Steps) + "\n";
    EXPECT_NE(out.find(line), std::string::npos) << out;
}

} // namespace
