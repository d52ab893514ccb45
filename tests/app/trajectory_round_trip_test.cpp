// The trajectory written by the sampling run and read back by columns 2, 6, 7 and 9 (Br-, Ce(IV), Br2, Br): the
// same records, bit for bit, so the same ranges and the same picture.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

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
    ASSERT_EQ(trajectory.Open(path.c_str()), TrajectoryOutcome::Written);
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

// A run that does not end well leaves no new file behind: the owner's end, without Finish, stops its writer
// (here with blocks still handed over and being written) and removes the temporary file; an earlier file stays.
TEST(TrajectoryRoundTrip, AnUnfinishedFileLeavesTheEarlierOneAsItWas) {
    ScratchDir dir;
    const std::string path = dir.Write("run.txt", "an earlier trajectory\n");
    for (const int samples : {0, 1, 3 * 4096 + 7}) {
        {
            TrajectoryFile trajectory;
            ASSERT_EQ(trajectory.Open(path.c_str()), TrajectoryOutcome::Written);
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
        if (trajectory.Open(path.c_str()) != TrajectoryOutcome::Failed) _exit(12);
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
