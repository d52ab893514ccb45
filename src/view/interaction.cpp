#include "view/interaction.h"

#include <cmath>

#include "app/plot_file.h"
#include "view/key_table.h"
#include "view/png_image.h"
#include "view/svg_picture.h"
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

void TurnUp(ViewState &v) { RotateView(1, 0, 0, TurnStep, v.rotation); }
void TurnDown(ViewState &v) { RotateView(1, 0, 0, -TurnStep, v.rotation); }
void TurnLeft(ViewState &v) { RotateView(0, 1, 0, TurnStep, v.rotation); }
void TurnRight(ViewState &v) { RotateView(0, 1, 0, -TurnStep, v.rotation); }
void TurnClockwise(ViewState &v) { RotateView(0, 0, 1, TurnStep, v.rotation); }
void TurnAnticlockwise(ViewState &v) { RotateView(0, 0, 1, -TurnStep, v.rotation); }

void ResetOffsets(ViewState &v) {
    v.offsetX = 0;
    v.offsetY = 0;
    v.offsetZ = 0;
}

// The sum is formed in double and stored as a float, so steps up and down need not cancel exactly.
void Shift(float &offset, double step) { offset = static_cast<float>(offset + step); }
void ShiftRight(ViewState &v) { Shift(v.offsetX, OffsetStep); }
void ShiftLeft(ViewState &v) { Shift(v.offsetX, -OffsetStep); }
void ShiftUp(ViewState &v) { Shift(v.offsetY, OffsetStep); }
void ShiftDown(ViewState &v) { Shift(v.offsetY, -OffsetStep); }
void ShiftNear(ViewState &v) { Shift(v.offsetZ, OffsetStep); }
void ShiftFar(ViewState &v) { Shift(v.offsetZ, -OffsetStep); }

void Rescale(ViewState &view, double factor) {
    const double scaled = view.viewScale * factor;
    if (!(scaled >= MinViewScale && scaled <= MaxViewScale)) return;
    view.viewScale = scaled;
    ReshapeView(view, view.windowWidth, view.windowHeight);
}
void ScaleIn(ViewState &v) { Rescale(v, ZoomIn); }
void ScaleOut(ViewState &v) { Rescale(v, ZoomOut); }

void ToggleProjection(ViewState &v) {
    v.perspective = 1 - v.perspective;
    ReshapeView(v, v.windowWidth, v.windowHeight);
}

void NextDrawMode(ViewState &v) { v.drawMode += 1; }
void GrowPoints(ViewState &v) { v.pointSize += PointSizeStep; }
void ShrinkPoints(ViewState &v) { v.pointSize += -PointSizeStep; }
void ToggleLegend(ViewState &v) { v.legend = 1 - v.legend; }
void ToggleFlat(ViewState &v) { v.flat = 1 - v.flat; }

// All four coordinates on a log scale, or none when any is.
// The ghost follows onto the new scale; ranges frozen on the old one no longer apply.
void ToggleLog(Portrait &shown, Exploration &exploration, const Console &console) {
    const bool on = !shown.Log.Any();
    ShowOnScales(shown, {{on, on, on, on}}, console);
    FollowTheShownScale(shown, exploration);
}

void WritePlot(const PointSet &points, const Console &console) { ExportPlot(points, console); }
// The picture the window shows, read back from its context, beside where "p" writes its plot.
void WriteImage(const Portrait &shown, const Exploration &exploration, ViewState &view, LegendFont &font,
                const Console &console) {
    (void)ExportImage(shown, view, font, console, "Kinovex.png", &exploration);
}

// The picture the window shows as an SVG image, beside the PNG image of "i".
void WriteSvg(const Portrait &shown, const Exploration &exploration, ViewState &view, LegendFont &font,
              const Console &console) {
    (void)ExportSvg(shown, view, font, console, "Kinovex.svg", &exploration);
}

void RunAgain(PointSource &source) {
    if (source.context != nullptr) source.again(source.context);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Mouse drag
// ---------------------------------------------------------------------------------------------------------------

void EndDrag(DragState &drag) { drag.dragging = 0; }

void DragRotate(DragState &drag, ViewState &view, MouseEvent event) {
    if (drag.dragging == 0) {
        drag.lastX = event.x;
        drag.lastY = event.y;
        drag.dragging = 1;
        return;
    }
    const int dx = drag.lastX - event.x;
    const int dy = drag.lastY - event.y;
    drag.lastX = event.x;
    drag.lastY = event.y;
    RotateView(0, 1, 0, dx, view.rotation);
    RotateView(1, 0, 0, dy, view.rotation);
}

// ---------------------------------------------------------------------------------------------------------------
// The key table
// ---------------------------------------------------------------------------------------------------------------

namespace {

// In the order of the help text; a key with no help text of its own shares the line of the key before.
constexpr KeyBinding Keys[] = {
    {KeyLeft, "Left", TurnLeft, "turn the portrait", nullptr, nullptr},
    {KeyRight, "Right", TurnRight, nullptr, ", ", nullptr},
    {KeyUp, "Up", TurnUp, nullptr, ", ", nullptr},
    {KeyDown, "Down", TurnDown, nullptr, ", ", nullptr},
    {'z', "z", TurnAnticlockwise, nullptr, ", ", nullptr},
    {'x', "x", TurnClockwise, nullptr, ", ", nullptr},
    {'1', "1", ScaleIn, "zoom in, zoom out", nullptr, nullptr},
    {'2', "2", ScaleOut, nullptr, ", ", nullptr},
    {'3', "3", ToggleProjection, "perspective or orthographic projection", nullptr, nullptr},
    {'4', "4", NextDrawMode, "points, one line, separate segments", nullptr, nullptr},
    {'v', "v", GrowPoints, "larger, smaller points and lines", nullptr, nullptr},
    {'c', "c", ShrinkPoints, nullptr, ", ", nullptr},
    {'d', "d", ShiftRight, "move the portrait", nullptr, nullptr},
    {'a', "a", ShiftLeft, nullptr, ", ", nullptr},
    {'w', "w", ShiftUp, nullptr, "; ", nullptr},
    {'s', "s", ShiftDown, nullptr, ", ", nullptr},
    {'q', "q", ShiftNear, nullptr, "; ", nullptr},
    {'e', "e", ShiftFar, nullptr, ", ", nullptr},
    {KeySpace, "Space", ResetOffsets, "undo those moves", nullptr, nullptr},
    {'p', "p", WritePlot, "write the plot file Kinovex.PLT", nullptr, nullptr},
    {'h', "h", ToggleLegend, "show or hide the legend: axes, colour bar, status line", nullptr,
     "shows or hides the legend"},
    {'i', "i", WriteImage, "write the window's picture as the PNG image Kinovex.png", nullptr,
     "writes the image Kinovex.png"},
    {'r', "r", RunAgain, "run the input file again, keeping the view", nullptr, "runs the input file again"},
    {'l', "l", ToggleFlat, "flat or lit points: flat ones have the colour bar's colours", nullptr,
     "draws the points flat or lit"},
    {'o', "o", ToggleLog, "log scale on all four coordinates, or on none", nullptr, "switches the log scale"},
    {KeyControlP, "Ctrl+P", WriteSvg, "write the window's picture as the SVG image Kinovex.svg", nullptr,
     "writes the image Kinovex.svg"},
    {'k', "k", ValueRequest::ChooseNext, "choose the next, the previous value of the parameter file", nullptr,
     "chooses a value of the parameter file (K the one before)"},
    {'K', "K", ValueRequest::ChoosePrevious, nullptr, ", ", nullptr},
    {'+', "+", ValueRequest::StepUp, "the chosen value times 1.1, divided by 1.1, and run again", nullptr,
     "multiplies it by 1.1 (- divides, > and < by 1.01)"},
    {'=', "=", ValueRequest::StepUp, nullptr, ", ", nullptr},
    {'-', "-", ValueRequest::StepDown, nullptr, ", ", nullptr},
    {'>', ">", ValueRequest::FineUp, "the same by 1.01", nullptr, nullptr},
    {'<', "<", ValueRequest::FineDown, nullptr, ", ", nullptr},
    {'u', "u", ValueRequest::Undo, "every value back to the parameter file's, and run again", nullptr,
     "undoes the changes"},
    {KeyControlS, "Ctrl+S", ValueRequest::Write, "write the changed values into the parameter file", nullptr,
     "writes them into the file"},
    {'g', "g", ToggleGhost, "hide or show the last run's portrait, drawn dim under the new one", nullptr,
     "hides or shows the last run's ghost"},
    {'f', "f", ToggleFrozenRanges, "freeze the ranges of the points shown, or follow each run's own", nullptr,
     "freezes the ranges"},
    {KeyEscape, "Escape", LeaveWindow{}, "end", nullptr, nullptr},
};

constexpr MouseBinding Mice[] = {
    {ButtonLeft, MouseMotion, DragRotate, "left mouse button", "drag to turn the portrait"},
    {ButtonLeft, MouseUp, EndDrag, nullptr, nullptr},
};

} // namespace

std::span<const KeyBinding> KeyTable() { return Keys; }
std::span<const MouseBinding> MouseTable() { return Mice; }
