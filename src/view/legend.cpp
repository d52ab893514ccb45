#include "view/legend.h"

#include <GL/gl.h>

#include <cstdio>

#include "app/console.h"
#include "view/point_colour.h"
#include "view/toolkit.h"

// The legend is drawn in window pixels, in fixed places at the window's edges, at a fixed size whatever the
// window's size: text from a 12-pixel bitmap font does not scale, so neither does what it labels. It is a few
// lines, quads and glBitmap calls, cheap beside the portrait, and reads nothing back.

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

// The raster position takes the current colour, and each glyph moves it on by its width, as freeglut does.
void DrawLabel(int x, int y, const char *text) {
    const BitmapFont font = LabelFont();
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_UNPACK_SWAP_BYTES, GL_FALSE);
    glPixelStorei(GL_UNPACK_LSB_FIRST, GL_FALSE);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glRasterPos2i(x, y);
    for (const char *c = text; *c != '\0'; c++) {
        const unsigned char *glyph = font.glyphs[static_cast<unsigned char>(*c)];
        glBitmap(glyph[0], font.height, font.xorig, font.yorig, glyph[0], 0, glyph + 1);
    }
    glPopClientAttrib();
}

// ---------------------------------------------------------------------------------------------------------------
// The three parts
// ---------------------------------------------------------------------------------------------------------------

namespace {

// Axis j of the portrait points, on the screen, along column j of the rotation (x right, y up): a line from the
// centre of the axes' square, shorter as the axis turns toward or away from the viewer.
void DrawAxes(const ViewState &view, const LegendLabels &labels) {
    glBegin(GL_LINES);
    for (int j = 0; j < 3; j++) {
        const float *column = view.rotation + 4 * j;
        glVertex2f(AxesCentre + 0.5f, AxesCentre + 0.5f);
        glVertex2f(AxesCentre + 0.5f + AxisLength * column[0], AxesCentre + 0.5f + AxisLength * column[1]);
    }
    glEnd();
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
        DrawLabel(x, y, labels.axis[j]);
    }
}

// The colours of the points from colour 0 at the bottom to 1 at the top, as the lights' material gives them,
// clamped to what a pixel shows; the range's ends beside it and the variable's name above it.
void DrawColourBar(const ViewState &view, const LegendLabels &labels) {
    const int right = view.windowWidth - BarRight, left = right - BarWidth;
    glBegin(GL_QUAD_STRIP);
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
    glEnd();
    glColor4fv(TextColour);
    const ENumber low = FormatE(labels.colourMin, 2), high = FormatE(labels.colourMax, 2);
    DrawLabel(left - 6 - LabelWidth(high.text), BarBottom + BarHeight - 8, high.text);
    DrawLabel(left - 6 - LabelWidth(low.text), BarBottom, low.text);
    DrawLabel(right - LabelWidth(labels.colour), BarBottom + BarHeight + 8, labels.colour);
}

const char *DrawModeName(int drawMode) {
    switch (drawMode) {
    case 1: return "one line";
    case 2: return "segments";
    default: return "points";
    }
}

void DrawStatus(const ViewState &view, int pointCount) {
    char status[160];
    std::snprintf(status, sizeof status, "%s, %s, point size %.1f, %d points",
                  view.perspective == 1 ? "perspective" : "orthographic", DrawModeName(view.drawMode),
                  view.pointSize, pointCount);
    DrawLabel(Margin, view.windowHeight - StatusHeight + 7, status);
}

} // namespace

void DrawLegend(const ViewState &view, const LegendLabels &labels, int pointCount) {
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
    DrawAxes(view, labels);
    DrawStatus(view, pointCount);
    DrawColourBar(view, labels);

    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopAttrib();
}
