// The round trip on the screen: the portrait of a run saved with --save, and the portrait of that file read back
// with --points FILE --columns 2,6,7,9, are the same picture, pixel for pixel, in the real window on a private
// Xvfb.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "view/x_session.h"

namespace {

// examples/kinovex.dat with 3000 samples in place of its 30000.
std::string ShortDefaultFile() {
    std::istringstream in(ReadWholeFile(std::string(KINOVEX_SOURCE_DIR) + "/examples/kinovex.dat"));
    std::string text, line;
    int values = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != ';' && ++values == 2) line = "3000";
        text += line + "\n";
    }
    return text;
}

// The program with args in folder dir, its window's first settled picture, and its end by Escape.
struct WindowRun {
    pid_t pid = -1;
    std::string picture;
    int exitCode = -1;
};

WindowRun ShowAndClose(const std::vector<std::string> &args, const std::string &dir) {
    WindowRun run;
    const pid_t testProgram = getpid();
    run.pid = fork();
    if (run.pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != testProgram || chdir(dir.c_str()) != 0) _exit(127);
        std::vector<char *> argv = {const_cast<char *>(KINOVEX_BINARY)};
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        freopen("/dev/null", "w", stdout);
        execv(KINOVEX_BINARY, argv.data());
        _exit(127);
    }
    std::string window;
    bool opened = WaitUntil([&] {
        CommandResult found = RunCommand({"xdotool", "search", "--name", "^Kinovex$"});
        window = found.out.substr(0, found.out.find('\n'));
        return found.exitCode == 0 && !window.empty();
    });
    if (opened) {
        run.picture = SettledScreenshot([](const std::string &shot) {
            return std::count(shot.begin(), shot.end(), '\0') != static_cast<long>(shot.size());
        });
        RunCommand({"xdotool", "mousemove", "350", "350", "key", "Escape"});
    }
    int status = 0;
    if (!WaitUntil([&] { return waitpid(run.pid, &status, WNOHANG) == run.pid; })) {
        kill(run.pid, SIGKILL);
        waitpid(run.pid, &status, 0);
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

TEST(RoundTripWindow, TheSavedTrajectoryReadBackShowsTheSamePicture) {
    ASSERT_FALSE(StartPrivateDisplay().empty()) << "Xvfb does not start";
    ScratchDir dir;
    dir.Write("short.dat", ShortDefaultFile());
    const WindowRun simulated = ShowAndClose({"--save", "run.txt", "short.dat"}, dir.path);
    ASSERT_FALSE(simulated.picture.empty()) << "no picture of the simulation";
    EXPECT_EQ(simulated.exitCode, 0);
    const WindowRun imported = ShowAndClose({"--points", "run.txt", "--columns", "2,6,7,9"}, dir.path);
    ASSERT_FALSE(imported.picture.empty()) << "no picture of the file read back";
    EXPECT_EQ(imported.exitCode, 0);
    EXPECT_TRUE(imported.picture == simulated.picture) << "the pictures differ";

    // Other columns of the same file (Br-, HBrO2, HOBr) give another picture: the check can fail.
    const WindowRun grouped = ShowAndClose({"--points", "run.txt", "--columns", "2,3,4"}, dir.path);
    EXPECT_FALSE(grouped.picture.empty());
    EXPECT_FALSE(grouped.picture == simulated.picture);
}

} // namespace
