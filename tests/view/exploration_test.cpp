// The ghost and the frozen ranges on portraits of three points: what a new run and f do to the points shown and to
// the ghost, against stretched coordinates worked out by hand, and the status line's note.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "view/exploration.h"

namespace {

// A portrait as a run leaves it: every field of point i is values[i], stretched with the points' own ranges.
Portrait RunOf(std::vector<float> values) {
    Portrait p;
    EXPECT_TRUE(ObtainPointBuffer(p.Unstretched, 3) && ObtainPointBuffer(p.Points, 3));
    for (int i = 0; i < 3; i++) p.Unstretched.PointBuffer[i] = p.Points.PointBuffer[i] = {{values[i], values[i], values[i], values[i]}};
    p.Unstretched.PointCount = p.Points.PointCount = 3;
    p.OwnRanges = p.Ranges = {{values[0], values[0], values[0], values[0]}, {values[2], values[2], values[2], values[2]}};
    StretchPoints(p.Points, p.Ranges, NullConsole());
    p.Labels.colourMin = p.Ranges.min[3];
    p.Labels.colourMax = p.Ranges.max[3];
    return p;
}

// The first coordinate and the colour of the portrait's points.
std::vector<float> Firsts(const Portrait &p) {
    return {p.Points.PointBuffer[0].v[0], p.Points.PointBuffer[1].v[0], p.Points.PointBuffer[2].v[0]};
}
std::vector<float> Colours(const Portrait &p) {
    return {p.Points.PointBuffer[0].v[3], p.Points.PointBuffer[1].v[3], p.Points.PointBuffer[2].v[3]};
}

} // namespace

// A run over 0..4, then one over 1..3: the new points fill the cube with their own range [1, 3], and the old ones,
// now the ghost, are stretched with it too, past the cube's faces.
TEST(Exploration, ANewRunAndItsGhostShareTheNewRunsRanges) {
    Portrait shown = RunOf({0, 2, 4});
    Exploration exploration = {};
    EXPECT_EQ(GhostToDraw(&exploration), nullptr) << "a ghost before a second run";
    exploration.Ghost = RunOf({1, 2, 3});
    ShowNewRun(shown, exploration);
    EXPECT_EQ(Firsts(shown), (std::vector<float>{-0.5f, 0, 0.5f}));
    EXPECT_EQ(Firsts(exploration.Ghost), (std::vector<float>{-1, 0, 1}));
    EXPECT_EQ(Colours(exploration.Ghost), (std::vector<float>{-0.5f, 0.5f, 1.5f}));
    EXPECT_EQ(exploration.Ghost.Ranges.min[0], 1);
    EXPECT_EQ(GhostToDraw(&exploration), &exploration.Ghost.Points);
    ToggleGhost(shown, exploration);
    EXPECT_EQ(GhostToDraw(&exploration), nullptr);
    ToggleGhost(shown, exploration);
    EXPECT_EQ(GhostToDraw(&exploration), &exploration.Ghost.Points);
}

// f with the run over 0..4 shown: the run over 1..3 after it is stretched with [0, 4], and the legend's colour range
// is [0, 4]; f again gives both back their stretching with the shown run's own range.
TEST(Exploration, FrozenRangesStretchLaterRunsUntilFIsPressedAgain) {
    Portrait shown = RunOf({0, 2, 4});
    Exploration exploration = {};
    ToggleFrozenRanges(shown, exploration);
    exploration.Ghost = RunOf({1, 2, 3});
    ShowNewRun(shown, exploration);
    EXPECT_EQ(Firsts(shown), (std::vector<float>{-0.25f, 0, 0.25f}));
    EXPECT_EQ(Colours(shown), (std::vector<float>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(Firsts(exploration.Ghost), (std::vector<float>{-0.5f, 0, 0.5f}));
    EXPECT_EQ(shown.Ranges.max[0], 4);
    EXPECT_EQ(shown.Labels.colourMin, 0);
    EXPECT_EQ(shown.Labels.colourMax, 4);
    EXPECT_EQ(shown.OwnRanges.max[0], 3) << "the run's own ranges are kept";

    ToggleFrozenRanges(shown, exploration);
    EXPECT_EQ(Firsts(shown), (std::vector<float>{-0.5f, 0, 0.5f}));
    EXPECT_EQ(Firsts(exploration.Ghost), (std::vector<float>{-1, 0, 1}));
    EXPECT_EQ(shown.Labels.colourMax, 3);
}

TEST(Exploration, TheNoteNamesTheChosenValueAndFrozenRanges) {
    Exploration exploration = {};
    EXPECT_STREQ(StatusNoteOf(nullptr).text, "");
    EXPECT_STREQ(StatusNoteOf(&exploration).text, "");
    exploration.frozen = 1;
    EXPECT_STREQ(StatusNoteOf(&exploration).text, "ranges frozen");
    std::snprintf(exploration.chosen, sizeof exploration.chosen, "k[16] = 4.400000E-002 (x1.10)");
    EXPECT_STREQ(StatusNoteOf(&exploration).text, "k[16] = 4.400000E-002 (x1.10), ranges frozen");
    exploration.frozen = 0;
    EXPECT_STREQ(StatusNoteOf(&exploration).text, "k[16] = 4.400000E-002 (x1.10)");
}
