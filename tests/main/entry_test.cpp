// The real kinovex binary: its whole console output and exit code for each mode and each early end.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <sstream>
#include <string>
#include <thread>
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

// The echo's lines after its first: the constants and the concentrations, which a changed run line leaves alone.
const std::string DefaultEchoOfConstants = DefaultEcho.substr(DefaultEcho.find('\n') + 1);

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
    std::string err = ""; // the diagnostics
};

void ExpectRun(const RunCase &c) {
    ScratchDir dir;
    for (const auto &[name, text] : c.files) dir.Write(name, text);
    ProgramRun run = RunKinovex(c.args, {.workDir = dir.path});
    EXPECT_FALSE(run.timedOut) << c.what;
    EXPECT_EQ(run.out, c.out) << c.what;
    EXPECT_EQ(run.err, c.err) << c.what;
    EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
}

const std::string NoDisplay =
    "kinovex: no display: the run's results will be printed, but the window cannot open; --no-window runs without "
    "one\n";

// A point file of three groups, and the console text of its import up to the stretching.
const std::string ThreeGroups = "0 2 10 -1\n1 4 20 -3\n2 3 30 -2\n";
const std::string ThreeGroupsImport = Banner + "Opening file\nReading file\n\n3 points is readout\nSearch Max&Min\n"
                                               "Min[1]=2.000000E+000 Max[1]=4.000000E+000\n"
                                               "Min[5]=1.000000E+001 Max[5]=3.000000E+001\n"
                                               "Min[6]=-3.000000E+000 Max[6]=-1.000000E+000\n"
                                               "Min[8]=0.000000E+000 Max[8]=2.000000E+000\nStretching\n";
// The whole console text of the point-file run of ThreeGroups, up to the window.
const std::string ThreeGroupsRun = ThreeGroupsImport + "Go to graph\n" + Usage;

} // namespace

// The end of a run refused by the run check for its Precision, 1e-16: standard output up to there is the whole.
const std::string TooTight =
    "Precision = 1.000000E-016 is below 1.000000E-014: double precision arithmetic cannot meet it\n";
// The default file with that Precision, and the standard output of a run on it.
std::string TooTightFile() { return DefaultFileWith("1e-7", "1e-16"); }
const std::string TooTightRun = Banner +
                                "BegRange =  1050, NumPoints =  30000, DeltaSolve = 0.10, Precision = 1.00E-016\n" +
                                DefaultEchoOfConstants + TooTight;

const std::string NoDefaultFile = "kinovex: no parameter file was given, and there is no kinovex.dat (nor "
                                  "Kinovex.DAT, Kinovex.dat) here; 'kinovex --help' tells more\n";

TEST(Entry, EndsEachModeWithItsMessageAndExitCode) {
    const std::string shortFile = "; run values only\n1050\n30000\n0.1\n1e-7\n; the rest is missing\n";
    // Two default files told apart by their runs' first echo line.
    const std::string fewPoints = WithLine(TooTightFile(), "30000", "300");
    const std::string fewPointsRun = Banner +
                                     "BegRange =  1050, NumPoints =    300, DeltaSolve = 0.10, Precision = 1.00E-016\n" +
                                     DefaultEchoOfConstants + TooTight;
    const RunCase cases[] = {
        {"no argument, no default file: the usage text, and the files looked for on stderr", {}, {}, Banner + Usage, 1,
         NoDefaultFile},
        {"without kinovex.dat, Kinovex.DAT is read", {}, {{"Kinovex.DAT", TooTightFile()}}, TooTightRun, 2},
        {"without kinovex.dat, Kinovex.dat is read", {}, {{"Kinovex.dat", TooTightFile()}}, TooTightRun, 2},
        {"kinovex.dat comes first", {}, {{"kinovex.dat", TooTightFile()}, {"Kinovex.DAT", fewPoints}}, TooTightRun,
         2},
        {"Kinovex.DAT comes before Kinovex.dat", {}, {{"Kinovex.DAT", TooTightFile()}, {"Kinovex.dat", fewPoints}},
         TooTightRun, 2},
        {"a default file of another case is not read", {}, {{"KINOVEX.DAT", TooTightFile()}}, Banner + Usage, 1,
         NoDefaultFile},
        {"one argument naming a missing file", {"missing.dat"}, {}, Banner + "Error opening file 'missing.dat' #2\n",
         2, "kinovex: missing.dat: No such file or directory\n"},
        {"one argument, even with kinovex.dat present", {"missing.dat"}, {{"kinovex.dat", DefaultFile()}},
         Banner + "Error opening file 'missing.dat' #2\n", 2, "kinovex: missing.dat: No such file or directory\n"},
        {"two arguments, missing point file", {"points.txt", "x"}, {},
         Banner + "Opening file\nError opening file 'points.txt' #2", 2,
         "kinovex: points.txt: No such file or directory\n"},
        {"three arguments behave as two", {"points.txt", "kinovex.dat", "y"}, {{"kinovex.dat", DefaultFile()}},
         Banner + "Opening file\nError opening file 'points.txt' #2", 2,
         "kinovex: points.txt: No such file or directory\n"},
        // A name's control characters reach the terminal as '?', so they cannot set its title or clear it.
        {"a missing parameter file whose name holds escapes", {"\033]0;x\007\033[2J.dat"}, {},
         Banner + "Error opening file '?]0;x??[2J.dat' #2\n", 2, "kinovex: ?]0;x??[2J.dat: No such file or directory\n"},
        {"a missing point file whose name holds a C1 control", {"\xc2\x9b" "2J.txt", "x"}, {},
         Banner + "Opening file\nError opening file '?2J.txt' #2", 2, "kinovex: ?2J.txt: No such file or directory\n"},
        {"a parameter file that opens but cannot be read", {"."}, {}, Banner + "Error reading file '.' #21\n", 2},
        {"a parameter file that ends early", {"short.dat"}, {{"short.dat", shortFile}},
         Banner + "BegRange =  1050, NumPoints =  30000, DeltaSolve = 0.10, Precision = 1.00E-007\n"
                  "Error reading file 'short.dat': it ends after 4 of 30 values\n",
         2},
        {"NumPoints below 1 is refused after the echo", {}, {{"kinovex.dat", DefaultFileWith("30000", "0")}},
         Banner + "BegRange =  1050, NumPoints =      0, DeltaSolve = 0.10, Precision = 1.00E-007\n" +
             DefaultEchoOfConstants +
             "NumPoints = 0 is outside the supported range 1 to 134217727\n",
         2,
         "kinovex: kinovex.dat: line 13: NumPoints = 0: the run takes no sample\n"
         "kinovex: 1 line of kinovex.dat looks wrong; see above\n"},
        {"a Precision that is not positive is refused", {"run.dat"},
         {{"run.dat", DefaultFileWith("1e-7", "-1e-7")}},
         Banner + "BegRange =  1050, NumPoints =  30000, DeltaSolve = 0.10, Precision = -1.00E-007\n" +
             DefaultEchoOfConstants +
             "Precision = -1.000000E-007 is not a finite positive number: the integrator cannot work with it\n",
         2},
        {"a Precision below what double precision can meet is refused", {"run.dat"},
         {{"run.dat", DefaultFileWith("1e-7", "1e-16")}},
         Banner + "BegRange =  1050, NumPoints =  30000, DeltaSolve = 0.10, Precision = 1.00E-016\n" +
             DefaultEchoOfConstants +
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
         2, NoDisplay},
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
    EXPECT_EQ(run.err, "kinovex: kinovex.dat: Too many levels of symbolic links\n");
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

// --png: the console text of the run, then the offscreen picture in place of the window; no display is needed.
// A file that cannot be written ends the run with its line and 2.
TEST(Entry, PngOptionDrawsThePictureInPlaceOfTheWindow) {
    const std::string &points = ThreeGroups, &import = ThreeGroupsImport;
    const RunCase cases[] = {
        {"the picture is written",
         {"--png", "out.png", "points.txt", "x"},
         {{"points.txt", points}},
         import + "Creating PNG file out.png\nCreating PNG file out.png - all done\n",
         0},
        {"with the legend and a size",
         {"--legend", "--png", "out.png", "--size", "64", "points.txt", "x"},
         {{"points.txt", points}},
         import + "Creating PNG file out.png\nCreating PNG file out.png - all done\n",
         0},
        {"into a folder that is not there",
         {"--png", "gone/out.png", "points.txt", "x"},
         {{"points.txt", points}},
         import + "Creating PNG file gone/out.png\nError writing file 'gone/out.png' #2\n",
         2},
    };
    for (const RunCase &c : cases) ExpectRun(c);

    ScratchDir dir;
    dir.Write("points.txt", points);
    ASSERT_EQ(mkdir((dir.path + "/folder.png").c_str(), 0755), 0);
    const ProgramRun ontoFolder = RunKinovex({"--png", "folder.png", "points.txt", "x"}, {.workDir = dir.path});
    EXPECT_EQ(ontoFolder.exitCode, 2);
    EXPECT_EQ(ontoFolder.out, import + "Creating PNG file folder.png\nError writing file 'folder.png' #21\n");
    ASSERT_EQ(RunKinovex({"--png", "out.png", "--size", "64", "points.txt", "x"}, {.workDir = dir.path}).exitCode, 0);
    const std::string png = ReadWholeFile(dir.path + "/out.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x40\0\0\0\x40", 8)) << "not 64 x 64 pixels";
}

// --size outside 1 to 8192, not a whole number, or without --png: one line and the hint, exit 2, before the run.
TEST(Entry, RefusesAnUnusableImageSize) {
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"--png", "a.png", "--size", "8193"}, "--size wants a whole number of pixels from 1 to 8192: '8193'"},
        {{"--png", "a.png", "--size", "0"}, "--size wants a whole number of pixels from 1 to 8192: '0'"},
        {{"--png", "a.png", "--size", "700px"}, "--size wants a whole number of pixels from 1 to 8192: '700px'"},
        {{"--png", "a.png", "--size", "big"}, "--size wants a whole number of pixels from 1 to 8192: 'big'"},
        {{"--png", "a.png", "--size", "99999999999999999999"},
         "--size wants a whole number of pixels from 1 to 8192: '99999999999999999999'"},
        {{"--size", "700"}, "--size sets the size of --png FILE or --svg FILE"},
    };
    for (const auto &c : cases) {
        ScratchDir dir;
        const ProgramRun run = RunKinovex(c.args, {.workDir = dir.path});
        EXPECT_EQ(run.exitCode, 2) << c.line;
        EXPECT_EQ(run.out, "") << c.line;
        EXPECT_EQ(run.err, "kinovex: " + c.line + "\nTry 'kinovex --help' for more information.\n");
        EXPECT_FALSE(std::filesystem::exists(dir.path + "/a.png"));
    }
}

// ------------------------------------------------------------------------------------------------------------
// The options
// ------------------------------------------------------------------------------------------------------------

namespace {

const std::string NoWindow = "Error OpenGL initialization.\n";
const std::string TryHelp = "Try 'kinovex --help' for more information.\n";

// The refusal of a command line: nothing on standard output, one line and the hint on stderr, exit 2.
RunCase Refused(const char *what, std::vector<std::string> args, const std::string &line) {
    return {what, std::move(args), {{"p.txt", ThreeGroups}, {"run.dat", DefaultFile()}}, "", 2,
            "kinovex: " + line + "\n" + TryHelp};
}

} // namespace

TEST(Options, TableOfArgumentCases) {
    const std::vector<std::pair<std::string, std::string>> points = {{"p.txt", ThreeGroups}};
    const RunCase cases[] = {
        {"-V", {"-V"}, {}, "kinovex 1.60\n", 0},
        {"--version, before any other work", {"--version", "missing.dat"}, {}, "kinovex 1.60\n", 0},
        // The old positional forms, whose standard output is what it always was; the diagnostics are new.
        {"the old form: a point file and a second argument", {"p.txt", "x"}, points, ThreeGroupsRun + NoWindow, 2,
         NoDisplay},
        {"--points FILE gives the same run without the second argument", {"--points", "p.txt"}, points,
         ThreeGroupsRun + NoWindow, 2, NoDisplay},
        {"--points=FILE", {"--points=p.txt"}, points, ThreeGroupsRun + NoWindow, 2, NoDisplay},
        {"--no-window: all the console text, exit 0, no diagnostics", {"--points", "p.txt", "--no-window"}, points,
         ThreeGroupsRun, 0},
        {"--no-window after the old form's arguments", {"p.txt", "x", "--no-window"}, points, ThreeGroupsRun, 0},
        {"--watch says what it watches", {"--watch", "p.txt", "x"}, points, ThreeGroupsRun + NoWindow, 2,
         NoDisplay + "kinovex: watching 'p.txt': each save runs it again\n"},
        {"a CSV file without --columns: read in groups as always, and the columns suggested",
         {"--no-window", "--points", "p.csv"}, {{"p.csv", "t,x,y,z\n0,2,10,-1\n1,4,20,-3\n2,3,30,-2\n"}},
         Banner + "Opening file\nReading file\n\n0 points is readout\n"
                  "Line 1: 't,x,y,z' is not a number; the rest of the file is not read\nSearch Max&Min\n"
                  "Min[1]=0.000000E+000 Max[1]=0.000000E+000\nMin[5]=0.000000E+000 Max[5]=0.000000E+000\n"
                  "Min[6]=0.000000E+000 Max[6]=0.000000E+000\nMin[8]=0.000000E+000 Max[8]=0.000000E+000\n"
                  "I am sorry, you have only the attracting point.\n",
         1,
         "kinovex: p.csv: looks like one point per line with a header (t,x,y,z): try --columns 2,3,4\n"
         "kinovex: no points were read from p.csv\n"},
        {"--columns reads the same points from a CSV file", {"--no-window", "--points", "p.csv", "--columns", "2,3,4"},
         {{"p.csv", "t,x,y,z\r\n0,2,10,-1\r\n1,4,20,-3\r\n2,3,30,-2\r\n"}}, ThreeGroupsRun, 0},
        {"--columns with the old form", {"p.csv", "x", "--columns=4,3,2", "--no-window"},
         {{"p.csv", "0 -1 10 2\n1 -3 20 4\n2 -2 30 3\n"}}, ThreeGroupsRun, 0},
        {"-- ends the options: '-p.txt' is a file", {"--no-window", "--", "-p.txt", "x"}, {{"-p.txt", ThreeGroups}},
         ThreeGroupsRun, 0},
        {"a point file that gives no point", {"--no-window", "--points", "empty.txt"}, {{"empty.txt", "# t x y z\n"}},
         Banner + "Opening file\nReading file\n\n0 points is readout\nSearch Max&Min\n"
                  "Min[1]=0.000000E+000 Max[1]=0.000000E+000\nMin[5]=0.000000E+000 Max[5]=0.000000E+000\n"
                  "Min[6]=0.000000E+000 Max[6]=0.000000E+000\nMin[8]=0.000000E+000 Max[8]=0.000000E+000\n"
                  "I am sorry, you have only the attracting point.\n",
         1, "kinovex: no points were read from empty.txt\n"},
        {"--points names a file that is not there", {"--points", "missing.txt", "--no-window"}, {},
         Banner + "Opening file\nError opening file 'missing.txt' #2", 2,
         "kinovex: missing.txt: No such file or directory\n"},
        {"--save names a folder that is not there: refused before the simulation",
         {"--save", "nowhere/run.txt", "run.dat"}, {{"run.dat", DefaultFile()}}, Banner + DefaultEcho, 2,
         "kinovex: nowhere/run.txt: the trajectory cannot be written (No such file or directory)\n"},
        Refused("an unknown long option", {"--bogus", "run.dat"}, "unknown option '--bogus'"),
        Refused("an unknown short option", {"-x"}, "unknown option '-x'"),
        Refused("a shortened long option that fits two", {"--p", "p.txt"},
                "option '--p' is ambiguous: it begins more than one option"),
        {"a shortened long option that fits one", {"--vers"}, {}, "kinovex 1.60\n", 0},
        Refused("an unknown letter in a cluster after a long option", {"--no-window", "-xV"}, "unknown option '-x'"),
        Refused("an option after a parameter file", {"run.dat", "-v"}, "unknown option '-v'"),
        Refused("a file whose name begins with '-', without --", {"-p.txt", "x"}, "unknown option '-p'"),
        Refused("a value for an option that takes none", {"--help=all"}, "option '--help=all' takes no value"),
        Refused("a value for --no-window", {"--no-window=1", "run.dat"}, "option '--no-window=1' takes no value"),
        Refused("--points without its file", {"--points"}, "option '--points' needs a value"),
        Refused("--columns without its value", {"p.txt", "x", "--columns"}, "option '--columns' needs a value"),
        Refused("--save without its file", {"run.dat", "--save"}, "option '--save' needs a value"),
        Refused("--png without its file", {"--png"}, "option '--png' needs a value"),
        Refused("--size without its value", {"--size"}, "option '--size' needs a value"),
        Refused("--method without its name", {"run.dat", "--method"}, "option '--method' needs a value"),
        Refused("--method with a name no method has", {"--method", "Rodas5P", "run.dat"},
                "--method wants one of builtin, rodas5p, rodas4: 'Rodas5P'"),
        Refused("--method with a point file", {"--method", "rodas5p", "--points", "p.txt"},
                "--method chooses the integrator of a simulation: it needs a parameter file"),
        Refused("--columns with two columns", {"--points", "p.txt", "--columns", "2,3"},
                "--columns wants three or four column numbers from 1, as 2,6,7 or 2,6,7,9: '2,3'"),
        Refused("--columns with five columns", {"--points", "p.txt", "--columns", "1,2,3,4,5"},
                "--columns wants three or four column numbers from 1, as 2,6,7 or 2,6,7,9: '1,2,3,4,5'"),
        Refused("--columns with column 0", {"--points", "p.txt", "--columns", "0,1,2"},
                "--columns wants three or four column numbers from 1, as 2,6,7 or 2,6,7,9: '0,1,2'"),
        Refused("--columns with a word", {"--points", "p.txt", "--columns", "x,y,z"},
                "--columns wants three or four column numbers from 1, as 2,6,7 or 2,6,7,9: 'x,y,z'"),
        Refused("--columns with a trailing comma", {"--points", "p.txt", "--columns", "1,2,3,"},
                "--columns wants three or four column numbers from 1, as 2,6,7 or 2,6,7,9: '1,2,3,'"),
        Refused("--columns with a parameter file", {"run.dat", "--columns", "1,2,3"},
                "--columns reads a point file: give it with --points FILE"),
        Refused("--columns with no file at all", {"--columns", "1,2,3"},
                "--columns reads a point file: give it with --points FILE"),
        Refused("--save with --points", {"--points", "p.txt", "--save", "out.txt"},
                "--save writes a simulated trajectory: it needs a parameter file, not points"),
        Refused("--save with the old point-file form", {"p.txt", "x", "--save", "out.txt"},
                "--save writes a simulated trajectory: it needs a parameter file, not points"),
        Refused("--points and a file argument", {"--points", "p.txt", "run.dat"},
                "--points and the file 'run.dat' both name the input"),
        Refused("--size without --png", {"--size", "100", "run.dat"}, "--size sets the size of --png FILE or --svg FILE"),
        Refused("--size out of range", {"--png", "a.png", "--size", "0"},
                "--size wants a whole number of pixels from 1 to 8192: '0'"),
        // An option that takes a value, given twice: the second would silently win.
        Refused("--save twice", {"--save", "a.txt", "run.dat", "--save=b.txt"}, "--save given twice"),
        Refused("--png twice", {"--png", "a.png", "--png", "a.png", "run.dat"}, "--png given twice"),
        Refused("--size twice, one shortened", {"--png", "a.png", "--size", "9", "--si=9"}, "--size given twice"),
        Refused("--points twice", {"--points", "p.txt", "--points", "p.txt"}, "--points given twice"),
        Refused("--columns twice", {"--points", "p.txt", "--columns", "1,2,3", "--columns", "2,3,4"},
                "--columns given twice"),
        // Options that would do nothing beside the others.
        Refused("--svg twice", {"--svg", "a.svg", "--svg", "b.svg", "run.dat"}, "--svg given twice"),
        Refused("--method twice", {"--method", "rodas4", "--method", "rodas5p", "run.dat"}, "--method given twice"),
        Refused("--lyapunov twice, each with its value", {"--lyapunov=all", "--lyapunov=all", "run.dat"},
                "--lyapunov given twice"),
        Refused("--legend with --no-window", {"--legend", "--no-window", "--points", "p.txt"},
                "--legend does nothing with --no-window: the legend is shown in the window or the --png and --svg "
                "images"),

        {"a flag given twice is harmless", {"--no-window", "--no-window", "--points", "p.txt"}, points,
         ThreeGroupsRun, 0},
    };
    for (const RunCase &c : cases) ExpectRun(c);
}

// -h and --help: the same usage text on standard output, exit 0. It names both modes, every option, every key and
// every exit code.
TEST(Options, HelpCoversModesOptionsKeysAndExitCodes) {
    ScratchDir dir;
    ProgramRun help = RunKinovex({"--help"}, {.workDir = dir.path});
    ProgramRun h = RunKinovex({"-h", "run.dat"}, {.workDir = dir.path});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(h.out, help.out);
    EXPECT_EQ(h.exitCode, 0);
    for (const char *text : {"[PARAMETER-FILE]", "--points POINT-FILE", "POINT-FILE ANY...", "-h, --help",
                             "-V, --version", "--columns X,Y,Z[,C]", "--save FILE", "--no-window", "--legend",
                             "--png FILE", "--size N", "--watch", "--method NAME", "rodas5p", "rodas4", "\n  --  ", "Left, Right, Up, Down, z, x", "Escape",
                             "mouse", "\n  0 ", "\n  1 ", "\n  2 ", "\n  3 ", "\n  255 "})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
}

namespace {

// The number of files in a folder.
int FilesIn(const std::string &path) {
    int files = 0;
    for (const auto &entry : std::filesystem::directory_iterator(path)) files += entry.is_regular_file();
    return files;
}

// A short run of the default model: a transient of 10 and 200 samples.
std::string ShortRunFile() { return WithLine(DefaultFileWith("1050", "10"), "30000", "200"); }

} // namespace

// --save: the same console text as the run without it; the file holds the header and one line for each point
// shown, each line the time and eight numbers.
TEST(Options, SaveWritesTheTrajectoryBesideTheUnchangedConsoleText) {
    ScratchDir dir;
    dir.Write("run.dat", ShortRunFile());
    ProgramRun plain = RunKinovex({"run.dat", "--no-window"}, {.workDir = dir.path});
    ProgramRun saving = RunKinovex({"--save", "run.txt", "--no-window", "run.dat"}, {.workDir = dir.path});
    EXPECT_EQ(MaskElapsedTimes(saving.out), MaskElapsedTimes(plain.out));
    EXPECT_EQ(saving.err, "Ce(IV): fewer than two maxima in the run (1): too short for a period\n");
    EXPECT_EQ(saving.exitCode, 0);
    const std::string text = ReadWholeFile(dir.path + "/run.txt");
    const std::string header = "# t Br- HBrO2 HOBr BrO2 Ce(IV) Br2 MA Br\n";
    ASSERT_EQ(text.substr(0, header.size()), header);
    int lines = 0;
    for (size_t at = header.size(); at < text.size(); lines++) {
        size_t end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        double values[9];
        int read = 0, taken = 0;
        const std::string line = text.substr(at, end - at);
        for (const char *p = line.c_str(); read < 9 && std::sscanf(p, "%lf%n", &values[read], &taken) == 1; read++)
            p += taken;
        EXPECT_EQ(read, 9) << line;
        if (lines == 0) {
            EXPECT_EQ(values[0], 10.0) << line; // the first sample, at the end of the transient
        }
        at = end + 1;
    }
    EXPECT_EQ(lines, 199); // the points the portrait shows
    EXPECT_EQ(FilesIn(dir.path), 2); // run.dat and run.txt: no temporary file is left
}

// The last line of a --save file: the time and the eight concentrations of the last point shown.
std::vector<double> LastSample(const std::string &text) {
    const size_t start = text.rfind('\n', text.size() - 2) + 1;
    std::vector<double> values;
    double v = 0.0;
    int taken = 0;
    for (const char *p = text.c_str() + start; std::sscanf(p, "%lf%n", &v, &taken) == 1; p += taken)
        values.push_back(v);
    return values;
}

// --method builtin is the default run to the byte. A high-order method prints the same lines, the same echo and
// the same times, with the numbers it computed and its own counters line; its --save file holds the same
// samples, within the accuracy of Precision 1e-7.
TEST(Options, MethodChoosesTheIntegratorOfTheRunAndItsCounters) {
    ScratchDir dir;
    dir.Write("run.dat", ShortRunFile());
    const ProgramRun plain = RunKinovex({"run.dat", "--no-window", "--save", "plain.txt"}, {.workDir = dir.path});
    const ProgramRun builtIn = RunKinovex({"--method", "builtin", "--no-window", "run.dat"}, {.workDir = dir.path});
    EXPECT_EQ(MaskElapsedTimes(builtIn.out), MaskElapsedTimes(plain.out));
    const ProgramRun rodas =
        RunKinovex({"--method=rodas5p", "--no-window", "--save", "rodas.txt", "run.dat"}, {.workDir = dir.path});
    EXPECT_EQ(rodas.exitCode, 0);
    EXPECT_EQ(rodas.err, plain.err); // the analysis, from the method's own steps
    const std::string until = "Calculate begining range:";
    EXPECT_EQ(rodas.out.substr(0, rodas.out.find(until)), plain.out.substr(0, plain.out.find(until)));
    EXPECT_NE(rodas.out.find("Calculate until 30 \n"), std::string::npos) << rodas.out;
    EXPECT_EQ(rodas.out.find("Funs: "), std::string::npos);
    const size_t counters = rodas.out.find("Method rodas5p: steps ");
    ASSERT_NE(counters, std::string::npos) << rodas.out;
    long long steps, rejected, funs, jacobians, factorisations;
    ASSERT_EQ(std::sscanf(rodas.out.c_str() + counters,
                          "Method rodas5p: steps %lld, rejected %lld, f-calls %lld, Jacobians %lld, factorisations "
                          "%lld\n",
                          &steps, &rejected, &funs, &jacobians, &factorisations),
              5);
    // Seven evaluations per attempt, one at the end of each step and one at the start; a Jacobian at the start and
    // at the end of each step; a factorisation per attempt.
    EXPECT_EQ(funs, 7 * (steps + rejected) + steps + 1);
    EXPECT_EQ(jacobians, steps + 1);
    EXPECT_EQ(factorisations, steps + rejected);
    const std::vector<double> expected = LastSample(ReadWholeFile(dir.path + "/plain.txt"));
    const std::vector<double> computed = LastSample(ReadWholeFile(dir.path + "/rodas.txt"));
    ASSERT_EQ(expected.size(), 9u);
    ASSERT_EQ(computed.size(), 9u);
    EXPECT_NEAR(computed[0], expected[0], 1e-9); // the same sample time
    for (int i = 1; i < 9; i++) EXPECT_NEAR(computed[i], expected[i], 1e-4 * std::fabs(expected[i])) << i;
}

// A write that fails (here a file-size limit) ends the run with a message and 2; an earlier file of that name
// stays as it was, and no temporary file is left.
TEST(Options, SaveKeepsTheEarlierFileWhenWritingFails) {
    ScratchDir dir;
    dir.Write("run.dat", ShortRunFile());
    dir.Write("run.txt", "an earlier trajectory\n");
    ProgramRun run =
        RunKinovex({"--save", "run.txt", "--no-window", "run.dat"}, {.workDir = dir.path, .fileSizeLimit = 4096});
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.err, "kinovex: run.txt: the trajectory cannot be written (File too large); a file of that name is "
                       "left as it was\n");
    EXPECT_NE(run.out.find("Calculation complete"), std::string::npos);
    EXPECT_EQ(run.out.find("Search Max&Min"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(dir.path + "/run.txt"), "an earlier trajectory\n");
    EXPECT_EQ(FilesIn(dir.path), 2); // run.dat and run.txt
}

namespace {

// What the analysis of the short run says on standard error.
const std::string ShortRunAnalysis = "Ce(IV): fewer than two maxima in the run (1): too short for a period\n";

// What identifies a node: the same inode, kind and device numbers after the run show that it was not replaced.
struct Node {
    ino_t inode;
    mode_t kind;
    dev_t device;
    bool operator==(const Node &) const = default;
};
Node NodeOf(const std::string &path) {
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
    return {info.st_ino, info.st_mode & S_IFMT, info.st_rdev};
}

// Reads what a FIFO or a socket of the folder is given, on a thread of its own, until its writer closes it. The
// thread waits in slices of 50 ms, so that Release ends it also when no writer came, or went elsewhere.
struct StreamReader {
    std::string path;
    bool socket;
    int listener = -1;
    std::string received;
    std::atomic<bool> stop{false};
    std::thread thread;

    StreamReader(const std::string &path, bool socket) : path(path), socket(socket) {
        if (socket) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
            listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            EXPECT_EQ(bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
            EXPECT_EQ(listen(listener, 1), 0);
        } else {
            EXPECT_EQ(mkfifo(path.c_str(), 0644), 0);
        }
        // A FIFO opened without waiting reports its end (POLLHUP) only once a writer has come and gone.
        thread = std::thread([this] {
            int from = this->socket ? -1 : open(this->path.c_str(), O_RDONLY | O_NONBLOCK);
            for (;;) {
                const bool stopping = stop.load();
                pollfd wait = {from >= 0 ? from : listener, POLLIN, 0};
                if (poll(&wait, 1, 50) == 0) {
                    if (stopping) break;
                    continue;
                }
                if (from < 0) {
                    from = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK);
                    continue;
                }
                char bytes[65536];
                const ssize_t got = read(from, bytes, sizeof bytes);
                if (got == 0) break;
                if (got > 0) received.append(bytes, static_cast<size_t>(got));
            }
            if (from >= 0) close(from);
        });
    }
    void Release() {
        stop = true;
        thread.join();
        if (listener >= 0) close(listener);
    }
};

} // namespace

// --save naming a FIFO or a socket streams the trajectory into it: its reader gets the whole text that a file
// would hold, and the node stays, with no temporary file beside it.
TEST(Options, SaveStreamsIntoAFifoOrASocket) {
    ScratchDir dir;
    dir.Write("run.dat", ShortRunFile());
    ProgramRun reference = RunKinovex({"--save", "file.txt", "--no-window", "run.dat"}, {.workDir = dir.path});
    ASSERT_EQ(reference.exitCode, 0);
    const std::string text = ReadWholeFile(dir.path + "/file.txt");
    for (const bool socket : {false, true}) {
        SCOPED_TRACE(socket ? "a socket" : "a FIFO");
        const std::string name = socket ? "run.socket" : "run.fifo";
        StreamReader reader(dir.path + "/" + name, socket);
        const Node node = NodeOf(dir.path + "/" + name);
        const std::vector<std::string> entries = EntriesIn(dir.path);
        ProgramRun run = RunKinovex({"--save", name, "--no-window", "run.dat"}, {.workDir = dir.path});
        reader.Release();
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, ShortRunAnalysis);
        EXPECT_EQ(MaskElapsedTimes(run.out), MaskElapsedTimes(reference.out));
        EXPECT_TRUE(reader.received == text) << reader.received.size() << " bytes of " << text.size();
        EXPECT_TRUE(NodeOf(dir.path + "/" + name) == node);
        EXPECT_EQ(EntriesIn(dir.path), entries);
    }
}

// --save naming a character device writes into it: the null device takes the text, the full device refuses it
// with the system's reason and 2, and no message claims an earlier file was kept. The device stays the same node.
// As root, the devices are made in the scratch folder, so that a fault here could never replace the system's;
// others cannot create anything in /dev, so they use the system's own.
TEST(Options, SaveWritesACharacterDeviceInPlace) {
    ScratchDir dir;
    dir.Write("run.dat", ShortRunFile());
    const struct {
        const char *device;
        unsigned minor; // of the memory devices' major 1
        int exitCode;
        std::string err; // %s: the name given
    } cases[] = {
        {"null", 3, 0, ShortRunAnalysis},
        {"full", 7, 2, "kinovex: %s: the trajectory cannot be written (No space left on device)\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.device);
        std::string name = std::string("/dev/") + c.device;
        if (geteuid() == 0) {
            name = dir.path + "/" + c.device;
            if (mknod(name.c_str(), S_IFCHR | 0666, makedev(1, c.minor)) != 0)
                GTEST_SKIP() << "no device can be made here (" << std::strerror(errno) << "), and the system's "
                             << "are not for a test run as root";
        }
        const std::string folder = name.substr(0, name.rfind('/'));
        const Node node = NodeOf(name);
        const std::vector<std::string> entries = EntriesIn(folder);
        ProgramRun run = RunKinovex({"--save", name, "--no-window", "run.dat"}, {.workDir = dir.path});
        EXPECT_EQ(run.exitCode, c.exitCode);
        char err[512];
        std::snprintf(err, sizeof err, c.err.c_str(), name.c_str());
        EXPECT_EQ(run.err, err);
        EXPECT_NE(run.out.find("Calculation complete"), std::string::npos);
        EXPECT_TRUE(NodeOf(name) == node);
        EXPECT_EQ(EntriesIn(folder), entries);
    }
}

namespace {

// The doubles of a --save file in the text format, row by row, as from_chars reads them, after the header.
std::vector<double> TextFileValues(const std::string &text) {
    std::vector<double> values;
    const char *at = text.c_str() + text.find('\n') + 1, *end = text.c_str() + text.size();
    while (at < end) {
        double value = 0;
        const std::from_chars_result read = std::from_chars(at, end, value);
        if (read.ec != std::errc()) break;
        values.push_back(value);
        at = read.ptr + 1; // over the blank or the line end
    }
    return values;
}

// The README's recipes for reading the two formats with pandas and numpy. For each, one line: its name, the column
// names it gives, and the number of rows; then a line of every value as float.hex(), row by row.
const char Recipes[] = R"(import numpy as np
import pandas as pd
names = ['t', 'Br-', 'HBrO2', 'HOBr', 'BrO2', 'Ce(IV)', 'Br2', 'MA', 'Br']
recipes = [
    ('pandas CSV', pd.read_csv('run.csv')),
    ('pandas CSV exact', pd.read_csv('run.csv', float_precision='round_trip')),
    ('numpy CSV', np.loadtxt('run.csv', delimiter=',', skiprows=1)),
    ('pandas text exact', pd.read_csv('run.txt', sep=' ', comment='#', names=names, float_precision='round_trip')),
    ('numpy text', np.loadtxt('run.txt')),
]
for name, read in recipes:
    columns = ','.join(read.columns) if isinstance(read, pd.DataFrame) else '-'
    values = np.asarray(read, dtype=float)
    print(name, columns, values.shape[0])
    print(' '.join(float(value).hex() for value in values.ravel()))
)";

} // namespace

// --save FILE.csv: a plain header of names and comma-separated numbers, which pandas' read_csv reads with no
// options: the same names and rows. Its default float converter is not correctly rounded (pandas 1.5 reads some
// of the numbers a few thousand units in the last place off, whatever the number of digits), so the README's
// recipe for the exact values names the round-trip converter. That recipe, numpy's, and those for the text format
// give the run's doubles bit for bit: the values of the text file as from_chars reads them.
TEST(Options, SaveAsCsvReadsBackInPandasAndNumpy) {
    ASSERT_EQ(std::system("/usr/bin/python3 -c 'import pandas' 2>/dev/null"), 0)
        << "pandas is missing: scripts/install-deps installs it (Debian package python3-pandas)";
    ScratchDir dir;
    dir.Write("run.dat", ShortRunFile());
    dir.Write("recipes.py", Recipes);
    ProgramRun text = RunKinovex({"--save", "run.txt", "--no-window", "run.dat"}, {.workDir = dir.path});
    ProgramRun csv = RunKinovex({"--save", "run.csv", "--no-window", "run.dat"}, {.workDir = dir.path});
    ASSERT_EQ(csv.exitCode, 0);
    EXPECT_EQ(csv.err, ShortRunAnalysis);
    EXPECT_EQ(MaskElapsedTimes(csv.out), MaskElapsedTimes(text.out));
    EXPECT_EQ(ReadWholeFile(dir.path + "/run.csv").substr(0, 39), "t,Br-,HBrO2,HOBr,BrO2,Ce(IV),Br2,MA,Br\n");
    const std::vector<double> expected = TextFileValues(ReadWholeFile(dir.path + "/run.txt"));
    ASSERT_EQ(expected.size(), 199u * 9);
    const std::string command = "cd '" + dir.path + "' && /usr/bin/python3 recipes.py >read.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadWholeFile(dir.path + "/read.txt");

    const std::string names = "t,Br-,HBrO2,HOBr,BrO2,Ce(IV),Br2,MA,Br";
    const struct {
        const char *recipe;
        std::string columns; // "-": an array, without names
        bool exact;
    } cases[] = {
        {"pandas CSV", names, false},       {"pandas CSV exact", names, true}, {"numpy CSV", "-", true},
        {"pandas text exact", names, true}, {"numpy text", "-", true},
    };
    std::istringstream read(ReadWholeFile(dir.path + "/read.txt"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.recipe);
        std::string line, values;
        ASSERT_TRUE(std::getline(read, line) && std::getline(read, values));
        EXPECT_EQ(line, std::string(c.recipe) + " " + c.columns + " 199");
        if (!c.exact) continue;
        const char *next = values.c_str();
        int differing = 0;
        for (const double value : expected) {
            char *end = nullptr;
            const double got = std::strtod(next, &end); // the hexadecimal form, exactly
            differing += end == next || std::bit_cast<uint64_t>(got) != std::bit_cast<uint64_t>(value);
            next = end;
        }
        EXPECT_EQ(differing, 0);
        EXPECT_EQ(*next, '\0');
    }
}

// A parameter line over 78 characters: one warning and the count on stderr, standard output as it was. Here the
// line's rest is taken for DeltaSolve, 0, so the samples do not vary, and the warning is named again as the cause.
TEST(Options, WarnsAboutALongParameterLineOnStderrOnly) {
    ScratchDir dir;
    const std::string text = DefaultFileWith("30000", "30000" + std::string(80, ' ') + "; samples");
    dir.Write("long.dat", text);
    ProgramRun run = RunKinovex({"long.dat", "--no-window"}, {.workDir = dir.path, .timeoutSeconds = 5});
    const std::string start = Banner + "BegRange =  1050, NumPoints =  30000, DeltaSolve = 0.00,";
    EXPECT_EQ(run.out.substr(0, start.size()), start); // the rest of the line was read as DeltaSolve
    size_t line = 1 + std::count(text.begin(), text.begin() + text.find("30000 "), '\n');
    EXPECT_EQ(run.err, "kinovex: long.dat: line " + std::to_string(line) +
                           " is longer than 78 characters: its rest is read as the next value, and every value "
                           "after it shifts by one\nkinovex: 1 line of long.dat looks wrong; see above\n"
                           "Ce(IV): fewer than two maxima in the run (0): too short for a period\n"
                           "kinovex: the first line that looks wrong may be why: long.dat: line " +
                           std::to_string(line) +
                           " is longer than 78 characters: its rest is read as the next value, and every value "
                           "after it shifts by one\n");
}

// Each kind of slip in a hand-edited file: its line on stderr, the count at the end of the echo, and standard
// output as it always was (the values read as they always were: every file here is refused for its Precision
// right after the echo).
TEST(Options, WarnsAboutSlipsOfAHandEditedFileOnStderrOnly) {
    // The echo when k[16]'s line is taken by a line without a number: k[16] is 0 and each value after it comes
    // from the line meant for the one before.
    const std::string shiftedFromK16 = "k[ 0] = 7.200000E-001    k[ 8] = 1.000000E+006    c[ 0] = 4.000000E-002\n"
                                       "k[ 1] = 1.800000E+006    k[ 9] = 2.300000E-001    c[ 1] = 1.000000E-006\n"
                                       "k[ 2] = 2.520000E+001    k[10] = 3.200000E+009    c[ 2] = 1.000000E-009\n"
                                       "k[ 3] = 4.800000E+004    k[11] = 3.200000E+000    c[ 3] = 1.000000E-008\n"
                                       "k[ 4] = 3.000000E+003    k[12] = 4.200000E+007    c[ 4] = 1.000000E-010\n"
                                       "k[ 5] = 9.600000E+009    k[13] = 8.900000E+003    c[ 5] = 1.000000E-006\n"
                                       "k[ 6] = 2.900000E+001    k[14] = 9.700000E+001    c[ 6] = 1.000000E-008\n"
                                       "k[ 7] = 5.000000E+009    k[15] = 5.000000E-003    c[ 7] = 1.000000E-010\n"
                                       "k[16] = 0.000000E+000\n"
                                       "k[17] = 4.000000E-002\n";
    const std::string k16Comment = "; k[16]: [MA], malonic acid (M), held constant";
    auto echo = [](const std::string &runLine, const std::string &constants) {
        return Banner + "BegRange =  1050, NumPoints = " + runLine + ", Precision = 1.00E-016\n" + constants + TooTight;
    };
    const std::string asAlways = " 30000, DeltaSolve = 0.10";
    const std::string noDeltaSolve = " 30000, DeltaSolve = 0.00";
    auto count = [](int lines) {
        return "kinovex: " + std::to_string(lines) + (lines == 1 ? " line of run.dat looks" : " lines of run.dat look") +
               " wrong; see above\n";
    };
    std::string negativeK16 = DefaultEchoOfConstants;
    negativeK16.replace(negativeK16.find("k[16] = 4.000000E-002"), 21, "k[16] = -5.000000E-002");
    std::string negativeC7 = DefaultEchoOfConstants;
    negativeC7.replace(negativeC7.find("c[ 7] = 1.000000E-014"), 21, "c[ 7] = -1.000000E-014");

    const struct {
        const char *what;
        std::vector<std::pair<std::string, std::string>> edits; // value lines replaced, on top of Precision 1e-16
        std::string out;
        std::string err;
    } cases[] = {
        {"a blank line before k[16]", {{"0.04", "\n0.04"}}, echo(asAlways, shiftedFromK16),
         "kinovex: run.dat: line 60 is blank, and a blank line is a value line: k[16] is read as 0 from it\n" +
             count(1)},
        {"a comment after a blank", {{k16Comment, " " + k16Comment}}, echo(asAlways, shiftedFromK16),
         "kinovex: run.dat: line 59 starts with blanks before its ';', so it is no comment: k[16] is read as 0 "
         "from it\n" +
             count(1)},
        {"a decimal comma", {{"0.1", "0,05"}}, echo(noDeltaSolve, DefaultEchoOfConstants),
         "kinovex: run.dat: line 15: '0,05' is read as DeltaSolve = 0\n" + count(1)},
        {"the letter O for a zero", {{"0.1", "O.1"}}, echo(noDeltaSolve, DefaultEchoOfConstants),
         "kinovex: run.dat: line 15: 'O.1' is not a number: DeltaSolve is read as 0\n" + count(1)},
        {"an exponent in NumPoints", {{"30000", "3e4"}},
         echo("     3, DeltaSolve = 0.10", DefaultEchoOfConstants),
         "kinovex: run.dat: line 13: '3e4' is read as NumPoints = 3\n" + count(1)},
        {"a negative rate constant", {{"0.04", "-0.05"}}, echo(asAlways, negativeK16),
         "kinovex: run.dat: line 60: k[16] = -5.000000E-002 is negative\n" + count(1)},
        {"a zero DeltaSolve", {{"0.1", "0"}}, echo(noDeltaSolve, DefaultEchoOfConstants),
         "kinovex: run.dat: line 15: DeltaSolve = 0: every sample is taken at the same time\n" + count(1)},
        {"remarks, a whole number with a point, hexadecimal: nothing looks wrong",
         {{"1050", "1050 ; s"}, {"30000", "30000.0\tsamples"}, {"0.1", "0x1.999999999999ap-4"}},
         echo(asAlways, DefaultEchoOfConstants), ""},
        {"two slips and the count; c[7]'s line, pushed out by the blank line, is not read",
         {{"0.1", "O.1"}, {"1e-14", "-1e-14"}, {"0.04", "\n0.04"}}, echo(noDeltaSolve, shiftedFromK16),
         "kinovex: run.dat: line 15: 'O.1' is not a number: DeltaSolve is read as 0\n"
         "kinovex: run.dat: line 60 is blank, and a blank line is a value line: k[16] is read as 0 from it\n" +
             count(2)},
        {"a negative concentration", {{"1e-14", "-1e-14"}}, echo(asAlways, negativeC7),
         "kinovex: run.dat: line 81: c[7] = -1.000000E-014 is negative\n" + count(1)},
    };
    for (const auto &c : cases) {
        std::string text = TooTightFile();
        for (const auto &[old, replacement] : c.edits) text = WithLine(text, old, replacement);
        ExpectRun({c.what, {"run.dat"}, {{"run.dat", text}}, c.out, 2, c.err});
    }
}

// Samples that do not vary, from a file with a slip: after "I am sorry, ..." the first slip is named again as the
// likely cause. Without a slip the ending is as it always was.
TEST(Options, NamesASlipAsTheLikelyCauseOfSamplesThatDoNotVary) {
    const std::string shortRun = WithLine(DefaultFileWith("1050", "10"), "30000", "200");
    const std::string sorry = "I am sorry, you have only the attracting point.\n";
    const struct {
        const char *what;
        std::string deltaSolve;
        std::string err;
    } cases[] = {
        {"DeltaSolve 'O.1'", "O.1",
         "kinovex: run.dat: line 15: 'O.1' is not a number: DeltaSolve is read as 0\n"
         "kinovex: 1 line of run.dat looks wrong; see above\n"
         "Ce(IV): fewer than two maxima in the run (0): too short for a period\n"
         "kinovex: the first line that looks wrong may be why: run.dat: line 15: 'O.1' is not a number: DeltaSolve "
         "is read as 0\n"},
        {"DeltaSolve 0", "0",
         "kinovex: run.dat: line 15: DeltaSolve = 0: every sample is taken at the same time\n"
         "kinovex: 1 line of run.dat looks wrong; see above\n"
         "Ce(IV): fewer than two maxima in the run (0): too short for a period\n"
         "kinovex: the first line that looks wrong may be why: run.dat: line 15: DeltaSolve = 0: every sample is "
         "taken at the same time\n"},
    };
    for (const auto &c : cases) {
        ScratchDir dir;
        dir.Write("run.dat", WithLine(shortRun, "0.1", c.deltaSolve));
        const ProgramRun run = RunKinovex({"--no-window", "run.dat"}, {.workDir = dir.path});
        EXPECT_EQ(run.exitCode, 1) << c.what;
        ASSERT_GE(run.out.size(), sorry.size()) << c.what;
        EXPECT_EQ(run.out.substr(run.out.size() - sorry.size()), sorry) << c.what;
        EXPECT_EQ(run.err, c.err) << c.what;
    }
    // Concentrations that are all zero do not move either, and the file has no slip: no cause is named.
    std::string still = shortRun;
    for (const char *c : {"1e-6", "1e-9", "1e-8", "1e-10", "1e-6", "1e-8", "1e-10", "1e-14"})
        still.replace(still.rfind("\n" + std::string(c) + "\n") + 1, std::strlen(c), "0");
    ScratchDir dir;
    dir.Write("run.dat", still);
    const ProgramRun run = RunKinovex({"--no-window", "run.dat"}, {.workDir = dir.path});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out.substr(run.out.size() - sorry.size()), sorry);
    EXPECT_EQ(run.err, "Ce(IV): steady state at 0.0000e+00 mol/L\n");
}

// Without a display the line that says so comes at once, before the simulation: here a transient of hours, stopped
// after two seconds, has already said it; --no-window keeps it quiet.
TEST(Options, SaysThereIsNoDisplayBeforeTheSimulation) {
    ScratchDir dir;
    dir.Write("long.dat", DefaultFileWith("1050", "1e8"));
    ProgramRun run = RunKinovex({"long.dat"}, {.workDir = dir.path, .timeoutSeconds = 2});
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(run.err, NoDisplay);
    EXPECT_NE(run.out.find("\nCalculate begining range: 100000000.00"), std::string::npos) << run.out;
    ProgramRun quiet = RunKinovex({"--no-window", "long.dat"}, {.workDir = dir.path, .timeoutSeconds = 1});
    EXPECT_TRUE(quiet.timedOut);
    EXPECT_EQ(quiet.err, "");
}
