// The real program in a window on a private Xvfb, driven by xdotool and watched by screenshots: what the keys and
// the mouse do to the picture, the plot key, and how the program ends.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/data_run.h"
#include "support/run_program.h"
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
        ASSERT_NO_FATAL_FAILURE(Launch({dir.Write("small.dat", SmallParameterFile())}));
    }

    // Starts the program with arguments in dir and waits for its first frame.
    void Launch(const std::vector<std::string> &arguments) {
        exitStatus = -1;
        picture.clear();
        const pid_t testProgram = getpid();
        pid = fork();
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL); // no viewer outlives a test program that was killed
            if (getppid() != testProgram || chdir(dir.path.c_str()) != 0) _exit(127);
            int out = open("console.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
            std::vector<char *> argv = {const_cast<char *>(KINOVEX_BINARY)};
            for (const std::string &a : arguments) argv.push_back(const_cast<char *>(a.c_str()));
            argv.push_back(nullptr);
            execv(KINOVEX_BINARY, argv.data());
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

    // How often text stands in the console so far.
    int Count(const std::string &text) const {
        const std::string console = Console();
        int count = 0;
        for (size_t at = console.find(text); at != std::string::npos; at = console.find(text, at + 1)) count++;
        return count;
    }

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
    auto exports = [this] { return Count("Creating PLT file Kinovex.PLT - all done"); };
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
        EXPECT_EQ(run.err, "");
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

// The view is turned, moved, zoomed, in perspective and drawn as a line when the file is edited and r pressed;
// the new points then look exactly as they look in a fresh start on the edited file after the same keys.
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
    const std::vector<std::string> keys = {"key", "Up", "Left", "3", "4", "2", "d"};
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
        ASSERT_TRUE(WaitUntil([&] { return Count(RunEnd) == 2; })) << Console();
        const std::string edited = NewPicture();
        ASSERT_FALSE(edited.empty()) << "the new points are not shown";
        EXPECT_TRUE(WaitUntil([&] { return Title() == "Kinovex"; })) << Title();

        Run({"key", "Escape"});
        ASSERT_EQ(WaitForExit(), 0);
        ASSERT_NO_FATAL_FAILURE(Launch(arguments));
        Run(keys);
        EXPECT_EQ(NewPicture(), edited) << "a fresh start shows other pixels";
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
        EXPECT_TRUE(WaitUntil([&] { return Count("Calculate begining range") == 3; })) << "r does not start again";
        EXPECT_EQ(Count(RunEnd), 1) << "a run ended meanwhile: nothing was tested during it";
        EXPECT_NE(Title().rfind("Kinovex - running ", 0), std::string::npos) << Title();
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

// With --watch every save runs the file again, whether the editor writes in place or renames a new file over it;
// several saves within 200 ms are one run.
TEST_F(RealWindow, WatchRunsOncePerSave) {
    Run({"key", "Escape"});
    ASSERT_EQ(WaitForExit(), 0);
    const std::string file = dir.path + "/small.dat";
    ASSERT_NO_FATAL_FAILURE(Launch({"--watch", file}));
    const std::string first = picture;

    dir.Write("small.dat", ParameterFileWith({{"k[16]", "0.06"}}));
    ASSERT_TRUE(WaitUntil([&] { return Count(RunEnd) == 2; })) << "a save in place runs nothing";
    const std::string inPlace = NewPicture();
    EXPECT_FALSE(inPlace.empty());

    SaveByRename(dir, file, ParameterFileWith({{"k[16]", "0.05"}}));
    ASSERT_TRUE(WaitUntil([&] { return Count(RunEnd) == 3; })) << "a save by rename runs nothing";
    EXPECT_FALSE(NewPicture().empty());

    // Three saves in a row, then, once their run is shown, one save that is told apart by its NumPoints.
    dir.Write("small.dat", ParameterFileWith({{"k[16]", "0.07"}}));
    SaveByRename(dir, file, ParameterFileWith({{"k[16]", "0.08"}}));
    dir.Write("small.dat", SmallParameterFile());
    ASSERT_TRUE(WaitUntil([&] { return Count(RunEnd) == 4; }));
    EXPECT_TRUE(Shows(first)) << "the last of the saves is not the one shown";
    dir.Write("small.dat", ParameterFileWith({{"NumPoints", "2000"}}));
    ASSERT_TRUE(WaitUntil([&] {
        const std::string text = Console();
        const size_t last = text.rfind("NumPoints =   2000");
        return last != std::string::npos && text.find(RunEnd, last) != std::string::npos;
    }));
    EXPECT_EQ(Count(RunEnd), 5) << "the three saves ran more than once";
    EXPECT_EQ(Count("Calculate begining range"), 5);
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
        const int before = Count(c.message);
        Run({"key", "r"});
        ASSERT_TRUE(WaitUntil([&] { return Count(c.message) == before + 1; })) << Console();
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
