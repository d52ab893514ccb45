// The portrait's drawing list against the window's pixels (Mesa under a private Xvfb): each point where OpenGL
// draws it, in the colour the window shows, lit by the lighting evaluated on the processor or flat; and the
// legend's sizes as the window's size changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "view/bindings.h"
#include "view/gl_window.h"
#include "view/legend.h"
#include "view/portrait_list.h"
#include "view/viewer.h"

namespace {

// Points spread through the cube, far enough apart that none covers another, with colours over the whole bar.
void SpreadPoints(PointSet &points) {
    ASSERT_TRUE(ObtainPointBuffer(points, 343));
    int n = 0;
    for (int i = 0; i < 7; i++)
        for (int j = 0; j < 7; j++)
            for (int k = 0; k < 7; k++)
                points.PointBuffer[n++] = {{-0.45f + 0.15f * i + 0.011f * k, -0.45f + 0.15f * j + 0.007f * k,
                                            -0.45f + 0.15f * k, static_cast<float>(n) / 342}};
    points.PointCount = n;
}

} // namespace

// In every projection, turned, moved, zoomed and in both styles, the list's square of each point is lit in the
// frame OpenGL draws, in the list's colour within 2 levels per channel (OpenGL's lighting runs in single
// precision); nothing is lit that the list leaves dark.
TEST(PortraitList, PutsEachPointWhereTheWindowDrawsItInItsColour) {
    ASSERT_NE(OpenTestWindow(), nullptr) << "no OpenGL window on a private Xvfb";
    Viewer viewer = {};
    SpreadPoints(viewer.Shown.Points);
    for (const char *keys : {"", "l", "LLUx", "3", "3LU", "ddwq2", "1UUl", "3x1e"}) {
        SCOPED_TRACE(keys);
        ViewState &view = viewer.Look.View;
        view = {};
        ReshapeView(view, 700, 700);
        for (const char *k = keys; *k != '\0'; k++) Press(viewer, *k == 'U' ? int{KeyUp} : *k == 'L' ? int{KeyLeft} : int{*k});
        DrawPortrait(view, viewer.Shown.Points);
        const Frame frame = ReadFrame();
        DrawingList list;
        ClearList(list, 700, 700);
        AddPortrait(list, view, viewer.Shown.Points);
        // How many of the list's points each pixel may hold: only a pixel of one point shows that point's colour.
        // OpenGL places a vertex on a grid of subpixels, so one within a hundredth of a pixel of a pixel's edge
        // may land on either side: it counts on both and is not compared.
        std::vector<int> listed(700 * 700, 0);
        auto sides = [](float at, int &low, int &high) {
            low = high = static_cast<int>(at);
            if (at - low < 0.01f) low--;
            if (low + 1 - at < 0.01f) high++;
        };
        for (const ListVertex &v : list.vertices) {
            int x0, x1, y0, y1;
            sides(v.x, x0, x1);
            sides(v.y, y0, y1);
            for (int y = std::max(y0, 0); y <= std::min(y1, 699); y++)
                for (int x = std::max(x0, 0); x <= std::min(x1, 699); x++) listed[y * 700 + x]++;
        }
        int compared = 0;
        for (const ListVertex &v : list.vertices) {
            int x0, x1, y0, y1;
            sides(v.x, x0, x1);
            sides(v.y, y0, y1);
            const int x = x0, y = y0;
            if (x0 != x1 || y0 != y1 || x < 0 || y < 0 || x >= 700 || y >= 700 || listed[y * 700 + x] != 1) continue;
            const unsigned char *pixel = frame.At(x, y);
            const float shown[3] = {v.colour.r, v.colour.g, v.colour.b};
            for (int c = 0; c < 3; c++)
                EXPECT_NEAR(pixel[c], static_cast<int>(shown[c] * 255 + 0.5f), 2) << "at " << v.x << "," << v.y;
            compared++;
        }
        EXPECT_GT(compared, 250);
        int unlisted = 0;
        for (int y = 0; y < 700; y++)
            for (int x = 0; x < 700; x++)
                if (frame.Lit(x, y) && listed[y * 700 + x] == 0) {
                    unlisted++;
                    ADD_FAILURE() << "lit at " << x << "," << y;
                }
        EXPECT_EQ(unlisted, 0);
    }
    InitLighting(ViewState{});
}

// The legend follows the window's size: at 2800 pixels the status line's glyphs are at least 3.5 times as tall as
// at 700; at 300 the areas at the edges do not overlap, and the box's numbers lie inside the picture, apart from
// each other, from those areas and from the box.
TEST(LegendSizes, FollowThePicturesSize) {
    LegendFont font;
    PrepareLegendFont(font, NullConsole());
    ASSERT_NE(font.font.face, nullptr);
    const LegendLabels labels = {{"Br-", "Ce(IV)", "Br2"}, "Br"};
    const LegendScales scales = {{{1.2e-9, 3.1e-7, 4.4e-10, 1.43e-12}, {4.8e-6, 2.6e-5, 7.9e-8, 2.86e-10}}, {}, 30000};
    auto status = [&](int size) {
        ViewState view;
        view.windowWidth = view.windowHeight = size;
        DrawingList list;
        ClearList(list, size, size);
        AddLegend(list, font.font, view, labels, scales);
        const PlacedText &line = list.texts.back();
        const TextExtent extent = MeasureText(font.font, line.pixelSize, line.text);
        return extent.top - extent.bottom;
    };
    EXPECT_GE(status(2800), 3.5 * status(700));

    ViewState view;
    view.windowWidth = view.windowHeight = 300;
    PixelBox areas[LegendAreaCount];
    LegendAreas(300, 300, areas);
    auto overlap = [](const PixelBox &a, const PixelBox &b) {
        return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
    };
    for (int a = 0; a < LegendAreaCount; a++)
        for (int b = a + 1; b < LegendAreaCount; b++) EXPECT_FALSE(overlap(areas[a], areas[b])) << a << " and " << b;
    DrawingList list;
    ClearList(list, 300, 300);
    AddLegend(list, font.font, view, labels, scales);
    // The numbers are the texts before the last text item, which holds the edges' texts.
    std::vector<PixelBox> numbers;
    const ListItem &edgeTexts = list.items.back();
    for (int i = 0; i < edgeTexts.first; i++) {
        const TextExtent e = MeasureText(font.font, list.texts[i].pixelSize, list.texts[i].text);
        numbers.push_back({list.texts[i].x + e.left, list.texts[i].y + e.bottom, list.texts[i].x + e.right,
                           list.texts[i].y + e.top});
    }
    ASSERT_GE(numbers.size(), 8u);
    const PixelBox box = {75, 75, 225, 225}; // the cube's front face: half the picture, centred
    for (size_t i = 0; i < numbers.size(); i++) {
        const PixelBox &n = numbers[i];
        SCOPED_TRACE(list.texts[i].text);
        EXPECT_TRUE(n.x0 >= 0 && n.y0 >= 0 && n.x1 <= 300 && n.y1 <= 300);
        EXPECT_FALSE(overlap(n, box));
        for (const PixelBox &area : areas) EXPECT_FALSE(overlap(n, area));
        for (size_t j = i + 1; j < numbers.size(); j++) EXPECT_FALSE(overlap(n, numbers[j])) << list.texts[j].text;
    }
}
