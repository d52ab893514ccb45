// The file watch on a scratch folder: which changes count as a save, and how a burst of them settles into one.
// The clock is given to FileSaved, so the 200 ms are counted exactly, without waiting.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "app/file_watch.h"
#include "support/run_program.h"

namespace {

struct WatchedFolder : ::testing::Test {
    ScratchDir dir;
    FileWatch watch;
    std::string file;

    void SetUp() override {
        file = dir.Write("run.dat", "first\n");
        ASSERT_EQ(StartFileWatch(watch, file.c_str()).outcome, WatchOutcome::Watching);
    }
    void TearDown() override { StopFileWatch(watch); }

    // The number of saves seen when FileSaved is asked at each of these times (milliseconds from 0).
    int SavesSeenAt(std::initializer_list<long long> times) {
        int saves = 0;
        for (long long t : times) saves += FileSaved(watch, t);
        return saves;
    }
};

} // namespace

TEST_F(WatchedFolder, ASaveInPlaceCountsOnceItHasSettled) {
    dir.Write("run.dat", "second\n");
    EXPECT_FALSE(FileSaved(watch, 1000)); // seen now, settled only 200 ms later
    EXPECT_FALSE(FileSaved(watch, 1199));
    EXPECT_TRUE(FileSaved(watch, 1200));
    EXPECT_EQ(SavesSeenAt({1300, 5000}), 0);
}

// An editor that writes a new file beside the old one and renames it over the name.
TEST_F(WatchedFolder, ASaveByRenameCountsOnce) {
    const std::string temporary = dir.Write(".run.dat.swp", "second\n");
    EXPECT_EQ(SavesSeenAt({0, 1000}), 0) << "the temporary file is not the watched one";
    ASSERT_EQ(std::rename(temporary.c_str(), file.c_str()), 0);
    EXPECT_EQ(SavesSeenAt({2000, 2100, 2200, 2300, 9000}), 1);
}

// Each event within 200 ms of the one before puts the save off; the burst is one save.
TEST_F(WatchedFolder, SavesWithin200MillisecondsAreOneSave) {
    dir.Write("run.dat", "a\n");
    EXPECT_FALSE(FileSaved(watch, 0));
    dir.Write("run.dat", "b\n");
    EXPECT_FALSE(FileSaved(watch, 150));
    const std::string temporary = dir.Write("run.dat.new", "c\n");
    ASSERT_EQ(std::rename(temporary.c_str(), file.c_str()), 0);
    EXPECT_FALSE(FileSaved(watch, 300));
    EXPECT_EQ(SavesSeenAt({499, 500, 501, 2000}), 1);
    dir.Write("run.dat", "d\n"); // a later save is a save of its own
    EXPECT_EQ(SavesSeenAt({3000, 3200}), 1);
}

// Opening, reading, a change of mode and other files of the folder are not saves.
TEST_F(WatchedFolder, OtherChangesAreNotSaves) {
    FILE *read = std::fopen(file.c_str(), "r");
    ASSERT_NE(read, nullptr);
    std::fclose(read);
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    dir.Write("other.dat", "x\n");
    dir.Write("run.dat~", "backup\n");
    const std::string moved = dir.path + "/moved.dat";
    ASSERT_EQ(std::rename(file.c_str(), moved.c_str()), 0); // moving the file away saves nothing
    EXPECT_EQ(SavesSeenAt({0, 1000, 2000}), 0);
}

TEST(FileWatch, FileInTheCurrentFolderAndRefusals) {
    ScratchDir dir;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.path.c_str()), 0);
    FileWatch watch;
    EXPECT_EQ(StartFileWatch(watch, "kinovex.dat").outcome, WatchOutcome::Watching) << "a name without a folder";
    dir.Write("kinovex.dat", "x\n");
    EXPECT_EQ(FileSaved(watch, 0) + FileSaved(watch, 200), 1);
    ASSERT_EQ(chdir(previous), 0);

    const WatchStart missing = StartFileWatch(watch, (dir.path + "/no-such-folder/run.dat").c_str());
    EXPECT_EQ(missing.outcome, WatchOutcome::NotWatched);
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_FALSE(FileSaved(watch, 1000)) << "a refused watch sees nothing";
    const std::string notFolder = dir.Write("plain", "x\n");
    EXPECT_EQ(StartFileWatch(watch, (notFolder + "/run.dat").c_str()).error, ENOTDIR);
    EXPECT_EQ(StartFileWatch(watch, (dir.path + "/").c_str()).outcome, WatchOutcome::NotWatched) << "no file name";
    StopFileWatch(watch);
}
