// The real kinovex binary: its whole console output and exit code for each mode and each early end.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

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
    const std::string points = "0 2 10 -1\n1 4 20 -3\n2 3 30 -2\n";
    const std::string import = Banner + "Opening file\nReading file\n\n3 points is readout\nSearch Max&Min\n"
                                        "Min[1]=2.000000E+000 Max[1]=4.000000E+000\n"
                                        "Min[5]=1.000000E+001 Max[5]=3.000000E+001\n"
                                        "Min[6]=-3.000000E+000 Max[6]=-1.000000E+000\n"
                                        "Min[8]=0.000000E+000 Max[8]=2.000000E+000\nStretching\n";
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
        {{"--size", "700"}, "--size sets the size of --png FILE"},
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
