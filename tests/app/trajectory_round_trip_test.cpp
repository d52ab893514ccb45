// The trajectory written by the sampling run and read back by columns 2, 6, 7 and 9 (Br-, Ce(IV), Br2, Br): the
// same records, bit for bit, so the same ranges and the same picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/point_file.h"
#include "app/ranges.h"
#include "app/sampling.h"
#include "support/captured_console.h"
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
    ASSERT_EQ(OpenTrajectory(trajectory, path.c_str()), TrajectoryOutcome::Written);
    ASSERT_EQ(RunSampling(parameters, solver, simulated, NullConsole(), &trajectory), SamplingOutcome::Done);
    ASSERT_EQ(FinishTrajectory(trajectory), TrajectoryOutcome::Written);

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

// A run that does not end well leaves no file behind: DiscardTrajectory removes the temporary one.
TEST(TrajectoryRoundTrip, LeavesNothingWhenDiscarded) {
    ScratchDir dir;
    const std::string path = dir.path + "/run.txt";
    TrajectoryFile trajectory;
    ASSERT_EQ(OpenTrajectory(trajectory, path.c_str()), TrajectoryOutcome::Written);
    WriteTrajectorySample(trajectory, 1.0, StateVector{});
    DiscardTrajectory(trajectory);
    EXPECT_EQ(ReadWholeFile(path), "");
    EXPECT_EQ(ReadWholeFile(trajectory.tempPath), "");
}

} // namespace
