// The pictures of the real program: --svg against --png of the same view, the tick numbers against nice values
// worked out here, a log axis over six decades, flat colours against the colour bar, and what a picture says of
// how it was made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "view/x_session.h"

namespace {

// 8-bit RGB of an image file, rows from the top, as ImageMagick reads it ("" when it cannot).
std::string PixelsOf(const std::string &path, int *width = nullptr) {
    const CommandResult converted = RunCommand({"convert", path, "-alpha", "off", "-depth", "8", "ppm:-"});
    int w = 0, h = 0, maximum = 0, consumed = 0;
    if (converted.exitCode != 0 ||
        std::sscanf(converted.out.c_str(), "P6 %d %d %d%n", &w, &h, &maximum, &consumed) != 3)
        return "";
    if (width != nullptr) *width = w;
    return converted.out.substr(static_cast<size_t>(consumed) + 1);
}

// A point file of four columns (time, x, y, z) from the records given.
std::string PointFile(const std::vector<std::vector<double>> &points) {
    std::string text;
    char line[160];
    for (size_t i = 0; i < points.size(); i++) {
        std::snprintf(line, sizeof line, "%zu %.9g %.9g %.9g\n", i, points[i][0], points[i][1], points[i][2]);
        text += line;
    }
    return text;
}

// A curve through the box: a turn of a spiral that rises, from (x0, y0) to (x1, y1) in the plane of the screen.
std::vector<std::vector<double>> Spiral(int count, double x0, double x1, double y0, double y1) {
    std::vector<std::vector<double>> points;
    for (int i = 0; i < count; i++) {
        const double t = i / (count - 1.0), a = 6.283185307179586 * 3 * t;
        points.push_back({x0 + (x1 - x0) * (0.5 + 0.5 * t * std::cos(a)), y0 + (y1 - y0) * t,
                          0.5 + 0.4 * std::sin(a)});
    }
    return points;
}

// A text element of an SVG: where it stands and what it says.
struct SvgText {
    double x, y;
    std::string text;
};
std::vector<SvgText> TextsOf(const std::string &svg) {
    std::vector<SvgText> texts;
    const std::regex element("<text x=\"([-0-9.]+)\" y=\"([-0-9.]+)\"[^>]*>([^<]*)</text>");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it)
        texts.push_back({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
    return texts;
}

// The squares of side pixels in an SVG.
int PointSquares(const std::string &svg, int side = 1) {
    const std::string square = "width=\"" + std::to_string(side) + "\" height=\"" + std::to_string(side) + "\" fill=\"#";
    int count = 0;
    for (size_t at = svg.find(square); at != std::string::npos; at = svg.find(square, at + 1)) count++;
    return count;
}

// How an SVG that rsvg-convert renders differs from the PNG of the same picture: the pixels that differ by more
// than 48 levels in some channel, and the pixels of the PNG that are not black.
struct RenderedDifference {
    int differ = 0, lit = 0, pixels = 0;
};
RenderedDifference DifferenceOfSvg(const std::string &svgPath, const std::string &pngPath, const std::string &renderedPath) {
    RenderedDifference d;
    EXPECT_EQ(RunCommand({"xmllint", "--noout", svgPath}).exitCode, 0);
    EXPECT_EQ(RunCommand({"rsvg-convert", svgPath, "-o", renderedPath}).exitCode, 0);
    const std::string png = PixelsOf(pngPath), rendered = PixelsOf(renderedPath);
    EXPECT_EQ(png.size(), rendered.size());
    EXPECT_GT(png.size(), 0u);
    if (png.size() != rendered.size()) return d;
    d.pixels = static_cast<int>(png.size() / 3);
    for (size_t at = 0; at < png.size(); at += 3) {
        bool far = false;
        for (int k = 0; k < 3; k++)
            far |= std::abs(static_cast<unsigned char>(png[at + k]) - static_cast<unsigned char>(rendered[at + k])) > 48;
        d.differ += far;
        d.lit += png[at] != 0 || png[at + 1] != 0 || png[at + 2] != 0;
    }
    return d;
}

// A tick's number as the legend writes it: "2e-6", "2.5e-6", "0", "-1.5".
bool IsCompactNumber(const std::string &text) {
    return std::regex_match(text, std::regex("-?[1-9](\\.[0-9]*[1-9])?(e-?[1-9][0-9]*)?|-?[0-9]\\.[0-9]*[1-9]|0"));
}

// The numbers along the bottom edge (x) and the left edge (y) of the opening view's box in a 700-pixel picture,
// which spans the pixels 175 to 525.
void EdgeNumbers(const std::string &svg, std::vector<double> &x, std::vector<double> &y) {
    for (const SvgText &t : TextsOf(svg)) {
        if (!IsCompactNumber(t.text)) continue;
        if (t.y > 536 && t.x > 150) x.push_back(std::stod(t.text));
        else if (t.x < 175 && t.y <= 536) y.push_back(std::stod(t.text));
    }
    std::sort(x.begin(), x.end());
    std::sort(y.begin(), y.end());
}

// The nice values of a range worked out by brute force over the steps 1, 2, 2.5 and 5 times a power of ten, as a
// locator of at most seven bins picks them: the smallest step of at least a seventh of the range's width, or,
// when that gives fewer than four ticks, the largest smaller step that gives four. A multiple counts as within the
// range when it misses by less than a millionth of the step, as a range end read as a float (1.2e-4 as
// 1.20000004e-4) does.
std::vector<double> NiceValues(double low, double high) {
    const double slack = 1e-6;
    auto count = [&](double step) { return std::floor(high / step + slack) - std::ceil(low / step - slack) + 1; };
    std::vector<double> steps;
    for (int e = -20; e <= 20; e++)
        for (double m : {1.0, 2.0, 2.5, 5.0}) steps.push_back(m * std::pow(10.0, e));
    double best = 0;
    for (double step : steps)
        if (step >= (high - low) / 7 * (1 - 1e-9) && (best == 0 || step < best)) best = step;
    if (count(best) < 4) {
        double smaller = 0;
        for (double step : steps)
            if (step < best && count(step) >= 4 && step > smaller) smaller = step;
        best = smaller;
    }
    std::vector<double> values;
    for (double k = std::ceil(low / best - slack); k <= std::floor(high / best + slack); k++) values.push_back(k * best);
    return values;
}

void ExpectSameNumbers(const std::vector<double> &shown, const std::vector<double> &expected) {
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < shown.size(); i++)
        EXPECT_NEAR(shown[i], expected[i], 1e-9 * std::fabs(expected.back() - expected.front())) << i;
}

class Pictures : public ::testing::Test {
protected:
    ScratchDir dir;
    RunOptions options;
    void SetUp() override {
        options.workDir = dir.path;
        options.timeoutSeconds = 60;
    }
    ProgramRun Run(std::vector<std::string> arguments) {
        const ProgramRun run = RunKinovex(arguments, options);
        EXPECT_FALSE(run.timedOut);
        return run;
    }
};

} // namespace

// --svg and --png of the same view: the SVG is well-formed XML, holds one square for each point drawn, and
// rsvg-convert of it differs from the PNG by more than 48 levels in some channel in at most 1 % of the pixels
// (the text, which the two renderers anti-alias each their own way, and the edges of the lines).
TEST_F(Pictures, SvgMatchesThePngOfTheSameView) {
    const std::string points = dir.Write("spiral.txt", PointFile(Spiral(4000, 1e-6, 7e-6, 1.2e-4, 2.4e-4)));
    const struct {
        const char *what;
        std::vector<std::string> options;
    } cases[] = {
        {"lit", {}},
        {"lit with the legend", {"--legend"}},
        {"flat with the legend", {"--flat", "--legend"}},
        {"log axes", {"--log", "X,Y", "--legend"}},
        {"at 300 pixels", {"--legend", "--size", "300"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> arguments = {"--png", "p.png", "--svg", "p.svg"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        arguments.insert(arguments.end(), {"--points", points});
        const ProgramRun run = Run(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("Creating SVG file p.svg - all done\n"), std::string::npos);
        const std::string svg = ReadWholeFile(dir.path + "/p.svg");
        EXPECT_EQ(PointSquares(svg), 4000);
        const RenderedDifference d = DifferenceOfSvg(dir.path + "/p.svg", dir.path + "/p.png", dir.path + "/r.png");
        EXPECT_LE(d.differ, d.pixels / 100) << d.differ << " of " << d.pixels;
        EXPECT_GT(d.lit, 1000);
    }
}

// The orbit diagram of a scan's table, drawn by --png and written by --svg: the SVG renders as the PNG (within the
// same 1 % of the pixels), has a square for every maximum, and its squares grow with the picture: 3 pixels or more
// at 700, twice that at 1400. A scan of fresh starts with two classes and a failed value, and a followed scan whose
// table was sorted whole, its header last; its up chain's squares hold the down chain's smaller ones.
TEST_F(Pictures, OrbitDiagramSvgMatchesItsPngAndItsDotsGrowWithThePicture) {
    std::string fresh = "index,maximum,k16,class,order,period_s,time_s,max_Ce(IV),message\n", followed;
    char row[200];
    int maxima = 0;
    for (int i = 0; i < 30; i++) {
        const double k16 = 0.02 + 0.04 * i / 29;
        if (i == 12) {
            std::snprintf(row, sizeof row, "%06d,0000000,%.17g,failed,,,,,\"Integration failed at t = 1\"\n", i, k16);
            fresh += row;
            continue;
        }
        for (int m = 1; m <= 4; m++, maxima++) {
            const double value = i < 15 ? 2e-4 + 1e-5 * m + 1e-6 * i : 2.5e-4 + 1e-6 * i;
            std::snprintf(row, sizeof row, "%06d,%07d,%.17g,%s,%.17g,%.17g,\n", i, m, k16,
                          i < 15 ? "irregular,," : "periodic,1,97", 1000.0 + 97 * m, value);
            fresh += row;
            // Followed: the up chain above, the down chain on it up to the middle.
            for (const char *direction : {"up", "down"}) {
                const bool down = direction[0] == 'd';
                std::snprintf(row, sizeof row, "%06d,%s,%07d,%.17g,periodic,1,97,%.17g,%.17g,\n", i, direction, m, k16,
                              1000.0 + 97 * m, down && i < 15 ? value : 3e-4 + 1e-6 * i);
                followed += row;
            }
        }
    }
    dir.Write("fresh.csv", fresh);
    dir.Write("rows.csv", followed + "index,direction,maximum,k16,class,order,period_s,time_s,max_Ce(IV),message\n");
    ASSERT_EQ(RunCommand({"sh", "-c", "cd '" + dir.path + "' && LC_ALL=C sort rows.csv >followed.csv"}).exitCode, 0);
    const struct {
        const char *table;
        int size;
    } cases[] = {{"fresh.csv", 700}, {"fresh.csv", 1400}, {"followed.csv", 700}, {"followed.csv", 1400}};
    int side700[2] = {};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " at " + std::to_string(c.size));
        const bool isFollowed = c.table[1] == 'o';
        const ProgramRun run =
            Run({"--orbit", c.table, "--png", "d.png", "--svg", "d.svg", "--size", std::to_string(c.size)});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("Creating SVG file d.svg - all done\n"), std::string::npos);
        const std::string svg = ReadWholeFile(dir.path + "/d.svg");
        // The side that as many squares as maxima have; following, the up chain's and then the down chain's.
        std::vector<int> sides;
        for (int side = 1; side <= 32; side++)
            if (PointSquares(svg, side) == maxima) sides.push_back(side);
        ASSERT_EQ(sides.size(), isFollowed ? 2u : 1u);
        const int side = sides.back();
        if (c.size == 700) {
            EXPECT_GE(side, 3);
            side700[isFollowed] = side;
        } else {
            EXPECT_EQ(side, 2 * side700[isFollowed]);
        }
        if (isFollowed) {
            EXPECT_LT(sides.front(), side);
        }
        const RenderedDifference d = DifferenceOfSvg(dir.path + "/d.svg", dir.path + "/d.png", dir.path + "/r.png");
        EXPECT_LE(d.differ, d.pixels / 100) << d.differ << " of " << d.pixels;
        EXPECT_GT(d.lit, 4 * maxima);
    }
}

// The numbers along the box's edges are the nice values of the ranges, worked out here from the points, for three
// point files of ranges of different sizes and signs.
TEST_F(Pictures, TickNumbersAreTheNiceValuesOfTheRanges) {
    const struct {
        double x0, x1, y0, y1;
    } ranges[] = {{1.3e-6, 7.1e-6, 1.2e-4, 2.4e-4}, {-3.2, 14.5, 0.021, 0.087}, {0.5, 3.75, -6e-9, -1e-9}};
    for (const auto &r : ranges) {
        SCOPED_TRACE(r.x0);
        std::vector<std::vector<double>> points = {{r.x0, r.y0, 0}, {r.x1, r.y1, 1}};
        const std::vector<std::vector<double>> curve = Spiral(200, r.x0, r.x1, r.y0, r.y1);
        points.insert(points.end(), curve.begin() + 1, curve.end() - 1);
        const ProgramRun run = Run({"--svg", "t.svg", "--legend", "--points", dir.Write("t.txt", PointFile(points))});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::vector<double> x, y;
        EdgeNumbers(ReadWholeFile(dir.path + "/t.svg"), x, y);
        // The ranges are those of the points as floats, the way the point file is read.
        ExpectSameNumbers(x, NiceValues(static_cast<float>(r.x0), static_cast<float>(r.x1)));
        ExpectSameNumbers(y, NiceValues(static_cast<float>(r.y0), static_cast<float>(r.y1)));
    }
}

// x over six decades on a log axis: the six decades are numbered, and the points of 0 and below are left out with
// one line that counts them and names the first; with none left that varies, the run ends with code 1.
TEST_F(Pictures, LogAxisNumbersItsDecadesAndLeavesOutWhatItCannotShow) {
    std::vector<std::vector<double>> points;
    for (int i = 0; i <= 500; i++) points.push_back({std::pow(10.0, -9 + 5.0 * i / 500), 1.0 + i % 7, 2.0 + i % 5});
    points[10][0] = 0;
    points[20][0] = -1e-6;
    points[30][0] = 0;
    const ProgramRun run = Run({"--svg", "log.svg", "--legend", "--log", "x", "--points", dir.Write("log.txt", PointFile(points))});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "kinovex: 3 points cannot be shown on a log scale and are left out: the first is point 11, "
                       "whose X is 0.000000E+000\n");
    const std::string svg = ReadWholeFile(dir.path + "/log.svg");
    std::vector<double> x, y;
    EdgeNumbers(svg, x, y);
    ExpectSameNumbers(x, {1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4});
    EXPECT_EQ(PointSquares(svg), 498);

    for (auto &p : points) p[0] = -p[0];
    const ProgramRun none = Run({"--svg", "none.svg", "--log", "X", "--points", dir.Write("none.txt", PointFile(points))});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("kinovex: the log scale of --log leaves no points that vary\n"), std::string::npos);
}

// In the flat picture each point has the colour the colour bar shows at its value: points of values (k + 1/2) / 200,
// the bar's pixel rows, sampled where they are drawn and beside the bar at their rows, within 2 levels.
TEST_F(Pictures, FlatPointsHaveTheColoursOfTheBar) {
    std::string text = "x y z c\n";
    std::vector<double> values;
    for (int k = 0; k < 200; k += 7) values.push_back((k + 0.5) / 200);
    const int count = static_cast<int>(values.size());
    char line[120];
    // The range of the colour is 0 to 1: two points at the corners, the first (drawn dimmer) and the last.
    text += "0 0 0 0\n";
    for (int i = 0; i < count; i++) {
        std::snprintf(line, sizeof line, "%.9g 0.501 0.5 %.9g\n", 0.1 + 0.8 * i / count, values[i]);
        text += line;
    }
    text += "1 1 1 1\n";
    const ProgramRun run = Run({"--png", "flat.png", "--flat", "--legend", "--columns", "1,2,3,4", "--points",
                                dir.Write("flat.txt", text)});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string image = PixelsOf(dir.path + "/flat.png");
    ASSERT_EQ(image.size(), 3u * 700 * 700);
    auto pixel = [&](int x, int yFromBottom) { return image.substr(3 * (static_cast<size_t>(699 - yFromBottom) * 700 + x), 3); };
    for (int i = 0; i < count; i++) {
        SCOPED_TRACE(values[i]);
        // The point's place: the cube's [-0.5, 0.5] spans the pixels 175 to 525; the bar's column is 677.
        const double at = 0.1 + 0.8 * i / count;
        const std::string point = pixel(static_cast<int>(175 + 350 * at), 350);
        const std::string bar = pixel(677, 60 + static_cast<int>(200 * values[i]));
        for (int k = 0; k < 3; k++)
            EXPECT_NEAR(static_cast<unsigned char>(point[k]), static_cast<unsigned char>(bar[k]), 2) << "channel " << k;
    }
}

// A picture says how it was made: the PNG's text chunks and the SVG's description name the program's version, the
// input file and, for a parameter file, the run's values.
TEST_F(Pictures, PicturesSayHowTheyWereMade) {
    std::string parameters = ReadWholeFile(std::string(KINOVEX_SOURCE_DIR) + "/examples/kinovex.dat");
    const std::string input = dir.Write("run.dat", parameters);
    const ProgramRun run = Run({"--png", "n.png", "--svg", "n.svg", input});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const CommandResult chunks = RunCommand({"identify", "-verbose", dir.path + "/n.png"});
    const std::string svg = ReadWholeFile(dir.path + "/n.svg");
    for (const std::string &note : {"Software: Kinovex " + std::string(KINOVEX_VERSION_TEXT), "Source: " + input}) {
        EXPECT_NE(chunks.out.find(note), std::string::npos) << note;
        EXPECT_NE(svg.find(note), std::string::npos) << note;
    }
    for (const char *value : {"BegRange 1050", "NumPoints 30000", "k[5] 9600000000", "c[7] 1e-14", "method builtin"}) {
        EXPECT_NE(chunks.out.find(value), std::string::npos) << value;
        EXPECT_NE(svg.find(value), std::string::npos) << value;
    }
}

// 100,000 points make an SVG of at most 8 MB.
TEST_F(Pictures, HundredThousandPointsTakeAtMostEightMegabytes) {
    const std::string points = dir.Write("many.txt", PointFile(Spiral(100000, 0, 1, 0, 1)));
    const ProgramRun run = Run({"--svg", "many.svg", "--legend", "--points", points});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string svg = ReadWholeFile(dir.path + "/many.svg");
    EXPECT_EQ(PointSquares(svg), 100000);
    EXPECT_LE(svg.size(), 8000000u);
}
