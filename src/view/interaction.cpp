#include "view/interaction.h"

#include <cmath>

#include "app/plot_file.h"
#include "view/png_image.h"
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
// The scale stays where the projection and the picture stay finite in OpenGL's single precision, a million times
// nearer or farther than the first view; a press that would leave the range changes nothing, so the other key
// still retraces the same scales back.
const double MinViewScale = 1e-6;
const double MaxViewScale = 1e6;

void TurnUp(Viewer &v) { RotateView(1, 0, 0, TurnStep, v.View.rotation); }
void TurnDown(Viewer &v) { RotateView(1, 0, 0, -TurnStep, v.View.rotation); }
void TurnLeft(Viewer &v) { RotateView(0, 1, 0, TurnStep, v.View.rotation); }
void TurnRight(Viewer &v) { RotateView(0, 1, 0, -TurnStep, v.View.rotation); }
void TurnClockwise(Viewer &v) { RotateView(0, 0, 1, TurnStep, v.View.rotation); }
void TurnAnticlockwise(Viewer &v) { RotateView(0, 0, 1, -TurnStep, v.View.rotation); }

void ResetOffsets(Viewer &v) {
    v.View.offsetX = 0;
    v.View.offsetY = 0;
    v.View.offsetZ = 0;
}

// The sum is formed in double and stored as a float, so steps up and down need not cancel exactly.
void Shift(float &offset, double step) { offset = static_cast<float>(offset + step); }
void ShiftRight(Viewer &v) { Shift(v.View.offsetX, OffsetStep); }
void ShiftLeft(Viewer &v) { Shift(v.View.offsetX, -OffsetStep); }
void ShiftUp(Viewer &v) { Shift(v.View.offsetY, OffsetStep); }
void ShiftDown(Viewer &v) { Shift(v.View.offsetY, -OffsetStep); }
void ShiftNear(Viewer &v) { Shift(v.View.offsetZ, OffsetStep); }
void ShiftFar(Viewer &v) { Shift(v.View.offsetZ, -OffsetStep); }

void Rescale(ViewState &view, double factor) {
    const double scaled = view.viewScale * factor;
    if (!(scaled >= MinViewScale && scaled <= MaxViewScale)) return;
    view.viewScale = scaled;
    ReshapeView(view, view.windowWidth, view.windowHeight);
}
void ScaleIn(Viewer &v) { Rescale(v.View, ZoomIn); }
void ScaleOut(Viewer &v) { Rescale(v.View, ZoomOut); }

void ToggleProjection(Viewer &v) {
    v.View.perspective = 1 - v.View.perspective;
    ReshapeView(v.View, v.View.windowWidth, v.View.windowHeight);
}

void NextDrawMode(Viewer &v) { v.View.drawMode += 1; }
void GrowPoints(Viewer &v) { v.View.pointSize += PointSizeStep; }
void ShrinkPoints(Viewer &v) { v.View.pointSize += -PointSizeStep; }

void WritePlot(Viewer &v) { ExportPlot(v.Points, v.console); }
void ToggleLegend(Viewer &v) { v.View.legend = 1 - v.View.legend; }
// The picture the window shows, read back from its context, beside where "p" writes its plot.
void WriteImage(Viewer &v) { (void)ExportImage(v, "Kinovex.png"); }

void RunAgain(Viewer &v) {
    if (v.Source.context != nullptr) v.Source.again(v.Source.context);
}

} // namespace


// ---------------------------------------------------------------------------------------------------------------
// Mouse drag
// ---------------------------------------------------------------------------------------------------------------

int EndDrag(Viewer &v, MouseEvent) {
    v.Drag.dragging = 0;
    return 0;
}

int DragRotate(Viewer &v, MouseEvent event) {
    DragState &drag = v.Drag;
    if (drag.dragging == 0) {
        drag.lastX = event.x;
        drag.lastY = event.y;
        drag.dragging = 1;
        return 0;
    }
    const int dx = drag.lastX - event.x;
    const int dy = drag.lastY - event.y;
    drag.lastX = event.x;
    drag.lastY = event.y;
    RotateView(0, 1, 0, dx, v.View.rotation);
    RotateView(1, 0, 0, dy, v.View.rotation);
    return 0;
}

// The keys in their order of registration.
void RegisterInteraction(ToolkitState &toolkit) {
    OnKey(toolkit, KeyUp, TurnUp);
    OnKey(toolkit, KeyDown, TurnDown);
    OnKey(toolkit, KeyLeft, TurnLeft);
    OnKey(toolkit, KeyRight, TurnRight);
    OnKey(toolkit, KeySpace, ResetOffsets);
    OnKey(toolkit, 'x', TurnClockwise);
    OnKey(toolkit, 'z', TurnAnticlockwise);
    OnKey(toolkit, '1', ScaleIn);
    OnKey(toolkit, '2', ScaleOut);
    OnKey(toolkit, '3', ToggleProjection);
    OnKey(toolkit, '4', NextDrawMode);
    OnKey(toolkit, 'v', GrowPoints);
    OnKey(toolkit, 'c', ShrinkPoints);
    OnKey(toolkit, 'd', ShiftRight);
    OnKey(toolkit, 'a', ShiftLeft);
    OnKey(toolkit, 'w', ShiftUp);
    OnKey(toolkit, 's', ShiftDown);
    OnKey(toolkit, 'q', ShiftNear);
    OnKey(toolkit, 'e', ShiftFar);
    OnKey(toolkit, 'p', WritePlot);
    OnKey(toolkit, 'h', ToggleLegend);
    OnKey(toolkit, 'i', WriteImage);
    OnKey(toolkit, 'r', RunAgain);
    OnMouse(toolkit, ButtonLeft, MouseUp, EndDrag);
    OnMouse(toolkit, ButtonLeft, MouseMotion, DragRotate);
}
