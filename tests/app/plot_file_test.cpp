// ExportPlot on points filled in directly: the file text, the mapping to plotter units, the replacement of the file,
// the failures that must leave no plot behind, and a rendering of the file by hp2xx.
#include "app/plot_file.h"

#include "app/point_set.h"
#include "support/captured_console.h"
#include "support/run_program.h"
#include "support/scratch_cwd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string Header = "IN;\nVS32,1;\nVS32,2;\nVS32,3;\nVS32,4;\nVS32,5;\nVS32,6;\nVS32,7;\nVS32,8;\nWU0;\n"
                           "PW0.350,1;\nPW0.350,2;\nPW0.350,3;\nPW0.350,4;\nPW0.350,5;\nPW0.350,6;\nPW0.350,7;\n"
                           "PW0.350,8;\n";
const std::string AxisStrokes = "SP3;\nPU0 0;\nPD1000 0;\nSP4;\nPU0 0;\nPD0 1000;\nSP2;\nPU0 0;\nPD0 0;\n";
const std::string DoneConsole = "Creating PLT file Kinovex.PLT\nCreating PLT file Kinovex.PLT - all done\n";

// Runs the test in a fresh folder as the current directory, with the points of the test in a set of its own.
struct PlotExportTest : testing::Test {
    ScratchCurrentDir here;
    const ScratchDir &scratch = here.scratch;
    PointSet points;

    // The first count of records become the set's counted records; the rest lie in its memory beyond them.
    void Use(const std::vector<PointRecord> &records, int count) {
        ASSERT_TRUE(ObtainPointBuffer(points, static_cast<int>(records.size())));
        std::copy(records.begin(), records.end(), points.PointBuffer.get());
        points.PointCount = count;
    }
    // ExportPlot's console text; it writes nothing to the diagnostics.
    std::string Export() {
        CapturedConsole console;
        ExportPlot(points, console.console());
        EXPECT_EQ("", console.err);
        return console.out;
    }
    std::string PlotText() const { return ReadWholeFile(scratch.path + "/Kinovex.PLT"); }
    std::vector<std::string> Entries() const { return FolderEntries(scratch.path); }
};

// The trajectory part of a plot file: what follows the axis strokes.
std::string Trajectory(const std::string &plot) {
    std::string start = Header + AxisStrokes;
    EXPECT_EQ(start, plot.substr(0, start.size()));
    return plot.substr(std::min(start.size(), plot.size()));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// File text
// ---------------------------------------------------------------------------------------------------------------

TEST_F(PlotExportTest, TwoCountedRecordsGiveTheWholeFileAndLaterRecordsStayOut) {
    // Records 2 and 3 lie beyond PointCount; their positions would show up as 20000 or as 0 if they leaked.
    Use({{{0.0f, 0.0f, 0.3f, 0.2f}}, {{0.5f, -0.5f, -0.1f, 0.9f}}, {{-1.0f, -1.0f, 0, 0}}, {{1.0f, 1.0f, 0, 0}}},
        2);
    EXPECT_EQ(DoneConsole, Export());
    std::string plot = PlotText();
    EXPECT_EQ(Header + AxisStrokes + "SP1;\nPU10000 10000;\nPD15000 5000;\nSP5;\nSP0;", plot);
    ASSERT_GE(plot.size(), 4u);
    EXPECT_EQ("SP0;", plot.substr(plot.size() - 4));
    EXPECT_EQ(std::vector<std::string>{"Kinovex.PLT"}, Entries()); // no temporary left beside it
}

TEST_F(PlotExportTest, MapsTheFirstTwoCoordinatesTruncatingTowardZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, y, z, colour;
        const char *line; // plotter x from y, plotter y from x
    } cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f, "PU10000 10000;"},
        {0.5f, -0.5f, 0.0f, 0.0f, "PD15000 5000;"},
        {-0.5f, 0.5f, 0.0f, 0.0f, "PD5000 15000;"},
        {0.1f, -0.25f, 0.0f, 0.0f, "PD12500 8999;"}, // 0.1f lies slightly above 0.1
        // Only the first two coordinates count: the third and the colour change nothing.
        {0.25f, 0.125f, -0.5f, 0.0f, "PD8750 7500;"},
        {0.25f, 0.125f, 0.5f, 0.0f, "PD8750 7500;"},
        {0.25f, 0.125f, 0.0f, 1.0f, "PD8750 7500;"},
        // Truncation toward zero also for negative positions, and clamping where an int cannot hold the value.
        {2.00002f, 1.5f, 0.0f, 0.0f, "PD-5000 -10000;"},
        {-1e30f, 1e30f, 0.0f, 0.0f, "PD-2147483648 2147483647;"},
        {nan, 0.0f, 0.0f, 0.0f, "PD10000 0;"},
    };
    std::vector<PointRecord> points;
    std::string expected = "SP1;\n";
    for (const Case &c : cases) {
        points.push_back({{c.x, c.y, c.z, c.colour}});
        expected += std::string(c.line) + "\n";
    }
    Use(points, (int)points.size());
    Export();
    EXPECT_EQ(expected + "SP5;\nSP0;", Trajectory(PlotText()));
}

TEST_F(PlotExportTest, LinesMatchPrintfOverManyRecords) {
    // Positions of every length, from one digit to ten, with their signs, against printf's own %d.
    std::vector<PointRecord> points;
    std::string expected = "SP1;\n";
    const float scales[] = {0.0f, 9.0f, 99.0f, 999.0f, 9999.0f, 99999.0f, 399999.0f};
    unsigned seed = 12345;
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        float scale = scales[i % 7];
        float x = 1.0f + scale * ((float)(seed >> 8) / 16777216.0f - 0.5f);
        float y = (float)(i % 3) - 1.0f + (float)i * 1e-4f;
        points.push_back({{x, y, 0, 0}});
        char line[64];
        std::snprintf(line, sizeof line, "%s%d %d;\n", i == 0 ? "PU" : "PD", (int)(10000.0 * (1.0 - (double)y)),
                      (int)(10000.0 * (1.0 - (double)x)));
        expected += line;
    }
    Use(points, (int)points.size());
    Export();
    std::string trajectory = Trajectory(PlotText());
    EXPECT_TRUE(trajectory == expected + "SP5;\nSP0;") << "the lines differ from printf's";
}

TEST_F(PlotExportTest, EveryPressReplacesTheFileWithOrdinaryPermissions) {
    mode_t previousMask = umask(022);
    Use({{{0.5f, 0.5f, 0, 0}}, {{-0.5f, -0.5f, 0, 0}}, {{0.0f, 0.0f, 0, 0}}}, 3);
    Export();
    std::string first = PlotText();
    Use({{{0.0f, 0.0f, 0, 0}}, {{0.25f, 0.25f, 0, 0}}}, 2);
    EXPECT_EQ(DoneConsole, Export());
    umask(previousMask);

    EXPECT_EQ(Header + AxisStrokes + "SP1;\nPU10000 10000;\nPD7500 7500;\nSP5;\nSP0;", PlotText());
    EXPECT_NE(first, PlotText());
    struct stat info {};
    ASSERT_EQ(0, stat("Kinovex.PLT", &info));
    EXPECT_EQ(0644u, info.st_mode & 0777u);
    EXPECT_EQ(std::vector<std::string>{"Kinovex.PLT"}, Entries());
}

// A replaced plot keeps the permissions its user gave it, whatever the umask; the set-id bits are not carried.
TEST_F(PlotExportTest, AReplacedFileKeepsItsPermissions) {
    const struct {
        mode_t given, kept;
    } cases[] = {{0600, 0600}, {0640, 0640}, {0444, 0444}, {0604, 0604}, {04755, 0755}};
    const mode_t previousMask = umask(022);
    for (const auto &c : cases) {
        Use({{{0.0f, 0.0f, 0, 0}}, {{0.5f, 0.5f, 0, 0}}}, 2);
        EXPECT_EQ(DoneConsole, Export());
        ASSERT_EQ(0, chmod("Kinovex.PLT", c.given));
        Use({{{0.0f, 0.0f, 0, 0}}, {{0.25f, 0.25f, 0, 0}}}, 2);
        EXPECT_EQ(DoneConsole, Export());
        EXPECT_EQ("SP1;\nPU10000 10000;\nPD7500 7500;\nSP5;\nSP0;", Trajectory(PlotText()));
        struct stat info {};
        ASSERT_EQ(0, stat("Kinovex.PLT", &info));
        EXPECT_EQ(c.kept, info.st_mode & 07777u) << std::oct << c.given;
        ASSERT_EQ(0, chmod("Kinovex.PLT", 0644));
    }
    umask(previousMask);
    EXPECT_EQ(std::vector<std::string>{"Kinovex.PLT"}, Entries());
}

// ---------------------------------------------------------------------------------------------------------------
// Failures: one console line, no Kinovex.PLT that looks complete, no temporary left, and the next press works
// ---------------------------------------------------------------------------------------------------------------

TEST_F(PlotExportTest, ADirectoryInThePlaceOfTheFileIsReported) {
    ASSERT_EQ(0, mkdir("Kinovex.PLT", 0755));
    Use({{{0.0f, 0.0f, 0, 0}}, {{0.5f, 0.5f, 0, 0}}}, 2);
    EXPECT_EQ("Creating PLT file Kinovex.PLT\nError writing file 'Kinovex.PLT' #21\n", Export()); // EISDIR
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path + "/Kinovex.PLT"));
    EXPECT_EQ(std::vector<std::string>{"Kinovex.PLT"}, Entries());

    ASSERT_EQ(0, rmdir("Kinovex.PLT"));
    EXPECT_EQ(DoneConsole, Export());
    EXPECT_EQ("SP1;\nPU10000 10000;\nPD5000 5000;\nSP5;\nSP0;", Trajectory(PlotText()));
}

TEST_F(PlotExportTest, AVanishedCurrentDirectoryIsReported) {
    // Fails for every user, root included: nothing can be created in a directory that has been removed.
    std::string gone = scratch.path + "/gone";
    ASSERT_EQ(0, mkdir(gone.c_str(), 0755));
    ASSERT_EQ(0, chdir(gone.c_str()));
    ASSERT_EQ(0, rmdir(gone.c_str()));
    Use({{{0.0f, 0.0f, 0, 0}}, {{0.5f, 0.5f, 0, 0}}}, 2);
    EXPECT_EQ("Creating PLT file Kinovex.PLT\nError writing file 'Kinovex.PLT' #2\n", Export()); // ENOENT
    EXPECT_TRUE(Entries().empty());
}

TEST_F(PlotExportTest, AWriteThatFailsMidwayLeavesTheEarlierFileAlone) {
    std::vector<PointRecord> points(50000, PointRecord{{0.125f, -0.125f, 0, 0}});
    Use(points, 2);
    Export();
    std::string earlier = PlotText();

    // The write fails after the first few kilobytes of the large plot.
    Use(points, (int)points.size());
    const std::string console = UnderFileSizeLimit(4096, [&] { return Export(); });

    EXPECT_EQ("Creating PLT file Kinovex.PLT\nError writing file 'Kinovex.PLT' #27\n", console);
    EXPECT_EQ(earlier, PlotText());
    EXPECT_EQ(std::vector<std::string>{"Kinovex.PLT"}, Entries());

    EXPECT_EQ(DoneConsole, Export());
    EXPECT_EQ(Header.size() + AxisStrokes.size() + 5 + 50000 * 14 + 9, PlotText().size());
}

TEST_F(PlotExportTest, AFolderWithoutWritePermissionIsReported) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write into any folder; the other failure tests cover root";
    Use({{{0.0f, 0.0f, 0, 0}}, {{0.5f, 0.5f, 0, 0}}}, 2);
    ASSERT_EQ(0, chmod(scratch.path.c_str(), 0555));
    std::string console = Export();
    chmod(scratch.path.c_str(), 0755);
    EXPECT_EQ("Creating PLT file Kinovex.PLT\nError writing file 'Kinovex.PLT' #13\n", console); // EACCES
    EXPECT_TRUE(Entries().empty());
}

// ---------------------------------------------------------------------------------------------------------------
// The file as a plot: hp2xx draws it
// ---------------------------------------------------------------------------------------------------------------

namespace {

struct Picture {
    int width = 0, height = 0;
    std::string rgb; // width * height pixels, three bytes each, top row first

    bool Ink(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return false;
        size_t at = 3 * ((size_t)y * width + x);
        return (unsigned char)rgb[at] < 200 || (unsigned char)rgb[at + 1] < 200 || (unsigned char)rgb[at + 2] < 200;
    }
    // Ink within one pixel of (x, y), so that rounding in the renderer does not matter.
    bool InkNear(int x, int y) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Ink(x + dx, y + dy)) return true;
        return false;
    }
};

// Reads a binary PPM (P6, maximum 255) as ImageMagick writes it.
bool ReadPpm(const std::string &path, Picture &picture) {
    std::string data = ReadWholeFile(path);
    int maximum = 0, consumed = 0;
    if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &picture.width, &picture.height, &maximum, &consumed) != 3)
        return false;
    size_t size = 3 * (size_t)picture.width * picture.height;
    if (maximum != 255 || data.size() < consumed + 1 + size) return false;
    picture.rgb = data.substr(consumed + 1, size);
    return true;
}

} // namespace

TEST_F(PlotExportTest, Hp2xxDrawsTheTrajectoryWhereItLies) {
    ASSERT_EQ(0, std::system("command -v hp2xx >/dev/null"))
        << "hp2xx is missing: scripts/install-deps installs it (Debian package hp2xx)";
    ASSERT_EQ(0, std::system("command -v convert >/dev/null"))
        << "ImageMagick's convert is missing: scripts/install-deps installs it";

    // The edge of the cube (plotter square 5000..15000), then a stroke from its corner at plotter (15000, 5000)
    // to the centre, which only comes out there if neither axis is swapped or mirrored. The strokes of the
    // legend put the plotter origin into the picture too.
    Use({{{0.5f, -0.5f, 0, 0}},
         {{-0.5f, -0.5f, 0, 0}},
         {{-0.5f, 0.5f, 0, 0}},
         {{0.5f, 0.5f, 0, 0}},
         {{0.5f, -0.5f, 0, 0}},
         {{0.0f, 0.0f, 0, 0}}},
        6);
    ASSERT_EQ(DoneConsole, Export());
    ASSERT_EQ(0, std::system("hp2xx -m png -f plot.png Kinovex.PLT >hp2xx.log 2>&1"))
        << ReadWholeFile(scratch.path + "/hp2xx.log");
    ASSERT_EQ(0, std::system("convert plot.png -depth 8 ppm:plot.ppm"));
    Picture picture;
    ASSERT_TRUE(ReadPpm(scratch.path + "/plot.ppm", picture));

    // The ink spans plotter (0, 0) to (15000, 15000); its bounding box gives the scale of the picture.
    int left = picture.width, right = -1, top = picture.height, bottom = -1;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x)
            if (picture.Ink(x, y)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_GT(right - left, 100) << "hardly any ink in the picture";
    EXPECT_NEAR(right - left, bottom - top, 3) << "the plot should be square";
    auto inkAt = [&](double plotterX, double plotterY) {
        int x = (int)std::lround(left + plotterX / 15000.0 * (right - left));
        int y = (int)std::lround(bottom - plotterY / 15000.0 * (bottom - top));
        return picture.InkNear(x, y);
    };

    // The edge of the square, and the stroke into its centre.
    for (double along : {6000.0, 10000.0, 14000.0}) {
        EXPECT_TRUE(inkAt(along, 5000)) << along;
        EXPECT_TRUE(inkAt(along, 15000)) << along;
        EXPECT_TRUE(inkAt(5000, along)) << along;
        EXPECT_TRUE(inkAt(15000, along)) << along;
    }
    EXPECT_TRUE(inkAt(12500, 7500));
    EXPECT_TRUE(inkAt(10500, 9500));
    // Nothing in the other quarters of the square nor outside it, away from the legend.
    EXPECT_FALSE(inkAt(12500, 12500));
    EXPECT_FALSE(inkAt(7500, 7500));
    EXPECT_FALSE(inkAt(7500, 12500));
    EXPECT_FALSE(inkAt(3000, 10000));
    // The legend: pen 3 along plotter x, pen 4 along plotter y, from the origin.
    EXPECT_TRUE(inkAt(500, 0));
    EXPECT_TRUE(inkAt(0, 500));
    EXPECT_FALSE(inkAt(600, 600));
}
