// examples/sweep as a user runs it: one trajectory and one picture per value of k[16], made by GNU parallel, the
// table and the sheet of the runs, and the command line for several hosts.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/run_program.h"

namespace {

// The Min/Max lines of a run's console as summary.csv gives them: eight numbers separated by commas.
std::string RangesOf(const std::string &console) {
    std::string ranges;
    for (size_t at = console.find("\nMin["); at != std::string::npos; at = console.find("\nMin[", at + 1)) {
        const size_t min = console.find('=', at) + 1, max = console.find('=', min) + 1;
        ranges += (ranges.empty() ? "" : ",") + console.substr(min, console.find(' ', min) - min) + "," +
                  console.substr(max, console.find('\n', max) - max);
    }
    return ranges;
}

// The width and height of a PNG image, from its header (0 x 0 when it is not one).
std::pair<uint32_t, uint32_t> PngSize(const std::string &png) {
    if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    auto word = [&](size_t at) {
        return uint32_t(uint8_t(png[at])) << 24 | uint32_t(uint8_t(png[at + 1])) << 16 |
               uint32_t(uint8_t(png[at + 2])) << 8 | uint32_t(uint8_t(png[at + 3]));
    };
    return {word(16), word(20)};
}

std::string SweepScript() { return std::string(KINOVEX_SOURCE_DIR) + "/examples/sweep"; }

} // namespace

TEST(Sweep, WritesOneTrajectoryPerValueWithParallel) {
    ScratchDir dir;
    const std::string script = std::string(KINOVEX_SOURCE_DIR) + "/examples/sweep";
    const std::string command = "cd '" + dir.path + "' && KINOVEX='" + KINOVEX_BINARY + "' '" + script +
                                "' -o out 0.03 0.04 >stdout.txt 2>stderr.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadWholeFile(dir.path + "/stderr.txt");
    const std::string out = ReadWholeFile(dir.path + "/stdout.txt");
    EXPECT_NE(out.find("parallel --sshlogin host1,host2,: "), std::string::npos) << out;
    EXPECT_NE(out.find("::: k16-0.03.dat k16-0.04.dat\n"), std::string::npos) << out;

    // k[16] = 0.04 is the default model's own value: its trajectory is the one --save gives for kinovex.dat.
    ProgramRun direct = RunKinovex({"--no-window", "--save", "direct.txt",
                                    std::string(KINOVEX_SOURCE_DIR) + "/examples/kinovex.dat"},
                                   {.workDir = dir.path, .timeoutSeconds = 60});
    ASSERT_EQ(direct.exitCode, 0);
    const std::string expected = ReadWholeFile(dir.path + "/direct.txt");
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 1 + 29999); // the header and the points shown
    EXPECT_TRUE(ReadWholeFile(dir.path + "/out/k16-0.04.txt") == expected);
    const std::string other = ReadWholeFile(dir.path + "/out/k16-0.03.txt");
    EXPECT_EQ(std::count(other.begin(), other.end(), '\n'), 1 + 29999);
    EXPECT_FALSE(other == expected);
    EXPECT_NE(ReadWholeFile(dir.path + "/out/k16-0.03.log").find("k[16] = 3.000000E-002\n"), std::string::npos);

    // The table: a line for each value, the class and period of the run's analysis (the limit cycle's period is
    // known to 1e-4 from SciPy's Radau: 97.0629 s), the ranges those of the run's console (for 0.04, the direct
    // run's).
    const std::string summary = ReadWholeFile(dir.path + "/out/summary.csv");
    const std::string header = "k16,class,period_s,min_Br-,max_Br-,min_Ce(IV),max_Ce(IV),min_Br2,max_Br2,min_Br,max_Br\n";
    ASSERT_EQ(summary.substr(0, header.size()), header);
    const std::string irregular = "0.03,irregular,";
    EXPECT_EQ(summary.substr(header.size(), irregular.size()), irregular);
    const size_t cycle = summary.find("0.04,period 1,");
    ASSERT_NE(cycle, std::string::npos) << summary;
    EXPECT_NEAR(std::stod(summary.substr(cycle + 14)), 97.0629, 97.0629e-4);
    EXPECT_NE(summary.find("," + RangesOf(ReadWholeFile(dir.path + "/out/k16-0.03.log")) + "\n"), std::string::npos);
    EXPECT_EQ(summary.substr(summary.size() - RangesOf(direct.out).size() - 1), RangesOf(direct.out) + "\n");
    EXPECT_EQ(std::count(summary.begin(), summary.end(), ','), 3 * 10);
    // Each run's picture, 400 pixels square, and the sheet of the two side by side with a label under each.
    EXPECT_EQ(PngSize(ReadWholeFile(dir.path + "/out/k16-0.03.png")), std::make_pair(400u, 400u));
    const auto sheet = PngSize(ReadWholeFile(dir.path + "/out/sheet.png"));
    EXPECT_EQ(sheet.first, 2 * (400u + 12u));
    EXPECT_GT(sheet.second, 400u + 12u);
}

// Where the program lacks --analysis (an older kinovex, whose --help does not name it), the table has no class and
// no period, and the sweep still runs. A stand-in for the program hides the option from the real one's --help.
TEST(Sweep, LeavesClassAndPeriodOutWhereTheProgramHasNoAnalysis) {
    ScratchDir dir;
    // KINOVEX_BINARY stands in the place of REAL.
    std::string stand = R"(#!/usr/bin/env bash
if [ "$1" = --help ]; then 'REAL' --help | grep -v -- '--analysis'; exit; fi
exec 'REAL' "$@"
)";
    for (size_t at; (at = stand.find("REAL")) != std::string::npos;) stand.replace(at, 4, KINOVEX_BINARY);
    const std::string program = dir.Write("kinovex-with-analysis", stand);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const std::string command = "cd '" + dir.path + "' && KINOVEX='" + program + "' '" + SweepScript() +
                                "' -o out 0.04 >stdout.txt 2>stderr.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadWholeFile(dir.path + "/stderr.txt");
    const std::string summary = ReadWholeFile(dir.path + "/out/summary.csv");
    const std::string line = summary.substr(summary.find('\n') + 1);
    EXPECT_EQ(line, "0.04,,," + RangesOf(ReadWholeFile(dir.path + "/out/k16-0.04.log")) + "\n");
}

// Refused before any run, with one line and exit code 2: the values become file names and parameter lines, so
// anything but a plain number; a rate constant that does not exist; a machine without GNU parallel (a PATH that
// holds only bash and dirname, which the script needs to start).
TEST(Sweep, RefusesBeforeAnyRun) {
    struct Case {
        const char *what;
        std::string arguments;
        bool withoutParallel;
        std::string err;
    } cases[] = {
        {"a value that is not a plain number", "-o out 0.03 '1;touch x'", false,
         "sweep: '1;touch x' is not a decimal number (digits with an optional point, sign and exponent, as 0.05 or "
         "5e-2)\n"},
        {"a rate constant beyond k[17]", "-k 18 -o out 0.03", false,
         "sweep: -k wants a rate constant from 0 to 17: '18'\n"},
        {"no GNU parallel", "-o out 0.03", true, "sweep: GNU parallel is needed (Debian: apt install parallel)\n"},
        {"a hexadecimal value, which kinovex would read", "-o out 0x1p-4", false,
         "sweep: '0x1p-4' is not a decimal number (digits with an optional point, sign and exponent, as 0.05 or "
         "5e-2)\n"},
        {"an unknown long option", "--values 0.03", false,
         "sweep: unknown option '--values'; examples/sweep --help shows the options\n"},
        {"an unknown short option", "-x -o out 0.03", false,
         "sweep: unknown option '-x'; examples/sweep --help shows the options\n"},
        {"an option without its value", "-o", false, "sweep: option '-o' needs a value\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        std::string path;
        if (c.withoutParallel) {
            path = "PATH='" + dir.path + "/bin' ";
            const std::string links = "mkdir '" + dir.path + "/bin' && ln -s \"$(command -v bash)\" \"$(command -v dirname)\" '" +
                                      dir.path + "/bin/'";
            ASSERT_EQ(std::system(links.c_str()), 0);
        }
        const std::string command = "cd '" + dir.path + "' && KINOVEX='" + KINOVEX_BINARY + "' " + path + "'" +
                                    KINOVEX_SOURCE_DIR + "/examples/sweep' " + c.arguments + " 2>stderr.txt";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        EXPECT_EQ(ReadWholeFile(dir.path + "/stderr.txt"), c.err);
        EXPECT_FALSE(std::filesystem::exists(dir.path + "/out")); // nothing was written
    }
}

// -h and --help: the usage on standard output, exit 0, nothing run.
TEST(Sweep, HelpShowsTheUsage) {
    for (const char *option : {"-h", "--help"}) {
        SCOPED_TRACE(option);
        ScratchDir dir;
        const std::string command = "cd '" + dir.path + "' && '" + SweepScript() + "' " + option +
                                    " >stdout.txt 2>stderr.txt";
        ASSERT_EQ(std::system(command.c_str()), 0);
        const std::string usage = ReadWholeFile(dir.path + "/stdout.txt");
        EXPECT_EQ(usage.substr(0, usage.find('\n')), "  examples/sweep [-k INDEX] [-o FOLDER] [-j JOBS] [VALUE...]");
        for (const char *text : {"-k INDEX", "-o FOLDER", "-j JOBS", "VALUE...", "-h, --help"})
            EXPECT_NE(usage.find(text), std::string::npos) << text;
        EXPECT_EQ(ReadWholeFile(dir.path + "/stderr.txt"), "");
        EXPECT_FALSE(std::filesystem::exists(dir.path + "/sweep-k16"));
    }
}
