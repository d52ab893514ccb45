// The real program in a window on a private Xvfb, driven by xdotool and watched by screenshots: what the keys and
// the mouse do to the picture, the plot key, and how the program ends.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "view/x_session.h"

namespace {

// The default parameter file with fewer samples: about three turns of the limit cycle.
std::string SmallParameterFile() {
    std::istringstream in(ReadWholeFile(std::string(KINOVEX_SOURCE_DIR) + "/examples/kinovex.dat"));
    std::string text, line;
    bool numPointsNext = false;
    while (std::getline(in, line)) {
        if (numPointsNext && !line.empty() && line[0] != ';') {
            line = "3000";
            numPointsNext = false;
        }
        if (line.rfind("; NumPoints", 0) == 0) numPointsNext = true;
        text += line + "\n";
    }
    return text;
}

int LitPixels(const std::string &shot) {
    return static_cast<int>(shot.size() - std::count(shot.begin(), shot.end(), '\0'));
}

// Columns from the first to the last lit one (the picture's width on screen).
int LitWidth(const std::string &shot) {
    const int width = 1024;
    int first = width, last = -1;
    for (size_t i = 0; i < shot.size(); i++)
        if (shot[i] != '\0') {
            int x = static_cast<int>(i / 3 % width);
            first = std::min(first, x);
            last = std::max(last, x);
        }
    return last - first;
}

class RealWindow : public ::testing::Test {
protected:
    ScratchDir dir;
    pid_t pid = -1;
    int exitStatus = -1;
    std::string window;  // X window id
    std::string picture; // the settled picture after the last action

    void SetUp() override {
        ASSERT_FALSE(StartPrivateDisplay().empty()) << "Xvfb does not start";
        const std::string parameters = dir.Write("small.dat", SmallParameterFile());
        const pid_t testProgram = getpid();
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL); // no viewer outlives a test program that was killed
            if (getppid() != testProgram || chdir(dir.path.c_str()) != 0) _exit(127);
            int out = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            execl(KINOVEX_BINARY, KINOVEX_BINARY, parameters.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitUntil([this] {
            CommandResult found = RunCommand({"xdotool", "search", "--name", "^Kinovex$"});
            window = found.out.substr(0, found.out.find('\n'));
            return found.exitCode == 0 && !window.empty();
        })) << "no window; console:\n" << Console();
        // The first frame: the picture is drawn and stays.
        ASSERT_TRUE(WaitUntil([this] {
            std::string shot = Screenshot();
            bool settled = LitPixels(shot) > 0 && shot == picture;
            picture = shot;
            return settled;
        })) << "no frame";
        // Keys go to the window under the pointer (there is no window manager to give it the focus).
        Run({"mousemove", "350", "350"});
    }

    void TearDown() override {
        if (pid > 0 && !Ended()) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    std::string Console() const { return ReadWholeFile(dir.path + "/console.txt"); }

    void Run(std::vector<std::string> xdotool) {
        xdotool.insert(xdotool.begin(), "xdotool");
        ASSERT_EQ(RunCommand(xdotool).exitCode, 0);
    }

    // Whether the program has ended (its status is then in exitStatus).
    bool Ended() {
        if (exitStatus >= 0) return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != pid) return false;
        exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 256;
        return true;
    }

    // Waits for a picture other than the last one, which then stays; returns it (and "" when none came).
    std::string NewPicture() {
        const std::string before = picture;
        std::string last;
        bool came = WaitUntil([&] {
            std::string shot = Screenshot();
            bool settled = shot != before && shot == last;
            last = shot;
            return settled;
        });
        picture = last;
        return came ? last : "";
    }

    // Waits for exactly this picture.
    bool Shows(const std::string &expected) {
        bool shown = WaitUntil([&] { return Screenshot() == expected; });
        if (shown) picture = expected;
        return shown;
    }

    // Does what it is given and then checks that the view did not change: "3" is pressed after it, and the
    // perspective picture must be the one "3" gave before. Events are handled in order, so once "3" shows, the
    // events before it have been handled too.
    void ExpectNoChange(const std::vector<std::string> &actions) {
        const std::string before = picture;
        Run({"key", "3"});
        const std::string perspective = NewPicture();
        ASSERT_FALSE(perspective.empty());
        Run({"key", "3"});
        ASSERT_TRUE(Shows(before));
        Run(actions);
        Run({"key", "3"});
        EXPECT_EQ(NewPicture(), perspective);
        Run({"key", "3"});
        EXPECT_TRUE(Shows(before));
    }

    int WaitForExit() {
        EXPECT_TRUE(WaitUntil([this] { return Ended(); })) << "still running";
        return exitStatus;
    }
};

} // namespace

// The window is found by its title "Kinovex"; its client area is 700 x 700 at the top left of the screen.
TEST_F(RealWindow, OpensAtTheTopLeftWithItsSize) {
    const CommandResult geometry = RunCommand({"xdotool", "getwindowgeometry", "--shell", window});
    ASSERT_EQ(geometry.exitCode, 0);
    EXPECT_NE(geometry.out.find("X=0\nY=0\nWIDTH=700\nHEIGHT=700\n"), std::string::npos) << geometry.out;
}

TEST_F(RealWindow, KeysTurnMoveAndRescaleThePicture) {
    const std::string start = picture;
    for (const char *key : {"Up", "Left", "x", "Down", "Right", "z"}) {
        Run({"key", key});
        EXPECT_FALSE(NewPicture().empty()) << key << " does not turn the picture";
    }
    const std::string turned = picture;
    Run({"key", "d", "w", "q"});
    ASSERT_FALSE(NewPicture().empty());
    Run({"key", "space"}); // the offsets go back to 0; the turns stay
    EXPECT_TRUE(Shows(turned));
    EXPECT_NE(turned, start);

    const int orthographicWidth = LitWidth(picture);
    Run({"key", "3"});
    ASSERT_FALSE(NewPicture().empty());
    EXPECT_NE(LitWidth(picture), orthographicWidth);
    Run({"key", "3"});
    EXPECT_TRUE(Shows(turned));
    Run({"key", "2"});
    ASSERT_FALSE(NewPicture().empty());
    EXPECT_LT(LitWidth(picture), orthographicWidth);
    Run({"key", "1"});
    EXPECT_TRUE(Shows(turned));
}

TEST_F(RealWindow, UnboundKeysChangeNothing) {
    ExpectNoChange({"key", "Caps_Lock", "x", "z", "a", "d", "w", "s", "q", "e", "v", "c", "p", "Caps_Lock", "0", "5",
                    "6", "7", "8", "9", "Return", "F1", "parenleft", "percent"});
    EXPECT_EQ(Console().find("Creating PLT file"), std::string::npos) << "P acted as p";
}

TEST_F(RealWindow, OnlyALeftButtonDragTurns) {
    ExpectNoChange({"mousedown", "3", "mousemove", "420", "380", "mousemove", "480", "400", "mouseup", "3"});
    ExpectNoChange({"mousedown", "2", "mousemove", "300", "330", "mousemove", "250", "300", "mouseup", "2"});
    ExpectNoChange({"mousemove", "350", "350", "click", "1"});
    Run({"mousedown", "1", "mousemove", "380", "360", "mousemove", "420", "380", "mouseup", "1"});
    EXPECT_FALSE(NewPicture().empty());
}

TEST_F(RealWindow, PlotKeyWritesTheSameFileWhateverTheView) {
    auto exports = [this] {
        const std::string text = Console(), done = "Creating PLT file Kinovex.PLT - all done";
        int count = 0;
        for (size_t at = text.find(done); at != std::string::npos; at = text.find(done, at + 1)) count++;
        return count;
    };
    Run({"key", "p"});
    ASSERT_TRUE(WaitUntil([&] { return exports() == 1; }));
    const std::string first = ReadWholeFile(dir.path + "/Kinovex.PLT");
    Run({"key", "Up", "d", "2", "3", "4"});
    ASSERT_FALSE(NewPicture().empty());
    Run({"key", "p"});
    ASSERT_TRUE(WaitUntil([&] { return exports() == 2; }));
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(ReadWholeFile(dir.path + "/Kinovex.PLT"), first);
    EXPECT_FALSE(Ended()) << "the viewer stopped after the plot";
    Run({"key", "Left"});
    EXPECT_FALSE(NewPicture().empty()) << "the viewer no longer answers";
}

TEST_F(RealWindow, EscapeEndsTheProgramWithZero) {
    Run({"key", "Escape"});
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_NE(Console().find("Go to graph"), std::string::npos);
}

TEST_F(RealWindow, ClosingTheWindowEndsTheProgramWithZero) {
    ASSERT_EQ(RunCommand({CLOSE_WINDOW_HELPER, window}).exitCode, 0);
    EXPECT_EQ(WaitForExit(), 0);
}

// No display, a display that is not there, and a display without OpenGL: the viewer's own message comes last,
// after all the console text, and the code is 2.
TEST(ViewerSetUp, FailsWithItsOwnMessageAndCode2) {
    ScratchDir dir;
    const std::string parameters = dir.Write("small.dat", SmallParameterFile());
    const std::string withoutGL = StartXServer({"-extension", "GLX"});
    ASSERT_FALSE(withoutGL.empty());
    for (const char *display : {"", ":4095", withoutGL.c_str()}) {
        SCOPED_TRACE(std::string("DISPLAY=") + display);
        RunOptions options;
        options.workDir = dir.path;
        options.keepDisplay = *display != '\0';
        const char *saved = std::getenv("DISPLAY");
        const std::string restore = saved ? saved : "";
        setenv("DISPLAY", display, 1);
        ProgramRun run = RunKinovex({parameters}, options);
        if (restore.empty())
            unsetenv("DISPLAY");
        else
            setenv("DISPLAY", restore.c_str(), 1);
        EXPECT_EQ(run.exitCode, 2);
        const std::string tail = "        a,d; s,w; q,e - to move attractor\nError OpenGL initialization.\n";
        ASSERT_GE(run.out.size(), tail.size());
        EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail);
        // Without a display named, one line says so before the run.
        EXPECT_EQ(run.err, *display != '\0' ? ""
                                             : "kinovex: no display: the run's results will be printed, but the "
                                               "window cannot open; --no-window runs without one\n");
    }
}
