// The key bindings, RotateView and the drag rules, on the view record alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "view/interaction.h"
#include "view/plot_export.h"
#include "view/view_state.h"

namespace {

// Applies matrix (column-major) to a point.
void Apply(const float m[16], const double p[3], double out[3]) {
    for (int i = 0; i < 3; i++) out[i] = m[i] * p[0] + m[4 + i] * p[1] + m[8 + i] * p[2];
}

void Press(int code) {
    for (const KeyBinding &binding : KeyBindings)
        if (binding.code == code) binding.handler();
}

bool SameView(const ViewState &a, const ViewState &b) {
    return std::memcmp(a.rotation, b.rotation, sizeof a.rotation) == 0 && a.pointSize == b.pointSize &&
           a.viewScale == b.viewScale && a.perspective == b.perspective && a.drawMode == b.drawMode &&
           a.offsetX == b.offsetX && a.offsetY == b.offsetY && a.offsetZ == b.offsetZ &&
           a.windowWidth == b.windowWidth && a.windowHeight == b.windowHeight;
}

// A view away from its start values, so that every field a key must leave alone could show a change. From the
// offsets +-0.09 a step of +-0.02 taken in float gives another float than the step taken in double.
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

// Up lifts the near side, Left moves it left, "x" turns the picture clockwise; the opposite keys undo them.
TEST(RotateView, KeysTurnTheWayTheyAreNamed) {
    const double near[3] = {0, 0, 1}, right[3] = {1, 0, 0};
    struct Case {
        int code;
        const double *probe;
        int component;
        double sign;
    } cases[] = {
        {KeyUp, near, 1, 1},      {KeyDown, near, 1, -1}, {KeyLeft, near, 0, -1},
        {KeyRight, near, 0, 1},   {'x', right, 1, -1},    {'z', right, 1, 1},
    };
    for (const Case &c : cases) {
        View = {};
        Press(c.code);
        double moved[3];
        Apply(View.rotation, c.probe, moved);
        EXPECT_NEAR(moved[c.component], c.sign * std::sin(10 * 3.141592653589793 / 180), 1e-7) << "key " << c.code;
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

// The angle is (pi * degrees) * (1 / 180) in that order: near a right angle, where the cosine is tiny, another
// order of the same operations gives another float (a drag of 630 or 810 pixels in one motion).
TEST(RotateView, FormsTheAngleInItsOwnOrder) {
    for (double degrees : {630.0, 810.0}) {
        float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        RotateView(0, 0, 1, degrees, m);
        const double theta = (3.141592653589793 * degrees) * 0.005555555555555556;
        EXPECT_EQ(m[0], static_cast<float>(std::cos(theta))) << degrees;
        EXPECT_EQ(m[1], static_cast<float>(-std::sin(theta))) << degrees;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Key table
// ---------------------------------------------------------------------------------------------------------------

TEST(KeyBindings, AreRegisteredInTheirOrder) {
    const int order[KeyBindingCount] = {38,  40, 37, 39, 32,  120, 122, 49,  50,  51,
                                        52, 118, 99, 100, 97, 119, 115, 113, 101, 112};
    for (int i = 0; i < KeyBindingCount; i++) EXPECT_EQ(KeyBindings[i].code, order[i]) << "binding " << i;
    EXPECT_EQ(KeyBindings[KeyBindingCount - 1].handler, ExportPlot);
}

// Each key, from a turned and moved view: exactly the fields it names change, by the amount it names.
TEST(KeyBindings, EachKeyChangesItsFields) {
    auto turn = [](int x, int y, int z, double degrees) {
        return [=](ViewState &v) { RotateView(x, y, z, degrees, v.rotation); };
    };
    struct Case {
        int code;
        std::function<void(ViewState &)> change;
    } cases[] = {
        {KeyUp, turn(1, 0, 0, 10)},
        {KeyDown, turn(1, 0, 0, -10)},
        {KeyLeft, turn(0, 1, 0, 10)},
        {KeyRight, turn(0, 1, 0, -10)},
        {KeySpace, [](ViewState &v) { v.offsetX = v.offsetY = v.offsetZ = 0; }},
        {'x', turn(0, 0, 1, 10)},
        {'z', turn(0, 0, 1, -10)},
        {'1', [](ViewState &v) { v.viewScale = 1.44 * 0.8333333333333334; }},
        {'2', [](ViewState &v) { v.viewScale = 1.44 * 1.2; }},
        {'3', [](ViewState &v) { v.perspective = 1; }},
        {'4', [](ViewState &v) { v.drawMode = 2; }},
        {'v', [](ViewState &v) { v.pointSize = 3.0; }},
        {'c', [](ViewState &v) { v.pointSize = 2.0; }},
        {'d', [](ViewState &v) { v.offsetX = static_cast<float>(static_cast<double>(0.09f) + 0.02); }},
        {'a', [](ViewState &v) { v.offsetX = static_cast<float>(static_cast<double>(0.09f) - 0.02); }},
        {'w', [](ViewState &v) { v.offsetY = static_cast<float>(static_cast<double>(-0.09f) + 0.02); }},
        {'s', [](ViewState &v) { v.offsetY = static_cast<float>(static_cast<double>(-0.09f) - 0.02); }},
        {'q', [](ViewState &v) { v.offsetZ = static_cast<float>(static_cast<double>(0.09f) + 0.02); }},
        {'e', [](ViewState &v) { v.offsetZ = static_cast<float>(static_cast<double>(0.09f) - 0.02); }},
    };
    for (const Case &c : cases) {
        View = TurnedView();
        ViewState expected = TurnedView();
        c.change(expected);
        Press(c.code);
        EXPECT_TRUE(SameView(View, expected)) << "key " << c.code;
    }
}

// Caps Lock letters, the other digits, Return and Escape have no binding of the viewer.
TEST(KeyBindings, OtherKeysAreNotBound) {
    for (int code : {int{'X'}, int{'Z'}, int{'A'}, int{'D'}, int{'V'}, int{'P'}, int{'0'}, int{'5'}, int{'6'}, int{'7'}, int{'8'}, int{'9'}, int{KeyReturn}, int{KeyEscape}})
        for (const KeyBinding &binding : KeyBindings) EXPECT_NE(binding.code, code);
}

TEST(KeyBindings, ScaleKeysUndoEachOtherToTheLastBit) {
    for (const char *keys : {"12", "21"}) {
        View = {};
        Press(keys[0]);
        Press(keys[1]);
        EXPECT_EQ(View.viewScale, 1.0) << keys;
    }
    View = {};
    Press('3');
    Press('3');
    EXPECT_EQ(View.perspective, 0);
}

// "4" only counts; the drawing folds values above 2 back to points (see the render tests).
TEST(KeyBindings, DrawModeKeyCountsPastTwo) {
    View = {};
    for (int expected = 1; expected <= 4; expected++) {
        Press('4');
        EXPECT_EQ(View.drawMode, expected);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Drag
// ---------------------------------------------------------------------------------------------------------------

TEST(Drag, FirstMotionOnlyRecords) {
    View = {};
    Drag = {};
    DragRotate({MouseMotion, 100, 200, ButtonLeft});
    EXPECT_TRUE(SameView(View, ViewState{}));
    EXPECT_EQ(Drag.dragging, 1);
    EXPECT_EQ(Drag.lastX, 100);
    EXPECT_EQ(Drag.lastY, 200);
}

// One degree per pixel, about y for dx and then about x for dy; the near side follows the pointer.
TEST(Drag, NearSideFollowsThePointer) {
    View = {};
    Drag = {};
    DragRotate({MouseMotion, 100, 200, ButtonLeft});
    DragRotate({MouseMotion, 112, 195, ButtonLeft}); // 12 right, 5 up
    ViewState expected = {};
    RotateView(0, 1, 0, -12, expected.rotation);
    RotateView(1, 0, 0, 5, expected.rotation);
    EXPECT_TRUE(SameView(View, expected));
    const double near[3] = {0, 0, 1};
    double moved[3];
    Apply(View.rotation, near, moved);
    EXPECT_GT(moved[0], 0);
    EXPECT_GT(moved[1], 0);
    EXPECT_EQ(Drag.lastX, 112);
    EXPECT_EQ(Drag.lastY, 195);
}

TEST(Drag, ReleaseThenPressElsewhereDoesNotJump) {
    View = {};
    Drag = {};
    DragRotate({MouseMotion, 100, 100, ButtonLeft});
    DragRotate({MouseMotion, 110, 100, ButtonLeft});
    EndDrag({MouseUp, 110, 100, ButtonLeft});
    EXPECT_EQ(Drag.dragging, 0);
    const ViewState afterFirstDrag = View;
    DragRotate({MouseMotion, 400, 500, ButtonLeft});
    EXPECT_TRUE(SameView(View, afterFirstDrag));
    DragRotate({MouseMotion, 400, 501, ButtonLeft});
    ViewState expected = afterFirstDrag;
    RotateView(0, 1, 0, 0, expected.rotation);
    RotateView(1, 0, 0, -1, expected.rotation);
    EXPECT_TRUE(SameView(View, expected));
}
