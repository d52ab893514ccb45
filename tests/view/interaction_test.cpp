// The key bindings, RotateView and the drag rules, on a viewer without a window: the keys as a user types them,
// and what each does to the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/point_set.h"
#include "support/captured_console.h"
#include "support/run_program.h"
#include "view/bindings.h"
#include "view/interaction.h"
#include "app/plot_file.h"
#include "app/shown_points.h"
#include "support/scratch_cwd.h"
#include "view/view_state.h"
#include "view/viewer.h"

namespace {

// Applies matrix (column-major) to a point.
void Apply(const float m[16], const double p[3], double out[3]) {
    for (int i = 0; i < 3; i++) out[i] = m[i] * p[0] + m[4 + i] * p[1] + m[8 + i] * p[2];
}

bool SameView(const ViewState &a, const ViewState &b) {
    return std::memcmp(a.rotation, b.rotation, sizeof a.rotation) == 0 && a.pointSize == b.pointSize &&
           a.viewScale == b.viewScale && a.perspective == b.perspective && a.drawMode == b.drawMode &&
           a.offsetX == b.offsetX && a.offsetY == b.offsetY && a.offsetZ == b.offsetZ &&
           a.windowWidth == b.windowWidth && a.windowHeight == b.windowHeight;
}

// A view away from its start values, so that every field a key must leave alone could show a change.
ViewState TurnedView() {
    ViewState v = {};
    RotateView(0, 1, 0, 25, v.rotation);
    RotateView(1, 0, 0, -40, v.rotation);
    v.pointSize = 2.5;
    v.viewScale = 1.44;
    v.drawMode = 1;
    v.offsetX = 0.09f;
    v.offsetY = -0.09f;
    v.offsetZ = 0.09f;
    return v;
}

const double Degree = 3.141592653589793 / 180;

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// RotateView
// ---------------------------------------------------------------------------------------------------------------

TEST(RotateView, ThirtySixTurnsReturnToTheStart) {
    for (int axis = 0; axis < 3; axis++) {
        ViewState v = {};
        for (int i = 0; i < 36; i++) RotateView(axis == 0, axis == 1, axis == 2, 10, v.rotation);
        const ViewState start = {};
        for (int k = 0; k < 16; k++) EXPECT_NEAR(v.rotation[k], start.rotation[k], 2e-6) << "axis " << axis;
    }
}

// Up lifts the near side, Left moves it left, "x" turns the picture clockwise, each by ten degrees; the opposite
// keys turn the other way. The angle is measured from where a probe point has gone, in the plane it turns in.
TEST(RotateView, KeysTurnTheWayTheyAreNamedByTenDegrees) {
    const double nearSide[3] = {0, 0, 1}, rightSide[3] = {1, 0, 0};
    struct Case {
        const char *name;
        int key;
        const double *probe;
        int from, toward; // the probe's axis and the one it turns toward
        double degrees;   // signed: negative turns away from that axis
    } cases[] = {
        {"Up", KeyUp, nearSide, 2, 1, 10},        {"Down", KeyDown, nearSide, 2, 1, -10},
        {"Left", KeyLeft, nearSide, 2, 0, -10},   {"Right", KeyRight, nearSide, 2, 0, 10},
        {"x", 'x', rightSide, 0, 1, -10},         {"z", 'z', rightSide, 0, 1, 10},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Viewer viewer = {};
        Press(viewer, c.key);
        double moved[3];
        Apply(viewer.Look.View.rotation, c.probe, moved);
        EXPECT_NEAR(std::atan2(moved[c.toward], moved[c.from]) / Degree, c.degrees, 1e-5);
        EXPECT_NEAR(moved[3 - c.from - c.toward], 0, 1e-7); // it stays in its plane
        EXPECT_NEAR(std::hypot(moved[0], moved[1], moved[2]), 1, 1e-7);
    }
}

// The turn is about the eye's axes whatever the portrait's orientation: the new matrix is R times the old one.
TEST(RotateView, TurnsAboutTheEyesAxesAndLeavesTheRestOfTheMatrix) {
    float m[16];
    std::memcpy(m, TurnedView().rotation, sizeof m);
    m[3] = 7, m[7] = 8, m[11] = 9, m[12] = 10, m[13] = 11, m[14] = 12, m[15] = 13;
    float before[16];
    std::memcpy(before, m, sizeof m);
    float r[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    RotateView(0, 0, 1, 33, r);
    RotateView(0, 0, 1, 33, m);
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++) {
            double expected = 0;
            for (int k = 0; k < 3; k++) expected += r[4 * k + i] * before[4 * j + k];
            EXPECT_NEAR(m[4 * j + i], expected, 1e-6);
        }
    for (int k : {3, 7, 11, 12, 13, 14, 15}) EXPECT_EQ(m[k], before[k]);
}

// A drag of many pixels in one motion turns by more than a full circle: the same picture as the angle's remainder,
// down to the right angles where the cosine is all but zero.
TEST(RotateView, TurnsBeyondAFullCircleAsTheirRemainder) {
    for (double degrees : {370.0, 630.0, 810.0, -450.0}) {
        SCOPED_TRACE(degrees);
        float turned[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        float remainder[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        RotateView(0, 0, 1, degrees, turned);
        RotateView(0, 0, 1, std::fmod(degrees, 360.0), remainder);
        for (int k = 0; k < 16; k++) EXPECT_NEAR(turned[k], remainder[k], 1e-6) << k;
        const double right[3] = {1, 0, 0};
        double moved[3];
        Apply(turned, right, moved);
        const double measured = std::atan2(-moved[1], moved[0]) / Degree; // clockwise, as "x" turns
        EXPECT_NEAR(std::remainder(measured - degrees, 360.0), 0, 1e-5);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Key bindings
// ---------------------------------------------------------------------------------------------------------------

// Each key, typed once in a new window: exactly the fields it names change, to the values it names.
TEST(KeyBindings, EachKeyChangesItsFieldsOfANewView) {
    struct Case {
        const char *name;
        int key;
        std::function<void(ViewState &)> change; // on the new view; nullptr for the turns, measured above
    } cases[] = {
        {"Up", KeyUp, nullptr},
        {"Down", KeyDown, nullptr},
        {"Left", KeyLeft, nullptr},
        {"Right", KeyRight, nullptr},
        {"x", 'x', nullptr},
        {"z", 'z', nullptr},
        {"Space", KeySpace, [](ViewState &) {}}, // nothing to reset yet: see below
        {"1", '1', [](ViewState &v) { v.viewScale = 1 / 1.2; }},
        {"2", '2', [](ViewState &v) { v.viewScale = 1.2; }},
        {"3", '3', [](ViewState &v) { v.perspective = 1; }},
        {"4", '4', [](ViewState &v) { v.drawMode = 1; }},
        {"v", 'v', [](ViewState &v) { v.pointSize = 1.5; }},
        {"c", 'c', [](ViewState &v) { v.pointSize = 0.5; }},
        {"d", 'd', [](ViewState &v) { v.offsetX = 0.02f; }},
        {"a", 'a', [](ViewState &v) { v.offsetX = -0.02f; }},
        {"w", 'w', [](ViewState &v) { v.offsetY = 0.02f; }},
        {"s", 's', [](ViewState &v) { v.offsetY = -0.02f; }},
        {"q", 'q', [](ViewState &v) { v.offsetZ = 0.02f; }},
        {"e", 'e', [](ViewState &v) { v.offsetZ = -0.02f; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HandlersOf(c.key), 1);
        Viewer viewer = {};
        Press(viewer, c.key);
        ViewState expected = {};
        if (c.change) {
            c.change(expected);
        } else {
            EXPECT_NE(0, std::memcmp(viewer.Look.View.rotation, expected.rotation, sizeof expected.rotation));
            std::memcpy(expected.rotation, viewer.Look.View.rotation, sizeof expected.rotation);
        }
        EXPECT_TRUE(SameView(viewer.Look.View, expected));
    }
}

// From a turned, scaled and moved view, the keys that change one thing leave all else as it was.
TEST(KeyBindings, KeysLeaveTheOtherFieldsAlone) {
    struct Case {
        int key;
        std::function<void(ViewState &expected, const ViewState &pressed)> take; // the fields the key changes
    } cases[] = {
        {KeyUp, [](ViewState &e, const ViewState &p) { std::memcpy(e.rotation, p.rotation, sizeof e.rotation); }},
        {'z', [](ViewState &e, const ViewState &p) { std::memcpy(e.rotation, p.rotation, sizeof e.rotation); }},
        {KeySpace, [](ViewState &e, const ViewState &) { e.offsetX = e.offsetY = e.offsetZ = 0; }},
        {'1', [](ViewState &e, const ViewState &p) { e.viewScale = p.viewScale; }},
        {'3', [](ViewState &e, const ViewState &) { e.perspective = 1; }},
        {'4', [](ViewState &e, const ViewState &) { e.drawMode = 2; }},
        {'v', [](ViewState &e, const ViewState &) { e.pointSize = 3; }},
        {'a', [](ViewState &e, const ViewState &p) { e.offsetX = p.offsetX; }},
        {'w', [](ViewState &e, const ViewState &p) { e.offsetY = p.offsetY; }},
        {'e', [](ViewState &e, const ViewState &p) { e.offsetZ = p.offsetZ; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        Viewer viewer = {};
        viewer.Look.View = TurnedView();
        Press(viewer, c.key);
        ViewState expected = TurnedView();
        c.take(expected, viewer.Look.View);
        EXPECT_TRUE(SameView(viewer.Look.View, expected));
    }
}

// The offset keys move by the same step from anywhere: a step and the opposite step come back to within a float's
// rounding, and the steps add up.
TEST(KeyBindings, OffsetStepsAreEvenAndOppositeKeysCancel) {
    const struct {
        int more, less;
        float ViewState::*offset;
    } axes[] = {{'d', 'a', &ViewState::offsetX}, {'w', 's', &ViewState::offsetY}, {'q', 'e', &ViewState::offsetZ}};
    for (const auto &axis : axes) {
        SCOPED_TRACE(static_cast<char>(axis.more));
        Viewer viewer = {};
        for (int i = 0; i < 5; i++) Press(viewer, axis.more);
        EXPECT_NEAR(viewer.Look.View.*axis.offset, 0.1, 1e-6);
        for (int i = 0; i < 5; i++) Press(viewer, axis.less);
        EXPECT_NEAR(viewer.Look.View.*axis.offset, 0, 1e-7);
    }
}

// Caps Lock letters, the other digits and Return have no binding of the viewer: the window is not repainted for
// them. Escape ends the window and changes nothing of what it shows.
TEST(KeyBindings, OtherKeysAreNotBoundAndEscapeLeaves) {
    for (int key : {int{'X'}, int{'Z'}, int{'A'}, int{'D'}, int{'V'}, int{'P'}, int{'0'}, int{'5'}, int{'6'},
                    int{'7'}, int{'8'}, int{'9'}, int{'b'}, int{'j'}, int{KeyReturn}}) {
        EXPECT_EQ(HandlersOf(key), 0) << "key " << key;
        Viewer viewer = {};
        EXPECT_EQ(PressKey(viewer, key), EventReply::Ignored) << "key " << key;
    }
    Viewer viewer = {};
    viewer.Look.View = TurnedView();
    EXPECT_EQ(PressKey(viewer, KeyEscape), EventReply::Leave);
    EXPECT_TRUE(SameView(viewer.Look.View, TurnedView()));
    EXPECT_EQ(PressKey(viewer, 'd'), EventReply::Repaint);
}

TEST(KeyBindings, ScaleKeysUndoEachOtherToTheLastBit) {
    for (const char *keys : {"12", "21"}) {
        Viewer viewer = {};
        Press(viewer, keys[0]);
        Press(viewer, keys[1]);
        EXPECT_EQ(viewer.Look.View.viewScale, 1.0) << keys;
    }
    Viewer viewer = {};
    Press(viewer, '3');
    Press(viewer, '3');
    EXPECT_EQ(viewer.Look.View.perspective, 0);
}

// However often one scale key is pressed, the scale stays finite and positive, and the other key brings the first
// view back (to rounding) in as many presses as the first key took effect.
TEST(KeyBindings, ScaleKeysStayWithinARangeTheOtherKeyComesBackFrom) {
    for (const char *keys : {"21", "12"}) {
        SCOPED_TRACE(keys);
        Viewer viewer = {};
        for (int i = 0; i < 5000; i++) Press(viewer, keys[0]);
        const double far = viewer.Look.View.viewScale;
        EXPECT_TRUE(std::isfinite(far) && far > 0 && far != 1.0) << far;
        Press(viewer, keys[1]);
        EXPECT_NE(viewer.Look.View.viewScale, far);
        int back = 1;
        while (std::fabs(viewer.Look.View.viewScale - 1) > 1e-12 && back < 5000) {
            Press(viewer, keys[1]);
            back++;
        }
        EXPECT_NEAR(viewer.Look.View.viewScale, 1.0, 1e-12);
        EXPECT_LT(back, 200);
    }
}

// "4" only counts; the drawing folds values above 2 back to points (see the render tests).
TEST(KeyBindings, DrawModeKeyCountsPastTwo) {
    Viewer viewer = {};
    for (int expected = 1; expected <= 4; expected++) {
        Press(viewer, '4');
        EXPECT_EQ(viewer.Look.View.drawMode, expected);
    }
}

// "h" shows the legend and hides it again; nothing else of the view changes. "i" has its one handler (what it
// writes is checked in a real window).
TEST(KeyBindings, HTogglesTheLegendAlone) {
    EXPECT_EQ(HandlersOf('h'), 1);
    EXPECT_EQ(HandlersOf('i'), 1);
    Viewer viewer = {};
    viewer.Look.View = TurnedView();
    EXPECT_EQ(viewer.Look.View.legend, 0);
    Press(viewer, 'h');
    EXPECT_EQ(viewer.Look.View.legend, 1);
    EXPECT_TRUE(SameView(viewer.Look.View, TurnedView()));
    Press(viewer, 'h');
    EXPECT_EQ(viewer.Look.View.legend, 0);
}

// "p" writes the viewer's points to Kinovex.PLT in the current directory, as ExportPlot does, with its lines on
// the viewer's console.
TEST(KeyBindings, PWritesThePlotOfTheViewersPoints) {
    ScratchCurrentDir here;
    Viewer viewer = {};
    CapturedConsole console;
    viewer.console = console.console();
    const PointRecord records[] = {{{0.1f, 0.2f, 0.3f, 0.4f}}, {{-0.3f, 0.25f, 0, 1}}, {{0.4f, -0.1f, 0.2f, 0}}};
    ASSERT_TRUE(ObtainPointBuffer(viewer.Shown.Points, 3));
    std::copy(std::begin(records), std::end(records), viewer.Shown.Points.PointBuffer.get());
    viewer.Shown.Points.PointCount = 3;

    Press(viewer, 'p');
    EXPECT_EQ(console.out, "Creating PLT file Kinovex.PLT\nCreating PLT file Kinovex.PLT - all done\n");
    EXPECT_EQ(console.err, "");
    const std::string pressed = ReadWholeFile("Kinovex.PLT");
    ASSERT_FALSE(pressed.empty());

    ASSERT_EQ(0, std::remove("Kinovex.PLT"));
    ExportPlot(viewer.Shown.Points, NullConsole());
    EXPECT_EQ(pressed, ReadWholeFile("Kinovex.PLT"));
}

// ---------------------------------------------------------------------------------------------------------------
// Drag: the left button's motion and release, as the window delivers them
// ---------------------------------------------------------------------------------------------------------------

TEST(Drag, FirstMotionOnlyRecords) {
    Viewer viewer = {};
    LeftButton(viewer, MouseMotion, 100, 200);
    EXPECT_TRUE(SameView(viewer.Look.View, ViewState{}));
    EXPECT_EQ(viewer.Look.Drag.dragging, 1);
    EXPECT_EQ(viewer.Look.Drag.lastX, 100);
    EXPECT_EQ(viewer.Look.Drag.lastY, 200);
}

// One degree per pixel, about y for dx and then about x for dy; the near side follows the pointer.
TEST(Drag, NearSideFollowsThePointer) {
    Viewer viewer = {};
    LeftButton(viewer, MouseMotion, 100, 200);
    LeftButton(viewer, MouseMotion, 112, 195); // 12 right, 5 up
    ViewState expected = {};
    RotateView(0, 1, 0, -12, expected.rotation);
    RotateView(1, 0, 0, 5, expected.rotation);
    EXPECT_TRUE(SameView(viewer.Look.View, expected));
    const double nearSide[3] = {0, 0, 1};
    double moved[3];
    Apply(viewer.Look.View.rotation, nearSide, moved);
    EXPECT_GT(moved[0], 0);
    EXPECT_GT(moved[1], 0);
    EXPECT_EQ(viewer.Look.Drag.lastX, 112);
    EXPECT_EQ(viewer.Look.Drag.lastY, 195);
}

TEST(Drag, ReleaseThenPressElsewhereDoesNotJump) {
    Viewer viewer = {};
    LeftButton(viewer, MouseMotion, 100, 100);
    LeftButton(viewer, MouseMotion, 110, 100);
    LeftButton(viewer, MouseUp, 110, 100);
    EXPECT_EQ(viewer.Look.Drag.dragging, 0);
    const ViewState afterFirstDrag = viewer.Look.View;
    LeftButton(viewer, MouseMotion, 400, 500);
    EXPECT_TRUE(SameView(viewer.Look.View, afterFirstDrag));
    LeftButton(viewer, MouseMotion, 400, 501);
    ViewState expected = afterFirstDrag;
    RotateView(0, 1, 0, 0, expected.rotation);
    RotateView(1, 0, 0, -1, expected.rotation);
    EXPECT_TRUE(SameView(viewer.Look.View, expected));
}

// "l" flips the points between lit and flat; "o" puts all four coordinates on a log scale and takes them off it
// again, the shown points made anew from the values each time (back to the same bits), with no text on the run's
// output; Ctrl+P writes the picture as Kinovex.svg in the current folder, a square for each point.
TEST(PictureKeys, FlatLogAndTheSvgImage) {
    ScratchCurrentDir here;
    CapturedConsole captured;
    Viewer viewer = {};
    viewer.console = captured.console();
    PointSet &values = viewer.Shown.Values;
    ASSERT_TRUE(ObtainPointBuffer(values, 50));
    for (int i = 0; i < 50; i++) values.PointBuffer[i] = {{1e-8f * (i + 1), 2e-6f + 1e-7f * i, 0.5f, 1e-10f * (1 + i % 9)}};
    values.PointCount = 50;
    ASSERT_EQ(ShowValues(values, {}, viewer.Shown.Points, viewer.Shown.Ranges, NullConsole()), ShownOutcome::Shown);
    const std::vector<PointRecord> linear(viewer.Shown.Points.PointBuffer.get(), viewer.Shown.Points.PointBuffer.get() + 50);
    viewer.Look.View.windowWidth = viewer.Look.View.windowHeight = 700;

    Press(viewer, 'l');
    EXPECT_EQ(viewer.Look.View.flat, 1);
    Press(viewer, 'l');
    EXPECT_EQ(viewer.Look.View.flat, 0);

    Press(viewer, 'o');
    for (int f = 0; f < 4; f++) EXPECT_TRUE(viewer.Shown.Log.axis[f]) << f;
    EXPECT_DOUBLE_EQ(viewer.Shown.Ranges.min[0], std::log10(1e-8f));
    EXPECT_DOUBLE_EQ(viewer.Shown.Ranges.max[0], std::log10(5e-7f));
    EXPECT_EQ(viewer.Shown.Points.PointCount, 50);
    Press(viewer, 'o');
    EXPECT_FALSE(viewer.Shown.Log.Any());
    EXPECT_EQ(std::memcmp(linear.data(), viewer.Shown.Points.PointBuffer.get(), 50 * sizeof(PointRecord)), 0);
    EXPECT_EQ(captured.out, "");

    Press(viewer, KeyControlP);
    EXPECT_EQ(captured.out, "Creating SVG file Kinovex.svg\nCreating SVG file Kinovex.svg - all done\n");
    const std::string svg = ReadWholeFile("Kinovex.svg");
    int squares = 0;
    for (size_t at = svg.find("<rect x="); at != std::string::npos; at = svg.find("<rect x=", at + 1)) squares++;
    EXPECT_EQ(squares, 50);
}
