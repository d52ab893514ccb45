#pragma once
// The legend over the portrait (key "h"): the three axis directions turned with the portrait and named, ticks
// and numbers along three edges of the portrait's box, a colour bar with the fourth variable's name and range,
// and one status line. Its text, lines and margins follow the window's size.
#include "app/console.h"
#include "app/log_scale.h"
#include "app/point_columns.h"
#include "app/ranges.h"
#include "view/drawing_list.h"
#include "view/font.h"
#include "view/text_drawing.h"
#include "view/view_state.h"

// What the legend names; the program's top fills it for the run's mode.
struct LegendLabels {
    char axis[3][32]; // the three coordinates of the portrait, in their order
    char colour[32];  // the variable that gives the colour
    char dynamics[48] = ""; // what the run's analysis found, for the status line ("period 97.06 s"), or ""
};

// What the legend names for a run: the species of the portrait's axes (sim/species.h), or, for a point file, x,
// y, z and the place of the point in the file; a point file's header names its chosen columns in their place.
LegendLabels LegendLabelsOf(bool fromPointFile, const PointColumnNames &names);

// The numbers the legend shows: the ranges the shown points were stretched from (in log10 of the values on a
// log axis), which coordinates are on a log scale, and how many points there are.
struct LegendScales {
    SampleRanges ranges;
    LogAxes log;
    int pointCount;
};

// The legend's sizes for a window: 1 for a window whose shorter side is 700 pixels, and in proportion to it.
double LegendScale(int width, int height);

// A rectangle of window pixels, origin at the bottom left: columns x0 to x1 - 1, rows y0 to y1 - 1.
struct PixelBox {
    int x0, y0, x1, y1;
};
enum { LegendAreaCount = 3 };
// The parts of a window of that size the legend draws in at the window's edges (the axes, the colour bar, the
// status line), apart from the portrait's box and its ticks, which go where the box is drawn.
void LegendAreas(int width, int height, PixelBox areas[LegendAreaCount]);

// Where the portrait's box, its ticks and its numbers may be drawn in the window of view's last reshape: the
// box's corners as they are projected, and room around them for a tick and a number of up to 64 pixels (at
// scale 1).
PixelBox BoxTicksArea(const ViewState &view);
// What the legend's text is set with, kept by the viewer from frame to frame: the font, opened when a legend is
// first drawn, its glyphs, and the room of a frame's text pixels.
struct LegendFont {
    TextFont font;
    TextPixels pixels;
    DrawingList list; // the legend's last drawing
    bool sought = false; // the font has been looked for, and a failure told
};

// Opens the legend's font (LabelFamily) on the first call for font. When it cannot be had, one line on console's
// diagnostics says so, and the legend is drawn without its text from then on.
void PrepareLegendFont(LegendFont &font, const Console &console);

// The status line's parts, each a short phrase, joined by ", " in their order.
struct StatusLine {
    char text[160];
    int length = 0;
};
void AddStatusPart(StatusLine &line, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The view's parts: projection, draw mode, point size, the number of points, lit or flat, and the log axes.
StatusLine ViewStatus(const ViewState &view, const LegendScales &scales);

// Adds the legend for a window of view's size to list: the axes' lines and names, the box's edges, ticks and
// numbers, the colour bar with its range and name, and the status line with, when note is not empty, the note
// (the chosen value, frozen ranges) on a line below it, its texts placed and measured with font (none when font is
// not open), each text within its area (cut where it would leave it).
void AddLegend(DrawingList &list, TextFont &font, const ViewState &view, const LegendLabels &labels,
               const LegendScales &scales, const char *note = "");

// Draws the legend over the current frame, in the pixels of the viewport view was last reshaped to, and leaves
// OpenGL's state as it found it; its text only when font is open.
void DrawLegend(LegendFont &font, const ViewState &view, const LegendLabels &labels, const LegendScales &scales,
                const char *note = "");
