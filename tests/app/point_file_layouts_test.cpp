// Point files as other programs write them, read by columns or in groups, and the faults a few bad values or a
// failing disk used to cause: the records, the column names, the stop lines and the diagnostics.
#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/point_file.h"
#include "support/captured_console.h"
#include "support/data_run.h"
#include "support/run_program.h"

namespace {

// One import in this process: the console text, the names and the records.
struct Imported {
    CapturedConsole console;
    PointSet points;
    PointFileRead read = {};
    std::string path;

    float At(int i, int f) const { return points.PointBuffer[i].v[f]; }
    std::string Name(int k) const { return read.names.name[k]; }
};

void Import(Imported &into, const std::string &text, ColumnSelection columns) {
    ScratchDir dir;
    into.path = dir.Write("data.txt", text);
    into.read = ReadPointFile(into.path.c_str(), into.points, into.console.console(), columns);
    ASSERT_EQ(into.read.outcome, PointFileOutcome::Read);
}

// The console text after the counts: from "N points is readout" on.
std::string AfterCounts(const std::string &out) {
    size_t at = out.rfind('\n', out.find(" points is readout"));
    return at == std::string::npos ? out : out.substr(at + 1);
}

// What numpy's savetxt writes with a header: "# " and the names, then "%.18e" values, blank-separated.
const std::string NumpyFiveColumns = "# t x y z w\n"
                                     "0.000000000000000000e+00 1.500000000000000000e+00 -2.000000000000000000e+00 "
                                     "3.000000000000000000e+02 7.000000000000000000e+00\n"
                                     "1.000000000000000000e-01 2.500000000000000000e+00 -4.000000000000000000e+00 "
                                     "1.000000000000000000e+02 8.000000000000000000e+00\n";

TEST(PointFileColumns, ReadsNumpySavetxtWithItsHeaderAndFiveColumns) {
    Imported with;
    Import(with, NumpyFiveColumns, {4, {2, 3, 4, 5}});
    ASSERT_EQ(with.points.PointCount, 2);
    EXPECT_EQ(with.read.names.count, 4);
    EXPECT_EQ(with.Name(0), "x");
    EXPECT_EQ(with.Name(1), "y");
    EXPECT_EQ(with.Name(2), "z");
    EXPECT_EQ(with.Name(3), "w");
    EXPECT_EQ(with.At(0, 0), 1.5f);
    EXPECT_EQ(with.At(0, 2), 300.0f);
    EXPECT_EQ(with.At(1, 1), -4.0f);
    EXPECT_EQ(with.At(1, 3), 8.0f); // the colour from column 5, not the place in the file
    EXPECT_EQ(AfterCounts(with.console.out), "2 points is readout\n");
    EXPECT_EQ(with.console.err, "");

    // Three columns: the colour is the place in the file.
    Imported three;
    Import(three, NumpyFiveColumns, {3, {5, 3, 2}});
    ASSERT_EQ(three.points.PointCount, 2);
    EXPECT_EQ(three.Name(0), "w");
    EXPECT_EQ(three.At(0, 0), 7.0f);
    EXPECT_EQ(three.At(0, 2), 1.5f);
    EXPECT_EQ(three.At(1, 3), 1.0f);
}

// pandas' to_csv: a header line of names, commas, here with CR LF line ends and names in quotes.
TEST(PointFileColumns, ReadsCsvWithAHeaderLineThreeColumnsAndCrLf) {
    Imported csv;
    Import(csv, "\"x\",y,z\r\n1.5,2,3\r\n-1,  4 ,5e1\r\n\r\n7,8,9", {3, {1, 2, 3}});
    ASSERT_EQ(csv.points.PointCount, 3);
    EXPECT_EQ(csv.Name(0), "x");
    EXPECT_EQ(csv.Name(2), "z");
    EXPECT_EQ(csv.At(1, 0), -1.0f);
    EXPECT_EQ(csv.At(1, 1), 4.0f);
    EXPECT_EQ(csv.At(1, 2), 50.0f);
    EXPECT_EQ(csv.At(2, 2), 9.0f); // the last line without a line end
    EXPECT_EQ(csv.At(2, 3), 2.0f);
    EXPECT_EQ(csv.console.err, "");

    // An index column without a name, as to_csv writes by default, counts as column 1.
    Imported indexed;
    Import(indexed, ",t,x,y,z\n0,0.0,1,2,3\n1,0.1,4,5,6\n", {3, {3, 4, 5}});
    ASSERT_EQ(indexed.points.PointCount, 2);
    EXPECT_EQ(indexed.Name(0), "x");
    EXPECT_EQ(indexed.At(1, 2), 6.0f);
}

// A first line of numbers is a point, "# 1 2 3" a comment; without a header no names are given.
TEST(PointFileColumns, TakesAFirstLineOfNumbersAsAPoint) {
    Imported plain;
    Import(plain, "\n  # 9 9 9\n1 2 3\n# a comment\n4 5 6\n", {3, {1, 2, 3}});
    ASSERT_EQ(plain.points.PointCount, 2);
    EXPECT_EQ(plain.read.names.count, 0);
    EXPECT_EQ(plain.At(0, 0), 1.0f);
    EXPECT_EQ(plain.At(1, 0), 4.0f);
}

TEST(PointFileColumns, StopsAtALineThatLacksAColumnOrANumberThere) {
    struct Case {
        const char *what;
        std::string text;
        int points;
        std::string stop;
    } cases[] = {
        {"a field that is not a number", "x y z\n1 2 3\n4 5 6\n7 abc 9\n1 1 1\n", 2,
         "Line 4, column 2: 'abc' is not a number; the rest of the file is not read\n"},
        {"a number with text after it", "1,2,3\n4,5x,6\n", 1,
         "Line 2, column 2: '5x' is not a number; the rest of the file is not read\n"},
        {"an empty field", "1,2,3\n4,,6\n", 1, "Line 2, column 2: '' is not a number; the rest of the file is not read\n"},
        {"too few fields", "1 2 3\n4 5\n7 8 9\n", 1, "Line 2 has 2 fields, no column 3; the rest of the file is not read\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Imported with;
        Import(with, c.text, {3, {1, 2, 3}});
        EXPECT_EQ(with.points.PointCount, c.points);
        EXPECT_EQ(AfterCounts(with.console.out), std::to_string(c.points) + " points is readout\n" + c.stop);
    }
}

// Without --columns: '#' lines are comments; other layouts than four numbers a line are read as before, and one
// warning names the first odd line.
TEST(PointFileGroups, SkipsCommentsAndWarnsOnceAboutLinesOfAnotherCount) {
    struct Case {
        const char *what;
        std::string text;
        int points;
        std::string err; // after "kinovex: <path>: "
    } cases[] = {
        {"numpy's header is a comment, five columns give one warning", NumpyFiveColumns, 2,
         "line 2 holds 5 numbers, not the four of one point (time x y z); the numbers are taken four at a time "
         "across lines: --columns X,Y,Z reads one point per line\n"},
        {"three columns", "1 2 3\n4 5 6\n7 8 9\n10 11 12\n", 3,
         "line 1 holds 3 numbers, not the four of one point (time x y z); the numbers are taken four at a time "
         "across lines: --columns X,Y,Z reads one point per line\n"},
        {"comments and blank lines among groups of four", "# t x y z\n\n0 1 2 3\n   # later\n1 4 5 6\r\n", 2, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Imported groups;
        Import(groups, c.text, {});
        EXPECT_EQ(groups.points.PointCount, c.points);
        EXPECT_EQ(groups.console.err, c.err.empty() ? "" : "kinovex: " + groups.path + ": " + c.err);
    }
}

// Without --columns, a file whose first line (after '#' comments) names columns or holds commas gets one line that
// suggests the columns; read with them, the file gives the points x = 2, 4 and y = 10, 20. Standard output, and
// what is read in groups, are as without the hint.
TEST(PointFileGroups, SuggestsColumnsForOnePointPerLine) {
    struct Case {
        const char *what;
        std::string text;
        std::string err; // after "kinovex: <path>: "; "" for none
        ColumnSelection suggested;
    } cases[] = {
        {"CSV with a header", "t,x,y,z\n0,2,10,-1\n1,4,20,-3\n",
         "looks like one point per line with a header (t,x,y,z): try --columns 2,3,4\n", {3, {2, 3, 4}}},
        {"pandas' to_csv: the index, then the time", ",t,x,y,z\r\n0,0,2,10,-1\r\n1,1,4,20,-3\r\n",
         "looks like one point per line with a header (,t,x,y,z): try --columns 3,4,5\n", {3, {3, 4, 5}}},
        {"numpy's savetxt with commas: a commented header, then numbers",
         "# t,x,y,z\n0.0e+00,2.0e+00,1.0e+01,-1.0e+00\n1.0e+00,4.0e+00,2.0e+01,-3.0e+00\n",
         "looks like one point per line with fields separated by commas: try --columns 2,3,4\n", {3, {2, 3, 4}}},
        {"a header of tab-separated names, the time in any case", "Time\tx\ty\tz\n0\t2\t10\t-1\n1\t4\t20\t-3\n",
         "looks like one point per line with a header (Time x y z): try --columns 2,3,4\n", {3, {2, 3, 4}}},
        {"three columns of numbers with commas", "2,10,-1\n4,20,-3\n",
         "looks like one point per line with fields separated by commas: try --columns 1,2,3\n", {3, {1, 2, 3}}},
        {"a header of three names", "x y z\n2 10 -1\n4 20 -3\n",
         "looks like one point per line with a header (x y z): try --columns 1,2,3\n", {3, {1, 2, 3}}},
        {"groups of four after a commented header: no hint", "# t x y z\n0 2 10 -1\n1 4 20 -3\n", "", {}},
        {"a header too short for three columns: no hint", "x,y\n2,10\n", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Imported groups;
        Import(groups, c.text, {});
        const std::string noPoint = "kinovex: no points were read from " + groups.path + "\n";
        std::string err = groups.console.err;
        if (err.size() >= noPoint.size() && err.substr(err.size() - noPoint.size()) == noPoint)
            err.resize(err.size() - noPoint.size());
        EXPECT_EQ(err, c.err.empty() ? "" : "kinovex: " + groups.path + ": " + c.err);
        if (c.suggested.count == 0) continue;
        Imported byColumns;
        Import(byColumns, c.text, c.suggested);
        ASSERT_EQ(byColumns.points.PointCount, 2);
        EXPECT_EQ(byColumns.At(0, 0), 2.0f);
        EXPECT_EQ(byColumns.At(1, 0), 4.0f);
        EXPECT_EQ(byColumns.At(1, 1), 20.0f);
        EXPECT_EQ(byColumns.console.err, "");
    }
}

// A point with a coordinate that is not finite as a float (nan, inf, 1e39) is left out, so the ranges come from
// the other points; one line on stderr counts them and names the first.
TEST(PointFileGroups, LeavesOutPointsThatAreNotFinite) {
    const std::string text = "0 nan 1 1\n1 1 2 3\n2 2 inf 4\n3 3 4 1e39\n4 4 5 6\nnan 2 3 5\n";
    Imported groups;
    Import(groups, text, {});
    ASSERT_EQ(groups.points.PointCount, 3); // the time is not a coordinate: its nan does not count
    EXPECT_EQ(groups.At(0, 0), 1.0f);
    EXPECT_EQ(groups.At(1, 0), 4.0f);
    EXPECT_EQ(groups.At(2, 3), 2.0f); // the colour runs over the points kept
    EXPECT_EQ(groups.console.err,
              "kinovex: " + groups.path + ": 3 points left out, whose values are not all finite numbers; the first "
                                          "on line 1\n");

    // Through the program: the ranges of the points kept, no refusal.
    ScratchDir dir;
    dir.Write("points.txt", text);
    ProgramRun run = RunKinovex({"--points", "points.txt", "--no-window"}, {.workDir = dir.path});
    EXPECT_NE(run.out.find("3 points is readout\nSearch Max&Min\nMin[1]=1.000000E+000 Max[1]=4.000000E+000\n"
                           "Min[5]=2.000000E+000 Max[5]=5.000000E+000\nMin[6]=3.000000E+000 Max[6]=6.000000E+000\n"),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.exitCode, 0);

    // A colour column is a value like the others.
    Imported colour;
    Import(colour, "1 2 3 nan\n4 5 6 7\n", {4, {1, 2, 3, 4}});
    EXPECT_EQ(colour.points.PointCount, 1);
}

// An import that reads no point says so on stderr, before the refusal of the range search.
TEST(PointFileGroups, SaysWhenNoPointWasRead) {
    Imported none;
    Import(none, "# only a header\n", {});
    EXPECT_EQ(none.points.PointCount, 0);
    EXPECT_EQ(none.console.err, "kinovex: no points were read from " + none.path + "\n");
}

// Files from other tools, read by columns and in groups: a UTF-8 byte order mark at the start is skipped (it would
// make a first line of numbers a header and lose its point), and lines that end in CR alone are lines, counted
// as such in the messages, also where a CR ends the first block of text the reader takes.
TEST(PointFileLineEnds, SkipsAByteOrderMarkAndReadsLinesThatEndInCrAlone) {
    const std::string bom = "\xEF\xBB\xBF";
    // A header padded so that the last byte of the first mebibyte is a CR; the bad field comes after it.
    const int lines = 174760;
    std::string acrossBlock = "x y z" + std::string(10, ' ') + "\r";
    for (int i = 0; i < lines; i++) acrossBlock += "1 2 3\r";
    ASSERT_EQ(acrossBlock.size(), size_t{1} << 20);
    acrossBlock += "4 5 6\r7 q 9\r";
    const struct {
        const char *what;
        std::string text;
        ColumnSelection columns;
        int points;
        std::string firstName; // of column x, "" without a header
        std::string stop;      // the line after the count, "" when the file is read to its end
    } cases[] = {
        {"columns: a mark before a first line of numbers", bom + "1,2,3\n4,5,6\n", {3, {1, 2, 3}}, 2, "", ""},
        {"columns: a mark before the header", bom + "x,y,z\r\n1,2,3\r\n", {3, {1, 2, 3}}, 1, "x", ""},
        {"groups: a mark before the first number", bom + "0 1 2 3\n1 4 5 6\n", {}, 2, "", ""},
        {"columns: CR alone", "x y z\r1 2 3\r4 5 6\r", {3, {1, 2, 3}}, 2, "x", ""},
        {"columns: CR alone, the line of a bad field", "1 2 3\r\r4 q 6\r", {3, {1, 2, 3}}, 1, "",
         "Line 3, column 2: 'q' is not a number; the rest of the file is not read\n"},
        {"groups: CR alone, the line of a bad number", bom + "0 1 2 3\r1 4 5 6\rx\r", {}, 2, "",
         "Line 3: 'x' is not a number; the rest of the file is not read\n"},
        {"columns: a CR at the start of a line of an LF file is white space", "\r1 2 3\n4 5 6\n", {3, {1, 2, 3}}, 2,
         "", ""},
        {"columns: CR alone, a CR before any text is white space", "\r1 2 3\r4 q 6\r", {3, {1, 2, 3}}, 1, "",
         "Line 2, column 2: 'q' is not a number; the rest of the file is not read\n"},
        {"columns: CR alone across the end of the first block", acrossBlock, {3, {1, 2, 3}}, lines + 1, "x",
         "Line " + std::to_string(lines + 3) + ", column 2: 'q' is not a number; the rest of the file is not read\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Imported imported;
        Import(imported, c.text, c.columns);
        EXPECT_EQ(imported.points.PointCount, c.points);
        EXPECT_EQ(imported.At(0, 0), 1.0f);
        if (c.columns.count != 0) {
            EXPECT_EQ(imported.Name(0), c.firstName);
        }
        EXPECT_EQ(AfterCounts(imported.console.out), std::to_string(c.points) + " points is readout\n" + c.stop);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// A read error in the middle of the file
// ---------------------------------------------------------------------------------------------------------------

// A stream that gives text up to failAt and then fails with EIO, as a disk with a bad block does.
struct FailingText {
    std::string text;
    size_t failAt;
    size_t at = 0;
};

ssize_t ReadFailing(void *cookie, char *buffer, size_t size) {
    FailingText &f = *static_cast<FailingText *>(cookie);
    if (f.at >= f.failAt) {
        errno = EIO;
        return -1;
    }
    size_t n = std::min(size, f.failAt - f.at);
    std::memcpy(buffer, f.text.data() + f.at, n);
    f.at += n;
    return static_cast<ssize_t>(n);
}

// The reader takes the file a mebibyte at a time: when the read after the first one fails, a number cut at its
// end is not taken whole ("7.7777" as 7, "-7" as a word), and the stop line says it was a read error.
TEST(PointFileReadError, ReportsAReadErrorWhereABlockEndsInsideANumber) {
    const size_t block = 1 << 20;
    for (const char *cut : {"7.77", "-"}) {
        SCOPED_TRACE(cut);
        FailingText failing;
        int groups = 0;
        while (failing.text.size() + 40 < block) {
            failing.text += "1 2 3 4\n";
            groups++;
        }
        failing.text += std::string(block - failing.text.size() - 6 - std::strlen(cut), ' ') + "5 6 7 " + cut;
        const long line = groups + 1;
        failing.failAt = failing.text.size();
        ASSERT_EQ(failing.failAt, block);
        failing.text += "77 8\n";
        FILE *file = fopencookie(&failing, "r", {ReadFailing, nullptr, nullptr, nullptr});
        ASSERT_NE(file, nullptr);
        Imported with;
        with.read = ReadPointStream(file, "data.txt", with.points, with.console.console());
        EXPECT_EQ(with.points.PointCount, groups); // the group cut by the error is left out
        EXPECT_EQ(AfterCounts(with.console.out),
                  std::to_string(groups) + " points is readout\nLine " + std::to_string(line) +
                      ": the file cannot be read further (error #5); the rest of the file is not read\n");
    }
}

} // namespace
