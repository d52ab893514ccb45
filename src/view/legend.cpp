#include "view/legend.h"

#include <GL/gl.h>

#include <cstdio>

#include "app/console.h"
#include "sim/species.h"
#include "view/point_colour.h"

// The legend is drawn in window pixels, in fixed places at the window's edges, at a fixed size whatever the
// window's size. It is three lines, one quad strip and one array of text pixels, cheap beside the portrait, and
// reads nothing back. Its text is laid out first (LayOutLegendText), then drawn, so that the layout can serve a
// picture that is not drawn with OpenGL.

// ---------------------------------------------------------------------------------------------------------------
// Places and sizes (window pixels)
// ---------------------------------------------------------------------------------------------------------------

namespace {

const int AxesBox = 136;     // the axes' square at the bottom left
const int AxesCentre = 68;   // where the three lines start, in that square
const int AxisLength = 40;   // a line's length when its axis lies in the plane of the screen
const int AxisLabelGap = 10; // from a line's end to its label's centre, along the line
const float ShortAxis = 0.35f; // a line shorter than this share of AxisLength has its label below the centre

const int BarWidth = 14;     // the colour bar at the right edge, its bottom, its height and its steps
const int BarRight = 16;     // from the window's right edge
const int BarBottom = 60;
const int BarHeight = 200;
const int BarSteps = 32;
const int BarBoxWidth = 120; // the bar with its labels to its left and its name above

const int StatusHeight = 22; // the status line's strip at the top left
const int StatusWidth = 440;
const int Margin = 8;

// The text's size: DejaVu Sans at 12 pixels to the em has capitals 9 pixels tall, a line of 14 pixels.
const int TextSize = 12;
const float TextColour[4] = {0.9f, 0.9f, 0.9f, 1};

} // namespace

void LegendAreas(int width, int height, PixelBox areas[LegendAreaCount]) {
    areas[0] = {0, 0, AxesBox, AxesBox};
    areas[1] = {width - BarBoxWidth, BarBottom - 20, width, BarBottom + BarHeight + 24};
    areas[2] = {0, height - StatusHeight, StatusWidth, height};
}

// ---------------------------------------------------------------------------------------------------------------
// The font
// ---------------------------------------------------------------------------------------------------------------

void PrepareLegendFont(LegendFont &font, const Console &console) {
    if (font.sought) return;
    font.sought = true;
    switch (OpenFont(font.font, LabelFamily)) {
    case FontOutcome::Opened: return;
    case FontOutcome::NotFound:
        Warn(console, "kinovex: fontconfig finds no font %s (package fonts-dejavu-core): the legend is drawn "
                      "without its text\n", LabelFamily);
        return;
    case FontOutcome::Unreadable:
        Warn(console, "kinovex: the font %s cannot be read: the legend is drawn without its text\n",
             ShowName(font.font.file.c_str()).text);
        return;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The text's layout
// ---------------------------------------------------------------------------------------------------------------

namespace {

// The width a text takes: its pixels and its pen's path.
int WidthOf(TextFont &font, const char *text) {
    const TextExtent extent = MeasureText(font, TextSize, text);
    return extent.right - extent.left;
}

// Where a text of that width starts that is to start at x but stay within the columns x0 to x1 - 1: moved in
// from an edge it would cross, and at x0 when it is wider than that (Place then cuts it at x1).
int StartWithin(int x, int width, int x0, int x1) {
    if (x + width > x1) x = x1 - width;
    return x < x0 ? x0 : x;
}

// Adds text whose leftmost column is x, on the baseline at row y; a glyph that would reach column right or beyond
// is left out, with the rest of the text.
void Place(LegendText &layout, TextFont &font, int x, int y, const char *text, int right = 1 << 30) {
    if (layout.count == LegendTextCount) return;
    PlacedText &placed = layout.text[layout.count++];
    placed.x = x - MeasureText(font, TextSize, text).left;
    placed.y = y;
    placed.pixelSize = TextSize;
    const int length = FittingLength(font, TextSize, text, right - placed.x);
    std::snprintf(placed.text, sizeof placed.text, "%.*s", length, text);
}

// Each axis's name beyond the end of its line, within the axes' square however long it is.
void PlaceAxisLabels(LegendText &layout, TextFont &font, const ViewState &view, const LegendLabels &labels) {
    for (int j = 0; j < 3; j++) {
        const float *column = view.rotation + 4 * j;
        const float reach = AxisLength + AxisLabelGap;
        const int width = WidthOf(font, labels.axis[j]);
        int x = static_cast<int>(AxesCentre + reach * column[0]) - width / 2;
        int y = static_cast<int>(AxesCentre + reach * column[1]) - 4;
        // An axis that points nearly at the viewer or away has a short line: its label goes below the centre,
        // clear of the other labels.
        if (column[0] * column[0] + column[1] * column[1] < ShortAxis * ShortAxis) {
            x = AxesCentre - width / 2;
            y = AxesCentre - AxisLabelGap - 12;
        }
        Place(layout, font, StartWithin(x, width, 0, AxesBox), y, labels.axis[j], AxesBox);
    }
}

// The range's ends beside the bar and the variable's name above it.
void PlaceColourLabels(LegendText &layout, TextFont &font, const ViewState &view, const LegendLabels &labels) {
    const int right = view.windowWidth - BarRight, left = right - BarWidth;
    const ENumber low = FormatE(labels.colourMin, 2), high = FormatE(labels.colourMax, 2);
    Place(layout, font, left - 6 - WidthOf(font, high.text), BarBottom + BarHeight - 8, high.text);
    Place(layout, font, left - 6 - WidthOf(font, low.text), BarBottom, low.text);
    const int width = WidthOf(font, labels.colour);
    Place(layout, font, StartWithin(right - width, width, view.windowWidth - BarBoxWidth, view.windowWidth),
          BarBottom + BarHeight + 8, labels.colour, view.windowWidth);
}

const char *DrawModeName(int drawMode) {
    switch (drawMode) {
    case 1: return "one line";
    case 2: return "segments";
    default: return "points";
    }
}

// The run's dynamics, when its analysis found them, end the line.
void PlaceStatus(LegendText &layout, TextFont &font, const ViewState &view, int pointCount, const char *dynamics) {
    char status[160];
    std::snprintf(status, sizeof status, "%s, %s, point size %.1f, %d points%s%s",
                  view.perspective == 1 ? "perspective" : "orthographic", DrawModeName(view.drawMode),
                  view.pointSize, pointCount, dynamics[0] != '\0' ? ", " : "", dynamics);
    Place(layout, font, Margin, view.windowHeight - StatusHeight + 7, status, StatusWidth);
}

} // namespace

LegendText LayOutLegendText(TextFont &font, const ViewState &view, const LegendLabels &labels, int pointCount) {
    LegendText layout;
    layout.count = 0;
    PlaceAxisLabels(layout, font, view, labels);
    PlaceColourLabels(layout, font, view, labels);
    PlaceStatus(layout, font, view, pointCount, labels.dynamics);
    return layout;
}

// ---------------------------------------------------------------------------------------------------------------
// The lines and the bar
// ---------------------------------------------------------------------------------------------------------------

namespace {

// Axis j of the portrait points, on the screen, along column j of the rotation (x right, y up): a line from the
// centre of the axes' square, shorter as the axis turns toward or away from the viewer.
void PutAxisLines(const ViewState &view) {
    for (int j = 0; j < 3; j++) {
        const float *column = view.rotation + 4 * j;
        glVertex2f(AxesCentre + 0.5f, AxesCentre + 0.5f);
        glVertex2f(AxesCentre + 0.5f + AxisLength * column[0], AxesCentre + 0.5f + AxisLength * column[1]);
    }
}

// The colours of the points from colour 0 at the bottom to 1 at the top, as the lights' material gives them,
// clamped to what a pixel shows.
void PutColourBar(const ViewState &view) {
    const int right = view.windowWidth - BarRight, left = right - BarWidth;
    for (int i = 0; i <= BarSteps; i++) {
        const float c = static_cast<float>(i) / BarSteps;
        float colour[4];
        PointColour(c, false, colour);
        for (int k = 0; k < 3; k++) colour[k] = colour[k] > 1 ? 1 : colour[k];
        glColor4fv(colour);
        const float y = BarBottom + BarHeight * c;
        glVertex2f(static_cast<float>(left), y);
        glVertex2f(static_cast<float>(right), y);
    }
}

} // namespace

// Three draws in all: the axes' lines, the colour bar, and every pixel of the text at once.
void DrawLegend(LegendFont &font, const ViewState &view, const LegendLabels &labels, int pointCount) {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_LIGHTING_BIT | GL_TRANSFORM_BIT);
    glDisable(GL_LIGHTING);
    glShadeModel(GL_SMOOTH);
    glLineWidth(1);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, view.windowWidth, 0, view.windowHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    glColor4fv(TextColour);
    glBegin(GL_LINES);
    PutAxisLines(view);
    glEnd();
    glBegin(GL_QUAD_STRIP);
    PutColourBar(view);
    glEnd();
    if (font.font.face != nullptr) {
        const LegendText text = LayOutLegendText(font.font, view, labels, pointCount);
        DrawTexts(font.font, font.pixels, text.text, text.count, TextColour);
    }

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

// ---------------------------------------------------------------------------------------------------------------
// The names
// ---------------------------------------------------------------------------------------------------------------

// Copies a name into a legend label, unless it is empty (a header that left that column unnamed); a longer name is
// cut to fit.
template <std::size_t N> static void SetLabel(char (&label)[N], const char *name) {
    if (name[0] != '\0') std::snprintf(label, N, "%.*s", static_cast<int>(N - 1), name); // cut to fit
}

LegendLabels LegendLabelsOf(bool fromPointFile, const PointColumnNames &names, const SampleRanges &ranges) {
    LegendLabels labels = {{"x", "y", "z"}, "place in file", 0, 0};
    if (!fromPointFile) {
        for (int i = 0; i < 3; ++i) SetLabel(labels.axis[i], PortraitAxes[i].name);
        SetLabel(labels.colour, PortraitAxes[3].name);
    }
    for (int i = 0; i < names.count && i < 3; ++i) SetLabel(labels.axis[i], names.name[i]);
    if (names.count > 3) SetLabel(labels.colour, names.name[3]);
    labels.colourMin = ranges.min[3];
    labels.colourMax = ranges.max[3];
    return labels;
}
