// The ghost and the frozen ranges on portraits of three points: what a new run and f do to the points shown and to
// the ghost, against stretched coordinates worked out by hand, and the status line's note.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "app/shown_points.h"
#include "view/exploration.h"

namespace {

// A portrait as a run leaves it: every field of point i is values[i], stretched with the points' own ranges.
Portrait RunOf(std::vector<float> values) {
    Portrait p = {};
    EXPECT_TRUE(ObtainPointBuffer(p.Values, 3));
    for (int i = 0; i < 3; i++) p.Values.PointBuffer[i] = {{values[i], values[i], values[i], values[i]}};
    p.Values.PointCount = 3;
    EXPECT_EQ(ShowValues(p.Values, {}, p.Points, p.Ranges, NullConsole()), ShownOutcome::Shown);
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
    ToggleGhost(shown, exploration, NullConsole());
    EXPECT_EQ(GhostToDraw(&exploration), nullptr);
    ToggleGhost(shown, exploration, NullConsole());
    EXPECT_EQ(GhostToDraw(&exploration), &exploration.Ghost.Points);
}

// f with the run over 0..4 shown: the run over 1..3 after it is stretched with [0, 4], which are the ranges the
// legend gives; f again gives both back their stretching with the shown run's own range. A log scale then shown
// thaws frozen ranges and takes the ghost along.
TEST(Exploration, FrozenRangesStretchLaterRunsUntilFIsPressedAgain) {
    Portrait shown = RunOf({0, 2, 4});
    Exploration exploration = {};
    ToggleFrozenRanges(shown, exploration, NullConsole());
    exploration.Ghost = RunOf({1, 2, 3});
    ShowNewRun(shown, exploration);
    EXPECT_EQ(Firsts(shown), (std::vector<float>{-0.25f, 0, 0.25f}));
    EXPECT_EQ(Colours(shown), (std::vector<float>{0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(Firsts(exploration.Ghost), (std::vector<float>{-0.5f, 0, 0.5f}));
    EXPECT_EQ(shown.Ranges.min[3], 0);
    EXPECT_EQ(shown.Ranges.max[3], 4);

    ToggleFrozenRanges(shown, exploration, NullConsole());
    EXPECT_EQ(Firsts(shown), (std::vector<float>{-0.5f, 0, 0.5f}));
    EXPECT_EQ(Firsts(exploration.Ghost), (std::vector<float>{-1, 0, 1}));
    EXPECT_EQ(shown.Ranges.max[3], 3);

    // log10 of 1, 2, 3 spans [0, 0.477]; the ghost's 0, 2, 4 has no logarithm at 0, which is left out.
    ToggleFrozenRanges(shown, exploration, NullConsole());
    ShowOnScales(shown, {{true, true, true, true}}, NullConsole());
    FollowTheShownScale(shown, exploration);
    EXPECT_EQ(exploration.frozen, 0);
    EXPECT_EQ(exploration.Ghost.Points.PointCount, 2);
    EXPECT_NEAR(exploration.Ghost.Points.PointBuffer[0].v[0], std::log10(2.0) / std::log10(3.0) - 0.5, 1e-6);
    EXPECT_NEAR(exploration.Ghost.Points.PointBuffer[1].v[0], std::log10(4.0) / std::log10(3.0) - 0.5, 1e-6);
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
