// The legend drawn in the test window's context (Mesa under a private Xvfb): it and its text stay in its areas,
// and it leaves nothing behind for the next frame.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "view/bindings.h"
#include "view/gl_window.h"
#include "view/legend.h"
#include "view/viewer.h"

namespace {

// A view of a few points over the whole cube, its labels, a chosen value with frozen ranges for the status line's
// note, and the frames drawn with the legend off and on.
class Legend : public ::testing::Test {
protected:
    Viewer viewer = {};

    void SetUp() override {
        ASSERT_NE(OpenTestWindow(), nullptr) << "no OpenGL window on a private Xvfb";
        ASSERT_TRUE(ObtainPointBuffer(viewer.Shown.Points, 400));
        for (int i = 0; i < 400; i++) {
            const float t = i / 399.0f;
            viewer.Shown.Points.PointBuffer[i] = {{t - 0.5f, 0.5f - t, 0.4f * (t - 0.5f), t}};
        }
        viewer.Shown.Points.PointCount = 400;
        viewer.Shown.Labels = {{"Br-", "Ce(IV)", "Br2"}, "Br"};
        viewer.Shown.Ranges = {{1.2e-9, 3.1e-7, 4.4e-10, 1.43e-12}, {4.8e-6, 2.6e-5, 7.9e-8, 2.86e-10}};
        viewer.console = NullConsole();
        std::snprintf(viewer.Explore.chosen, sizeof viewer.Explore.chosen, "k[16] = 4.400000E-002 (x1.10)");
        viewer.Explore.frozen = 1;
        ReshapeView(viewer.Look.View, 700, 700);
    }
    void TearDown() override { InitLighting(ViewState{}); }

    Frame Draw(int legend) {
        viewer.Look.View.legend = legend;
        DrawPicture(viewer.Shown, viewer.Look.View, viewer.Font, viewer.console, &viewer.Explore);
        return ReadFrame();
    }
};

bool Inside(const PixelBox &box, int x, int y) { return x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1; }

} // namespace

// The box of a placed text's pixels, as measured.
PixelBox BoxOf(TextFont &font, const PlacedText &placed) {
    const TextExtent extent = MeasureText(font, placed.pixelSize, placed.text);
    return {placed.x + extent.left, placed.y + extent.bottom, placed.x + extent.right, placed.y + extent.top};
}

// The legend changes pixels in each of its areas and elsewhere only where its drawing list puts the box's edges,
// ticks and numbers, in every projection and draw mode and turned, with the species' names and with names as long
// as a header may give; the frame without it is the same before and after (no state is left behind). The texts
// at the window's edges (the last text item) each lie, as measured, within one area, and pixels are lit where
// every text lies.
TEST_F(Legend, ChangesOnlyItsAreasAndLeavesTheNextFrameAlone) {
    PixelBox areas[LegendAreaCount];
    LegendAreas(700, 700, areas);
    const LegendLabels species = viewer.Shown.Labels;
    LegendLabels longNames = species;
    for (char *name : {longNames.axis[0], longNames.axis[1], longNames.axis[2], longNames.colour})
        std::snprintf(name, 32, "%s", "concentration_of_the_species_WW");
    for (const char *keys : {"", "3", "44", "vvUU", "x3L", "+", "+UUL", "+x3L"}) {
        SCOPED_TRACE(keys);
        viewer.Shown.Labels = keys[0] == '+' ? longNames : species;
        viewer.Look.View = {};
        for (const char *k = keys + (keys[0] == '+'); *k != '\0'; k++)
            Press(viewer, *k == 'U' ? int{KeyUp} : *k == 'L' ? int{KeyLeft} : int{*k});
        ReshapeView(viewer.Look.View, 700, 700);
        const Frame without = Draw(0);
        const Frame with = Draw(1);
        EXPECT_TRUE(Draw(0).rgb == without.rgb) << "the frame after the legend differs";
        const DrawingList &list = viewer.Font.list;
        // Where the box's lines and numbers may change pixels: each line's bounding box and a pixel around it,
        // and each number's box.
        std::vector<PixelBox> drawn;
        for (const ListItem &item : list.items) {
            if (item.shape == ListShape::Lines)
                for (int i = item.first; i + 1 < item.first + item.count; i += 2) {
                    const ListVertex &a = list.vertices[i], &b = list.vertices[i + 1];
                    drawn.push_back({static_cast<int>(std::min(a.x, b.x)) - 2, static_cast<int>(std::min(a.y, b.y)) - 2,
                                     static_cast<int>(std::max(a.x, b.x)) + 3, static_cast<int>(std::max(a.y, b.y)) + 3});
                }
            if (item.shape == ListShape::Text)
                for (int i = item.first; i < item.first + item.count; i++)
                    drawn.push_back(BoxOf(viewer.Font.font, list.texts[i]));
        }
        int changedIn[LegendAreaCount] = {}, changedElsewhere = 0, changedOutside = 0;
        for (int y = 0; y < 700; y++)
            for (int x = 0; x < 700; x++) {
                if (std::memcmp(with.At(x, y), without.At(x, y), 3) == 0) continue;
                const int area = static_cast<int>(
                    std::find_if(areas, areas + LegendAreaCount, [&](const PixelBox &b) { return Inside(b, x, y); }) - areas);
                if (area < LegendAreaCount) changedIn[area]++;
                else if (std::any_of(drawn.begin(), drawn.end(), [&](const PixelBox &b) { return Inside(b, x, y); }))
                    changedElsewhere++;
                else
                    changedOutside++;
            }
        EXPECT_EQ(changedOutside, 0);
        for (int a = 0; a < LegendAreaCount; a++) EXPECT_GT(changedIn[a], 50) << "area " << a;
        EXPECT_GT(changedElsewhere, 200) << "the box's edges and ticks";

        const ListItem &edgeTexts = list.items.back();
        ASSERT_EQ(edgeTexts.shape, ListShape::Text);
        EXPECT_EQ(edgeTexts.count, 8) << "three axes' names, the colour bar's two numbers and name, the status line and its note";
        for (const ListItem &item : list.items) {
            if (item.shape != ListShape::Text) continue;
            for (int i = item.first; i < item.first + item.count; i++) {
                const PlacedText &placed = list.texts[i];
                SCOPED_TRACE(placed.text);
                const PixelBox box = BoxOf(viewer.Font.font, placed);
                const bool inArea = std::any_of(areas, areas + LegendAreaCount, [&](const PixelBox &area) {
                    return box.x0 >= area.x0 && box.x1 <= area.x1 && box.y0 >= area.y0 && box.y1 <= area.y1;
                });
                if (&item == &edgeTexts) {
                    EXPECT_TRUE(inArea) << "at " << box.x0 << "," << box.y0;
                }
                ASSERT_TRUE(box.x0 >= 0 && box.y0 >= 0 && box.x1 <= 700 && box.y1 <= 700);
                int lit = 0;
                for (int y = box.y0; y < box.y1; y++)
                    for (int x = box.x0; x < box.x1; x++) lit += std::memcmp(with.At(x, y), without.At(x, y), 3) != 0;
                EXPECT_GT(lit, 3 * static_cast<int>(std::strlen(placed.text)));
            }
        }
    }
}

// The status line follows the view: each of projection, draw mode and point size changes its pixels, and
// nothing but them.
TEST_F(Legend, StatusLineNamesTheView) {
    PixelBox areas[LegendAreaCount];
    LegendAreas(700, 700, areas);
    const Frame start = Draw(1);
    for (char key : {'3', '4', 'v'}) {
        SCOPED_TRACE(key);
        viewer.Look.View = {};
        Press(viewer, key);
        ReshapeView(viewer.Look.View, 700, 700);
        const Frame changed = Draw(1);
        int statusDiffers = 0;
        for (int y = areas[2].y0; y < areas[2].y1; y++)
            for (int x = areas[2].x0; x < areas[2].x1; x++) statusDiffers += std::memcmp(start.At(x, y), changed.At(x, y), 3) != 0;
        EXPECT_GT(statusDiffers, 0);
    }
}

// The axes turn with the portrait: after three presses of Left (30 degrees) the first axis, drawn to the right
// at the start, is shorter on the screen (40 pixels times cos 30 degrees), and the third, which pointed at the
// viewer, comes out of the centre to the left (40 times sin 30 degrees).
TEST_F(Legend, AxesTurnWithThePortrait) {
    // The run of lit pixels along the centre row from the centre, to the right (step 1) or to the left (-1).
    auto reach = [](const Frame &f, int step) {
        int length = 0;
        while (f.Lit(68 + step * (length + 1), 68)) length++;
        return length;
    };
    viewer.Shown.Points.PointCount = 0;
    viewer.Shown.Labels = {{"", "", ""}, ""}; // only the lines near the centre
    const Frame front = Draw(1);
    EXPECT_NEAR(reach(front, 1), 40, 1);
    EXPECT_EQ(reach(front, -1), 0);
    for (int i = 0; i < 3; i++) Press(viewer, KeyLeft);
    const Frame turned = Draw(1);
    EXPECT_NEAR(reach(turned, 1), 35, 1);
    EXPECT_NEAR(reach(turned, -1), 20, 1);
}

// What the legend names for each kind of run: the species in parameter mode, x, y, z and the place in the file for
// a point file, and a --columns header's names in place of those it gives (an unnamed column keeps its default; a
// name too long for a label is cut, not overrun). The colour bar's range is the fourth coordinate's.
TEST(LegendLabelsOf, NamesTheRunsCoordinates) {
    const std::string longName(60, 'n');
    PointColumnNames header = {4, {"bromide", "", "bromine", "radical"}};
    PointColumnNames threeColumns = {3, {"a", "b", "c", ""}};
    PointColumnNames tooLong = {4, {"", "", "", ""}};
    std::snprintf(tooLong.name[0], sizeof tooLong.name[0], "%s", longName.c_str());
    const struct {
        const char *what;
        bool fromPointFile;
        PointColumnNames names;
        std::vector<std::string> expected; // x, y, z, colour
    } cases[] = {
        {"a simulation", false, {}, {"Br-", "Ce(IV)", "Br2", "Br"}},
        {"a point file", true, {}, {"x", "y", "z", "place in file"}},
        {"a header of four columns, one unnamed", true, header, {"bromide", "y", "bromine", "radical"}},
        {"a header of three columns", true, threeColumns, {"a", "b", "c", "place in file"}},
        {"a long name", true, tooLong, {std::string(31, 'n'), "y", "z", "place in file"}},
    };
    for (const auto &c : cases) {
        const LegendLabels labels = LegendLabelsOf(c.fromPointFile, c.names);
        EXPECT_EQ((std::vector<std::string>{labels.axis[0], labels.axis[1], labels.axis[2], labels.colour}), c.expected)
            << c.what;
    }
}
