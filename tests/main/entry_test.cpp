// The real kinovex binary: its whole console output and exit code for each mode and each early end.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "main/run_outcome.h"
#include "support/data_run.h"
#include "support/run_program.h"

namespace {

const std::string Banner = " #############################################################################\n"
                           " # Kinovex 1.60                                                              #\n"
                           " # Phase portraits of the Belousov-Zhabotinsky oscillating reaction          #\n"
                           " # Eight-variable stiff kinetics, integrated by a Rosenbrock-type method     #\n"
                           " # Three concentrations span the space, a fourth gives the colour            #\n"
                           " #############################################################################\n";

const std::string Usage = "\n"
                          "Usage of Kinovex is 'Kinovex [DataFile.DAT]'\n"
                          "if DataFile.DAT isn't specified then by default is used Kinovex.DAT\n"
                          "\n"
                          "Work keys:\n"
                          "        Left,Right,Up,Down,z,x - to rotate attractor\n"
                          "        1,2 - to scale\n"
                          "        3 - to perspective\n"
                          "        4 - to change view mode (pixel or line)\n"
                          "        c,v - to change pixel or line size\n"
                          "        a,d; s,w; q,e - to move attractor\n";

// The echo of examples/kinovex.dat.
const std::string DefaultEcho =
    "BegRange =  1050, NumPoints =  30000, DeltaSolve = 0.10, Precision = 1.00E-007\n"
    "k[ 0] = 7.200000E-001    k[ 8] = 1.000000E+006    c[ 0] = 1.000000E-006\n"
    "k[ 1] = 1.800000E+006    k[ 9] = 2.300000E-001    c[ 1] = 1.000000E-009\n"
    "k[ 2] = 2.520000E+001    k[10] = 3.200000E+009    c[ 2] = 1.000000E-008\n"
    "k[ 3] = 4.800000E+004    k[11] = 3.200000E+000    c[ 3] = 1.000000E-010\n"
    "k[ 4] = 3.000000E+003    k[12] = 4.200000E+007    c[ 4] = 1.000000E-006\n"
    "k[ 5] = 9.600000E+009    k[13] = 8.900000E+003    c[ 5] = 1.000000E-008\n"
    "k[ 6] = 2.900000E+001    k[14] = 9.700000E+001    c[ 6] = 1.000000E-010\n"
    "k[ 7] = 5.000000E+009    k[15] = 5.000000E-003    c[ 7] = 1.000000E-014\n"
    "k[16] = 4.000000E-002\n"
    "k[17] = 4.000000E-002\n";

std::string DefaultFile() { return ReadWholeFile(std::string(KINOVEX_SOURCE_DIR) + "/examples/kinovex.dat"); }

// text with the value line old replaced by the line replacement.
std::string WithLine(std::string text, const std::string &old, const std::string &replacement) {
    size_t at = text.find("\n" + old + "\n");
    EXPECT_NE(at, std::string::npos) << old;
    return text.replace(at + 1, old.size(), replacement);
}

std::string DefaultFileWith(const std::string &old, const std::string &replacement) {
    return WithLine(DefaultFile(), old, replacement);
}

struct RunCase {
    const char *what;
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> files; // written into the run's folder
    std::string out;
    int exitCode;
};

void ExpectRun(const RunCase &c) {
    ScratchDir dir;
    for (const auto &[name, text] : c.files) dir.Write(name, text);
    ProgramRun run = RunKinovex(c.args, {.workDir = dir.path});
    EXPECT_FALSE(run.timedOut) << c.what;
    EXPECT_EQ(run.out, c.out) << c.what;
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
}

} // namespace

TEST(Entry, EndsEachModeWithItsMessageAndExitCode) {
    const std::string shortFile = "; run values only\n1050\n30000\n0.1\n1e-7\n; the rest is missing\n";
    const RunCase cases[] = {
        {"no argument, no kinovex.dat: the usage text, no error line", {}, {}, Banner + Usage, 1},
        {"only the lower-case default name is opened", {}, {{"Kinovex.DAT", DefaultFile()}}, Banner + Usage, 1},
        {"one argument naming a missing file", {"missing.dat"}, {}, Banner + "Error opening file 'missing.dat' #2\n",
         2},
        {"one argument, even with kinovex.dat present", {"missing.dat"}, {{"kinovex.dat", DefaultFile()}},
         Banner + "Error opening file 'missing.dat' #2\n", 2},
        {"two arguments, missing point file", {"points.txt", "x"}, {},
         Banner + "Opening file\nError opening file 'points.txt' #2", 2},
        {"three arguments behave as two", {"points.txt", "kinovex.dat", "y"}, {{"kinovex.dat", DefaultFile()}},
         Banner + "Opening file\nError opening file 'points.txt' #2", 2},
        // A name's control characters reach the terminal as '?', so they cannot set its title or clear it.
        {"a missing parameter file whose name holds escapes", {"\033]0;x\007\033[2J.dat"}, {},
         Banner + "Error opening file '?]0;x??[2J.dat' #2\n", 2},
        {"a missing point file whose name holds a C1 control", {"\xc2\x9b" "2J.txt", "x"}, {},
         Banner + "Opening file\nError opening file '?2J.txt' #2", 2},
        {"a parameter file that opens but cannot be read", {"."}, {}, Banner + "Error reading file '.' #21\n", 2},
        {"a parameter file that ends early", {"short.dat"}, {{"short.dat", shortFile}},
         Banner + "BegRange =  1050, NumPoints =  30000, DeltaSolve = 0.10, Precision = 1.00E-007\n"
                  "Error reading file 'short.dat': it ends after 4 of 30 values\n",
         2},
        {"NumPoints below 1 is refused after the echo", {}, {{"kinovex.dat", DefaultFileWith("30000", "0")}},
         Banner + "BegRange =  1050, NumPoints =      0, DeltaSolve = 0.10, Precision = 1.00E-007\n" +
             DefaultEcho.substr(DefaultEcho.find('\n') + 1) +
             "NumPoints = 0 is outside the supported range 1 to 134217727\n",
         2},
        {"a Precision that is not positive is refused", {"run.dat"},
         {{"run.dat", DefaultFileWith("1e-7", "-1e-7")}},
         Banner + "BegRange =  1050, NumPoints =  30000, DeltaSolve = 0.10, Precision = -1.00E-007\n" +
             DefaultEcho.substr(DefaultEcho.find('\n') + 1) +
             "Precision = -1.000000E-007 is not a finite positive number: the integrator cannot work with it\n",
         2},
        {"a Precision below what double precision can meet is refused", {"run.dat"},
         {{"run.dat", DefaultFileWith("1e-7", "1e-16")}},
         Banner + "BegRange =  1050, NumPoints =  30000, DeltaSolve = 0.10, Precision = 1.00E-016\n" +
             DefaultEcho.substr(DefaultEcho.find('\n') + 1) +
             "Precision = 1.000000E-016 is below 1.000000E-014: double precision arithmetic cannot meet it\n",
         2},
        // The whole run, in its order: the import, the ranges, "Go to graph" and the usage text; then the viewer,
        // which without a display here ends the run with its own line and 2.
        {"a complete run in point-file mode",
         {"points.txt", "x"},
         {{"points.txt", "0 2 10 -1\n1 4 20 -3\n2 3 30 -2\n"}},
         Banner + "Opening file\nReading file\n\n3 points is readout\nSearch Max&Min\n"
                  "Min[1]=2.000000E+000 Max[1]=4.000000E+000\nMin[5]=1.000000E+001 Max[5]=3.000000E+001\n"
                  "Min[6]=-3.000000E+000 Max[6]=-1.000000E+000\nMin[8]=0.000000E+000 Max[8]=2.000000E+000\n"
                  "Stretching\nGo to graph\n" +
             Usage + "Error OpenGL initialization.\n",
         2},
    };
    for (const RunCase &c : cases) ExpectRun(c);
}

// A model whose step stays at its floor for ever: the run ends with the integration-failure line and 3, in well
// under a second, instead of crawling on at 1e-12 time units per step.
TEST(Entry, ARunThatCannotGetOnEndsWithTheIntegrationFailure) {
    const std::string model =
        ReadWholeFile(std::string(KINOVEX_SOURCE_DIR) + "/fuzz/corpus/parameter_file/never_ending_min_step_cycle.dat");
    ScratchDir dir;
    ProgramRun run = RunKinovex({dir.Write("crawl.dat", model)}, {.workDir = dir.path, .timeoutSeconds = 10});
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 3);
    // The time is that of the last accepted step, within the first 1e-6 time units.
    const std::string failure = "Calculate begining range:      27.00\nIntegration failed at t = ";
    const std::string reason = ": the steps have become too small to reach the end of the run\n";
    const size_t at = run.out.find(failure);
    ASSERT_NE(at, std::string::npos) << run.out;
    const std::string time = run.out.substr(at + failure.size(), 13);
    EXPECT_LT(std::stod(time), 1e-6) << time;
    EXPECT_EQ(run.out.substr(at + failure.size() + 13), reason);
}

// A kinovex.dat that cannot be opened for another reason than its absence is an error, not the usage text.
TEST(Entry, ReportsTheErrorNumberOfAnUnopenableDefaultFile) {
    ScratchDir dir;
    ASSERT_EQ(symlink("kinovex.dat", (dir.path + "/kinovex.dat").c_str()), 0); // a loop: ELOOP, 40
    ProgramRun run = RunKinovex({}, {.workDir = dir.path});
    EXPECT_EQ(run.out, Banner + "Error opening file 'kinovex.dat' #40\n");
    EXPECT_EQ(run.exitCode, 2);
}

// Root reads any ordinary file whatever its mode; a write-only kernel setting is refused to root as well.
const char *const WriteOnlySetting = "/proc/sys/vm/drop_caches";

TEST(Entry, ReportsRefusedAccessToTheDefaultFile) {
    ScratchDir dir;
    if (geteuid() != 0) {
        chmod(dir.Write("kinovex.dat", DefaultFile()).c_str(), 0);
    } else {
        FILE *probe = std::fopen(WriteOnlySetting, "r");
        bool refused = probe == nullptr && errno == EACCES;
        if (probe != nullptr) std::fclose(probe);
        if (!refused) GTEST_SKIP() << "root may read any file here, so access cannot be refused";
        ASSERT_EQ(symlink(WriteOnlySetting, (dir.path + "/kinovex.dat").c_str()), 0);
    }
    ProgramRun run = RunKinovex({}, {.workDir = dir.path});
    EXPECT_EQ(run.out, Banner + "Error opening file 'kinovex.dat' #13\n");
    EXPECT_EQ(run.exitCode, 2);
}

// A valid file is echoed and the run goes on past the check into the simulation.
TEST(Entry, EchoesAValidParameterFileBeforeTheSimulation) {
    ScratchDir dir;
    dir.Write("kinovex.dat", DefaultFile());
    ProgramRun run = RunKinovex({}, {.workDir = dir.path, .timeoutSeconds = 120});
    const std::string start = Banner + DefaultEcho + "Calculate begining range:    1050.00\n";
    EXPECT_EQ(run.out.substr(0, start.size()), start);
}

// The banner is out before the parameter file is opened: a run that waits on a FIFO nobody writes yet, with its
// output in a pipe, has shown it.
TEST(Entry, ShowsTheBannerBeforeItWaitsForTheParameterFile) {
    ScratchDir dir;
    const std::string fifo = dir.path + "/fifo.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int output[2];
    ASSERT_EQ(pipe(output), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        execl(KINOVEX_BINARY, KINOVEX_BINARY, fifo.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    ASSERT_GT(pid, 0);
    close(output[1]);
    std::string shown;
    char block[512];
    pollfd ready = {output[0], POLLIN, 0};
    while (shown.size() < Banner.size() && poll(&ready, 1, 10000) == 1) {
        const ssize_t got = read(output[0], block, sizeof block);
        if (got <= 0) break;
        shown.append(block, static_cast<size_t>(got));
    }
    EXPECT_EQ(shown, Banner);
    // An empty file then ends the run: the writer's end opens once the run has opened the reading end.
    int writer = -1;
    for (int tries = 0; writer < 0 && tries < 1000; tries++) {
        writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer < 0) usleep(10000);
    }
    if (writer >= 0)
        close(writer);
    else
        kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(output[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
}

// An allocation that fails in a library and reaches the terminate handler as std::bad_alloc (the OpenGL driver's
// compiler under a low address-space limit) ends as the point memory's failure does; other exceptions abort.
// Runs thrower where no exception may leave, as in a C library's callback: what it throws goes to the terminate
// handler.
static void Uncaught(void (*thrower)()) noexcept {
    std::set_terminate(EndOnUncaughtException);
    thrower();
}

TEST(EndOnUncaughtException, EndsABadAllocAsNoMemoryAndAbortsOnTheRest) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Uncaught([] { throw std::bad_alloc(); }), ::testing::ExitedWithCode(255), "");
    EXPECT_EXIT(Uncaught([] { throw std::runtime_error("not ours"); }), ::testing::KilledBySignal(SIGABRT), "");
}

// The failures of the sampling run, which writes their messages, become their exit codes here.
TEST(Entry, TurnsSamplingFailuresIntoExitCodes) {
    ScratchDir dir;
    // An initial concentration that is not finite stops the integrator at its first step.
    dir.Write("inf.dat", DefaultFileWith("1e-14", "inf"));
    ProgramRun run = RunKinovex({"inf.dat"}, {.workDir = dir.path});
    EXPECT_NE(run.out.find("\nIntegration failed at t = "), std::string::npos) << run.out;
    EXPECT_EQ(run.exitCode, 3);

    if (!AddressLimitUsable) GTEST_SKIP() << NoAddressLimit;
    dir.Write("huge.dat", WithLine(DefaultFileWith("1050", "1"), "30000", "134217727"));
    run = RunKinovex({"huge.dat"}, {.workDir = dir.path, .addressLimit = 1ul << 30});
    const std::string noMemory = "Unable to allocate memory\n\n";
    ASSERT_GE(run.out.size(), noMemory.size());
    EXPECT_EQ(run.out.substr(run.out.size() - noMemory.size()), noMemory);
    EXPECT_EQ(run.exitCode, 255); // -1
}
