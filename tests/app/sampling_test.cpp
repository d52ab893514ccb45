// The sampling run through the real binary, its whole console text from the transient to "Go to graph". The
// expected figures come from outside the program: the default model's from the plain transcription of the method
// (tests/sim/replay_method.py), the others from runs whose solution is known by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <stop_token>
#include <thread>

#include "app/parameter_file.h"
#include "app/point_set.h"
#include "app/sampling.h"
#include "sim/integrator.h"
#include "support/captured_console.h"
#include "support/data_run.h"
#include "support/default_model.h"
#include "support/default_run.h"
#include "support/run_program.h"

namespace {

struct SimRun {
    double begRange;
    int numPoints;
    double deltaSolve;
    double precision;
    double k[NumRateConstants];
    double c[NumSpecies];
};

// No reaction at all: the state stays exactly where it starts, so the samples have no range.
SimRun Resting(double begRange, int numPoints, double deltaSolve) {
    return {begRange, numPoints, deltaSolve, 1e-8, {}, {1, 2, 3, 4, 5, 6, 7, 8}};
}

// The concentrations 1 to 8 of a resting run, after any transient.
const std::string RestingConcentrations = "c[ 0] = 1.000000E+000\nc[ 1] = 2.000000E+000\nc[ 2] = 3.000000E+000\n"
                                          "c[ 3] = 4.000000E+000\nc[ 4] = 5.000000E+000\nc[ 5] = 6.000000E+000\n"
                                          "c[ 6] = 7.000000E+000\nc[ 7] = 8.000000E+000\n";
// The ranges of a resting run: every record holds y[0], y[4], y[5], y[7] as they started.
const std::string RestingRanges = "Search Max&Min\n"
                                  "Min[1]=1.000000E+000 Max[1]=1.000000E+000\nMin[5]=5.000000E+000 Max[5]=5.000000E+000\n"
                                  "Min[6]=6.000000E+000 Max[6]=6.000000E+000\nMin[8]=8.000000E+000 Max[8]=8.000000E+000\n";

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

struct Outcome {
    std::string text; // from "Calculate begining range" on, elapsed times masked
    int exitCode;
};

Outcome RunBinary(const std::string &parameterText, unsigned long addressLimit = 0) {
    ScratchDir dir;
    dir.Write("kinovex.dat", parameterText);
    ProgramRun result = RunKinovex({}, {.workDir = dir.path, .timeoutSeconds = 10, .addressLimit = addressLimit});
    EXPECT_FALSE(result.timedOut);
    return {MaskElapsedTimes(DataPhaseText(result.out, "Calculate begining range")), result.exitCode};
}

Outcome RunBinary(const SimRun &run, unsigned long addressLimit = 0) {
    return RunBinary(ParameterText(run), addressLimit);
}

std::string Percentages(std::initializer_list<const char *> values) {
    std::string text;
    for (const char *value : values) text += std::string("\r ") + value + " %";
    return text;
}

// The number that follows label in text (NAN when there is none).
double NumberAfter(const std::string &text, const std::string &label) {
    size_t at = text.find(label);
    return at == std::string::npos ? NAN : std::strtod(text.c_str() + at + label.size(), nullptr);
}

const std::string Complete = "\nCalculation complete, elapsed time: T and T seconds\n";
const std::string Refusal = "I am sorry, you have only the attracting point.\n";

// The default example cut to three samples. Every figure is that of replay_method.py: the concentrations after
// `1050 1e-7 0`, the counters after `1050 1e-7 3`, the ranges over the samples of `... 0` and `... 1` as floats.
TEST(SamplingRun, WritesTheDefaultRunsConcentrationsCountersAndRanges) {
    std::string text = ReadWholeFile(std::string(KINOVEX_SOURCE_DIR) + "/examples/kinovex.dat");
    size_t numPoints = text.find("\n30000\n");
    ASSERT_NE(numPoints, std::string::npos);
    text.replace(numPoints + 1, 5, "3");
    Outcome outcome = RunBinary(text);
    EXPECT_EQ(outcome.text, "Calculate begining range:    1050.00\n"
                            "c[ 0] = 1.452280E-006\nc[ 1] = 2.571214E-008\nc[ 2] = 7.412582E-010\n"
                            "c[ 3] = 3.860531E-010\nc[ 4] = 1.650804E-004\nc[ 5] = 1.053132E-007\n"
                            "c[ 6] = 1.540499E-008\nc[ 7] = 1.427384E-012\n"
                            "Allocate 48 bytes memory for 3 points\n"
                            "Calculate until 1050 \n" +
                                Percentages({"100.00"}) + Complete +
                                "Funs: 259050 Jacs: 19112 LUm: 19320 Slt: 161011 Steps: 35197\n"
                                "Search Max&Min\n"
                                "Min[1]=1.447397E-006 Max[1]=1.452280E-006\n"
                                "Min[5]=1.649338E-004 Max[5]=1.650804E-004\n"
                                "Min[6]=1.050135E-007 Max[6]=1.053132E-007\n"
                                "Min[8]=1.427384E-012 Max[8]=1.427491E-012\n"
                                "Stretching\nGo to graph\n");
}

// Runs without range: the counts, the end time and its truncation, and the percentages of the first and every
// thousandth sample. The counters are checked for what any run must show: at least one step per interval.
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
        Outcome outcome = RunBinary(c.run);
        const std::string before = begining + RestingConcentrations + c.lines + Complete;
        const size_t counters = outcome.text.find("Funs: ");
        ASSERT_NE(counters, std::string::npos) << c.what << ":\n" << outcome.text;
        EXPECT_EQ(outcome.text.substr(0, counters), before) << c.what;
        const size_t countersEnd = outcome.text.find('\n', counters) + 1;
        EXPECT_EQ(outcome.text.substr(countersEnd), RestingRanges + Refusal) << c.what;
        const std::string line = outcome.text.substr(counters, countersEnd - counters);
        EXPECT_GE(NumberAfter(line, "Steps: "), c.run.numPoints + 1) << c.what << ": " << line;
        EXPECT_GE(NumberAfter(line, "Funs: "), NumberAfter(line, "Steps: ")) << c.what << ": " << line;
        EXPECT_GE(NumberAfter(line, "Jacs: "), 1) << c.what << ": " << line;
        EXPECT_EQ(outcome.exitCode, 1) << c.what;
    }
}

TEST(SamplingRun, EndsWithMinusOneWhenItsBufferCannotBeHad) {
    if (!AddressLimitUsable) GTEST_SKIP() << NoAddressLimit;
    SimRun run = Resting(1, 1000000, 0.1);
    Outcome outcome = RunBinary(run, NoPointMemoryLimit());
    EXPECT_EQ(outcome.text, "Calculate begining range:       1.00\n" + RestingConcentrations +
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

    // y[5] grows as 6 exp(5 t), taken from y[0] and y[2]; it leaves the double range at t = ln(DBL_MAX / 6) / 5.
    SimRun growing = Resting(1, 2500, 0.1);
    growing.k[14] = -5;
    outcome = RunBinary(growing);
    const double grown = 6 * std::exp(5.0);
    const double expected[NumSpecies] = {1 - (grown - 6), 2, 3 - (grown - 6), 4, 5, grown, 7, 8};
    for (int i = 0; i < NumSpecies; i++) {
        const std::string label = "\nc[ " + std::to_string(i) + "] = ";
        EXPECT_NEAR(NumberAfter(outcome.text, label), expected[i], 1e-6 * std::fabs(expected[i])) << label;
    }
    const std::string sampling = "Allocate 40000 bytes memory for 2500 points\nCalculate until 251 \n";
    EXPECT_NE(outcome.text.find("c[ 7] = 8.000000E+000\n" + sampling), std::string::npos) << outcome.text;
    const std::string failure = "\nIntegration failed at t = ";
    const size_t at = outcome.text.find(failure);
    ASSERT_NE(at, std::string::npos) << outcome.text;
    const double failedAt = NumberAfter(outcome.text, failure), overflow = std::log(DBL_MAX / 6) / 5;
    EXPECT_GT(failedAt, 100.0);
    EXPECT_LT(failedAt, overflow);
    const std::string reason = ": concentration c[0] is no longer a finite number\n";
    EXPECT_EQ(outcome.text.substr(outcome.text.size() - reason.size()), reason) << outcome.text;
    EXPECT_EQ(outcome.exitCode, 3);
}

// A phase longer than a second shows its share done and the time to go on the diagnostics, only when they reach
// a terminal, and erases it at its end; the run's own text has none of it. The transient and the samples of the
// default model each run for about four seconds, whatever the speed of the build: a short run first measures how
// much model time a second integrates, and the margin of four to the one second the progress waits for holds
// when the machine is less loaded during the phases than while the short run was timed.
TEST(SamplingRun, ShowsProgressOfALongPhaseOnlyOnATerminal) {
    RunParameters parameters = DefaultRunParameters(4000, 1);
    parameters.DeltaSolve = 10.0;
    {
        // The fastest of three timings, so that a moment of load while timing gives no phase too short later.
        double seconds = 1e300;
        for (int timing = 0; timing < 3; timing++) {
            Solver s;
            StartSimulation(s, parameters);
            const auto start = std::chrono::steady_clock::now();
            ASSERT_EQ(AdvanceBy(s, parameters.BegRange), IntegratorStatus::Ok);
            seconds = std::min(seconds, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        const double span = std::min(4.0 * parameters.BegRange / seconds, 1e9);
        parameters.BegRange = std::floor(span);
        parameters.NumPoints = static_cast<int>(span / parameters.DeltaSolve);
    }
    for (bool terminal : {true, false}) {
        SCOPED_TRACE(terminal ? "terminal" : "not a terminal");
        Solver s;
        StartSimulation(s, parameters);
        PointSet points;
        CapturedConsole captured;
        Console console = captured.console();
        console.err.terminal = terminal;
        ASSERT_EQ(RunSampling(parameters, s, points, console), SamplingOutcome::Done);
        EXPECT_EQ(captured.out.find('\033'), std::string::npos);
        EXPECT_EQ(captured.out.find("done"), std::string::npos);
        if (!terminal) {
            EXPECT_EQ(captured.err, "");
            continue;
        }
        for (const char *phase : {"(transient ", "(samples "}) {
            const size_t at = captured.err.find(phase);
            ASSERT_NE(at, std::string::npos) << phase << captured.err;
            const double share = std::atof(captured.err.c_str() + at + std::strlen(phase));
            EXPECT_GT(share, 0);
            EXPECT_LT(share, 100);
            EXPECT_NE(captured.err.find(" % done, about ", at), std::string::npos) << captured.err;
        }
        const std::string erased = "\033[K";
        ASSERT_GE(captured.err.size(), erased.size());
        EXPECT_EQ(captured.err.substr(captured.err.size() - erased.size()), erased);
    }
}

// A long run passes 2^31 evaluations of the model; the counters line then still gives the true totals. Run in this
// process, with the counters started just below that mark.
TEST(SamplingRun, CountersLineGivesTotalsBeyondTwoToTheThirtyFirst) {
    const SimRun run = Resting(1, 2, 0.1);
    RunParameters parameters = {run.begRange, run.numPoints, run.deltaSolve, run.precision, {}, {}};
    for (int i = 0; i < NumSpecies; i++) parameters.c[i] = run.c[i];
    Solver s;
    StartSimulation(s, parameters);
    const long long start = 2147483647 - 5;
    s.Stats = {start, start, start, start, start};

    PointSet points;
    CapturedConsole captured;
    ASSERT_EQ(RunSampling(parameters, s, points, captured.console()), SamplingOutcome::Done);
    EXPECT_EQ(points.PointCount, 1);
    ASSERT_GT(s.Stats.Funs, 2147483647ll);
    const size_t line = captured.out.find("Funs: ");
    ASSERT_NE(line, std::string::npos) << captured.out;
    const std::string counters = captured.out.substr(line);
    EXPECT_EQ(NumberAfter(counters, "Funs: "), static_cast<double>(s.Stats.Funs)) << counters;
    EXPECT_EQ(NumberAfter(counters, "Jacs: "), static_cast<double>(s.Stats.Jacs)) << counters;
    EXPECT_EQ(NumberAfter(counters, "LUm: "), static_cast<double>(s.Stats.LUm)) << counters;
    EXPECT_EQ(NumberAfter(counters, "Slt: "), static_cast<double>(s.Stats.Slt)) << counters;
    EXPECT_EQ(NumberAfter(counters, "Steps: "), static_cast<double>(s.Stats.Steps)) << counters;
}

// A run watched from another thread, as a later run of the window is: the share it shows is the one of its last
// progress figure, and a stop ends it at the next sample, with the progress line ended and nothing after it.
TEST(SamplingRun, AWatchFollowsTheShareAndStopsTheRun) {
    RunParameters parameters = DefaultRunParameters(DefaultTransient, 1000000);
    Solver s;
    StartSimulation(s, parameters);
    PointSet points;
    CapturedConsole captured;
    const Console console = captured.console();
    std::stop_source stop;
    SamplingWatch watch;
    watch.stop = stop.get_token();
    SamplingOutcome outcome = SamplingOutcome::Done;
    std::thread run([&] { outcome = RunSampling(parameters, s, points, console, nullptr, &watch); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (watch.percent.load() < 5 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    stop.request_stop();
    run.join();

    EXPECT_EQ(outcome, SamplingOutcome::Stopped);
    EXPECT_GE(watch.percent.load(), 5);
    EXPECT_LT(watch.percent.load(), 100);
    // The text ends with the last progress figure and a line end; the share is that figure in whole per cent.
    ASSERT_GE(captured.out.size(), 10u);
    EXPECT_EQ(captured.out.substr(captured.out.size() - 3), " %\n") << captured.out.substr(captured.out.size() - 40);
    const size_t last = captured.out.rfind('\r');
    ASSERT_NE(last, std::string::npos);
    EXPECT_EQ(static_cast<int>(std::atof(captured.out.c_str() + last + 1)), watch.percent.load());
    EXPECT_EQ(captured.out.find("Calculation complete"), std::string::npos);

    // Asked to stop before it starts, the run ends at its first look during the transient, however long that
    // would be (here about a day), with the transient's line ended and nothing after it.
    RunParameters longTransient = parameters;
    longTransient.BegRange = 2e9;
    longTransient.NumPoints = 1;
    Solver again;
    StartSimulation(again, longTransient);
    CapturedConsole before;
    std::stop_source stopBefore;
    stopBefore.request_stop();
    SamplingWatch stopped;
    stopped.stop = stopBefore.get_token();
    EXPECT_EQ(RunSampling(longTransient, again, points, before.console(), nullptr, &stopped),
              SamplingOutcome::Stopped);
    EXPECT_EQ(before.out, "Calculate begining range: 2000000000.00\n");
    EXPECT_EQ(again.Stats.Steps, ObserveInterval);
    EXPECT_EQ(stopped.percent.load(), 0);
}

} // namespace
