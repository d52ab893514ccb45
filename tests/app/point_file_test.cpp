// The point-file import: its console text through the real binary, and the records it fills.
#include "app/point_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "support/captured_console.h"
#include "support/data_run.h"

namespace {

// Lines of groups "t x y z" for i = 0 .. count - 1, the coordinates varying with i.
std::string Groups(int count) {
    std::string text;
    char line[80];
    for (int i = 0; i < count; i++) {
        std::snprintf(line, sizeof line, "%d %d.5 %d %d\n", i, i, 2 * i, -(i % 7));
        text += line;
    }
    return text;
}

// The counts written while reading, every 100 groups, up to count.
std::string Counts(int count) {
    std::string text;
    for (int n = 100; n <= count; n += 100) text += "\r " + std::to_string(n);
    return text;
}

const std::string ThreeGroups = "0 2 10 -1\n1 4 20 -3\n2 3 30 -2\n";
const std::string ThreeGroupsRanges = "Search Max&Min\n"
                                      "Min[1]=2.000000E+000 Max[1]=4.000000E+000\n"
                                      "Min[5]=1.000000E+001 Max[5]=3.000000E+001\n"
                                      "Min[6]=-3.000000E+000 Max[6]=-1.000000E+000\n"
                                      "Min[8]=0.000000E+000 Max[8]=2.000000E+000\n";
const std::string Refusal = "I am sorry, you have only the attracting point.\n";
const std::string ToGraph = "Stretching\nGo to graph\n";

struct ImportCase {
    const char *what;
    std::string file;
    int counts;       // groups read, for the counts written while reading
    std::string text; // after "Opening file\nReading file\n" and the counts
    int exitCode;     // -1: not looked at (the viewer's, when the run gets that far)
};

void ExpectImport(const ImportCase &c) {
    ScratchDir dir;
    dir.Write("points.txt", c.file);
    ProgramRun run = RunKinovex({"points.txt", "x"}, {.workDir = dir.path});
    EXPECT_FALSE(run.timedOut) << c.what;
    std::string text = DataPhaseText(run.out, "Opening file");
    // The counts apart from the rest, so that a failure shows the lines that matter, not 10,000 counts.
    const std::string start = "Opening file\nReading file\n" + Counts(c.counts);
    bool startsRight = text.compare(0, start.size(), start) == 0;
    EXPECT_TRUE(startsRight) << c.what << ": not the counts up to " << c.counts;
    if (startsRight) {
        EXPECT_EQ(text.substr(start.size()), c.text) << c.what;
    }
    if (c.exitCode >= 0) {
        EXPECT_EQ(run.exitCode, c.exitCode) << c.what;
    }
}

TEST(PointFileRun, WritesItsCountAndTheRangesOfWhatItRead) {
    const ImportCase cases[] = {
        {"three groups with a final line end", ThreeGroups, 0, "\n3 points is readout\n" + ThreeGroupsRanges + ToGraph,
         -1},
        {"the last group kept without a final line end", ThreeGroups.substr(0, ThreeGroups.size() - 1), 0,
         "\n3 points is readout\n" + ThreeGroupsRanges + ToGraph, -1},
        {"eight numbers on a line, blanks, tabs and CR LF as separators",
         "0 2 10 -1   1 4 20 -3\r\n\t2\n3\n30\n-2\r\n", 0, "\n3 points is readout\n" + ThreeGroupsRanges + ToGraph, -1},
        {"an empty file: no point, record 0 reads zeros", "", 0,
         "\n0 points is readout\nSearch Max&Min\n"
         "Min[1]=0.000000E+000 Max[1]=0.000000E+000\nMin[5]=0.000000E+000 Max[5]=0.000000E+000\n"
         "Min[6]=0.000000E+000 Max[6]=0.000000E+000\nMin[8]=0.000000E+000 Max[8]=0.000000E+000\n" +
             Refusal,
         1},
        {"one group has no range", "7 1.5 -2 3e2\n", 0,
         "\n1 points is readout\nSearch Max&Min\n"
         "Min[1]=1.500000E+000 Max[1]=1.500000E+000\nMin[5]=-2.000000E+000 Max[5]=-2.000000E+000\n"
         "Min[6]=3.000000E+002 Max[6]=3.000000E+002\nMin[8]=0.000000E+000 Max[8]=0.000000E+000\n" +
             Refusal,
         1},
        {"a final group cut short is left out, with a line", ThreeGroups + "3 9 9", 0,
         "\n3 points is readout\nThe file ends inside a point: 3 of its four numbers are given; that point is left "
         "out\n" +
             ThreeGroupsRanges + ToGraph,
         -1},
        {"text that is not a number ends the reading there", ThreeGroups + "3 9 abc,d 9\n4 1 1 1\n", 0,
         "\n3 points is readout\nLine 4: 'abc,d' is not a number; the rest of the file is not read\n" +
             ThreeGroupsRanges + ToGraph,
         -1},
        {"binary data is shown as printable characters", ThreeGroups + "3 9 \x7f" "ELF\x02\xc3\xa9\x01x 9\n", 0,
         "\n3 points is readout\nLine 4: '?ELF????x' is not a number; the rest of the file is not read\n" +
             ThreeGroupsRanges + ToGraph,
         -1},
        {"the syntax of %le: signs, exponents, hexadecimal, inf and nan", "+0 2e0 0x1.4p3 -1\n-1e-1 0x4 20. -3E0\n"
         "inf 3 3e1 -0x2p0\nnan 1 1 1\n", 0,
         "\n4 points is readout\nSearch Max&Min\n"
         "Min[1]=1.000000E+000 Max[1]=4.000000E+000\nMin[5]=1.000000E+000 Max[5]=3.000000E+001\n"
         "Min[6]=-3.000000E+000 Max[6]=1.000000E+000\nMin[8]=0.000000E+000 Max[8]=3.000000E+000\n" +
             ToGraph,
         -1},
        {"250 groups: counts 100 and 200 on one line", Groups(250), 250,
         "\n250 points is readout\nSearch Max&Min\n"
                       "Min[1]=5.000000E-001 Max[1]=2.495000E+002\nMin[5]=0.000000E+000 Max[5]=4.980000E+002\n"
                       "Min[6]=-6.000000E+000 Max[6]=0.000000E+000\nMin[8]=0.000000E+000 Max[8]=2.490000E+002\n" +
                       ToGraph,
         -1},
    };
    for (const ImportCase &c : cases) ExpectImport(c);
}

// The buffer holds 1,000,000 points: a file of exactly that many is read whole, even without its last line end or
// with comment lines after it; of a longer one the rest is not read, and a line says so.
TEST(PointFileRun, ReadsUpToTheMillionPointsOfItsBuffer) {
    const std::string million = Groups(1000000);
    const std::string ranges = "Search Max&Min\n"
                               "Min[1]=5.000000E-001 Max[1]=9.999995E+005\nMin[5]=0.000000E+000 Max[5]=1.999998E+006\n"
                               "Min[6]=-6.000000E+000 Max[6]=0.000000E+000\nMin[8]=0.000000E+000 Max[8]=9.999990E+005\n";
    const ImportCase cases[] = {
        {"exactly 1,000,000 groups, no final line end", million.substr(0, million.size() - 1), 1000000,
         "\n1000000 points is readout\n" + ranges + ToGraph, -1},
        {"exactly 1,000,000 groups, then comment lines and blanks: nothing is cut",
         million + "# the end\n\n  # written by a script\n", 1000000,
         "\n1000000 points is readout\n" + ranges + ToGraph, -1},
        {"1,000,000 groups, a comment, then more data", million + "# more\n2 3 4 5\n", 1000000,
         "\n1000000 points is readout\n"
         "Only the first 1000000 points are read; the rest of the file is not read\n" +
             ranges + ToGraph,
         -1},
        {"more than 1,000,000 groups", million + "1 -5e9 -5e9 -5e9\n2 3 4 5\n", 1000000,
         "\n1000000 points is readout\n"
                           "Only the first 1000000 points are read; the rest of the file is not read\n" +
             ranges + ToGraph,
         -1},
    };
    for (const ImportCase &c : cases) ExpectImport(c);
}

TEST(PointFileRun, EndsWithMinusOneWhenItsBufferCannotBeHad) {
    if (!AddressLimitUsable) GTEST_SKIP() << NoAddressLimit;
    ScratchDir dir;
    dir.Write("points.txt", ThreeGroups);
    ProgramRun run = RunKinovex({"points.txt", "x"}, {.workDir = dir.path, .addressLimit = NoPointMemoryLimit()});
    EXPECT_EQ(DataPhaseText(run.out, "Opening file"), "Opening file\nUnable to allocate memory\n\n");
    EXPECT_EQ(run.exitCode, 255);
}

// The import called in this process, into a point set of the test's own.
class PointFileImport : public testing::Test {
protected:
    PointSet points;
    // Imports text as a point file, its console text set aside; returns the PointCount.
    int Import(const std::string &text) {
        ScratchDir dir;
        std::string path = dir.Write("points.txt", text);
        CapturedConsole captured;
        PointFileRead read = ReadPointFile(path.c_str(), points, captured.console());
        EXPECT_EQ(read.outcome, PointFileOutcome::Read);
        return points.PointCount;
    }
};

// The coordinates as single-precision values of the numbers read, the index of the point as its colour, and the
// records counted.
TEST_F(PointFileImport, FillsOneRecordPerGroupWithItsIndexAsColour) {
    ASSERT_EQ(Import("0.5 0.1 -2.5e-3 3.4e38\n1 7 8 9\n2 3 4"), 2);
    const PointRecord *r = points.PointBuffer.get();
    EXPECT_EQ(r[0].v[0], static_cast<float>(0.1)); // rounded from the double, as "%le" then a float would
    EXPECT_EQ(r[0].v[1], static_cast<float>(-2.5e-3));
    EXPECT_EQ(r[0].v[2], static_cast<float>(3.4e38)); // just inside the float range
    EXPECT_EQ(r[0].v[3], 0.0f);
    EXPECT_EQ(r[1].v[0], 7.0f);
    EXPECT_EQ(r[1].v[3], 1.0f);
}

// The buffer is not cleared, and memory handed out again may still hold the points of an earlier import; record 0,
// where the range search starts even when the file gives no point, reads zeros then.
TEST_F(PointFileImport, SetsRecordZeroToZerosWhenTheFileGivesNoPoint) {
    for (int i = 0; i < 2; i++) ASSERT_EQ(Import("1 9 9 9\n"), 1);
    ASSERT_EQ(Import(""), 0);
    for (float v : points.PointBuffer[0].v) EXPECT_EQ(v, 0.0f);
}

// A file that cannot be opened is left to the caller to report, with the reason of the failed open.
TEST_F(PointFileImport, HandsBackWhyTheFileCannotBeOpened) {
    ScratchDir dir;
    CapturedConsole captured;
    PointFileRead read = ReadPointFile((dir.path + "/missing.txt").c_str(), points, captured.console());
    EXPECT_EQ(read.outcome, PointFileOutcome::NotOpened);
    EXPECT_EQ(read.openError, ENOENT);
    EXPECT_EQ(captured.out, "Opening file\n");
    EXPECT_EQ(points.PointCount, 0);
}

// The file is read through a window of 1 MiB. A number that begins in it with more than 4 KiB to go but runs over
// its end (here one of 6,000 characters, as "%le" takes any length) is read again whole after the window moves on.
TEST_F(PointFileImport, TakesANumberThatRunsOverTheEndOfItsReadWindow) {
    const size_t window = 1 << 20, numberStart = window - 5000;
    std::string text;
    int groups = 0;
    for (; text.size() + 16 < numberStart; groups++) text += "1 2 3 4\n";
    text += std::string(numberStart - 2 - text.size(), ' ') + "5 ";
    text += "1.25" + std::string(6000, '0') + " 7 8\n9 10 11 12\n";
    ASSERT_EQ(Import(text), groups + 2);
    const PointRecord &cut = points.PointBuffer[groups], &after = points.PointBuffer[groups + 1];
    EXPECT_EQ(cut.v[0], 1.25f);
    EXPECT_EQ(cut.v[2], 8.0f);
    EXPECT_EQ(after.v[0], 10.0f);
}


// The example point file reads whole and has a range in every coordinate.
TEST(PointFileRun, ReadsTheExampleLorenzFile) {
    ScratchDir dir;
    ProgramRun run = RunKinovex({std::string(KINOVEX_SOURCE_DIR) + "/examples/lorenz.txt", "x"}, {.workDir = dir.path});
    std::string text = DataPhaseText(run.out, "Opening file");
    EXPECT_NE(text.find(Counts(20000) + "\n20000 points is readout\nSearch Max&Min\n"), std::string::npos);
    EXPECT_NE(text.find("Min[8]=0.000000E+000 Max[8]=1.999900E+004\n" + ToGraph), std::string::npos) << text;
}


// A directory opens for reading but cannot be read: the error ends the reading with its line.
TEST(PointFileRun, StopsAtAReadErrorWithItsNumber) {
    ScratchDir dir;
    ProgramRun run = RunKinovex({dir.path, "x"}, {.workDir = dir.path});
    const std::string text = DataPhaseText(run.out, "Opening file");
    EXPECT_EQ(text.substr(0, text.find("Search Max&Min")),
              "Opening file\nReading file\n\n0 points is readout\n"
              "Line 1: the file cannot be read further (error #21); the rest of the file is not read\n");
    EXPECT_EQ(run.exitCode, 1);
}

} // namespace
