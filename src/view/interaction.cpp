#include "view/interaction.h"

#include <cmath>

#include "view/plot_export.h"
#include "view/view_state.h"
#include "view/viewer.h"

// ---------------------------------------------------------------------------------------------------------------
// Rotation
// ---------------------------------------------------------------------------------------------------------------

void RotateView(int aboutX, int aboutY, int aboutZ, double degrees, float matrix[16]) {
    const int a = aboutX, b = aboutY, c = aboutZ;
    const double theta = (3.141592653589793 * degrees) * 0.005555555555555556;
    const double cs = std::cos(theta), sn = std::sin(theta);
    const double r[3][3] = {{a + (1 - a) * cs, c * sn, -b * sn},
                            {-c * sn, b + (1 - b) * cs, a * sn},
                            {b * sn, -a * sn, c + (1 - c) * cs}};
    // Each column is formed from its old values before any of them is stored.
    for (int j = 0; j < 3; j++) {
        float *column = matrix + 4 * j;
        const double old0 = column[0], old1 = column[1], old2 = column[2];
        for (int i = 0; i < 3; i++) column[i] = static_cast<float>(r[i][0] * old0 + r[i][1] * old1 + r[i][2] * old2);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Key handlers
// ---------------------------------------------------------------------------------------------------------------

namespace {

const double TurnStep = 10;        // degrees per key press
const double OffsetStep = 0.02;    // viewing-cube units per key press
const double PointSizeStep = 0.5;  // pixels per key press
const double ZoomIn = 0.8333333333333334; // the double nearest to 1 / 1.2, so "1" undoes "2" to the last bit
const double ZoomOut = 1.2;

void TurnUp() { RotateView(1, 0, 0, TurnStep, View.rotation); }
void TurnDown() { RotateView(1, 0, 0, -TurnStep, View.rotation); }
void TurnLeft() { RotateView(0, 1, 0, TurnStep, View.rotation); }
void TurnRight() { RotateView(0, 1, 0, -TurnStep, View.rotation); }
void TurnClockwise() { RotateView(0, 0, 1, TurnStep, View.rotation); }
void TurnAnticlockwise() { RotateView(0, 0, 1, -TurnStep, View.rotation); }

void ResetOffsets() {
    View.offsetX = 0;
    View.offsetY = 0;
    View.offsetZ = 0;
}

// The sum is formed in double and stored as a float, so steps up and down need not cancel exactly.
void Shift(float &offset, double step) { offset = static_cast<float>(offset + step); }
void ShiftRight() { Shift(View.offsetX, OffsetStep); }
void ShiftLeft() { Shift(View.offsetX, -OffsetStep); }
void ShiftUp() { Shift(View.offsetY, OffsetStep); }
void ShiftDown() { Shift(View.offsetY, -OffsetStep); }
void ShiftNear() { Shift(View.offsetZ, OffsetStep); }
void ShiftFar() { Shift(View.offsetZ, -OffsetStep); }

void Rescale(double factor) {
    View.viewScale *= factor;
    ReshapeView(View.windowWidth, View.windowHeight);
}
void ScaleIn() { Rescale(ZoomIn); }
void ScaleOut() { Rescale(ZoomOut); }

void ToggleProjection() {
    View.perspective = 1 - View.perspective;
    ReshapeView(View.windowWidth, View.windowHeight);
}

void NextDrawMode() { View.drawMode += 1; }
void GrowPoints() { View.pointSize += PointSizeStep; }
void ShrinkPoints() { View.pointSize += -PointSizeStep; }

} // namespace

const KeyBinding KeyBindings[KeyBindingCount] = {
    {KeyUp, TurnUp},          {KeyDown, TurnDown},      {KeyLeft, TurnLeft},  {KeyRight, TurnRight},
    {KeySpace, ResetOffsets}, {'x', TurnClockwise},     {'z', TurnAnticlockwise},
    {'1', ScaleIn},           {'2', ScaleOut},          {'3', ToggleProjection},
    {'4', NextDrawMode},      {'v', GrowPoints},        {'c', ShrinkPoints},
    {'d', ShiftRight},        {'a', ShiftLeft},         {'w', ShiftUp},       {'s', ShiftDown},
    {'q', ShiftNear},         {'e', ShiftFar},          {'p', ExportPlot},
};

// ---------------------------------------------------------------------------------------------------------------
// Mouse drag
// ---------------------------------------------------------------------------------------------------------------

int EndDrag(MouseEvent) {
    Drag.dragging = 0;
    return 0;
}

int DragRotate(MouseEvent event) {
    if (Drag.dragging == 0) {
        Drag.lastX = event.x;
        Drag.lastY = event.y;
        Drag.dragging = 1;
        return 0;
    }
    const int dx = Drag.lastX - event.x;
    const int dy = Drag.lastY - event.y;
    Drag.lastX = event.x;
    Drag.lastY = event.y;
    RotateView(0, 1, 0, dx, View.rotation);
    RotateView(1, 0, 0, dy, View.rotation);
    return 0;
}

void RegisterInteraction() {
    for (const KeyBinding &binding : KeyBindings) OnKey(binding.code, binding.handler);
    OnMouse(ButtonLeft, MouseUp, EndDrag);
    OnMouse(ButtonLeft, MouseMotion, DragRotate);
}
