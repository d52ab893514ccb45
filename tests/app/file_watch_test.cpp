// The file watch on a scratch folder: which changes count as a save, how a burst of them settles into one, a name
// that is a symbolic link, and a folder that goes and comes back. The clock is given to FileSaved, so the 200 ms
// and the 2 s are counted exactly, without waiting.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/file_watch.h"
#include "support/captured_console.h"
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

// ---------------------------------------------------------------------------------------------------------------
// Links, folders that go and come back, files written on and on
// ---------------------------------------------------------------------------------------------------------------

namespace {

// Writes text to path whole and closes it, as an editor's save in place does.
void SaveInPlace(const std::string &path, const std::string &text) {
    FILE *file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr) << path;
    std::fputs(text.c_str(), file);
    std::fclose(file);
}

// Writes text beside path and renames it over path, as an editor's save by rename does.
void SaveByRename(const std::string &path, const std::string &text) {
    SaveInPlace(path + ".new", text);
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
}

} // namespace

// A name that is a symbolic link into another folder: a save through the link, a save of the file it leads to
// (in place or by rename there) and a new link that leads elsewhere are all saves; after that, the file the link
// left is no longer watched.
TEST(FileWatchLinks, FollowsTheLinkToItsFileAndALinkMadeAnew) {
    ScratchDir dir;
    ASSERT_EQ(mkdir((dir.path + "/real").c_str(), 0755), 0);
    const std::string link = dir.path + "/run.dat", target = dir.path + "/real/run.dat";
    const std::string other = dir.path + "/real/other.dat";
    SaveInPlace(target, "first\n");
    SaveInPlace(other, "other\n");
    ASSERT_EQ(symlink("real/run.dat", link.c_str()), 0);
    FileWatch watch;
    ASSERT_EQ(StartFileWatch(watch, link.c_str()).outcome, WatchOutcome::Watching);
    long long now = 0;
    auto saves = [&] {
        const int seen = FileSaved(watch, now += 10);
        return seen + FileSaved(watch, now += 1000);
    };

    const struct {
        const char *what;
        std::function<void()> change;
        int saves;
    } steps[] = {
        {"a save through the link", [&] { SaveInPlace(link, "second\n"); }, 1},
        {"a save of the file itself", [&] { SaveInPlace(target, "third\n"); }, 1},
        {"a save by rename beside the file", [&] { SaveByRename(target, "fourth\n"); }, 1},
        {"a new link that leads elsewhere",
         [&] {
             ASSERT_EQ(symlink("real/other.dat", (link + ".new").c_str()), 0);
             ASSERT_EQ(std::rename((link + ".new").c_str(), link.c_str()), 0);
         },
         1},
        {"the file the link left", [&] { SaveInPlace(target, "fifth\n"); }, 0},
        {"the file the link leads to now", [&] { SaveInPlace(other, "again\n"); }, 1},
    };
    for (const auto &step : steps) {
        step.change();
        EXPECT_EQ(saves(), step.saves) << step.what;
    }
    StopFileWatch(watch);
}

// The watched folder removed, renamed away, or removed with the folder above it: one line says so, the watch waits
// for it on the nearest folder above that is there, and when it comes back, says so and counts a save; saves there
// are seen again, and a save in the renamed folder is not.
TEST(FileWatchFolders, WaitsForARemovedFolderAndGoesOnWhenItComesBack) {
    const struct {
        const char *what;
        const char *watched; // below the scratch folder
        std::function<void(const std::string &)> removeAndMakeAgain;
    } cases[] = {
        {"removed and made again", "sub/run.dat",
         [](const std::string &d) {
             std::filesystem::remove_all(d + "/sub");
             ASSERT_EQ(mkdir((d + "/sub").c_str(), 0755), 0);
         }},
        {"renamed away, then made again", "sub/run.dat",
         [](const std::string &d) {
             ASSERT_EQ(std::rename((d + "/sub").c_str(), (d + "/moved").c_str()), 0);
             ASSERT_EQ(mkdir((d + "/sub").c_str(), 0755), 0);
             SaveInPlace(d + "/moved/run.dat", "in the old folder\n");
         }},
        {"removed with the folder above it", "sub/deeper/run.dat",
         [](const std::string &d) {
             std::filesystem::remove_all(d + "/sub");
             ASSERT_EQ(mkdir((d + "/sub").c_str(), 0755), 0);
             ASSERT_EQ(mkdir((d + "/sub/deeper").c_str(), 0755), 0);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string file = dir.path + "/" + c.watched;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        SaveInPlace(file, "first\n");
        CapturedConsole captured;
        FileWatch watch;
        ASSERT_EQ(StartFileWatch(watch, file.c_str(), captured.console()).outcome, WatchOutcome::Watching);
        c.removeAndMakeAgain(dir.path);
        EXPECT_EQ(FileSaved(watch, 0) + FileSaved(watch, 1000), 1) << "the folder's return counts as a save";
        EXPECT_EQ(captured.err, "kinovex: the folder of '" + file +
                                    "' was removed or renamed: --watch waits for it to come back\n"
                                    "kinovex: the folder of '" + file + "' is back: --watch goes on\n");
        SaveInPlace(file, "second\n");
        EXPECT_EQ(FileSaved(watch, 2000) + FileSaved(watch, 3000), 1) << "a save in the folder that came back";
        EXPECT_TRUE(Watching(watch));
        StopFileWatch(watch);
    }
}

// A file written on and on, every 100 ms, never settles for 200 ms; it still counts as saved every 2 s.
TEST_F(WatchedFolder, AFileWrittenOnAndOnCountsAsSavedEveryTwoSeconds) {
    std::vector<long long> saved;
    FILE *writer = std::fopen(file.c_str(), "a");
    ASSERT_NE(writer, nullptr);
    for (long long t = 0; t <= 4500; t += 100) {
        std::fputs("more\n", writer);
        std::fflush(writer);
        if (FileSaved(watch, t)) saved.push_back(t);
    }
    std::fclose(writer);
    EXPECT_EQ(saved, (std::vector<long long>{2000, 4100}));
}
