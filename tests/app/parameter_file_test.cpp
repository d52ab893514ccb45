// The parameter file reader, called directly on temporary files: line rules, conversions, echo, hand-over.
#include "app/parameter_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/sampling.h"
#include "sim/integrator.h"
#include "support/captured_console.h"
#include "support/default_model.h"
#include "support/run_program.h"

namespace {

enum { NumValues = 30, K0 = 4, C0 = 22 };

// Thirty distinct values that survive a round trip through their text exactly.
std::vector<double> BaseValues() {
    std::vector<double> v = {1000.0, 10000.0, 0.1, 1e-6};
    for (int i = 0; i < 18; i++) v.push_back(i + 1.25);
    for (int i = 0; i < 8; i++) v.push_back((i + 1) * 1e-9);
    return v;
}

std::string Text(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The value lines of BaseValues, one each.
std::vector<std::string> BaseLines() {
    std::vector<std::string> lines;
    for (double v : BaseValues()) lines.push_back(Text(v));
    return lines;
}

std::string Join(const std::vector<std::string> &lines, const char *lineEnd = "\n") {
    std::string text;
    for (const std::string &line : lines) text += line + lineEnd;
    return text;
}

// The values read, in the order of the file.
std::vector<double> ValuesRead(const RunParameters &p) {
    std::vector<double> v = {p.BegRange, double(p.NumPoints), p.DeltaSolve, p.Precision};
    for (double k : p.k) v.push_back(k);
    for (double c : p.c) v.push_back(c);
    return v;
}

struct ReadResult {
    ParameterFileOutcome outcome;
    RunParameters parameters;
    std::string out; // what the reader wrote
};

// Runs the reader on text as the file "test.dat"; its diagnostics must be err.
ReadResult Read(const std::string &text, const std::string &err = "") {
    FILE *file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    CapturedConsole captured;
    ParameterFile read = ReadParameterFile(file, "test.dat", captured.console());
    EXPECT_EQ(captured.err, err);
    return {read.outcome, read.parameters, captured.out};
}

// The file at path, read whole.
ReadResult ReadExample(const char *name) {
    const std::string path = std::string(KINOVEX_SOURCE_DIR) + "/examples/" + name;
    FILE *file = std::fopen(path.c_str(), "r");
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr) return {ParameterFileOutcome::ReadFailed, {}, ""};
    CapturedConsole captured;
    ParameterFile read = ReadParameterFile(file, path.c_str(), captured.console());
    return {read.outcome, read.parameters, captured.out};
}

// The base values with one line inserted before value index: that line is taken for it (zero, as it holds no
// number) and each later value comes from the line meant for the one before.
std::vector<double> ShiftedFrom(int index, double taken = 0.0) {
    std::vector<double> base = BaseValues(), v = base;
    v[index] = taken;
    for (int i = index + 1; i < NumValues; i++) v[i] = base[i - 1];
    v[1] = std::trunc(v[1]); // NumPoints keeps only the digits of its line
    return v;
}

} // namespace

TEST(ParameterFileReader, ReadsThirtyValuesInOrderAndHandsThemToTheSimulation) {
    ReadResult r = Read(Join(BaseLines()));
    EXPECT_EQ(r.outcome, ParameterFileOutcome::Read);
    EXPECT_EQ(ValuesRead(r.parameters), BaseValues());
    // A solver that has run before starts anew from the values.
    Solver s = DefaultSolver();
    ASSERT_EQ(AdvanceBy(s, 1.0), IntegratorStatus::Ok);
    StartSimulation(s, r.parameters);
    for (int i = 0; i < 18; i++) EXPECT_EQ(s.Constants.k[i], r.parameters.k[i]);
    for (int i = 0; i < 8; i++) EXPECT_EQ(s.State.y[i], r.parameters.c[i]);
    EXPECT_EQ(s.Integrator.Tolerance, 1e-6);
    EXPECT_EQ(s.Integrator.Time, 0.0);
    EXPECT_FALSE(s.Integrator.Started);
    EXPECT_EQ(s.Stats.Steps, 0);
    EXPECT_EQ(s.Stats.Funs, 0);
}

struct LayoutCase {
    const char *what;
    std::vector<std::string> lines;
    std::vector<double> expected;
    int longLine = 0;    // the line named by the warning that the values shift, 0 for none
    std::string slip = ""; // the warning about a line that looks wrong, after "kinovex: test.dat: line "
};

// The diagnostics of a read: one line for each slip (each text after "kinovex: test.dat: line "), then their count.
std::string SlipLines(const std::vector<std::string> &slips) {
    if (slips.empty()) return "";
    std::string err;
    for (const std::string &slip : slips) err += "kinovex: test.dat: line " + slip + "\n";
    const bool one = slips.size() == 1;
    return err + "kinovex: " + std::to_string(slips.size()) + (one ? " line" : " lines") + " of test.dat " +
           (one ? "looks" : "look") + " wrong; see above\n";
}

TEST(ParameterFileReader, FollowsTheLineRules) {
    std::vector<std::string> base = BaseLines();
    auto with = [&](int at, const std::string &line) {
        std::vector<std::string> lines = base;
        lines.insert(lines.begin() + at, line);
        return lines;
    };
    std::vector<std::string> commented;
    for (const std::string &line : base) {
        commented.push_back("; comment before a value");
        commented.push_back(line);
    }
    commented.push_back(";");
    std::vector<std::string> remarks = base;
    remarks[0] += " ; transient";
    remarks[3] += "\ttolerance";
    remarks[K0 + 17] += " [BrO3-]";
    remarks[C0 + 7] += "e";
    std::vector<std::string> loneCR = base;
    loneCR[0] = "\r" + loneCR[0];
    std::vector<std::string> trailing = base;
    trailing.insert(trailing.end(), {"99", "; more", "not a value", "7"});

    std::vector<double> remarkValues = BaseValues();
    std::vector<double> textValues = BaseValues();
    textValues[K0 + 3] = 0.0;
    std::vector<std::string> textLines = base;
    textLines[K0 + 3] = "  ; a semicolon after blanks is no comment";

    // k[0]'s line padded to 79 characters, then "8", which is read as k[1]; later a second such line.
    std::vector<std::string> longValue = base;
    longValue[K0] += std::string(79 - longValue[K0].size(), ' ') + "8";
    std::vector<std::string> twoLong = longValue;
    twoLong[C0] += std::string(79 - twoLong[C0].size(), ' ') + "9";
    std::vector<double> twoLongValues = ShiftedFrom(K0 + 1, 8); // c[0]'s line, shifted, is read as c[1]
    twoLongValues[C0 + 2] = 9;
    for (int i = C0 + 3; i < NumValues; i++) twoLongValues[i] = BaseValues()[i - 2];

    const LayoutCase cases[] = {
        {"comments before every value and at the end", commented, BaseValues()},
        {"remarks after the numbers", remarks, remarkValues, 0, "30: '8.0000000000000005e-09e' is read as c[7] = 8e-09"},
        {"a value line without a number stays zero", textLines, textValues, 0,
         "8 starts with blanks before its ';', so it is no comment: k[3] is read as 0 from it"},
        {"an empty line before k[5] is taken as k[5]", with(K0 + 5, ""), ShiftedFrom(K0 + 5), 0,
         "10 is blank, and a blank line is a value line: k[5] is read as 0 from it"},
        {"lines after the thirtieth value have no effect", trailing, BaseValues()},
        {"a carriage return without a line feed is white space, not a line end", loneCR, BaseValues()},
        // The 80-character buffer: 78 characters are one line; of a longer line the first 79 are one line and
        // the rest the next, which is a value line unless it begins with ';'.
        {"a 78-character comment", with(0, ";" + std::string(77, 'x')), BaseValues()},
        {"a 79-character comment leaves an empty value line", with(0, ";" + std::string(78, 'x')), ShiftedFrom(0),
         1},
        {"an 80-character comment leaves a value", with(0, ";" + std::string(78, 'x') + "9"), ShiftedFrom(0, 9), 1},
        {"an 81-character comment leaves a value", with(0, ";" + std::string(78, 'x') + "95"), ShiftedFrom(0, 95), 1},
        {"the rest of an 81-character comment may be a comment", with(0, ";" + std::string(78, 'x') + ";x"),
         BaseValues()},
        {"a long value line: its rest takes the next value's place", longValue, ShiftedFrom(K0 + 1, 8), K0 + 1},
        {"only the first of two long lines is named", twoLong, twoLongValues, K0 + 1},
    };
    for (const LayoutCase &c : cases) {
        std::vector<std::string> slips;
        if (c.longLine != 0)
            slips.push_back(std::to_string(c.longLine) + " is longer than 78 characters: its rest is read as the next "
                                                          "value, and every value after it shifts by one");
        if (!c.slip.empty()) slips.push_back(c.slip);
        const std::string err = SlipLines(slips);
        for (const char *lineEnd : {"\n", "\r\n"}) {
            ReadResult r = Read(Join(c.lines, lineEnd), err);
            EXPECT_EQ(r.outcome, ParameterFileOutcome::Read) << c.what;
            EXPECT_EQ(ValuesRead(r.parameters), c.expected) << c.what << (lineEnd[0] == '\r' ? " (CR LF)" : " (LF)");
        }
    }
}

// Files from other tools: a UTF-8 byte order mark before the first line is skipped, and lines that end in CR alone
// are lines; a CR at the very start of a line of an LF file stays white space (the line rules above).
TEST(ParameterFileReader, SkipsAByteOrderMarkAndReadsLinesThatEndInCrAlone) {
    const std::string bom = "\xEF\xBB\xBF";
    std::vector<std::string> commentFirst = BaseLines();
    commentFirst.insert(commentFirst.begin(), "; made by a spreadsheet");
    std::vector<std::string> longComment = BaseLines();
    longComment.insert(longComment.begin(), ";" + std::string(77, 'x'));
    const struct {
        const char *what;
        std::string text;
    } cases[] = {
        {"a byte order mark before the first value", bom + Join(BaseLines())},
        {"a byte order mark before a comment", bom + Join(commentFirst, "\r\n")},
        {"a byte order mark before a 78-character comment: it does not count", bom + Join(longComment)},
        {"lines that end in CR alone", Join(BaseLines(), "\r")},
        {"CR alone, a comment first and a byte order mark", bom + Join(commentFirst, "\r")},
        {"CR alone without a final line end", Join(BaseLines(), "\r").substr(0, Join(BaseLines(), "\r").size() - 1)},
        {"CR alone, a CR before any text is white space", "\r" + Join(BaseLines(), "\r")},
    };
    for (const auto &c : cases) {
        ReadResult r = Read(c.text);
        EXPECT_EQ(r.outcome, ParameterFileOutcome::Read) << c.what;
        EXPECT_EQ(ValuesRead(r.parameters), BaseValues()) << c.what;
    }
    // A byte order mark elsewhere is no number: the value stays 0, and the line is named as one that looks wrong.
    std::vector<std::string> markInside = BaseLines();
    markInside[2] = bom + markInside[2];
    std::vector<double> zeroDelta = BaseValues();
    zeroDelta[2] = 0.0;
    const std::string slip = "kinovex: test.dat: line 3: '" + markInside[2] +
                             "' is not a number: DeltaSolve is read as 0\nkinovex: 1 line of test.dat looks wrong; "
                             "see above\n";
    EXPECT_EQ(ValuesRead(Read(Join(markInside), slip).parameters), zeroDelta);
}

TEST(ParameterFileReader, ReadsNumPointsAsADecimalInteger) {
    // A line that gives another count than its number reads as, or none, is named on the diagnostics.
    struct {
        const char *line;
        int numPoints;
        std::string slip;
    } cases[] = {
        {"10000.0", 10000, ""},
        {"1e4", 1, ": '1e4' is read as NumPoints = 1"},
        {"  -25", -25, ""},
        {"+7 points", 7, ""},
        {"none", 0, ": 'none' is not a number: NumPoints is read as 0"},
        {"", 0, " is blank, and a blank line is a value line: NumPoints is read as 0 from it"},
        {"0", 0, ": NumPoints = 0: the run takes no sample"},
        {"99999999999", INT_MAX, ": '99999999999' is read as NumPoints = 2147483647"},
        {"-99999999999", INT_MIN, ": '-99999999999' is read as NumPoints = -2147483648"},
    };
    for (const auto &c : cases) {
        std::vector<std::string> lines = BaseLines();
        lines[1] = c.line;
        std::vector<std::string> slips;
        if (!c.slip.empty()) slips.push_back("2" + c.slip);
        ReadResult r = Read(Join(lines), SlipLines(slips));
        EXPECT_EQ(r.parameters.NumPoints, c.numPoints) << c.line;
        EXPECT_EQ(r.parameters.DeltaSolve, 0.1) << c.line; // the rest of the line is not read as the next value
    }
}

TEST(ParameterFileReader, EchoesTheValuesExactly) {
    std::vector<std::string> lines = BaseLines();
    lines[0] = "1000.4";
    lines[3] = "9.9999995E-07";
    lines[K0 + 15] = "-3.5e-300";
    lines[C0 + 7] = "1e100";
    ReadResult r = Read(Join(lines), SlipLines({"20: k[15] = -3.500000E-300 is negative"}));
    EXPECT_EQ(r.out,
              "BegRange =  1000, NumPoints =  10000, DeltaSolve = 0.10, Precision = 1.00E-006\n"
              "k[ 0] = 1.250000E+000    k[ 8] = 9.250000E+000    c[ 0] = 1.000000E-009\n"
              "k[ 1] = 2.250000E+000    k[ 9] = 1.025000E+001    c[ 1] = 2.000000E-009\n"
              "k[ 2] = 3.250000E+000    k[10] = 1.125000E+001    c[ 2] = 3.000000E-009\n"
              "k[ 3] = 4.250000E+000    k[11] = 1.225000E+001    c[ 3] = 4.000000E-009\n"
              "k[ 4] = 5.250000E+000    k[12] = 1.325000E+001    c[ 4] = 5.000000E-009\n"
              "k[ 5] = 6.250000E+000    k[13] = 1.425000E+001    c[ 5] = 6.000000E-009\n"
              "k[ 6] = 7.250000E+000    k[14] = 1.525000E+001    c[ 6] = 7.000000E-009\n"
              "k[ 7] = 8.250000E+000    k[15] = -3.500000E-300    c[ 7] = 1.000000E+100\n"
              "k[16] = 1.725000E+001\n"
              "k[17] = 1.825000E+001\n");
}

// The first echo line in its field widths: a BegRange, NumPoints or Precision text shorter than its field is
// padded on the left, a longer one widens it; INF and NAN fill the Precision field of nine as well.
TEST(ParameterFileReader, EchoesTheRunValuesInTheirFieldWidths) {
    const struct {
        std::vector<std::string> runLines;
        const char *echo;
        std::string err = "";
    } cases[] = {
        {{"-0.4", "-5", "12.3456", "inf"},
         "BegRange =    -0, NumPoints =     -5, DeltaSolve = 12.35, Precision =       INF\n"},
        {{"123456.7", "1234567", "1e-3", "-1e-7"},
         "BegRange = 123457, NumPoints = 1234567, DeltaSolve = 0.00, Precision = -1.00E-007\n"},
        {{"7", "0", "5e-3", "nan"}, "BegRange =     7, NumPoints =      0, DeltaSolve = 0.01, Precision =       NAN\n",
         SlipLines({"2: NumPoints = 0: the run takes no sample"})},
    };
    for (const auto &c : cases) {
        std::vector<std::string> lines = BaseLines();
        std::copy(c.runLines.begin(), c.runLines.end(), lines.begin());
        ReadResult r = Read(Join(lines), c.err);
        EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), c.echo);
    }
}

TEST(ParameterFileReader, StopsWithOneLineWhenTheFileEndsEarly) {
    const std::string echo = "BegRange =  1000, NumPoints =  10000, DeltaSolve = 0.10, Precision = 1.00E-006\n";
    std::vector<std::string> base = BaseLines();
    struct {
        std::string text;
        int given; // values the text holds
        std::string out;
    } cases[] = {
        {"", 0, "Error reading file 'test.dat': it ends after 0 of 30 values\n"},
        {"; only a comment\n1000\n", 1, "Error reading file 'test.dat': it ends after 1 of 30 values\n"},
        {Join({base.begin(), base.begin() + 4}), 4,
         echo + "Error reading file 'test.dat': it ends after 4 of 30 values\n"},
        {Join({base.begin(), base.begin() + 17}) + ";\n; trailing comments\n", 17,
         echo + "Error reading file 'test.dat': it ends after 17 of 30 values\n"},
        {Join({base.begin(), base.begin() + 29}, "\r\n"), 29,
         echo + "Error reading file 'test.dat': it ends after 29 of 30 values\n"},
    };
    for (const auto &c : cases) {
        ReadResult r = Read(c.text);
        EXPECT_EQ(r.outcome, ParameterFileOutcome::EndedEarly) << c.given;
        EXPECT_EQ(r.out, c.out);
        // The values given are kept; nothing beyond the end is invented.
        std::vector<double> values = ValuesRead(r.parameters), expected = BaseValues();
        for (int i = c.given; i < NumValues; i++) expected[i] = 0.0;
        EXPECT_EQ(values, expected) << c.given;
    }
}

TEST(ParameterFileReader, RunCheckRefusesUnusableValues) {
    const char *badPrecision = " is not a finite positive number: the integrator cannot work with it\n";
    const std::string tooTight = " is below 1.000000E-014: double precision arithmetic cannot meet it\n";
    struct {
        double begRange;
        int numPoints;
        double deltaSolve;
        double precision;
        std::string out;
    } cases[] = {
        {1000, 1, 0.1, 1e-7, ""},
        {1000, 134217727, 0.1, 1e-14, ""},
        {1000, 1000, 0.1, 9.99e-15, "Precision = 9.990000E-015" + tooTight},
        {1000, 1000, 0.1, 1e-16, "Precision = 1.000000E-016" + tooTight},
        {1000, 1000, 0.1, 1e-19, "Precision = 1.000000E-019" + tooTight},
        {1000, 1000, 0.1, DBL_MIN, "Precision = 2.225074E-308" + tooTight},
        {1000, 1000, 0.1, 5e-324, "Precision = 4.940656E-324" + tooTight},
        {0, 100, 0, 1e-7, ""},
        {1000, 0, 0.1, 1e-7, "NumPoints = 0 is outside the supported range 1 to 134217727\n"},
        {1000, -5, 0.1, 1e-7, "NumPoints = -5 is outside the supported range 1 to 134217727\n"},
        {1000, 134217728, 0.1, 1e-7, "NumPoints = 134217728 is outside the supported range 1 to 134217727\n"},
        {1000, 1000, 0.1, 0.0, std::string("Precision = 0.000000E+000") + badPrecision},
        {1000, 1000, 0.1, -1e-7, std::string("Precision = -1.000000E-007") + badPrecision},
        {1000, 1000, 0.1, INFINITY, std::string("Precision = INF") + badPrecision},
        {1000, 1000, 0.1, NAN, std::string("Precision = NAN") + badPrecision},
        {INFINITY, 1000, 0.1, 1e-7, "BegRange = INF is not a finite number: the run would never end\n"},
        {1000, 1000, NAN, 1e-7, "DeltaSolve = NAN is not a finite number: the run would never end\n"},
        {1000, 1000, -INFINITY, 1e-7, "DeltaSolve = -INF is not a finite number: the run would never end\n"},
        {-1e-300, 1000, 0.1, 1e-7, "BegRange = -1.000000E-300 is negative: the integrator only steps forward in time\n"},
        {1000, 1000, -2e9, 1e-7, "DeltaSolve = -2.000000E+009 is negative: the integrator only steps forward in time\n"},
        {2147483646.5, 1, 0, 1e-7, ""},
        {0.5, 1000, 2147483.6465, 1e-7, ""},
        {2147483647, 1, 0, 1e-7, "The run would end at t = 2.147484E+009, beyond the largest end time 2147483647\n"},
        {1000, 100000000, 1e300, 1e-7, "The run would end at t = 1.000000E+308, beyond the largest end time 2147483647\n"},
        {1e300, 134217727, 1e301, 1e-7, "The run would end at t = INF, beyond the largest end time 2147483647\n"},
    };
    for (const auto &c : cases) {
        RunParameters p = {};
        p.BegRange = c.begRange;
        p.NumPoints = c.numPoints;
        p.DeltaSolve = c.deltaSolve;
        p.Precision = c.precision;
        CapturedConsole captured;
        RunCheck check = CheckRunParameters(p, captured.console());
        EXPECT_EQ(captured.out, c.out) << c.begRange << " " << c.numPoints << " " << c.deltaSolve << " "
                                       << c.precision;
        EXPECT_EQ(check == RunCheck::Refused, !c.out.empty());
    }
}

// The example files hold the values of the chemistry notes, and no line is long enough to be split.
TEST(ParameterFileReader, ExampleFilesReadBackTheirValues) {
    const std::vector<double> initial = {1e-6, 1e-9, 1e-8, 1e-10, 1e-6, 1e-8, 1e-10, 1e-14};
    struct {
        const char *name;
        std::vector<double> values;
    } examples[] = {
        {"kinovex.dat", {1050, 30000, 0.1, 1e-7, 0.72, 1.8e6, 25.2, 4.8e4, 3000, 9.6e9, 29, 5e9, 1e6, 0.23, 3.2e9,
                         3.2, 4.2e7, 8900, 97, 5.0e-3, 0.04, 0.04}},
        {"chaotic.dat", {1900, 50000, 0.25, 1e-7, 0.3362, 1.23e6, 17.22, 3.28e4, 3000, 6.56e9, 29, 5e9, 1e6, 0.23,
                         3.2e9, 3.2, 4.2e7, 8900, 97, 2.1e-3, 0.017, 0.055}},
    };
    for (auto &e : examples) {
        std::string text = ReadWholeFile(std::string(KINOVEX_SOURCE_DIR) + "/examples/" + e.name);
        ASSERT_FALSE(text.empty()) << e.name;
        size_t start = 0;
        for (int line = 1; start < text.size(); line++) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            EXPECT_LE(end - start, 78u) << e.name << " line " << line;
            start = end + 1;
        }
        e.values.insert(e.values.end(), initial.begin(), initial.end());
        ReadResult r = ReadExample(e.name);
        EXPECT_EQ(r.outcome, ParameterFileOutcome::Read) << e.name;
        EXPECT_EQ(ValuesRead(r.parameters), e.values) << e.name;
    }
}

// The tests and benchmarks that run the default model without reading its file share one definition of it; the
// file must give exactly that model, or they would check another run than the program's.
TEST(ParameterFileReader, DefaultExampleGivesTheSharedDefaultModel) {
    ReadResult r = ReadExample("kinovex.dat");
    ASSERT_EQ(r.outcome, ParameterFileOutcome::Read);
    EXPECT_EQ(r.parameters.BegRange, DefaultTransient);
    EXPECT_EQ(r.parameters.Precision, DefaultPrecision);
    for (int i = 0; i < NumRateConstants; i++) EXPECT_EQ(r.parameters.k[i], DefaultRates[i]) << "k[" << i << "]";
    for (int i = 0; i < NumSpecies; i++) EXPECT_EQ(r.parameters.c[i], DefaultConcentrations[i]) << "c[" << i << "]";

    Solver fromFile, shared = DefaultSolver();
    StartSimulation(fromFile, r.parameters);
    EXPECT_EQ(std::memcmp(&fromFile.Constants, &shared.Constants, sizeof shared.Constants), 0);
    EXPECT_EQ(std::memcmp(&fromFile.State, &shared.State, sizeof shared.State), 0);
    EXPECT_EQ(fromFile.Integrator.Tolerance, shared.Integrator.Tolerance);
}
