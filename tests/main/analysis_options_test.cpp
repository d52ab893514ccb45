// The run's analysis as the program gives it: its line on standard error beside an unchanged standard output, the
// JSON file of --analysis, and the refusals of its options before any work.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/data_run.h"
#include "support/run_program.h"

namespace {

std::string DefaultFile() { return ReadWholeFile(std::string(KINOVEX_SOURCE_DIR) + "/examples/kinovex.dat"); }

// The default file with the run's values NumPoints and DeltaSolve replaced (the second and third value lines).
std::string DefaultRun(const std::string &numPoints, const std::string &deltaSolve) {
    std::string text = DefaultFile();
    auto replace = [&](const std::string &old, const std::string &value) {
        const size_t at = text.find("\n" + old + "\n");
        EXPECT_NE(at, std::string::npos) << old;
        text.replace(at + 1, old.size(), value);
    };
    replace("30000", numPoints);
    replace("0.1", deltaSolve);
    return text;
}

} // namespace

// Samples one period apart are all the same point of the cycle, and a tenth of one, or half of one, gives the same
// class: the maxima come from the integrator's steps, not from the samples.
TEST(AnalysisOutput, ASamplingIntervalOfThePeriodOrADivisorStillGivesPeriodOne) {
    const struct {
        const char *numPoints, *deltaSolve, *line;
    } cases[] = {
        {"40", "97.0629152419", "Ce(IV): period 97.06 s (1 maximum, 2.3922e-04 mol/L), 39 cycles\n"},
        {"80", "48.53145762095", "Ce(IV): period 97.06 s (1 maximum, 2.3922e-04 mol/L), 39 cycles\n"},
        {"4000", "0.97062915242", "Ce(IV): period 97.06 s (1 maximum, 2.3922e-04 mol/L), 39 cycles\n"},
    };
    for (const auto &c : cases) {
        ScratchDir dir;
        dir.Write("run.dat", DefaultRun(c.numPoints, c.deltaSolve));
        const ProgramRun run = RunKinovex({"--no-window", "run.dat"}, {.workDir = dir.path});
        EXPECT_EQ(run.exitCode, 0) << c.deltaSolve;
        EXPECT_EQ(run.err, c.line) << c.deltaSolve;
    }
}

// --analysis, --maxima-of and --lyapunov change nothing on standard output; the JSON file holds every maximum the
// line counts, and no temporary file is left.
TEST(AnalysisOutput, OptionsLeaveStandardOutputAsItIsAndTheFileHoldsEveryMaximum) {
    ScratchDir dir;
    dir.Write("run.dat", DefaultRun("3000", "0.1"));
    const ProgramRun plain = RunKinovex({"--no-window", "run.dat"}, {.workDir = dir.path});
    const ProgramRun analysed = RunKinovex(
        {"--no-window", "--maxima-of", "br-", "--lyapunov", "all", "--analysis", "run.json", "run.dat"},
        {.workDir = dir.path});
    EXPECT_EQ(analysed.exitCode, 0);
    EXPECT_EQ(MaskElapsedTimes(analysed.out), MaskElapsedTimes(plain.out));
    EXPECT_EQ(plain.err, "Ce(IV): period 97.06 s (1 maximum, 2.3922e-04 mol/L), 2 cycles\n");
    const std::string first = "Br-: period 97.06 s (1 maximum, 6.8";
    EXPECT_EQ(analysed.err.substr(0, first.size()), first) << analysed.err;
    EXPECT_NE(analysed.err.find("), 2 cycles; largest Lyapunov exponent "), std::string::npos) << analysed.err;
    EXPECT_NE(analysed.err.find("\nLyapunov exponents (/s): "), std::string::npos) << analysed.err;

    const std::string json = ReadWholeFile(dir.path + "/run.json");
    EXPECT_EQ(json.substr(0, 43), "{\"species\": \"Br-\", \"index\": 0, \"class\": \"pe") << json;
    const size_t maxima = json.find("\"maxima\": ["), minima = json.find("\"minima\": [");
    ASSERT_NE(maxima, std::string::npos);
    ASSERT_NE(minima, std::string::npos);
    int listed = 0;
    for (size_t at = json.find("{\"time\": ", maxima); at < minima; at = json.find("{\"time\": ", at + 1)) listed++;
    EXPECT_EQ(listed, 3); // two cycles: three maxima
    EXPECT_NE(json.find("\"period\": 97.06"), std::string::npos) << json;
    EXPECT_NE(json.find("\"lyapunov\": {\"method\": \"tangent equation\", \"exponents\": ["), std::string::npos);
    EXPECT_EQ(json.back(), '\n');
    EXPECT_EQ(EntriesIn(dir.path).size(), 2u); // run.dat and run.json
}

// A run shorter than two cycles says so and gives no period.
TEST(AnalysisOutput, ARunTooShortForTwoMaximaGivesNoPeriod) {
    ScratchDir dir;
    dir.Write("run.dat", DefaultRun("1200", "0.1"));
    const ProgramRun run = RunKinovex({"--no-window", "--analysis", "run.json", "run.dat"}, {.workDir = dir.path});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "Ce(IV): fewer than two maxima in the run (1): too short for a period\n");
    const std::string json = ReadWholeFile(dir.path + "/run.json");
    EXPECT_NE(json.find("\"class\": \"too short\", \"order\": 0, \"period\": null"), std::string::npos) << json;
}

// Refused before any work: nothing on standard output, one line and the hint, exit 2, no file written.
TEST(AnalysisOutput, RefusesAnUnknownSpeciesAndTheAnalysisOfAPointFile) {
    const std::string species = "--maxima-of wants a species: Br-, HBrO2, HOBr, BrO2, Ce(IV), Br2, MA, Br or 0 to 7: ";
    const std::string points = "--lyapunov, --maxima-of and --analysis analyse a simulated trajectory: they need a "
                               "parameter file, not points";
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"--maxima-of", "Xe", "run.dat"}, species + "'Xe'"},
        {{"--maxima-of", "8", "run.dat"}, species + "'8'"},
        {{"--maxima-of", "Ce(IV)x", "run.dat"}, species + "'Ce(IV)x'"},
        {{"--lyapunov=some", "run.dat"}, "--lyapunov takes nothing or 'all': 'some'"},
        {{"--lyapunov", "p.txt", "x"}, points},
        {{"--points", "p.txt", "--lyapunov", "all"}, points},
        {{"--maxima-of", "Br2", "--points", "p.txt"}, points},
        {{"--analysis", "a.json", "--points", "p.txt"}, points},
    };
    for (const auto &c : cases) {
        ScratchDir dir;
        dir.Write("run.dat", DefaultFile());
        dir.Write("p.txt", "0 2 10 -1\n1 4 20 -3\n2 3 30 -2\n");
        const ProgramRun run = RunKinovex(c.args, {.workDir = dir.path});
        EXPECT_EQ(run.exitCode, 2) << c.line;
        EXPECT_EQ(run.out, "") << c.line;
        EXPECT_EQ(run.err, "kinovex: " + c.line + "\nTry 'kinovex --help' for more information.\n");
        EXPECT_EQ(EntriesIn(dir.path).size(), 2u) << c.line;
    }
}
