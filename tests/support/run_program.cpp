/*
 * Runs the kinovex binary as a child process and gives tests its output, error text and exit code,
 * along with scratch folders and file helpers. A run forks, sets up the child's streams, limits
 * and folder before execv, then the parent drains both pipes until they close or the deadline
 * passes, and reaps the child. EndStateOfRun builds on these pieces: it writes a parameter file
 * into a scratch folder, runs the program there and picks the last line out of the saved
 * trajectory.
 */
#include "support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

ProgramRun RunKinovex(const std::vector<std::string> &args, const RunOptions &options) {
    ProgramRun run;
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return run;

    pid_t pid = fork();
    if (pid == 0) {
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        close(outPipe[0]);
        close(errPipe[0]);
        int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, STDIN_FILENO);
        if (!options.keepDisplay) unsetenv("DISPLAY");
        // Resource limits and ignored signals survive execv, so setting them here, after the fork,
        // binds kinovex and leaves the test process alone.
        if (options.addressLimit != 0) {
            rlimit limit = {options.addressLimit, options.addressLimit};
            setrlimit(RLIMIT_AS, &limit);
        }
        if (options.fileSizeLimit != 0) {
            signal(SIGXFSZ, SIG_IGN); // the write fails instead of ending the program
            rlimit limit = {options.fileSizeLimit, options.fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) _exit(127);
        std::vector<char *> argv;
        argv.push_back(const_cast<char *>(KINOVEX_BINARY));
        for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        execv(KINOVEX_BINARY, argv.data());
        // Reached only when execv fails; _exit skips the exit handlers and stream buffers copied
        // from the test process.
        _exit(127);
    }
    // The parent must drop its write ends, or the pipes would never report end of file after the
    // child exits.
    close(outPipe[1]);
    close(errPipe[1]);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(options.timeoutSeconds);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string *sinks[2] = {&run.out, &run.err};
    int open = 2;
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            run.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        // A timeout or an interrupted poll goes back to the deadline check.
        if (poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
        for (int i = 0; i < 2; i++) {
            // A pipe closed with nothing left in it may report POLLHUP alone; the read then
            // returns 0 and retires it.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char chunk[65536];
            ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                sinks[i]->append(chunk, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so the other pipe can go on alone.
                fds[i].fd = -1;
                open--;
            }
        }
    }
    for (pollfd &f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal, as after the timeout's SIGKILL, gives -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

ScratchDir::ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kinovex-test-XXXXXX").string();
    // mkdtemp fills in the X's in place; on failure path stays empty and the destructor does
    // nothing.
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
}

ScratchDir::~ScratchDir() {
    if (path.empty()) return;
    std::error_code ignored;
    // Owner rights come back first, since a folder a test made read-only could not be emptied.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path, ignored);
}

std::string ScratchDir::Write(const std::string &name, const std::string &text) const {
    std::string full = path + "/" + name;
    std::ofstream(full, std::ios::binary) << text;
    return full;
}

std::string ReadWholeFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> EntriesIn(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // Directory iteration has no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> EndStateOfRun(const ScratchDir &dir, const std::string &longerFile, double endTime) {
    dir.Write("longer.dat", longerFile);
    RunOptions options;
    options.workDir = dir.path;
    const ProgramRun run = RunKinovex({"--no-window", "--save", "longer.txt", "longer.dat"}, options);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string trajectory = ReadWholeFile(dir.path + "/longer.txt");
    if (trajectory.size() < 2) return {};
    // Searching from size - 2 passes over the final newline: in "a\nb\n" (size 4) it finds index
    // 1, so the last line starts at 2. With no earlier newline, npos + 1 wraps to 0, the start of
    // the text.
    const char *at = trajectory.c_str() + trajectory.rfind('\n', trajectory.size() - 2) + 1;
    char *end = nullptr;
    EXPECT_NEAR(std::strtod(at, &end), endTime, 1e-6);
    std::vector<std::string> state;
    for (int i = 0; i < 8; i++) {
        for (at = end; *at == ' ';) at++;
        std::strtod(at, &end);
        // The number's text is kept as printed, so callers can compare digits without rounding.
        state.emplace_back(at, static_cast<size_t>(end - at));
    }
    return state;
}
