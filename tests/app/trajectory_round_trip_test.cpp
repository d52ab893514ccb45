// The trajectory written by the sampling run and read back by columns 2, 6, 7 and 9 (Br-, Ce(IV), Br2, Br): the
// same records, bit for bit, so the same ranges and the same picture.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <bit>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/number_scan.h"
#include "app/point_file.h"
#include "app/ranges.h"
#include "app/sampling.h"
#include "app/trajectory_file.h"
#include "support/captured_console.h"
#include "support/data_run.h"
#include "support/default_run.h"
#include "support/run_program.h"

namespace {

TEST(TrajectoryRoundTrip, ReadsBackTheSameRecordsAndNames) {
    ScratchDir dir;
    const std::string path = dir.path + "/run.txt";
    const RunParameters parameters = DefaultRunParameters(100, 1500);
    Solver solver;
    StartSimulation(solver, parameters);
    PointSet simulated;
    TrajectoryFile trajectory;
    ASSERT_EQ(trajectory.Open(path.c_str(), TrajectoryFormat::Text), TrajectoryOutcome::Written);
    ASSERT_EQ(RunSampling(parameters, solver, simulated, NullConsole(), &trajectory), SamplingOutcome::Done);
    ASSERT_EQ(trajectory.Finish(), TrajectoryOutcome::Written);

    PointSet imported;
    CapturedConsole console;
    const PointFileRead read = ReadPointFile(path.c_str(), imported, console.console(), {4, {2, 6, 7, 9}});
    ASSERT_EQ(read.outcome, PointFileOutcome::Read);
    EXPECT_EQ(console.err, "");
    ASSERT_EQ(imported.PointCount, simulated.PointCount);
    ASSERT_EQ(imported.PointCount, parameters.NumPoints - 1);
    EXPECT_EQ(std::memcmp(imported.PointBuffer.get(), simulated.PointBuffer.get(),
                          sizeof(PointRecord) * static_cast<size_t>(imported.PointCount)),
              0);
    ASSERT_EQ(read.names.count, 4);
    EXPECT_STREQ(read.names.name[0], "Br-");
    EXPECT_STREQ(read.names.name[1], "Ce(IV)");
    EXPECT_STREQ(read.names.name[2], "Br2");
    EXPECT_STREQ(read.names.name[3], "Br");

    // And so the same ranges and the same stretched points.
    CapturedConsole a, b;
    const RangeSearch fromRun = FindRanges(simulated, a.console());
    const RangeSearch fromFile = FindRanges(imported, b.console());
    ASSERT_EQ(fromRun.outcome, RangeOutcome::Found);
    EXPECT_EQ(b.out, a.out);
    StretchPoints(simulated, fromRun.ranges, NullConsole());
    StretchPoints(imported, fromFile.ranges, NullConsole());
    EXPECT_EQ(std::memcmp(imported.PointBuffer.get(), simulated.PointBuffer.get(),
                          sizeof(PointRecord) * static_cast<size_t>(imported.PointCount)),
              0);
}

// Every number of a line reads back to the same bits, by the point-file reader's scanner and by from_chars: the
// specials (both zeros, both infinities, the quiet NaNs, the extremes of the normal and subnormal ranges, among
// them the longest text of all), then doubles of random bits across every exponent, and random decimals.
TEST(TrajectoryRoundTrip, EveryNumberReadsBackToTheSameBits) {
    using Limits = std::numeric_limits<double>;
    std::vector<double> numbers = {
        0.0, -0.0, Limits::infinity(), -Limits::infinity(), Limits::quiet_NaN(), -Limits::quiet_NaN(),
        Limits::max(), -Limits::max(), Limits::min(), -Limits::min(), Limits::denorm_min(), -Limits::denorm_min(),
        Limits::epsilon(), 1.0, 0.1, 1e-300, 1e22, 1e23, 123456789012345678.0, 2.2250738585072009e-308, 1050.0,
        1e-14,
    };
    for (int i = 0; i < 9; i++) numbers.push_back(-2.2250738585072014e-308); // a line of the longest numbers
    std::mt19937_64 random(20261225);
    std::uniform_real_distribution<double> decimal(-6.0, 6.0);
    for (int i = 0; i < 400000; i++) {
        const double bits = std::bit_cast<double>(random());
        if (bits == bits) numbers.push_back(bits); // NaNs of other payloads are written "nan" alike
        numbers.push_back(std::round(std::pow(10.0, decimal(random)) * 1e6) / 1e6);
    }
    while (numbers.size() % (NumSpecies + 1) != 0) numbers.push_back(0.5);

    size_t mismatches = 0;
    for (size_t at = 0; at < numbers.size(); at += NumSpecies + 1) {
        double values[NumSpecies + 1];
        std::memcpy(values, &numbers[at], sizeof values);
        char line[TrajectoryLineSize + 1];
        char *const end = FormatTrajectoryLine(line, values, TrajectoryFormat::Text);
        ASSERT_LE(end - line, static_cast<ptrdiff_t>(TrajectoryLineSize));
        ASSERT_EQ(end[-1], '\n');
        *end = '\0';
        const char *next = line;
        for (const double value : values) {
            const NumberScan scanned = ScanNumber(next, end, true, true);
            double parsed = 0;
            const std::from_chars_result read = std::from_chars(next, end, parsed);
            const bool same = scanned.result == NumberScanned && read.ec == std::errc() && scanned.next == read.ptr &&
                              std::bit_cast<uint64_t>(scanned.value) == std::bit_cast<uint64_t>(value) &&
                              std::bit_cast<uint64_t>(parsed) == std::bit_cast<uint64_t>(value);
            if (!same && mismatches++ < 5) ADD_FAILURE() << std::hexfloat << value << " became " << line;
            next = read.ptr + 1; // over the blank
        }
        EXPECT_EQ(next, end);
    }
    EXPECT_EQ(mismatches, 0u);
}

// CSV for a name that ends in ".csv", in lower case as the documents say; the text format for any other.
TEST(TrajectoryRoundTrip, TheNameChoosesTheFormat) {
    const struct {
        const char *name;
        TrajectoryFormat format;
    } cases[] = {
        {"run.csv", TrajectoryFormat::Csv},    {"out/run.csv", TrajectoryFormat::Csv},
        {".csv", TrajectoryFormat::Csv},       {"run.txt", TrajectoryFormat::Text},
        {"run.CSV", TrajectoryFormat::Text},   {"run.csv.txt", TrajectoryFormat::Text},
        {"runcsv", TrajectoryFormat::Text},    {"csv", TrajectoryFormat::Text},
        {"run.csv/", TrajectoryFormat::Text},  {"", TrajectoryFormat::Text},
    };
    for (const auto &c : cases) EXPECT_EQ(TrajectoryFormatOf(c.name), c.format) << c.name;
}

// A run that does not end well leaves no new file behind: the owner's end, without Finish, stops its writer
// (here with blocks still handed over and being written) and removes the temporary file; an earlier file stays.
TEST(TrajectoryRoundTrip, AnUnfinishedFileLeavesTheEarlierOneAsItWas) {
    ScratchDir dir;
    const std::string path = dir.Write("run.txt", "an earlier trajectory\n");
    for (const int samples : {0, 1, 3 * 4096 + 7}) {
        {
            TrajectoryFile trajectory;
            ASSERT_EQ(trajectory.Open(path.c_str(), TrajectoryFormat::Text), TrajectoryOutcome::Written);
            for (int i = 0; i < samples; i++) trajectory.Write(i, StateVector{});
        }
        EXPECT_EQ(ReadWholeFile(path), "an earlier trajectory\n") << samples;
        int files = 0;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path)) files += entry.is_regular_file();
        EXPECT_EQ(files, 1) << samples; // no temporary file left
    }
}

// A writer thread that cannot start (no room for its stack under an address-space limit) fails the file with its
// reason before any sample, and leaves nothing behind; the limit is set in a child process of its own.
TEST(TrajectoryRoundTrip, FailsWhenItsWriterCannotStart) {
    if (!AddressLimitUsable) GTEST_SKIP() << NoAddressLimit;
    ScratchDir dir;
    const std::string path = dir.path + "/run.txt";
    const pid_t child = fork();
    // The child's work is noexcept: an exception that escaped would abort it, not reach this test program's handler.
    auto childWork = [&]() noexcept {
        // Room for the blocks (under 1 MiB) beyond what the process holds now, not for a thread's 8 MiB stack.
        long pages = 0;
        FILE *statm = std::fopen("/proc/self/statm", "r");
        if (statm == nullptr || std::fscanf(statm, "%ld", &pages) != 1) _exit(10);
        std::fclose(statm);
        const rlim_t bytes = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (3 << 20);
        const rlimit limit = {bytes, bytes};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(11);
        TrajectoryFile trajectory;
        if (trajectory.Open(path.c_str(), TrajectoryFormat::Text) != TrajectoryOutcome::Failed) _exit(12);
        _exit(trajectory.Error() == EAGAIN ? 0 : 13);
    };
    if (child == 0) childWork();
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status; // not an abort on an exception
    EXPECT_EQ(WEXITSTATUS(status), 0);
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path)) files += entry.is_regular_file();
    EXPECT_EQ(files, 0); // no temporary file left
}

} // namespace
