#include "view/legend.h"

#include <GL/gl.h>

#include <climits>
#include <cstdio>

#include "app/console.h"
#include "view/point_colour.h"
#include "view/toolkit.h"

// The legend is drawn in window pixels, in fixed places at the window's edges, at a fixed size whatever the
// window's size: text from a 12-pixel bitmap font does not scale, so neither does what it labels. It is three
// lines, one quad strip and one array of text pixels, cheap beside the portrait, and reads nothing back.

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

const float TextColour[4] = {0.9f, 0.9f, 0.9f, 1};

} // namespace

void LegendAreas(int width, int height, PixelBox areas[LegendAreaCount]) {
    areas[0] = {0, 0, AxesBox, AxesBox};
    areas[1] = {width - BarBoxWidth, BarBottom - 20, width, BarBottom + BarHeight + 24};
    areas[2] = {0, height - StatusHeight, StatusWidth, height};
}

// ---------------------------------------------------------------------------------------------------------------
// Text
// ---------------------------------------------------------------------------------------------------------------

int LabelWidth(const char *text) {
    const BitmapFont font = LabelFont();
    int width = 0;
    for (const char *c = text; *c != '\0'; c++) width += font.glyphs[static_cast<unsigned char>(*c)][0];
    return width;
}

// Each set bit of a glyph is one point of one pixel at that pixel's centre, so the text lights exactly the pixels
// glutBitmapCharacter lights from the same glyphs (the bitmap's bottom row lies yorig rows below the baseline, and
// each glyph moves the next one on by its width), in the window and offscreen alike. Points rather than glBitmap:
// on Mesa's software renderer every glBitmap call stalls the frame for about as long as 1,500 of the portrait's
// lit points take, while the legend's text is about 2,000 unlit points, a small share of a frame.
namespace {
// The text's pixels of a frame, drawn by one glDrawArrays: sent one by one in immediate mode, they would cost about
// as much as that many of the portrait's points. Room for some 300 glyphs; text beyond it is left out.
const int MaxTextPixels = 8192;
struct TextPixels {
    int count;
    float xy[MaxTextPixels][2];
};

void DrawPixels(const TextPixels &pixels) {
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, pixels.xy);
    glDrawArrays(GL_POINTS, 0, pixels.count);
    glPopClientAttrib();
}

// Adds the pixels of text to pixels, its baseline starting at (x, y); a glyph that would reach column right or
// beyond is left out, with the rest of the text.
void PutLabel(TextPixels &pixels, int x, int y, const char *text, int right = INT_MAX) {
    const BitmapFont font = LabelFont();
    const float bottom = static_cast<float>(y) - font.yorig + 0.5f;
    float left = static_cast<float>(x) - font.xorig + 0.5f;
    int pen = x;
    for (const char *c = text; *c != '\0'; c++) {
        const unsigned char *glyph = font.glyphs[static_cast<unsigned char>(*c)];
        const int width = glyph[0], rowBytes = (width + 7) / 8;
        if (pen + width > right) break;
        pen += width;
        for (int row = 0; row < font.height; row++)
            for (int bit = 0; bit < width; bit++)
                if ((glyph[1 + row * rowBytes + bit / 8] & (0x80 >> (bit % 8))) && pixels.count < MaxTextPixels) {
                    pixels.xy[pixels.count][0] = left + bit;
                    pixels.xy[pixels.count][1] = bottom + row;
                    pixels.count++;
                }
        left += static_cast<float>(width);
    }
}
} // namespace

void DrawLabel(int x, int y, const char *text) {
    TextPixels pixels;
    pixels.count = 0;
    PutLabel(pixels, x, y, text);
    DrawPixels(pixels);
}

// ---------------------------------------------------------------------------------------------------------------
// The three parts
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

// Where a label of that width starts that is to start at x but stay within the columns x0 to x1 - 1: moved in
// from an edge it would cross, and at x0 when it is wider than that (PutLabel then cuts it at x1).
int StartWithin(int x, int width, int x0, int x1) {
    if (x + width > x1) x = x1 - width;
    return x < x0 ? x0 : x;
}

// Each axis's name beyond the end of its line, within the axes' square however long it is.
void PutAxisLabels(TextPixels &pixels, const ViewState &view, const LegendLabels &labels) {
    for (int j = 0; j < 3; j++) {
        const float *column = view.rotation + 4 * j;
        const float reach = AxisLength + AxisLabelGap;
        int x = static_cast<int>(AxesCentre + reach * column[0]) - LabelWidth(labels.axis[j]) / 2;
        int y = static_cast<int>(AxesCentre + reach * column[1]) - 4;
        // An axis that points nearly at the viewer or away has a short line: its label goes below the centre,
        // clear of the other labels.
        if (column[0] * column[0] + column[1] * column[1] < ShortAxis * ShortAxis) {
            x = AxesCentre - LabelWidth(labels.axis[j]) / 2;
            y = AxesCentre - AxisLabelGap - 12;
        }
        PutLabel(pixels, StartWithin(x, LabelWidth(labels.axis[j]), 0, AxesBox), y, labels.axis[j], AxesBox);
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

// The range's ends beside the bar and the variable's name above it.
void PutColourLabels(TextPixels &pixels, const ViewState &view, const LegendLabels &labels) {
    const int right = view.windowWidth - BarRight, left = right - BarWidth;
    const ENumber low = FormatE(labels.colourMin, 2), high = FormatE(labels.colourMax, 2);
    PutLabel(pixels, left - 6 - LabelWidth(high.text), BarBottom + BarHeight - 8, high.text);
    PutLabel(pixels, left - 6 - LabelWidth(low.text), BarBottom, low.text);
    const int width = LabelWidth(labels.colour);
    PutLabel(pixels, StartWithin(right - width, width, view.windowWidth - BarBoxWidth, view.windowWidth),
             BarBottom + BarHeight + 8, labels.colour, view.windowWidth);
}

const char *DrawModeName(int drawMode) {
    switch (drawMode) {
    case 1: return "one line";
    case 2: return "segments";
    default: return "points";
    }
}

void PutStatus(TextPixels &pixels, const ViewState &view, int pointCount, const char *dynamics) {
    char status[160];
    std::snprintf(status, sizeof status, "%s, %s, point size %.1f, %d points%s%s",
                  view.perspective == 1 ? "perspective" : "orthographic", DrawModeName(view.drawMode),
                  view.pointSize, pointCount, dynamics[0] != '\0' ? ", " : "", dynamics);
    PutLabel(pixels, Margin, view.windowHeight - StatusHeight + 7, status, StatusWidth);
}

} // namespace

// Three draws in all: the axes' lines, the colour bar, and every pixel of the text at once.
void DrawLegend(const ViewState &view, const LegendLabels &labels, int pointCount) {
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT | GL_POINT_BIT | GL_LIGHTING_BIT | GL_TRANSFORM_BIT);
    glDisable(GL_LIGHTING);
    glPointSize(1);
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
    glColor4fv(TextColour);
    TextPixels pixels;
    pixels.count = 0;
    PutAxisLabels(pixels, view, labels);
    PutColourLabels(pixels, view, labels);
    PutStatus(pixels, view, pointCount, labels.dynamics);
    DrawPixels(pixels);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}

// ---------------------------------------------------------------------------------------------------------------
// The names
// ---------------------------------------------------------------------------------------------------------------

// Copies a header's name into a legend label, unless the header left that column unnamed; a longer name is cut to fit.
template <std::size_t N> static void NameFromHeader(char (&label)[N], const char *name) {
    if (name[0] != '\0') std::snprintf(label, N, "%.*s", static_cast<int>(N - 1), name); // cut to fit
}

LegendLabels LegendLabelsOf(bool fromPointFile, const PointColumnNames &names, const SampleRanges &ranges) {
    LegendLabels labels = fromPointFile ? LegendLabels{{"x", "y", "z"}, "place in file", 0, 0}
                                        : LegendLabels{{"Br-", "Ce(IV)", "Br2"}, "Br", 0, 0};
    for (int i = 0; i < names.count && i < 3; ++i) NameFromHeader(labels.axis[i], names.name[i]);
    if (names.count > 3) NameFromHeader(labels.colour, names.name[3]);
    labels.colourMin = ranges.min[3];
    labels.colourMax = ranges.max[3];
    return labels;
}
