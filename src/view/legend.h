#pragma once
// The legend over the portrait (key "h"): the three axis directions turned with the portrait and named, a colour
// bar with the fourth variable's name and range, and one status line.
#include "app/console.h"
#include "app/point_file.h"
#include "app/ranges.h"
#include "view/font.h"
#include "view/text_drawing.h"
#include "view/view_state.h"

// What the legend names; the program's top fills it for the run's mode.
struct LegendLabels {
    char axis[3][32]; // the three coordinates of the portrait, in their order
    char colour[32];  // the variable that gives the colour
    double colourMin, colourMax;
    char dynamics[48] = ""; // what the run's analysis found, for the status line ("period 97.06 s"), or ""
};

// What the legend names for a run: the species of the portrait's axes (sim/species.h), or, for a point file, x, y,
// z and the place of the point in the file; a point file's header names its chosen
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

// What the legend's text is set with, kept by the viewer from frame to frame: the font, opened when a legend is
// first drawn, its glyphs, and the room of a frame's text pixels.
struct LegendFont {
    TextFont font;
    TextPixels pixels;
    bool sought = false; // the font has been looked for, and a failure told
};

// Opens the legend's font (LabelFamily) on the first call for font. When it cannot be had, one line on console's
// diagnostics says so, and the legend is drawn without its text from then on.
void PrepareLegendFont(LegendFont &font, const Console &console);

// The legend's text for a window of view's size, placed and measured with font but not drawn: the three axes'
// names, the colour bar's range and name, and the status line, each within its area (cut where it would leave
// it). The OpenGL drawing sets it; a writer of vector pictures can write the same.
enum { LegendTextCount = 7 };
struct LegendText {
    int count;
    PlacedText text[LegendTextCount];
};
LegendText LayOutLegendText(TextFont &font, const ViewState &view, const LegendLabels &labels, int pointCount);

// Draws the legend over the current frame, in the pixels of the viewport view was last reshaped to, and leaves
// OpenGL's state as it found it; its text only when font is open. pointCount is the number of points the status
// line names.
void DrawLegend(LegendFont &font, const ViewState &view, const LegendLabels &labels, int pointCount);
