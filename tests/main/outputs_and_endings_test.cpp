// The real program at the edges of its process: outputs that name an input or each other, closed standard streams,
// a standard output that cannot be written, the four signals during a run, and --watch without a window.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/default_run.h"
#include "support/run_program.h"

namespace {

// A parameter file of the default model with the transient and sample count given.
std::string ParameterText(double begRange, int numPoints) {
    const RunParameters p = DefaultRunParameters(begRange, numPoints);
    std::string text;
    auto line = [&](double value) {
        char number[40];
        std::snprintf(number, sizeof number, "%.17g\n", value);
        text += number;
    };
    for (double value : {p.BegRange, static_cast<double>(p.NumPoints), p.DeltaSolve, p.Precision}) line(value);
    for (double k : p.k) line(k);
    for (double c : p.c) line(c);
    return text;
}

// The program started in folder with args; prepare runs in the child before exec (its descriptors set up there).
// Standard output and error go to out.txt and err.txt in the folder unless prepare changes them.
struct Started {
    pid_t pid = -1;
    int status = 0;

    // Waits up to seconds for the end; false when the program still runs (it is killed then).
    bool Wait(double seconds) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid, &status, WNOHANG) == pid) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return false;
    }
};

Started Start(const std::string &folder, const std::vector<std::string> &args,
              const std::function<void()> &prepare = [] {}) {
    Started started;
    started.pid = fork();
    if (started.pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        const int out = open("out.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("err.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        close(out);
        close(err);
        unsetenv("DISPLAY");
        prepare();
        std::vector<char *> argv = {const_cast<char *>(KINOVEX_BINARY)};
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(KINOVEX_BINARY, argv.data());
        _exit(127);
    }
    return started;
}

// Polls until condition holds, up to seconds.
bool Eventually(const std::function<bool()> &condition, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

const std::string Earlier = "an earlier trajectory\n";

} // namespace

// ------------------------------------------------------------------------------------------------------------
// Outputs never replace an input, or each other
// ------------------------------------------------------------------------------------------------------------

// Each output named as the input in three ways, and two outputs naming one file: refused before any work (nothing
// on standard output, no file touched or made), exit 2, one line that names both.
TEST(Outputs, NamingAnInputOrEachOtherIsRefusedBeforeAnyWork) {
    const struct {
        const char *what;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"--save, the same path", {"--save", "run.dat", "run.dat"},
         "--save 'run.dat' is the parameter file 'run.dat'"},
        {"--save, another path", {"--save", "sub/../run.dat", "./run.dat"},
         "--save 'sub/../run.dat' is the parameter file './run.dat'"},
        {"--save, a symbolic link", {"--save", "link.dat", "run.dat"}, "--save 'link.dat' is the parameter file 'run.dat'"},
        {"--save, a hard link", {"--save", "hard.dat", "run.dat"}, "--save 'hard.dat' is the parameter file 'run.dat'"},
        {"--png, the default parameter file", {"--png", "kinovex.dat"},
         "--png 'kinovex.dat' is the parameter file 'kinovex.dat'"},
        {"--png, the point file by a link", {"--png", "link.txt", "--points", "p.txt"},
         "--png 'link.txt' is the point file 'p.txt'"},
        {"--png, the point file of the old form", {"p.txt", "x", "--png", "./p.txt"},
         "--png './p.txt' is the point file 'p.txt'"},
        {"--svg, a symbolic link", {"--svg", "link.dat", "run.dat"}, "--svg 'link.dat' is the parameter file 'run.dat'"},
        {"--analysis, another path", {"--analysis", "sub/../run.dat", "run.dat"},
         "--analysis 'sub/../run.dat' is the parameter file 'run.dat'"},
        {"the scan's table, a hard link", {"--scan", "k16=0.01:0.08:3", "--save", "hard.dat", "run.dat"},
         "--save 'hard.dat' is the parameter file 'run.dat'"},
        {"--png, the table of --orbit", {"--orbit", "table.csv", "--png", "./table.csv"},
         "--png './table.csv' is the --orbit table 'table.csv'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const std::string parameters = ParameterText(10, 50);
        dir.Write("run.dat", parameters);
        dir.Write("kinovex.dat", parameters);
        dir.Write("p.txt", "0 2 10 -1\n1 4 20 -3\n");
        dir.Write("table.csv", "index,maximum,k16\n");
        std::filesystem::create_directory(dir.path + "/sub");
        std::filesystem::create_symlink("run.dat", dir.path + "/link.dat");
        std::filesystem::create_symlink("p.txt", dir.path + "/link.txt");
        std::filesystem::create_hard_link(dir.path + "/run.dat", dir.path + "/hard.dat");
        const std::vector<std::string> before = EntriesIn(dir.path);
        ProgramRun run = RunKinovex(c.args, {.workDir = dir.path});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "kinovex: " + c.err + ": an output never replaces an input\n");
        EXPECT_EQ(ReadWholeFile(dir.path + "/run.dat"), parameters);
        EXPECT_EQ(ReadWholeFile(dir.path + "/p.txt"), "0 2 10 -1\n1 4 20 -3\n");
        EXPECT_EQ(EntriesIn(dir.path), before);
    }

    const struct {
        const char *what;
        std::vector<std::string> args;
        std::string err;
    } pairs[] = {
        {"a new name twice", {"--save", "out", "--png", "./out", "run.dat"}, "--save 'out' and --png './out'"},
        {"an earlier file and a link to it", {"--png", "earlier.txt", "--save", "to-earlier", "run.dat"},
         "--save 'to-earlier' and --png 'earlier.txt'"},
        {"--svg and --analysis", {"--svg", "out", "--analysis", "out", "run.dat"}, "--svg 'out' and --analysis 'out'"},
    };
    for (const auto &c : pairs) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.Write("run.dat", ParameterText(10, 50));
        dir.Write("earlier.txt", Earlier);
        std::filesystem::create_symlink("earlier.txt", dir.path + "/to-earlier");
        ProgramRun run = RunKinovex(c.args, {.workDir = dir.path});
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "kinovex: " + c.err + " are the same file: one output would replace the other\n");
        EXPECT_EQ(ReadWholeFile(dir.path + "/earlier.txt"), Earlier);
    }
}

// ------------------------------------------------------------------------------------------------------------
// Standard streams
// ------------------------------------------------------------------------------------------------------------

// A standard stream the caller closed is /dev/null to the program: the trajectory file, opened later, never gets
// descriptor 1 or 2, so neither the console's text nor a warning (here: no display, so the window fails after the
// run, exit 2) lands in it.
TEST(StandardStreams, ClosedOnesCannotTakeTheOutputsPlace) {
    const std::string text = ParameterText(10, 50);
    const struct {
        const char *what;
        std::vector<int> closed;
    } cases[] = {
        {"standard output", {STDOUT_FILENO}},
        {"standard error", {STDERR_FILENO}},
        {"standard input", {STDIN_FILENO}},
        {"all three", {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.Write("run.dat", text);
        Started run = Start(dir.path, {"--save", "run.txt", "run.dat"}, [&] {
            for (int descriptor : c.closed) close(descriptor);
        });
        ASSERT_TRUE(run.Wait(30));
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 2) << run.status;
        const std::string saved = ReadWholeFile(dir.path + "/run.txt");
        EXPECT_EQ(saved.substr(0, 10), "# t Br- HB");
        EXPECT_EQ(saved.find("Kinovex"), std::string::npos);
        EXPECT_EQ(saved.find("kinovex:"), std::string::npos);
        EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 50); // the header and the 49 points shown
    }
}

// Standard output on a full device: every ending says so on stderr and ends with 2, a run, --help, --version
// and a refusal alike; a full standard error alone ends with 2 as well.
TEST(StandardStreams, AWriteErrorOnTheConsoleEndsWithTwo) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
    const struct {
        const char *what;
        std::vector<std::string> args;
        const char *full; // "out" or "err"
        std::string err;
    } cases[] = {
        {"a run", {"--no-window", "run.dat"}, "out",
         "Ce(IV): fewer than two maxima in the run (0): too short for a period\n"
         "kinovex: standard output: No space left on device\n"},
        {"--help", {"--help"}, "out", "kinovex: standard output: No space left on device\n"},
        {"--version", {"--version"}, "out", "kinovex: standard output: No space left on device\n"},
        {"a run that fails", {"missing.dat"}, "out",
         "kinovex: missing.dat: No such file or directory\nkinovex: standard output: No space left on device\n"},
        {"a refused option and a full stderr", {"--bogus"}, "err", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.Write("run.dat", ParameterText(10, 50));
        Started run = Start(dir.path, c.args, [&] {
            const int full = open("/dev/full", O_WRONLY);
            dup2(full, std::string(c.full) == "out" ? STDOUT_FILENO : STDERR_FILENO);
        });
        ASSERT_TRUE(run.Wait(30));
        EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 2) << run.status;
        if (std::string(c.full) == "out") {
            EXPECT_EQ(ReadWholeFile(dir.path + "/err.txt"), c.err);
        }
    }
}

// ------------------------------------------------------------------------------------------------------------
// Signals
// ------------------------------------------------------------------------------------------------------------

// Each signal during a --save run, an earlier file of that name present: the temporary file goes, the earlier file
// stays as it was, and the program ends as by the signal (a shell sees 128 + its number).
TEST(Signals, EachEndsTheRunWithoutATemporaryFileAndKeepsTheEarlierOne) {
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(strsignal(signal));
        ScratchDir dir;
        dir.Write("run.dat", ParameterText(1e7, 1000)); // a transient of hours
        dir.Write("run.txt", Earlier);
        Started run = Start(dir.path, {"--no-window", "--save", "run.txt", "run.dat"});
        // The temporary file is there once the transient has begun.
        ASSERT_TRUE(Eventually([&] { return EntriesIn(dir.path).size() == 5; }, 10)) << "no temporary file";
        kill(run.pid, signal);
        ASSERT_TRUE(run.Wait(5));
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == signal) << run.status;
        EXPECT_EQ(ReadWholeFile(dir.path + "/run.txt"), Earlier);
        EXPECT_EQ(EntriesIn(dir.path), (std::vector<std::string>{"err.txt", "out.txt", "run.dat", "run.txt"}));
        const std::string said = signal == SIGPIPE ? "" : std::string("kinovex: ended by ") +
                                                              (signal == SIGINT    ? "SIGINT"
                                                               : signal == SIGTERM ? "SIGTERM"
                                                                                   : "SIGHUP") +
                                                              "; files not yet complete are removed\n";
        EXPECT_EQ(ReadWholeFile(dir.path + "/err.txt"), said);
    }
}

// ------------------------------------------------------------------------------------------------------------
// --watch without a window
// ------------------------------------------------------------------------------------------------------------

// --watch with --no-window or --png: each save of the input runs it again and writes the outputs again, one line
// on stderr per run, until Ctrl+C, which leaves the last complete outputs.
TEST(HeadlessWatch, RunsAgainAndWritesTheOutputsOnEverySaveUntilInterrupted) {
    const struct {
        const char *what;
        std::vector<std::string> args;
        const char *output;
    } cases[] = {
        {"--no-window and --save", {"--watch", "--no-window", "--save", "saved.txt", "run.dat"}, "saved.txt"},
        {"--png", {"--watch", "--png", "out.png", "--size", "64", "run.dat"}, "out.png"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.Write("run.dat", ParameterText(10, 50));
        Started run = Start(dir.path, c.args);
        const std::string err = dir.path + "/err.txt", output = dir.path + "/" + c.output;
        auto said = [&](int runs) {
            return ReadWholeFile(err).find("kinovex: --watch: run " + std::to_string(runs) +
                                           " done; a save of 'run.dat' runs it again, Ctrl+C ends\n") !=
                   std::string::npos;
        };
        ASSERT_TRUE(Eventually([&] { return said(1); }, 30)) << ReadWholeFile(err);
        const std::string first = ReadWholeFile(output);
        ASSERT_FALSE(first.empty());
        dir.Write("run.dat", ParameterText(10, 80)); // saved in place
        ASSERT_TRUE(Eventually([&] { return said(2); }, 30)) << ReadWholeFile(err);
        const std::string second = ReadWholeFile(output);
        EXPECT_NE(second, first);
        if (std::string(c.output) == "saved.txt") {
            EXPECT_EQ(std::count(second.begin(), second.end(), '\n'), 80);
        }
        // A bad save: the run fails and says so, the outputs stay, and the watch goes on.
        dir.Write("run.dat", "not a parameter file\n");
        ASSERT_TRUE(Eventually([&] { return ReadWholeFile(err).find("run 3 failed") != std::string::npos; }, 30));
        kill(run.pid, SIGINT);
        ASSERT_TRUE(run.Wait(5));
        EXPECT_TRUE(WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGINT) << run.status;
        EXPECT_EQ(ReadWholeFile(output), second);
        std::vector<std::string> expected = {"err.txt", "out.txt", "run.dat", c.output};
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(EntriesIn(dir.path), expected);
    }
}
