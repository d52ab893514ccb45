// The real program in a window on a private Xvfb, driven by xdotool and watched by screenshots: what the keys and
// the mouse do to the picture, the plot key, and how the program ends.
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sched.h>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/scan_table.h"
#include "support/data_run.h"
#include "support/run_program.h"
#include "view/font.h"
#include "view/legend.h"
#include "support/scratch_cwd.h"
#include "view/toolkit.h"
#include "view/x_session.h"

namespace {

// The default parameter file with the values named replaced: each by its label in the comment before it
// ("NumPoints", "k[16]"). NumPoints is 3000 unless named: about three turns of the limit cycle.
std::string ParameterFileWith(std::vector<std::pair<std::string, std::string>> values = {}) {
    values.insert(values.begin(), {"NumPoints", "3000"});
    std::istringstream in(ReadWholeFile(std::string(KINOVEX_SOURCE_DIR) + "/examples/kinovex.dat"));
    std::string text, line, next;
    while (std::getline(in, line)) {
        if (!next.empty() && !line.empty() && line[0] != ';') {
            line = next;
            next.clear();
        }
        for (const auto &[label, value] : values)
            if (line.rfind("; " + label + ":", 0) == 0) next = value;
        text += line + "\n";
    }
    return text;
}

std::string SmallParameterFile() { return ParameterFileWith(); }

// How often a piece of console text has been written so far.
int Count(const std::string &text, const std::string &line) {
    int count = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) count++;
    return count;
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

// The window's client area, 700 x 700 at the top left, of a screenshot of the whole 1024-pixel-wide screen.
std::string WindowArea(const std::string &shot) {
    std::string area;
    for (int row = 0; row < 700 && shot.size() >= 3 * 1024 * 768; row++) area += shot.substr(3 * 1024 * row, 3 * 700);
    return area;
}

// A picture file as 8-bit RGB, top row first, through ImageMagick ("" when it cannot be read); its size too.
// Where the opening view of a window of size x size pixels draws the portrait's box with its ticks and numbers.
PixelBox OpeningBoxArea(int size) {
    ViewState view;
    view.windowWidth = view.windowHeight = size;
    return BoxTicksArea(view);
}

std::string ImagePixels(const std::string &path, int *width = nullptr, int *height = nullptr) {
    const CommandResult converted = RunCommand({"convert", path, "-depth", "8", "ppm:-"});
    int w = 0, h = 0, maximum = 0, consumed = 0;
    if (converted.exitCode != 0 ||
        std::sscanf(converted.out.c_str(), "P6 %d %d %d%n", &w, &h, &maximum, &consumed) != 3)
        return "";
    if (width) *width = w;
    if (height) *height = h;
    return converted.out.substr(static_cast<size_t>(consumed) + 1);
}

class RealWindow : public ::testing::Test {
protected:
    ScratchDir dir;
    pid_t pid = -1;
    int exitStatus = -1;
    std::string window;  // X window id
    std::string picture; // the settled picture after the last action

    void SetUp() override { Launch({dir.Write("small.dat", SmallParameterFile())}); }

    // Starts the program with these arguments in workDir (the scratch folder when "") and waits for its first
    // frame, and for that frame to settle unless the picture goes on changing by itself (settles false: a
    // diagram whose scan runs). Its console goes to console.txt in the scratch folder. environment ("NAME=VALUE")
    // is set for it beside the test's own. The window is found by a title that matches title.
    void Launch(const std::vector<std::string> &arguments, const std::string &workDir = "",
                const std::vector<std::string> &environment = {}, const std::string &title = "^Kinovex$",
                bool settles = true) {
        ASSERT_FALSE(StartPrivateDisplay().empty()) << "Xvfb does not start";
        exitStatus = -1;
        picture.clear();
        std::vector<const char *> argv = {KINOVEX_BINARY};
        for (const std::string &a : arguments) argv.push_back(a.c_str());
        argv.push_back(nullptr);
        std::vector<const char *> envp;
        for (char **e = environ; *e != nullptr; e++) {
            const std::string entry = *e, name = entry.substr(0, entry.find('=') + 1);
            if (std::none_of(environment.begin(), environment.end(), [&](const std::string &set) {
                    return set.compare(0, name.size(), name) == 0;
                }))
                envp.push_back(*e);
        }
        for (const std::string &e : environment) envp.push_back(e.c_str());
        envp.push_back(nullptr);
        const pid_t testProgram = getpid();
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL); // no viewer outlives a test program that was killed
            if (getppid() != testProgram || chdir((workDir.empty() ? dir.path : workDir).c_str()) != 0) _exit(127);
            int out = open((dir.path + "/console.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            execve(KINOVEX_BINARY, const_cast<char *const *>(argv.data()), const_cast<char *const *>(envp.data()));
            _exit(127);
        }
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(WaitUntil([this, &title] {
            CommandResult found = RunCommand({"xdotool", "search", "--name", title});
            window = found.out.substr(0, found.out.find('\n'));
            return found.exitCode == 0 && !window.empty();
        })) << "no window; console:\n" << Console();
        // The first frame: the picture is drawn and stays.
        const auto lit = [](const std::string &shot) { return LitPixels(shot) > 0; };
        if (settles)
            ASSERT_FALSE(SettledPicture(lit).empty()) << "no frame";
        else
            ASSERT_TRUE(WaitUntil([&] { return lit(Screenshot()); })) << "no frame";
        // Keys go to the window under the pointer (there is no window manager to give it the focus).
        Run({"mousemove", "350", "350"});
    }

    // The settled screen that wanted accepts (SettledScreenshot), taken as the picture; "" when none came.
    std::string SettledPicture(const std::function<bool(const std::string &)> &wanted) {
        std::string shot = SettledScreenshot(wanted);
        if (!shot.empty()) picture = shot;
        return shot;
    }

    void TearDown() override {
        if (pid > 0 && !Ended()) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    std::string Console() const { return ReadWholeFile(dir.path + "/console.txt"); }

    // Limits the running program's address space to what it holds now and extra bytes more.
    void LimitAddressSpace(unsigned long extra) {
        std::istringstream status(ReadWholeFile("/proc/" + std::to_string(pid) + "/status"));
        unsigned long heldKilobytes = 0;
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmSize:", 0) == 0) heldKilobytes = std::stoul(line.substr(7));
        ASSERT_GT(heldKilobytes, 0u);
        const rlimit limit = {heldKilobytes * 1024 + extra, heldKilobytes * 1024 + extra};
        ASSERT_EQ(prlimit(pid, RLIMIT_AS, &limit, nullptr), 0);
    }

    std::string Title() {
        const CommandResult name = RunCommand({"xdotool", "getwindowname", window});
        return name.out.substr(0, name.out.find('\n'));
    }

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
        const std::string earlier = picture;
        return SettledPicture([&](const std::string &shot) { return shot != earlier; });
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

// A drag that leaves the window and comes back still turns the picture, and the program ends cleanly after it (the
// sanitized suite reports any leak at that end).
TEST_F(RealWindow, ADragOutOfTheWindowAndBackTurnsAndEndsCleanly) {
    Run({"mousedown", "1", "mousemove", "600", "500", "mousemove", "900", "740", "mousemove", "650", "420",
         "mousemove", "900", "100", "mouseup", "1"});
    EXPECT_FALSE(NewPicture().empty());
    Run({"mousemove", "350", "350", "key", "Escape"});
    EXPECT_EQ(WaitForExit(), 0) << Console();
}

// A window resized beyond what OpenGL can serve is sized back within its pixel budget, and the viewer goes on.
TEST_F(RealWindow, AWindowResizedBeyondWhatOpenGLServesIsSizedBack) {
    Run({"windowsize", window, "32705", "32705"});
    long long width = 0, height = 0;
    EXPECT_TRUE(WaitUntil([&] {
        const std::string shell = RunCommand({"xdotool", "getwindowgeometry", "--shell", window}).out;
        const size_t w = shell.find("WIDTH="), h = shell.find("HEIGHT=");
        if (w == std::string::npos || h == std::string::npos) return false;
        width = std::atoll(shell.c_str() + w + 6);
        height = std::atoll(shell.c_str() + h + 7);
        return width < 32705 && height < 32705;
    })) << width << " x " << height;
    EXPECT_LE(width * height, MaxWindowPixels);
    EXPECT_GT(width * height, 700 * 700);
    EXPECT_FALSE(Ended()) << Console();
    Run({"key", "2"});
    EXPECT_FALSE(NewPicture().empty()) << "the viewer no longer answers";
}

TEST_F(RealWindow, PlotKeyWritesTheSameFileWhateverTheView) {
    auto exports = [this] { return Count(Console(), "Creating PLT file Kinovex.PLT - all done"); };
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

// A window destroyed by another client (xdotool's windowclose destroys it) ends the program as closing does.
TEST_F(RealWindow, AWindowDestroyedByAnotherClientEndsTheProgramWithZero) {
    Run({"windowclose", window});
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_EQ(Console().find("X Error"), std::string::npos) << Console();
}

// The X server drops the program's connection (xdotool's windowkill): one line says so, and the code is 2.
TEST_F(RealWindow, ALostConnectionEndsTheProgramWithOneLineAndCode2) {
    Run({"windowkill", window});
    EXPECT_EQ(WaitForExit(), 2);
    const std::string tail = "\nError: the connection to the X server is lost.\n";
    const std::string console = Console();
    ASSERT_GE(console.size(), tail.size());
    EXPECT_EQ(console.substr(console.size() - tail.size()), tail) << console;
}

// Sets an environment variable, or removes it for "", and puts back what it was when the object goes.
struct ScopedEnvironment {
    std::string name, saved;
    bool wasSet;
    ScopedEnvironment(const char *variable, const char *value) : name(variable) {
        const char *old = std::getenv(variable);
        wasSet = old != nullptr;
        saved = wasSet ? old : "";
        if (*value != '\0')
            setenv(variable, value, 1);
        else
            unsetenv(variable);
    }
    ~ScopedEnvironment() {
        if (wasSet)
            setenv(name.c_str(), saved.c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

// No display, a display that is not there, a display without OpenGL, a context the X server refuses (the
// indirect rendering of a remote display, which Xvfb does not offer), and no driver to render with: the viewer's own message comes last, after
// all the console text, no X error is dumped, and the code is 2.
TEST(ViewerSetUp, FailsWithItsOwnMessageAndCode2) {
    ScratchDir dir;
    const std::string parameters = dir.Write("small.dat", SmallParameterFile());
    const std::string withGL = StartPrivateDisplay();
    const std::string withoutGL = StartXServer({"-extension", "GLX"});
    ASSERT_FALSE(withoutGL.empty());
    ASSERT_FALSE(withGL.empty());
    const struct {
        std::string display;
        const char *indirect, *drivers;
    } cases[] = {{"", "", ""}, {":4095", "", ""}, {withoutGL, "", ""}, {withGL, "1", ""}, {withGL, "", "/nonexistent"}};
    for (const auto &c : cases) {
        SCOPED_TRACE("DISPLAY=" + c.display + " LIBGL_ALWAYS_INDIRECT=" + c.indirect + " LIBGL_DRIVERS_PATH=" +
                     c.drivers);
        RunOptions options;
        options.workDir = dir.path;
        options.keepDisplay = !c.display.empty();
        ProgramRun run;
        {
            ScopedEnvironment display("DISPLAY", c.display.c_str());
            ScopedEnvironment indirect("LIBGL_ALWAYS_INDIRECT", c.indirect);
            ScopedEnvironment drivers("LIBGL_DRIVERS_PATH", c.drivers);
            run = RunKinovex({parameters}, options);
        }
        EXPECT_EQ(run.exitCode, 2);
        const std::string tail = "        a,d; s,w; q,e - to move attractor\nError OpenGL initialization.\n";
        ASSERT_GE(run.out.size(), tail.size());
        EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail);
        // Without a display named, one line says so before the run; without a driver, the OpenGL library says
        // which one it missed.
        // The run's analysis follows.
        const std::string analysis = "Ce(IV): period 97.06 s (1 maximum, 2.3922e-04 mol/L), 2 cycles\n";
        if (c.display.empty())
            EXPECT_EQ(run.err, "kinovex: no display: the run's results will be printed, but the window cannot open; "
                               "--no-window runs without one\n" + analysis);
        else if (*c.drivers != '\0')
            EXPECT_EQ(run.err.find("X Error"), std::string::npos) << run.err;
        else
            EXPECT_EQ(run.err, analysis);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The legend and the images
// ---------------------------------------------------------------------------------------------------------------

// The legend is off at the start; "h" changes pixels only in its areas and around the portrait's box, and in
// each of them; a second "h" gives back the picture exactly. The window's opening names its keys on the diagnostics.
TEST_F(RealWindow, LegendKeyChangesOnlyTheLegendsAreasAndTogglesBack) {
    const std::string start = picture;
    Run({"key", "h"});
    const std::string shown = NewPicture();
    ASSERT_FALSE(shown.empty());
    PixelBox areas[LegendAreaCount + 1];
    LegendAreas(700, 700, areas);
    areas[LegendAreaCount] = OpeningBoxArea(700);
    int changedIn[LegendAreaCount + 1] = {}, changedOutside = 0;
    for (int row = 0; row < 768; row++)
        for (int x = 0; x < 1024; x++) {
            const size_t at = 3 * (static_cast<size_t>(row) * 1024 + x);
            if (shown.compare(at, 3, start, at, 3) == 0) continue;
            const int y = 699 - row; // the areas count rows from the window's bottom
            int area = -1;
            for (int a = 0; a <= LegendAreaCount && x < 700 && area < 0; a++)
                if (x >= areas[a].x0 && x < areas[a].x1 && y >= areas[a].y0 && y < areas[a].y1) area = a;
            if (area < 0)
                changedOutside++;
            else
                changedIn[area]++;
        }
    EXPECT_EQ(changedOutside, 0);
    for (int a = 0; a <= LegendAreaCount; a++) EXPECT_GT(changedIn[a], 50) << "area " << a;
    Run({"key", "h"});
    EXPECT_TRUE(Shows(start));
    EXPECT_NE(Console().find("h shows or hides the legend, i writes the image Kinovex.png, r runs the input file "
                             "again, l draws the points flat or lit, o switches the log scale, Ctrl+P writes the "
                             "image Kinovex.svg, k chooses a value of the parameter file (K the one before), + "
                             "multiplies it by 1.1 (- divides, > and < by 1.01), u undoes the changes, Ctrl+S writes "
                             "them into the file, g hides or shows the last run's ghost, f freezes the ranges\n"),
              std::string::npos);
}

// "i" writes the window's pixels as they are, the legend included, to Kinovex.png in the current folder; an
// export that fails (a folder in the file's place) gets its line, and the viewer goes on.
TEST_F(RealWindow, ImageKeyWritesTheWindowsPixels) {
    Run({"key", "Up", "Left", "h"});
    ASSERT_FALSE(NewPicture().empty());
    Run({"key", "i"});
    ASSERT_TRUE(WaitUntil([&] { return Count(Console(), "Creating PNG file Kinovex.png - all done\n") == 1; }))
        << Console();
    int width = 0, height = 0;
    const std::string image = ImagePixels(dir.path + "/Kinovex.png", &width, &height);
    EXPECT_EQ(width, 700);
    EXPECT_EQ(height, 700);
    EXPECT_TRUE(image == WindowArea(Screenshot())) << "the image differs from the window";

    ASSERT_EQ(0, std::remove((dir.path + "/Kinovex.png").c_str()));
    ASSERT_EQ(0, mkdir((dir.path + "/Kinovex.png").c_str(), 0755));
    Run({"key", "i"});
    ASSERT_TRUE(WaitUntil([&] { return Count(Console(), "Error writing file 'Kinovex.png' #21\n") == 1; }))
        << Console();
    EXPECT_FALSE(Ended()) << "the viewer stopped after the failed image";
    Run({"key", "h"});
    EXPECT_FALSE(NewPicture().empty()) << "the viewer no longer answers";
}

// The program's folder is a small file system of its own (tmpfs, in a mount namespace of this test's own, so
// nothing outside the test sees it): filled up, it is a full disk; remounted read-only, a folder that even root
// cannot write into. After an image has been written, "i" fails in both ways: each time one line names the
// error, the earlier image stays byte for byte with no temporary beside it, and the viewer goes on; once the
// folder can take it again, "i" writes the image.
class ImageFailures : public RealWindow {
protected:
    std::string folder; // the program's current folder, the mount point

    void SetUp() override {}
    void TearDown() override {
        RealWindow::TearDown();
        if (!folder.empty()) umount2(folder.c_str(), MNT_DETACH);
    }


    // Presses "i" and waits for the n-th appearance of the console line that ends the export.
    void ExportAndWaitFor(const std::string &line, int n) {
        Run({"key", "i"});
        ASSERT_TRUE(WaitUntil([&] { return Count(Console(), line) == n; })) << Console();
    }

    // After a failed export: the earlier image as it was, nothing else new in the folder, the viewer answering.
    void ExpectEarlierImageAndViewer(const std::string &earlier, const std::vector<std::string> &entries) {
        EXPECT_EQ(ReadWholeFile(folder + "/Kinovex.png"), earlier);
        EXPECT_EQ(FolderEntries(folder), entries);
        EXPECT_FALSE(Ended()) << "the viewer stopped after the failed image";
        Run({"key", "h"});
        EXPECT_FALSE(NewPicture().empty()) << "the viewer no longer answers";
    }
};

TEST_F(ImageFailures, FullDiskAndReadOnlyFolderKeepTheEarlierImage) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no mount namespace of our own (needs root); png_image_test covers the failed writes";
    const std::string parameters = dir.Write("small.dat", SmallParameterFile());
    const std::string mountPoint = dir.path + "/pictures";
    ASSERT_EQ(mkdir(mountPoint.c_str(), 0755), 0);
    ASSERT_EQ(mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=1m"), 0);
    folder = mountPoint;
    Launch({parameters}, folder);
    ExportAndWaitFor("Creating PNG file Kinovex.png - all done\n", 1);
    const std::string earlier = ReadWholeFile(folder + "/Kinovex.png");
    ASSERT_GT(earlier.size(), 1000u);
    Run({"key", "h"}); // the next image would differ from the earlier one
    ASSERT_FALSE(NewPicture().empty());

    {
        // Every page of the file system taken by one file; a new file still gets its name, but no byte.
        const int filler = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(filler, 0);
        const std::string block(65536, 'x');
        while (write(filler, block.data(), block.size()) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        close(filler);
    }
    ExportAndWaitFor("Error writing file 'Kinovex.png' #28\n", 1); // ENOSPC
    ExpectEarlierImageAndViewer(earlier, {"Kinovex.png", "filler"});
    ASSERT_EQ(std::remove((folder + "/filler").c_str()), 0);

    ASSERT_EQ(mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
    ExportAndWaitFor("Error writing file 'Kinovex.png' #30\n", 1); // EROFS
    ExpectEarlierImageAndViewer(earlier, {"Kinovex.png"});

    ASSERT_EQ(mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT, nullptr), 0);
    ExportAndWaitFor("Creating PNG file Kinovex.png - all done\n", 2);
    EXPECT_TRUE(ImagePixels(folder + "/Kinovex.png") == WindowArea(Screenshot())) << "the image differs from the window";
}

// --png draws the default view offscreen without a display; the window on the same Xvfb (Mesa's software renderer
// both) shows the same pixels, every one of them, for the default run and the chaotic example, legend or not.
class OffscreenPicture : public RealWindow {
protected:
    void SetUp() override {}
};

TEST_F(OffscreenPicture, IsTheWindowsFirstFrame) {
    for (const char *example : {"kinovex.dat", "chaotic.dat"}) {
        for (const bool legend : {false, true}) {
            SCOPED_TRACE(std::string(example) + (legend ? " --legend" : ""));
            const std::string input = std::string(KINOVEX_SOURCE_DIR) + "/examples/" + example;
            std::vector<std::string> arguments = {input};
            if (legend) arguments.insert(arguments.begin(), "--legend");
            std::vector<std::string> offscreen = {"--png", dir.path + "/offscreen.png"};
            offscreen.insert(offscreen.end(), arguments.begin(), arguments.end());
            RunOptions options; // no DISPLAY
            options.workDir = dir.path;
            options.timeoutSeconds = 120;
            const ProgramRun run = RunKinovex(offscreen, options);
            ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
            EXPECT_NE(run.out.find("Creating PNG file " + dir.path + "/offscreen.png - all done\n"), std::string::npos);

            Launch(arguments);
            const std::string image = ImagePixels(dir.path + "/offscreen.png");
            ASSERT_EQ(image.size(), 3u * 700 * 700);
            const std::string window = WindowArea(picture);
            int differing = 0;
            for (size_t i = 0; i < image.size(); i += 3) differing += image.compare(i, 3, window, i, 3) != 0;
            EXPECT_EQ(differing, 0);
            Run({"key", "Escape"});
            EXPECT_EQ(WaitForExit(), 0);
            pid = -1;
            exitStatus = -1;
        }
    }
}

// --size gives the picture's size; far more pixels than a screen has are drawn too.
TEST(OffscreenSize, FourThousandPixelsSquare) {
    ScratchDir dir;
    RunOptions options;
    options.workDir = dir.path;
    options.timeoutSeconds = 120;
    const std::string input = std::string(KINOVEX_SOURCE_DIR) + "/examples/kinovex.dat";
    const ProgramRun run = RunKinovex({"--png", "big.png", "--size", "4000", input}, options);
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    int width = 0, height = 0;
    const std::string image = ImagePixels(dir.path + "/big.png", &width, &height);
    EXPECT_EQ(width, 4000);
    EXPECT_EQ(height, 4000);
    EXPECT_GT(LitPixels(image), 3000) << "the portrait is missing";
}

// Without the legend's font, --png --legend says so in one line on standard error, ends as usual, and draws the
// legend's lines and colour bar without text, the picture around it as ever. Two ways to be without it, each a
// fontconfig of the test's own (FONTCONFIG_FILE): one that knows no fonts, and one whose cache names DejaVu Sans in
// a file that has been overwritten since, which FreeType cannot read.
TEST(OffscreenLegend, WithoutItsFontSaysSoInOneLineAndDrawsTheRest) {
    ScratchDir dir;
    const std::string parameters = dir.Write("small.dat", SmallParameterFile());
    TextFont font;
    ASSERT_EQ(OpenFont(font, LabelFamily), FontOutcome::Opened);
    ASSERT_EQ(mkdir((dir.path + "/fonts").c_str(), 0755), 0);
    const std::string fontFile = dir.Write("fonts/DejaVuSans.ttf", ReadWholeFile(font.file));
    auto config = [&](const std::string &name, const std::string &fontDir) {
        return dir.Write(name, "<?xml version=\"1.0\"?>\n<fontconfig>" + fontDir + "<cachedir>" + dir.path +
                                   "/cache-" + name + "</cachedir></fontconfig>\n");
    };
    const std::string noFonts = config("none.conf", "");
    const std::string overwritten = config("overwritten.conf", "<dir>" + dir.path + "/fonts</dir>");
    setenv("FONTCONFIG_FILE", overwritten.c_str(), 1);
    TextFont cached; // fontconfig reads the font folder and writes its cache
    ASSERT_EQ(OpenFont(cached, LabelFamily), FontOutcome::Opened);
    unsetenv("FONTCONFIG_FILE");
    {
        // The same folder and file, so fontconfig keeps its cache, but no longer a font.
        std::FILE *file = std::fopen(fontFile.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        const std::string zeros(4096, '\0');
        std::fwrite(zeros.data(), 1, zeros.size(), file);
        std::fclose(file);
    }

    RunOptions options;
    options.workDir = dir.path;
    options.timeoutSeconds = 120;
    auto picture = [&](const std::vector<std::string> &arguments, ProgramRun *run = nullptr) {
        std::vector<std::string> all = {"--png", dir.path + "/legend.png"};
        all.insert(all.end(), arguments.begin(), arguments.end());
        all.push_back(parameters);
        const ProgramRun done = RunKinovex(all, options);
        EXPECT_EQ(done.exitCode, 0) << done.out << done.err;
        if (run != nullptr) *run = done;
        return ImagePixels(dir.path + "/legend.png");
    };
    ProgramRun plainRun;
    const std::string plain = picture({}, &plainRun), withText = picture({"--legend"});
    ASSERT_EQ(plain.size(), 3u * 700 * 700);
    PixelBox areas[LegendAreaCount];
    LegendAreas(700, 700, areas);
    const PixelBox box = OpeningBoxArea(700);
    const struct {
        const char *what;
        std::string config;
        std::string line;
    } cases[] = {
        {"no fonts", noFonts,
         "kinovex: fontconfig finds no font DejaVu Sans (package fonts-dejavu-core): the legend is drawn without its "
         "text\n"},
        {"an overwritten font", overwritten,
         "kinovex: the font " + fontFile + " cannot be read: the legend is drawn without its text\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        setenv("FONTCONFIG_FILE", c.config.c_str(), 1);
        ProgramRun run;
        const std::string textless = picture({"--legend"}, &run);
        unsetenv("FONTCONFIG_FILE");
        EXPECT_EQ(run.err, plainRun.err + c.line); // the run's own lines, and the font's one
        EXPECT_EQ(plainRun.err.find("kinovex: "), std::string::npos) << plainRun.err;
        ASSERT_EQ(textless.size(), plain.size());
        // Pixels that differ from the picture without the legend, outside the areas and in each of them, and
        // pixels of the areas that differ from the legend with its text.
        int outside = 0, nearBox = 0, changedIn[LegendAreaCount] = {}, unlikeWithText[LegendAreaCount] = {};
        for (size_t at = 0; at < plain.size(); at += 3) {
            const int x = static_cast<int>(at / 3 % 700), y = 699 - static_cast<int>(at / 3 / 700);
            const bool changed = textless.compare(at, 3, plain, at, 3) != 0;
            int area = -1;
            for (int a = 0; a < LegendAreaCount; a++)
                if (x >= areas[a].x0 && x < areas[a].x1 && y >= areas[a].y0 && y < areas[a].y1) area = a;
            if (x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1 && area < 0) {
                nearBox += changed;
                continue;
            }
            if (area < 0) {
                outside += changed;
                continue;
            }
            changedIn[area] += changed;
            unlikeWithText[area] += textless.compare(at, 3, withText, at, 3) != 0;
        }
        EXPECT_EQ(outside, 0);
        EXPECT_GT(nearBox, 300) << "no box's edges and ticks";
        EXPECT_GT(changedIn[0], 50) << "no axes' lines";
        EXPECT_GT(changedIn[1], 1000) << "no colour bar";
        EXPECT_EQ(changedIn[2], 0) << "the status line, which is only text, is drawn";
        for (int a = 0; a < LegendAreaCount; a++) EXPECT_GT(unlikeWithText[a], 50) << "area " << a << " has text";
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Later runs: r, --watch, and a run in progress
// ---------------------------------------------------------------------------------------------------------------

namespace {

// The first lines of the Lorenz points, as a point file.
std::string LorenzPoints(int lines) {
    std::istringstream in(ReadWholeFile(std::string(KINOVEX_SOURCE_DIR) + "/examples/lorenz.txt"));
    std::string text, line;
    for (int i = 0; i < lines && std::getline(in, line); i++) text += line + "\n";
    return text;
}

// Replaces the file at path as an editor that writes a new file and renames it does.
void SaveByRename(const ScratchDir &dir, const std::string &path, const std::string &text) {
    const std::string temporary = dir.Write(".kinovex-save.tmp", text);
    ASSERT_EQ(std::rename(temporary.c_str(), path.c_str()), 0);
}

const char *const RunEnd = "Stretching\n"; // the last line of every run that has points to show

} // namespace

// The view is turned, moved, zoomed, in perspective, drawn as a line and with the legend when the file is edited
// and r pressed; the new points and the legend's ranges then look exactly as in a fresh start on the edited file
// after the same keys, g among them, which hides the last run's ghost.
TEST_F(RealWindow, AfterAnEditRShowsWhatAFreshStartShows) {
    struct Case {
        const char *what;
        const char *file;
        std::string before, after;
        bool points; // a point file, given with a second argument
    } cases[] = {
        {"k[16]", "run.dat", SmallParameterFile(), ParameterFileWith({{"k[16]", "0.06"}}), false},
        {"NumPoints", "run.dat", SmallParameterFile(), ParameterFileWith({{"NumPoints", "1700"}}), false},
        {"point file", "points.txt", LorenzPoints(3000), LorenzPoints(6000), true},
    };
    const std::vector<std::string> keys = {"key", "Up", "Left", "3", "4", "2", "d", "h", "g"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Run({"key", "Escape"});
        ASSERT_EQ(WaitForExit(), 0);
        const std::string file = dir.Write(c.file, c.before);
        std::vector<std::string> arguments = {file};
        if (c.points) arguments.push_back("x");
        ASSERT_NO_FATAL_FAILURE(Launch(arguments));
        Run(keys);
        const std::string turned = NewPicture();
        ASSERT_FALSE(turned.empty());

        dir.Write(c.file, c.after);
        Run({"key", "r"});
        ASSERT_TRUE(WaitUntil([&] { return Count(Console(), RunEnd) == 2; })) << Console();
        EXPECT_EQ(Count(Console(), "\nrunning " + file + " again\n"), 1) << Console();
        const std::string edited = NewPicture();
        ASSERT_FALSE(edited.empty()) << "the new points are not shown";
        EXPECT_TRUE(WaitUntil([&] { return Title() == "Kinovex"; })) << Title();

        Run({"key", "Escape"});
        ASSERT_EQ(WaitForExit(), 0);
        ASSERT_NO_FATAL_FAILURE(Launch(arguments));
        Run(keys);
        EXPECT_TRUE(NewPicture() == edited) << "a fresh start shows other pixels";
    }
}

// A run of 1,000,000 samples takes seconds; meanwhile keys and a drag still turn the old points at once, the title
// gives the share done, a second r starts the run over, and ending the window (Escape, closing it) ends the program
// with 0.
TEST_F(RealWindow, TheWindowAnswersDuringALongRunAndEndsIt) {
    const std::string file = dir.path + "/small.dat";
    for (const char *ending : {"Escape", "close"}) {
        SCOPED_TRACE(ending);
        dir.Write("small.dat", ParameterFileWith({{"NumPoints", "1000000"}}));
        Run({"key", "r"});
        ASSERT_TRUE(WaitUntil([&] { return Title().rfind("Kinovex - running ", 0) == 0; })) << Title();
        const struct {
            const char *what;
            std::vector<std::string> input;
        } inputs[] = {
            {"Up", {"key", "Up"}},
            {"Left", {"key", "Left"}},
            {"4", {"key", "4"}},
            {"drag", {"mousedown", "1", "mousemove", "380", "360", "mousemove", "420", "380", "mouseup", "1"}},
        };
        for (const auto &[what, input] : inputs) {
            const std::string before = picture;
            const auto pressed = std::chrono::steady_clock::now();
            Run(input);
            EXPECT_TRUE(WaitUntil([&] { return Screenshot() != before; }, 0.5)) << what << " took longer than 0.5 s";
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
            RecordProperty(std::string("seconds_to_answer_") + what, std::to_string(seconds));
            ASSERT_FALSE(NewPicture().empty());
        }
        Run({"mousemove", "350", "350"});
        Run({"key", "r"});
        EXPECT_TRUE(WaitUntil([&] { return Count(Console(), "Calculate begining range") == 3; }))
            << "r does not start again";
        // A nudge stops the run too, and starts one of the new value.
        Run({"key", "k", "plus"});
        EXPECT_TRUE(WaitUntil([&] { return Count(Console(), "Calculate begining range") == 4; }))
            << "a nudge does not start again";
        const std::string chosen = std::string("k[0] = ") + FormatE(0.72 * 1.1).text + " (x1.10";
        EXPECT_EQ(Count(Console(), "\n" + chosen + " of the file's): running again\n"), 1) << Console();
        EXPECT_EQ(Count(Console(), RunEnd), 1) << "a run ended meanwhile: nothing was tested during it";
        EXPECT_NE(Title().rfind("Kinovex - " + chosen + ") - running ", 0), std::string::npos) << Title();
        if (std::string(ending) == "Escape")
            Run({"key", "Escape"});
        else
            ASSERT_EQ(RunCommand({CLOSE_WINDOW_HELPER, window}).exitCode, 0);
        EXPECT_EQ(WaitForExit(), 0) << Console().substr(Console().rfind('\n', Console().size() - 2));
        if (std::string(ending) == "Escape") {
            dir.Write("small.dat", SmallParameterFile());
            ASSERT_NO_FATAL_FAILURE(Launch({file}));
        }
    }
}

// Each way the window ends during a later run with --save: Escape, closing it, the X connection lost (xdotool's
// windowkill) and a fatal error of the toolkit (tools/toolkit_fault.cpp, once the run is past its start). The
// run's temporary file is gone, the file of the first run is as it was to the byte, and the code is the outcome
// table's: 0 for the first two, 2 for the others, whose line comes last.
TEST_F(RealWindow, EveryEndingDuringALaterRunLeavesTheSavedFileAsItWas) {
    Run({"key", "Escape"});
    ASSERT_EQ(WaitForExit(), 0);
    // ASan wants its runtime first among the libraries loaded; the fault goes before it.
    const char *asan = std::getenv("ASAN_OPTIONS");
    const std::vector<std::string> fault = {"LD_PRELOAD=" TOOLKIT_FAULT_LIBRARY,
                                            "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":verify_asan_link_order=0"};
    const struct {
        const char *what;
        std::vector<std::string> ending; // a command, or "" when the fault ends the window itself
        int code;
        const char *lastLine;
    } cases[] = {
        {"Escape", {"xdotool", "key", "Escape"}, 0, nullptr},
        {"close", {CLOSE_WINDOW_HELPER}, 0, nullptr},
        {"connection lost", {"xdotool", "windowkill"}, 2, "Error: the connection to the X server is lost.\n"},
        {"toolkit failure", {}, 2, "illegal glutInit() reinitialization attempt\n"},
    };
    const std::string file = dir.path + "/small.dat", saved = dir.path + "/run.txt";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("small.dat", SmallParameterFile());
        ASSERT_NO_FATAL_FAILURE(Launch({"--save", saved, file}, "", c.ending.empty() ? fault : std::vector<std::string>{}));
        const std::string first = ReadWholeFile(saved);
        ASSERT_NE(first.find('\n'), std::string::npos) << "the first run saved nothing";
        const std::vector<std::string> entries = FolderEntries(dir.path);

        dir.Write("small.dat", ParameterFileWith({{"NumPoints", "1000000"}}));
        Run({"key", "r"});
        if (!c.ending.empty()) {
            ASSERT_TRUE(WaitUntil([&] { return FolderEntries(dir.path).size() == entries.size() + 1; }))
                << "the later run's temporary file does not appear";
            std::vector<std::string> ending = c.ending;
            if (ending[0] != "xdotool" || ending[1] != "key") ending.push_back(window);
            ASSERT_EQ(RunCommand(ending).exitCode, 0);
        }
        EXPECT_EQ(WaitForExit(), c.code) << Console();
        EXPECT_EQ(FolderEntries(dir.path), entries);
        EXPECT_TRUE(ReadWholeFile(saved) == first) << "the first run's file has changed";
        if (c.lastLine != nullptr) {
            const std::string console = Console(), line = c.lastLine;
            ASSERT_GE(console.size(), line.size());
            EXPECT_EQ(console.substr(console.size() - line.size()), line) << console;
        }
        pid = -1;
        exitStatus = -1;
    }
}

// With --watch every save runs the file again, whether the editor writes in place or renames a new file over it;
// several saves within 200 ms are one run. The ghost is hidden, so that each picture is that of one run.
TEST_F(RealWindow, WatchRunsOncePerSave) {
    Run({"key", "Escape"});
    ASSERT_EQ(WaitForExit(), 0);
    const std::string file = dir.path + "/small.dat";
    ASSERT_NO_FATAL_FAILURE(Launch({"--watch", file}));
    const std::string first = picture;
    Run({"key", "g"});

    dir.Write("small.dat", ParameterFileWith({{"k[16]", "0.06"}}));
    ASSERT_TRUE(WaitUntil([&] { return Count(Console(), RunEnd) == 2; })) << "a save in place runs nothing";
    const std::string inPlace = NewPicture();
    EXPECT_FALSE(inPlace.empty());

    SaveByRename(dir, file, ParameterFileWith({{"k[16]", "0.05"}}));
    ASSERT_TRUE(WaitUntil([&] { return Count(Console(), RunEnd) == 3; })) << "a save by rename runs nothing";
    EXPECT_FALSE(NewPicture().empty());

    // Three saves in a row, then, once their run is shown, one save that is told apart by its NumPoints.
    dir.Write("small.dat", ParameterFileWith({{"k[16]", "0.07"}}));
    SaveByRename(dir, file, ParameterFileWith({{"k[16]", "0.08"}}));
    dir.Write("small.dat", SmallParameterFile());
    ASSERT_TRUE(WaitUntil([&] { return Count(Console(), RunEnd) == 4; }));
    EXPECT_TRUE(Shows(first)) << "the last of the saves is not the one shown";
    dir.Write("small.dat", ParameterFileWith({{"NumPoints", "2000"}}));
    ASSERT_TRUE(WaitUntil([&] {
        const std::string text = Console();
        const size_t last = text.rfind("NumPoints =   2000");
        return last != std::string::npos && text.find(RunEnd, last) != std::string::npos;
    }));
    EXPECT_EQ(Count(Console(), RunEnd), 5) << "the three saves ran more than once";
    EXPECT_EQ(Count(Console(), "Calculate begining range"), 5);
}

// Each bad edit gets its message; the picture stays, and so does the window, which shows a good edit afterwards.
TEST_F(RealWindow, ABrokenEditKeepsThePictureAndSaysWhy) {
    Run({"key", "Up", "Left"});
    const std::string turned = NewPicture();
    ASSERT_FALSE(turned.empty());
    std::string cut = SmallParameterFile();
    cut.resize(cut.find("; k[4]:"));
    const struct {
        const char *what;
        std::string text; // "" removes the file
        const char *message;
        bool limitMemory = false; // the running program's address space is limited first
    } cases[] = {
        {"ends early", cut, "it ends after 8 of 30 values\n"},
        {"unusable value", ParameterFileWith({{"Precision", "0"}}), "Precision = 0.000000E+000 is not a finite"},
        {"failed integration", ParameterFileWith({{"c[0]", "nan"}}), "Integration failed at t = "},
        {"no range", ParameterFileWith({{"DeltaSolve", "0"}}), "I am sorry, you have only the attracting point.\n"},
        {"removed", "", "Error opening file '"},
        // 2,147,483,632 bytes of points beside a limit of 512 MB more than the program holds now.
        {"no memory", ParameterFileWith({{"NumPoints", "134217727"}}), "Unable to allocate memory\n", true},
    };
    const std::string file = dir.path + "/small.dat";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.limitMemory) {
            if (!AddressLimitUsable) continue;
            ASSERT_NO_FATAL_FAILURE(LimitAddressSpace(512ul << 20));
        }
        if (c.text.empty())
            ASSERT_EQ(std::remove(file.c_str()), 0);
        else
            dir.Write("small.dat", c.text);
        const int before = Count(Console(), c.message);
        Run({"key", "r"});
        ASSERT_TRUE(WaitUntil([&] { return Count(Console(), c.message) == before + 1; })) << Console();
        EXPECT_TRUE(WaitUntil([&] { return Title() == "Kinovex"; })) << Title();
        EXPECT_EQ(Screenshot(), turned);
        EXPECT_FALSE(Ended());
    }
    dir.Write("small.dat", ParameterFileWith({{"k[16]", "0.06"}}));
    Run({"key", "r"});
    EXPECT_FALSE(NewPicture().empty()) << "a good edit after the bad ones is not shown";
    Run({"key", "Escape"});
    EXPECT_EQ(WaitForExit(), 0);
}

// ---------------------------------------------------------------------------------------------------------------
// The orbit diagram's window
// ---------------------------------------------------------------------------------------------------------------

class OrbitWindow : public RealWindow {
protected:
    void SetUp() override {}

    // Starts a scan with its diagram's window, which changes as the values finish.
    void LaunchScan(const std::vector<std::string> &arguments) { Launch(arguments, "", {}, "^Kinovex", false); }

    // The picture once the title is this one and the frame has settled.
    std::string SettledWithTitle(const std::string &title) {
        EXPECT_TRUE(WaitUntil([&] { return Title() == title; })) << Title();
        const std::string settled = SettledPicture([](const std::string &) { return true; });
        EXPECT_FALSE(settled.empty());
        return settled;
    }

    // The --png picture of the file text, drawn without a display.
    std::string OffscreenOf(const std::string &text) {
        dir.Write("one.dat", text);
        RunOptions options;
        options.workDir = dir.path;
        const ProgramRun run = RunKinovex({"--png", "one.png", "one.dat"}, options);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return ImagePixels(dir.path + "/one.png");
    }
};

// A click on a column shows the portrait of a fresh start at its value: the pixels of --png of a file with that
// value written in. b gives back the diagram's pixels with the cursor where it was; Left and Return run the value
// beside it, here the file's own.
TEST_F(OrbitWindow, AClickShowsTheValuesPortraitAndBGivesBackTheDiagram) {
    LaunchScan({"--scan", "k16=0.02:0.06:5", "--save", "scan.csv", dir.Write("run.dat", SmallParameterFile())});
    SettledWithTitle("Kinovex - orbit diagram of k16");
    for (int i = 0; i < 3; i++) Run({"key", "Right"});
    const std::string atThird = NewPicture(); // the cursor on k16 = 0.05
    ASSERT_FALSE(atThird.empty());
    // The plot spans columns 84 to 676 of the window: 0.05 stands three quarters across.
    Run({"mousemove", "528", "350", "click", "1"});
    const std::string portrait = WindowArea(SettledWithTitle("Kinovex - k16 = 0.05"));
    EXPECT_TRUE(portrait == OffscreenOf(ParameterFileWith({{"k[16]", "0.05"}})));
    Run({"key", "b"});
    EXPECT_TRUE(Shows(atThird));
    Run({"key", "Left"});
    ASSERT_FALSE(NewPicture().empty());
    Run({"key", "Return"});
    const std::string own = WindowArea(SettledWithTitle("Kinovex - k16 = 0.04"));
    EXPECT_TRUE(own == OffscreenOf(SmallParameterFile()));
    EXPECT_FALSE(own == portrait);
    Run({"key", "Escape"});
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_EQ(ReadScanTable((dir.path + "/scan.csv").c_str()).columns.size(), 5u);
}

// Following, Down takes the cursor to the down chain, and Return shows the portrait of the run that chain made at
// the value: the pixels of --png of a file with the value and its neighbour's last state written in (the state
// the chain reached from the last value down), not those of a fresh start.
TEST_F(OrbitWindow, FollowingReturnShowsTheRunTheChainMadeAtTheValue) {
    LaunchScan(
        {"--follow", "--scan", "k16=0.02:0.06:5", "--save", "scan.csv", dir.Write("run.dat", SmallParameterFile())});
    SettledWithTitle("Kinovex - orbit diagram of k16");
    Run({"key", "Down"});
    Run({"key", "Right"});
    ASSERT_FALSE(NewPicture().empty());
    Run({"key", "Return"});
    const std::string portrait = WindowArea(SettledWithTitle("Kinovex - k16 = 0.03 down"));
    Run({"key", "Escape"});
    EXPECT_EQ(WaitForExit(), 0);
    const ScanTable table = ReadScanTable((dir.path + "/scan.csv").c_str());
    ASSERT_EQ(table.columns.size(), 10u);
    std::vector<std::pair<std::string, std::string>> start; // the file's own at first
    auto with = [&](int index) {
        char value[40];
        std::snprintf(value, sizeof value, "%.17g", table.columns[5 + static_cast<size_t>(index)].value);
        std::vector<std::pair<std::string, std::string>> values = start;
        values.push_back({"k[16]", value});
        return values;
    };
    for (int index = 4; index > 1; index--) {
        std::vector<std::pair<std::string, std::string>> longer = with(index);
        longer.push_back({"NumPoints", "3002"});
        const std::vector<std::string> ended = EndStateOfRun(dir, ParameterFileWith(longer), 1050 + 3000 * 0.1);
        ASSERT_EQ(ended.size(), 8u);
        start.clear();
        for (int i = 0; i < 8; i++) start.push_back({"c[" + std::to_string(i) + "]", ended[static_cast<size_t>(i)]});
    }
    EXPECT_TRUE(portrait == OffscreenOf(ParameterFileWith(with(1))));
    EXPECT_FALSE(portrait == OffscreenOf(ParameterFileWith({{"k[16]", "0.03"}})));
}

// Escape while the scan runs stops its workers within a second; the table holds the values done and says the scan
// was stopped.
TEST_F(OrbitWindow, EscapeStopsTheScanAndKeepsTheTableOfTheValuesDone) {
    LaunchScan({"--scan", "k16=0.02:0.06:400", "--jobs", "2", "--save", "scan.csv",
                dir.Write("run.dat", ParameterFileWith({{"NumPoints", "30000"}}))});
    // A tenth of the values takes a few seconds, and a sanitized build's many more.
    ASSERT_TRUE(WaitUntil([&] { return Console().find(" values done") != std::string::npos; },
                          60 * SanitizedSlowdown));
    Run({"key", "Escape"});
    const auto pressed = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count(),
              1.0 * SanitizedSlowdown);
    const ScanTable table = ReadScanTable((dir.path + "/scan.csv").c_str());
    ASSERT_EQ(table.outcome, ScanTableOutcome::Read);
    EXPECT_TRUE(table.stopped);
    EXPECT_GT(table.columns.size(), 0u);
    EXPECT_LT(table.columns.size(), 400u);
    EXPECT_NE(Console().find("kinovex: the scan was stopped: "), std::string::npos);
}

// ---------------------------------------------------------------------------------------------------------------
// Changing values from the window: the nudge keys, the ghost, the frozen ranges, Ctrl+S
// ---------------------------------------------------------------------------------------------------------------

namespace {

// 0.04 x 1.1, the default k[16] one step up, as Python's repr writes the double: repr(0.04 * 1.1).
const char *const K16TimesOnePointOne = "0.044000000000000004";

// Each of the four fields' range as the run printed it ("Min[1]=... Max[1]=..."), for the n-th run (0 the first).
SampleRanges PrintedRanges(const std::string &console, int n) {
    SampleRanges ranges = {};
    size_t at = 0;
    for (int run = 0; run <= n; run++) at = console.find("Search Max&Min\n", at) + 1;
    for (int f = 0; f < 4; f++) {
        at = console.find("Min[", at);
        int label = 0;
        EXPECT_EQ(std::sscanf(console.c_str() + at, "Min[%d]=%lf Max[%d]=%lf", &label, &ranges.min[f], &label,
                              &ranges.max[f]),
                  4);
        at++;
    }
    return ranges;
}

// The box of the lit pixels of the window's client area (screen columns and rows from the top).
struct LitBox {
    int left = 700, top = 700, right = -1, bottom = -1;
};
LitBox LitBoxOf(const std::string &shot) {
    LitBox box;
    for (int row = 0; row < 700; row++)
        for (int x = 0; x < 700; x++)
            if (shot.compare(3 * (static_cast<size_t>(row) * 1024 + x), 3, "\0\0\0", 3) != 0) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, row);
                box.bottom = std::max(box.bottom, row);
            }
    return box;
}

bool Dark(const std::string &shot, size_t at) { return shot.compare(at, 3, "\0\0\0", 3) == 0; }

} // namespace

// k seventeen times chooses k[16], which the title names while the legend is hidden; + runs it times 1.1. With
// the ghost hidden, the picture is that of a fresh start on a file with k[16] times 1.1, and Ctrl+S writes exactly
// that file: only the value's text changes, to the shortest text of the number.
TEST_F(RealWindow, ANudgeAndItsWriteGiveWhatAFreshStartOnTheEditedFileGives) {
    Run({"key", "Escape"});
    ASSERT_EQ(WaitForExit(), 0);
    const std::string file = dir.Write("run.dat", SmallParameterFile());
    ASSERT_NO_FATAL_FAILURE(Launch({file}));
    const std::vector<std::string> keys = {"key", "Up", "Left", "g"};
    Run(keys);
    const std::string turned = NewPicture();
    ASSERT_FALSE(turned.empty());

    std::vector<std::string> choose = {"key"};
    choose.insert(choose.end(), 17, "k");
    Run(choose);
    EXPECT_TRUE(WaitUntil([&] { return Title() == "Kinovex - k[16] = 4.000000E-002 (x1.00)"; })) << Title();
    Run({"key", "plus"});
    ASSERT_TRUE(WaitUntil([&] { return Count(Console(), RunEnd) == 2; })) << Console();
    const std::string nudged = NewPicture();
    ASSERT_FALSE(nudged.empty());
    EXPECT_EQ(Count(Console(), "\nk[16] = 4.400000E-002 (x1.10 of the file's): running again\n"), 1) << Console();
    EXPECT_TRUE(WaitUntil([&] { return Title() == "Kinovex - k[16] = 4.400000E-002 (x1.10)"; })) << Title();
    EXPECT_NE(Console().rfind("k[16] = 4.400000E-002\n"), std::string::npos) << "the echo is not of the value run";

    Run({"key", "ctrl+s"});
    ASSERT_TRUE(WaitUntil([&] { return Count(Console(), "kinovex: 1 changed value written into ") == 1; }))
        << Console();
    const std::string written = ReadWholeFile(file);
    EXPECT_EQ(written, ParameterFileWith({{"k[16]", K16TimesOnePointOne}}));
    EXPECT_TRUE(WaitUntil([&] { return Title() == "Kinovex - k[16] = 4.400000E-002 (x1.00)"; })) << Title();

    Run({"key", "Escape"});
    ASSERT_EQ(WaitForExit(), 0);
    ASSERT_NO_FATAL_FAILURE(Launch({file}));
    Run(keys);
    EXPECT_TRUE(NewPicture() == nudged) << "a fresh start on the written file shows other pixels";
}

// + then - gives the file's values back to the last bit: pressed at once they start one run, pressed apart two, and
// either way the picture is the first one exactly (over a ghost of the same points, or with the ghost hidden).
// Ten fast presses start one run, with the last value.
TEST_F(RealWindow, PlusThenMinusGivesTheFirstPictureAndFastPressesStartOneRun) {
    const std::string first = picture;
    std::vector<std::string> choose = {"key"};
    choose.insert(choose.end(), 17, "k");
    Run(choose);
    Run({"key", "plus", "minus"});
    ASSERT_TRUE(WaitUntil([&] { return Count(Console(), RunEnd) == 2; })) << Console();
    // The title leaves "running" when the run's points are taken in; a picture drawn after that shows them.
    ASSERT_TRUE(WaitUntil([&] { return Title() == "Kinovex - k[16] = 4.000000E-002 (x1.00)"; })) << Title();
    Run({"key", "3"});
    ASSERT_FALSE(NewPicture().empty());
    Run({"key", "3"});
    EXPECT_TRUE(Shows(first));
    EXPECT_EQ(Count(Console(), "running again\n"), 1) << Console();

    Run({"key", "plus"});
    ASSERT_TRUE(WaitUntil([&] { return Count(Console(), RunEnd) == 3; }));
    ASSERT_FALSE(NewPicture().empty());
    Run({"key", "minus"});
    ASSERT_TRUE(WaitUntil([&] { return Count(Console(), RunEnd) == 4; }));
    ASSERT_FALSE(NewPicture().empty()) << "the ghost of the + run is not shown";
    Run({"key", "g"});
    EXPECT_TRUE(Shows(first));

    // Presses 12 ms apart: the run starts once they have stopped, so when it has ended no press is left.
    std::vector<std::string> ten = {"key"};
    ten.insert(ten.end(), 10, "plus");
    Run(ten);
    ASSERT_TRUE(WaitUntil([&] { return Count(Console(), RunEnd) == 5; }));
    const std::string console = Console();
    EXPECT_EQ(Count(console, "running again\n"), 4) << console;
    EXPECT_EQ(Count(console, "Calculate begining range"), 5);
    // The tenth power worked out another way than the program's repeated products.
    const std::string echo = "k[16] = " + std::string(FormatE(0.04 * std::pow(1.1, 10)).text) + "\n";
    EXPECT_NE(console.rfind(echo), std::string::npos) << echo << console;
    EXPECT_NE(console.find(echo.substr(0, echo.size() - 1) + " (x2.59 of the file's): running again\n"),
              std::string::npos);
}

// The chosen value stands in the title while the legend is hidden; shown, the legend names it in its status line's
// area, and only there, and the title is the plain one.
TEST_F(RealWindow, TheChosenValueStandsInTheTitleOrTheStatusLine) {
    const std::string start = picture;
    Run({"key", "h"});
    const std::string plainLegend = NewPicture();
    ASSERT_FALSE(plainLegend.empty());
    Run({"key", "h"});
    ASSERT_TRUE(Shows(start));
    std::vector<std::string> choose = {"key"};
    choose.insert(choose.end(), 17, "k");
    Run(choose);
    ASSERT_TRUE(WaitUntil([&] { return Title() == "Kinovex - k[16] = 4.000000E-002 (x1.00)"; })) << Title();
    EXPECT_TRUE(Shows(start)) << "the hidden legend's choice changes the picture";

    Run({"key", "h"});
    const std::string named = NewPicture();
    ASSERT_FALSE(named.empty());
    EXPECT_TRUE(WaitUntil([&] { return Title() == "Kinovex"; })) << Title();
    PixelBox areas[LegendAreaCount];
    LegendAreas(700, 700, areas);
    const PixelBox status = areas[2];
    int inStatus = 0, elsewhere = 0;
    for (int row = 0; row < 768; row++)
        for (int x = 0; x < 1024; x++) {
            const size_t at = 3 * (static_cast<size_t>(row) * 1024 + x);
            if (named.compare(at, 3, plainLegend, at, 3) == 0) continue;
            const int y = 699 - row; // the areas count rows from the window's bottom
            (x >= status.x0 && x < status.x1 && y >= status.y0 && y < status.y1 ? inStatus : elsewhere)++;
        }
    EXPECT_GT(inStatus, 100) << "the status line does not name the chosen value";
    EXPECT_EQ(elsewhere, 0);
}

// = is + without Shift, and > and < step by 1.01: = > > < runs k[16] times 1.1 and 1.01 once. u then gives every
// value back to the file's and runs again: with the ghost of the stepped run hidden, the picture is the first one.
TEST_F(RealWindow, EqualsAndTheFineKeysStepTheValueAndUGivesTheFileBack) {
    const std::string first = picture;
    std::vector<std::string> keys = {"key"};
    keys.insert(keys.end(), 17, "k");
    keys.insert(keys.end(), {"equal", "greater", "greater", "less"});
    Run(keys);
    ASSERT_TRUE(WaitUntil([&] { return Count(Console(), RunEnd) == 2; })) << Console();
    const std::string stepped = std::string("k[16] = ") + FormatE(0.04 * 1.1 * 1.01).text;
    EXPECT_EQ(Count(Console(), "\n" + stepped + " (x1.11 of the file's): running again\n"), 1) << Console();
    EXPECT_NE(Console().rfind(stepped + "\n"), std::string::npos) << "the echo is not of the value run";
    EXPECT_TRUE(WaitUntil([&] { return Title() == "Kinovex - " + stepped + " (x1.11)"; })) << Title();
    ASSERT_FALSE(NewPicture().empty());

    Run({"key", "u"});
    ASSERT_TRUE(WaitUntil([&] { return Count(Console(), RunEnd) == 3; })) << "u runs nothing";
    EXPECT_EQ(Count(Console(), "every value as " + dir.path + "/small.dat has it: running again\n"), 1) << Console();
    EXPECT_TRUE(WaitUntil([&] { return Title() == "Kinovex - k[16] = 4.000000E-002 (x1.00)"; })) << Title();
    Run({"key", "g"});
    EXPECT_TRUE(Shows(first)) << "after u, the picture is not that of the file's values";
}

// Ctrl+S on a file that changed on disk since the run shown read it writes nothing, says why, and leaves the
// other edit as it is. With --watch, Ctrl+S's own write starts no run, and a later save still does.
TEST_F(RealWindow, CtrlSRefusesAChangedFileAndItsOwnWriteStartsNoRun) {
    const std::string file = dir.path + "/small.dat";
    for (const bool watch : {false, true}) {
        SCOPED_TRACE(watch ? "--watch" : "no --watch");
        Run({"key", "Escape"});
        ASSERT_EQ(WaitForExit(), 0);
        dir.Write("small.dat", SmallParameterFile());
        ASSERT_NO_FATAL_FAILURE(Launch(watch ? std::vector<std::string>{"--watch", file} : std::vector<std::string>{file}));
        Run({"key", "k", "k", "plus"});
        ASSERT_TRUE(WaitUntil([&] { return Count(Console(), RunEnd) == 2; })) << Console();
        if (!watch) {
            const std::string other = ParameterFileWith({{"NumPoints", "2900"}});
            dir.Write("small.dat", other);
            Run({"key", "ctrl+s"});
            ASSERT_TRUE(WaitUntil([&] { return Count(Console(), "has changed since it was read: nothing is written") == 1; }))
                << Console();
            EXPECT_EQ(ReadWholeFile(file), other);
            continue;
        }
        Run({"key", "ctrl+s"});
        ASSERT_TRUE(WaitUntil([&] { return Count(Console(), "kinovex: 1 changed value written into ") == 1; }));
        // No run may start: the watch settles a save within 200 ms, and a run of these points ends within one
        // more second.
        EXPECT_FALSE(WaitUntil([&] { return Count(Console(), RunEnd) == 3; }, 1.5)) << Console();
        EXPECT_EQ(Count(Console(), "was saved: running again"), 0);
        dir.Write("small.dat", ParameterFileWith({{"NumPoints", "2900"}}));
        EXPECT_TRUE(WaitUntil([&] { return Count(Console(), RunEnd) == 3; })) << "a later save starts no run";
        EXPECT_EQ(Count(Console(), "small.dat was saved: running again\n"), 1);
    }
}

// With the ranges frozen, the ghost is the first run's points stretched as they were, so its pixels are those of
// the first picture: g changes exactly the pixels where the first picture is lit and the new points are not, each
// from about a third of its first brightness to dark.
TEST_F(RealWindow, GRemovesExactlyTheGhostsPixels) {
    const std::string first = picture;
    std::vector<std::string> keys = {"key", "f"};
    keys.insert(keys.end(), 17, "k");
    keys.push_back("plus");
    Run(keys);
    ASSERT_TRUE(WaitUntil([&] { return Count(Console(), RunEnd) == 2; })) << Console();
    const std::string withGhost = NewPicture();
    ASSERT_FALSE(withGhost.empty());
    Run({"key", "g"});
    const std::string without = NewPicture();
    ASSERT_FALSE(without.empty());
    int changed = 0, wrong = 0, brightness = 0;
    for (size_t at = 0; at < first.size(); at += 3) {
        const bool ghostPixel = !Dark(first, at) && Dark(without, at);
        const bool differs = withGhost.compare(at, 3, without, at, 3) != 0;
        if (differs != ghostPixel) wrong++;
        if (!differs) continue;
        changed++;
        // A channel the first picture shows saturated may have been brighter than 1 before it was clamped.
        for (size_t c = at; c < at + 3; c++) {
            const int was = static_cast<unsigned char>(first[c]), ghost = static_cast<unsigned char>(withGhost[c]);
            if (was < 255 ? std::abs(3 * ghost - was) > 6 : ghost < 84) brightness++;
        }
    }
    EXPECT_GT(changed, 200);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(brightness, 0) << "ghost pixels not about a third as bright as the first picture's";
    Run({"key", "g"});
    EXPECT_TRUE(Shows(withGhost));
}

// k[16] doubled in the file and r pressed: with each run's own ranges the new points fill the cube as the first
// did; with f pressed before, they are stretched with the first run's ranges, and their box on the screen is where
// the two runs' printed ranges put it (no turn, orthographic: a coordinate v of the cube is column 350 + 350 v,
// the second one row 350 - 350 v).
TEST_F(RealWindow, FrozenRangesShowTheChangeOfSizeAsTheRangesSay) {
    const std::string file = dir.path + "/small.dat";
    LitBox boxes[2];
    for (const bool frozen : {false, true}) {
        SCOPED_TRACE(frozen ? "frozen" : "own ranges");
        Run({"key", "Escape"});
        ASSERT_EQ(WaitForExit(), 0);
        dir.Write("small.dat", SmallParameterFile());
        ASSERT_NO_FATAL_FAILURE(Launch({file}));
        Run({"key", frozen ? "f" : "space", "g"});
        dir.Write("small.dat", ParameterFileWith({{"k[16]", "0.08"}}));
        Run({"key", "r"});
        ASSERT_TRUE(WaitUntil([&] { return Count(Console(), RunEnd) == 2; })) << Console();
        const std::string shot = NewPicture();
        ASSERT_FALSE(shot.empty());
        const SampleRanges used = PrintedRanges(Console(), frozen ? 0 : 1), own = PrintedRanges(Console(), 1);
        auto cube = [&](int f, double v) { return (v - used.min[f]) / (used.max[f] - used.min[f]) - 0.5; };
        boxes[frozen] = LitBoxOf(shot);
        EXPECT_NEAR(boxes[frozen].left, 350 + 350 * cube(0, own.min[0]), 2);
        EXPECT_NEAR(boxes[frozen].right, 350 + 350 * cube(0, own.max[0]), 2);
        EXPECT_NEAR(boxes[frozen].top, 350 - 350 * cube(1, own.max[1]), 2);
        EXPECT_NEAR(boxes[frozen].bottom, 350 - 350 * cube(1, own.min[1]), 2);
    }
    EXPECT_GT(std::abs(boxes[1].right - boxes[0].right) + std::abs(boxes[1].top - boxes[0].top), 20);
}

// A nudge whose run fails (Ce(IV) at the start 1.1^20 times 1e-3, where the integration breaks down) keeps the
// picture and prints the failure; twenty fast presses start that one run.
TEST_F(RealWindow, ANudgeWhoseRunFailsKeepsThePicture) {
    Run({"key", "Escape"});
    ASSERT_EQ(WaitForExit(), 0);
    const std::string file = dir.Write("run.dat", ParameterFileWith({{"c[4]", "1e-3"}}));
    ASSERT_NO_FATAL_FAILURE(Launch({file}));
    const std::string before = picture;
    Run({"key", "K", "K", "K", "K", "K"}); // BegRange, DeltaSolve, c[7], c[6], c[5]
    EXPECT_TRUE(WaitUntil([&] { return Title() == "Kinovex - c[5] = 1.000000E-008 (x1.00)"; })) << Title();
    std::vector<std::string> presses = {"key", "K"};
    presses.insert(presses.end(), 20, "plus");
    Run(presses);
    ASSERT_TRUE(WaitUntil([&] { return Count(Console(), "Integration failed at t = ") == 1; })) << Console();
    EXPECT_TRUE(WaitUntil([&] { return Title() == "Kinovex - c[4] = 6.727500E-003 (x6.73)"; })) << Title();
    EXPECT_EQ(Count(Console(), "c[4] = 6.727500E-003 (x6.73 of the file's): running again\n"), 1) << Console();
    EXPECT_EQ(Count(Console(), "Calculate begining range"), 2);
    EXPECT_TRUE(Screenshot() == before);
    EXPECT_FALSE(Ended());
}

// In point-file mode the value keys change nothing and say so once; g and f work: after r on a shorter file, the
// ghost of the longer one shows and g hides it.
TEST_F(RealWindow, PointFilesHaveNoValuesButAGhost) {
    Run({"key", "Escape"});
    ASSERT_EQ(WaitForExit(), 0);
    const std::string file = dir.Write("points.txt", LorenzPoints(3000));
    ASSERT_NO_FATAL_FAILURE(Launch({file, "x"}));
    const std::string told = "kinovex: k, K, +, =, -, >, <, u and Ctrl+S change the values of a parameter file; a "
                             "point file has none\n";
    ExpectNoChange({"key", "k", "plus", "minus", "u", "ctrl+s", "K"});
    EXPECT_EQ(Count(Console(), told), 1) << Console();
    dir.Write("points.txt", LorenzPoints(1500));
    Run({"key", "r"});
    ASSERT_TRUE(WaitUntil([&] { return Count(Console(), RunEnd) == 2; })) << Console();
    const std::string withGhost = NewPicture();
    ASSERT_FALSE(withGhost.empty());
    Run({"key", "g"});
    ASSERT_FALSE(NewPicture().empty()) << "g does not hide the ghost";
    Run({"key", "g", "f"});
    EXPECT_TRUE(Shows(withGhost));
}

// The time from the key + to the new picture of the default run (examples/kinovex.dat, 30,000 points), read here
// and recorded, not asserted: presses settle for 200 ms, then the run and the first frame of its points.
TEST_F(RealWindow, LatencyFromANudgeToTheNewPictureOfTheDefaultRun) {
    Run({"key", "Escape"});
    ASSERT_EQ(WaitForExit(), 0);
    const std::string file =
        dir.Write("kinovex.dat", ReadWholeFile(std::string(KINOVEX_SOURCE_DIR) + "/examples/kinovex.dat"));
    ASSERT_NO_FATAL_FAILURE(Launch({file}));
    std::vector<std::string> choose = {"key"};
    choose.insert(choose.end(), 17, "k");
    Run(choose);
    ASSERT_TRUE(WaitUntil([&] { return Title() == "Kinovex - k[16] = 4.000000E-002 (x1.00)"; })) << Title();
    for (const char *key : {"plus", "minus", "plus"}) {
        const std::string before = picture;
        const auto pressed = std::chrono::steady_clock::now();
        Run({"key", key});
        // The picture came between the start of the screenshot that shows it and its end.
        auto since = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count(); };
        double shotStart = 0;
        ASSERT_TRUE(WaitUntil([&] {
            shotStart = since();
            return Screenshot() != before;
        }));
        const double seconds = since();
        RecordProperty(std::string("seconds_to_new_picture_") + key, std::to_string(seconds));
        std::printf("kinovex: %s to the new picture of the default run: %.3f to %.3f s\n", key, shotStart, seconds);
        ASSERT_FALSE(NewPicture().empty());
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Endings that must not wait: a later run of a FIFO, and a driver short of memory
// ---------------------------------------------------------------------------------------------------------------

namespace {

// The program started on a FIFO, whose text a writer gives once, for the first run.
class FifoInput : public RealWindow {
  protected:
    void SetUp() override {}

    void LaunchOnFifo() {
        const std::string fifo = dir.path + "/run.fifo";
        ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
        std::thread writer([&] {
            FILE *file = std::fopen(fifo.c_str(), "w"); // waits for the program's first run
            if (file != nullptr) {
                std::fputs(SmallParameterFile().c_str(), file);
                std::fclose(file);
            }
        });
        Launch({"run.fifo"});
        writer.join();
    }
};

} // namespace

// `r` on a FIFO would wait for a writer that never comes: a later run reads only regular files and says so at
// once, so that Escape and closing the window still end the program within a second, with 0.
TEST_F(FifoInput, EscapeAndClosingEndWithinASecondAfterALaterRunOfAFifo) {
    for (const char *ending : {"Escape", "close"}) {
        SCOPED_TRACE(ending);
        LaunchOnFifo();
        Run({"key", "r"});
        ASSERT_TRUE(WaitUntil([&] { return Console().find("is not a regular file") != std::string::npos; }, 5))
            << Console();
        if (std::string(ending) == "Escape") Run({"key", "Escape"});
        else ASSERT_EQ(RunCommand({CLOSE_WINDOW_HELPER, window}).exitCode, 0);
        EXPECT_TRUE(WaitUntil([&] { return Ended(); }, 1.0 * SanitizedSlowdown));
        EXPECT_EQ(exitStatus, 0);
        EXPECT_NE(Console().find("kinovex: run.fifo is not a regular file: only the first run reads it, a later one "
                                 "would wait for its writer\n"),
                  std::string::npos);
        TearDown();
        std::filesystem::remove(dir.path + "/run.fifo");
    }
}

// Under address-space limits from 0.3 to 4 GB, the window and --png at 700 and 4096 pixels end with 0 (the picture
// written, or the window shown and closed with Escape), 2 or 255, each with its line, never with a signal.
TEST(AddressSpaceLimits, EveryEndingHasItsCodeAndMessageNeverASignal) {
    if (!AddressLimitUsable) GTEST_SKIP() << NoAddressLimit;
    ASSERT_FALSE(StartPrivateDisplay().empty()) << "Xvfb does not start";
    ScratchDir dir;
    dir.Write("small.dat", SmallParameterFile());
    const std::vector<std::vector<std::string>> modes = {
        {"small.dat"}, {"--png", "out.png", "small.dat"}, {"--png", "out.png", "--size", "4096", "small.dat"}};
    const std::string driverFailed =
        "Error OpenGL initialization: the OpenGL driver failed, as it does when memory runs short.\n";
    for (const std::vector<std::string> &mode : modes)
        for (double gigabytes : {0.3, 0.4, 0.5, 0.6, 0.8, 1.0, 1.5, 2.0, 3.0, 4.0}) {
            SCOPED_TRACE(mode[0] + (mode.size() > 3 ? " 4096" : "") + ", " + std::to_string(gigabytes) + " GB");
            const rlim_t limit = static_cast<rlim_t>(gigabytes * (1 << 30));
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                const int out = open((dir.path + "/console.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(out, STDOUT_FILENO);
                dup2(out, STDERR_FILENO);
                const rlimit space = {limit, limit};
                if (chdir(dir.path.c_str()) != 0 || setrlimit(RLIMIT_AS, &space) != 0) _exit(127);
                std::vector<const char *> argv = {KINOVEX_BINARY};
                for (const std::string &a : mode) argv.push_back(a.c_str());
                argv.push_back(nullptr);
                execv(KINOVEX_BINARY, const_cast<char *const *>(argv.data()));
                _exit(127);
            }
            int status = 0;
            // Escape, again while the window is there (one pressed before it is ready is lost).
            ASSERT_TRUE(WaitUntil([&] {
                if (waitpid(pid, &status, WNOHANG) == pid) return true;
                CommandResult found = RunCommand({"xdotool", "search", "--name", "^Kinovex$"});
                if (found.exitCode == 0 && !found.out.empty())
                    RunCommand({"xdotool", "key", "--window", found.out.substr(0, found.out.find('\n')), "Escape"});
                return false;
            }, 180)) << "still running";
            const std::string console = ReadWholeFile(dir.path + "/console.txt");
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << console;
            const int code = WEXITSTATUS(status);
            EXPECT_TRUE(code == 0 || code == 2 || code == 255) << code;
            if (code == 255) {
                EXPECT_TRUE(console.find(driverFailed) != std::string::npos ||
                            console.find("Unable to allocate memory") != std::string::npos)
                    << console;
            }
            if (code == 0 && mode.size() > 1) {
                EXPECT_NE(console.find("Creating PNG file out.png - all done"), std::string::npos);
            }
            if (code == 2) {
                EXPECT_TRUE(console.find("Error") != std::string::npos || console.find("kinovex:") != std::string::npos)
                    << console;
            }
        }
}
