#pragma once
// The legend over the portrait (key "h"): the three axis directions turned with the portrait and named, a colour
// bar with the fourth variable's name and range, and one status line.
#include "app/point_file.h"
#include "app/ranges.h"
#include "view/view_state.h"

// What the legend names; the program's top fills it for the run's mode.
struct LegendLabels {
    char axis[3][32]; // the three coordinates of the portrait, in their order
    char colour[32];  // the variable that gives the colour
    double colourMin, colourMax;
    char dynamics[48] = ""; // what the run's analysis found, for the status line ("period 97.06 s"), or ""
};

// What the legend names for a run: the species of the sampled coordinates (the state's y[0], y[4], y[5] and y[7]),
// or, for a point file, x, y, z and the place of the point in the file; a point file's header names its chosen
// columns in their place. The colour bar's range is that of the fourth coordinate.
LegendLabels LegendLabelsOf(bool fromPointFile, const PointColumnNames &names, const SampleRanges &ranges);

// A rectangle of window pixels, origin at the bottom left: columns x0 to x1 - 1, rows y0 to y1 - 1.
struct PixelBox {
    int x0, y0, x1, y1;
};
enum { LegendAreaCount = 3 };
// The parts of a window of that size the legend draws in (the axes, the colour bar, the status line); it changes
// no pixel outside them.
void LegendAreas(int width, int height, PixelBox areas[LegendAreaCount]);

// Draws the legend over the current frame, in the pixels of the viewport view was last reshaped to, and leaves
// OpenGL's state as it found it. pointCount is the number of points the status line names; labels.dynamics
// ends the status line.
void DrawLegend(const ViewState &view, const LegendLabels &labels, int pointCount);

// Draws text in the current colour with the legend's font, its baseline starting at window pixel (x, y): the
// glyphs of freeglut's bitmap font, pixel for pixel, so the window and the offscreen picture show the same text.
// Needs a projection onto window pixels, point size 1 and no lighting, as DrawLegend sets them.
void DrawLabel(int x, int y, const char *text);
// The width of text in pixels.
int LabelWidth(const char *text);
