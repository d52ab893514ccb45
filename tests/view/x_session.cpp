/*
 * Runs the X server and helper commands for tests that need a real window, and takes pictures of
 * the screen. StartPrivateDisplay gets a server from StartXServer once and puts its name in
 * DISPLAY, which the test program and the commands it starts afterwards inherit. Child processes
 * are forked with a pipe that ReadAll drains against a deadline, both for a server's ready message
 * and for a command's output. SettledScreenshot builds on that by polling Screenshot through
 * WaitUntil.
 */
#include "view/x_session.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>
#include <utility>

namespace {

// Servers started and not yet reaped; StartXServerOn takes a failed one off again, so StopServers
// never waits for it twice.
std::vector<pid_t> ServerPids;

void StopServers() {
    for (pid_t pid : ServerPids) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
    ServerPids.clear();
}

// Reads from fd until it closes or the time is up; returns false on time-out.
bool ReadAll(int fd, std::string &sink, std::chrono::steady_clock::time_point deadline, bool untilNewline) {
    pollfd p = {fd, POLLIN, 0};
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // A timeout or an interrupted poll goes back to the clock check, which alone decides when
        // to give up.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[65536];
        ssize_t n = read(fd, chunk, sizeof chunk);
        // A read error ends the reading just as a closed pipe does.
        if (n <= 0) return true;
        sink.append(chunk, static_cast<size_t>(n));
        if (untilNewline && sink.find('\n') != std::string::npos) return true;
    }
}

// The pointers borrow the strings of argv, which must outlive the exec call; the closing null is
// what execvp stops at.
std::vector<char *> ArgumentVector(const std::vector<std::string> &argv) {
    std::vector<char *> args;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    return args;
}

} // namespace

// Display :0 is left alone, as another user's server may own it; the numbers from 1 on are tried in turn.
enum { FirstDisplay = 1, LastDisplay = 999 };

// Starts Xvfb on display number; returns whether it accepts connections there. A number that another server holds
// makes Xvfb end at once, and the number is free again for the next try.
static bool StartXServerOn(int display, const std::vector<std::string> &options, bool *timedOut) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return false;
    std::vector<std::string> argv = {"Xvfb", ":" + std::to_string(display), "-displayfd", std::to_string(pipeEnds[1]),
                                     "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"};
    argv.insert(argv.end(), options.begin(), options.end());
    const pid_t testProgram = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        // The server goes with the test program even when that is killed or crashes, which skips StopServers.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would ever come; a changed parent
        // pid reveals that.
        if (getppid() != testProgram) _exit(127);
        int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        close(pipeEnds[0]);
        std::vector<char *> args = ArgumentVector(argv);
        execvp(args[0], args.data());
        _exit(127);
    }
    // With this copy of the write end open, the pipe would not close when Xvfb ends, and ReadAll
    // would wait out its full time.
    close(pipeEnds[1]);
    if (pid < 0) {
        close(pipeEnds[0]);
        return false;
    }
    // A failed first try empties the list, so this can register StopServers again; the extra calls
    // find no pids and do nothing.
    if (ServerPids.empty()) std::atexit(StopServers);
    ServerPids.push_back(pid);
    // Xvfb writes its display number once it accepts connections; the pipe closes without it when Xvfb ends.
    std::string number;
    *timedOut = !ReadAll(pipeEnds[0], number, std::chrono::steady_clock::now() + std::chrono::seconds(20), true);
    close(pipeEnds[0]);
    if (!number.empty()) return true;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    ServerPids.pop_back();
    return false;
}

std::string StartXServer(const std::vector<std::string> &options) {
    for (int display = FirstDisplay; display <= LastDisplay; display++) {
        bool timedOut = false;
        if (StartXServerOn(display, options, &timedOut)) return ":" + std::to_string(display);
        // A held number fails quickly, so a timeout means something else; 20 seconds on each of
        // 999 numbers would take over five hours.
        if (timedOut) return "";
    }
    return "";
}

std::string StartPrivateDisplay() {
    static std::string name;
    // A failed start leaves name empty, so the next call tries again.
    if (name.empty()) {
        name = StartXServer();
        if (!name.empty()) setenv("DISPLAY", name.c_str(), 1);
    }
    return name;
}

CommandResult RunCommand(const std::vector<std::string> &argv, double timeoutSeconds) {
    CommandResult result;
    int outPipe[2];
    if (pipe(outPipe) != 0) return result;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        close(outPipe[0]);
        int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDERR_FILENO);
        std::vector<char *> args = ArgumentVector(argv);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(outPipe[1]);
    if (pid < 0) return result;
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(timeoutSeconds));
    bool finished = ReadAll(outPipe[0], result.out, deadline, false);
    close(outPipe[0]);
    // Without the kill, waitpid could block on a command that overran its time.
    if (!finished) kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // A command that timed out or died by a signal gives -1, while one that could not be executed
    // gives 127.
    result.exitCode = finished && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string Screenshot() {
    CommandResult shot = RunCommand({"import", "-window", "root", "-depth", "8", "rgb:-"});
    return shot.exitCode == 0 ? shot.out : "";
}

bool WaitUntil(const std::function<bool()> &condition, double seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // The condition is tested before the clock, so it runs at least once even with zero
        // seconds.
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string SettledScreenshot(const std::function<bool(const std::string &)> &wanted) {
    std::string last, before;
    const bool came = WaitUntil([&] {
        std::string shot = Screenshot();
        // Three equal pictures in a row are needed: the sequence A, B, B, B settles on the fourth.
        // An empty shot, from a failed capture, breaks the row.
        const bool settled = !shot.empty() && shot == last && shot == before && wanted(shot);
        before = std::move(last);
        last = std::move(shot);
        return settled;
    });
    return came ? last : "";
}
