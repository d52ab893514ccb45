#include "view/orbit_diagram.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/run_analysis.h"
#include "sim/species.h"
#include "view/axis_ticks.h"
#include "view/offscreen.h"
#include "view/png_image.h"
#include "view/text_drawing.h"

// ---------------------------------------------------------------------------------------------------------------
// The plot's area and its scales
// ---------------------------------------------------------------------------------------------------------------

namespace {

// Room around the plot: the maxima's numbers at the left, the values' at the bottom, the cursor's line at the top.
const int LeftRoom = 84, RightRoom = 24, BottomRoom = 54, TopRoom = 44;
const int TextSize = 13; // pixels
const int TickLength = 5;
const float AxisColour[3] = {0.8f, 0.8f, 0.8f};
const float CursorColour[3] = {0.45f, 0.45f, 0.45f};

struct PlotBox {
    int left, right, bottom, top;
};

PlotBox BoxOf(int width, int height) {
    return {LeftRoom, std::max(LeftRoom + 1, width - RightRoom), BottomRoom, std::max(BottomRoom + 1, height - TopRoom)};
}

// One axis: where its range lies in its own units (log10 of the values on a log axis) and in pixels.
struct Scale {
    bool log;
    double low, high; // in the axis's units, low < high
    int from, to;     // pixels
};

double Units(const Scale &s, double value) { return s.log ? std::log10(value) : value; }
double PixelOf(const Scale &s, double units) { return s.from + (units - s.low) / (s.high - s.low) * (s.to - s.from); }

// A range of no width gets room around its one value.
Scale ScaleOf(bool log, double low, double high, int from, int to) {
    if (low > high) std::swap(low, high);
    if (!(high > low)) {
        const double room = low != 0 ? std::fabs(low) * 0.05 : 1;
        low -= room;
        high += room;
    }
    return {log, low, high, from, to};
}

Scale ValueScale(const OrbitDiagram &d, const PlotBox &box) {
    const bool log = d.logValues && d.low > 0 && d.high > 0;
    return ScaleOf(log, log ? std::log10(d.low) : d.low, log ? std::log10(d.high) : d.high, box.left, box.right);
}

// The maxima's range over the columns done, with a twentieth of room at both ends; on a log axis only positive
// maxima count.
Scale MaximaScale(const OrbitDiagram &d, const PlotBox &box) {
    double low = INFINITY, high = -INFINITY;
    for (size_t k = 0; k < d.columns.size(); k++) {
        if (!d.done[k]) continue;
        for (const Extremum &m : d.columns[k].maxima) {
            if (d.logMaxima && !(m.Value > 0)) continue;
            const double units = d.logMaxima ? std::log10(m.Value) : m.Value;
            low = std::min(low, units);
            high = std::max(high, units);
        }
    }
    if (!(low <= high)) low = high = d.logMaxima ? -6 : 0;
    const double room = (high - low) / 20;
    return ScaleOf(d.logMaxima, low - room, high + room, box.bottom, box.top);
}

// ---------------------------------------------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------------------------------------------

// The colour of a column's dots, by its run's class: grey at a steady state, blue for period 1, green for period 2,
// yellow for longer periods, red where irregular, violet where the run was too short to tell.
void ColourOf(const OrbitColumn &column, float colour[3]) {
    static const float grey[3] = {0.6f, 0.6f, 0.6f}, blue[3] = {0.3f, 0.6f, 1.0f}, green[3] = {0.2f, 0.9f, 0.3f},
                       yellow[3] = {1.0f, 0.85f, 0.2f}, red[3] = {1.0f, 0.3f, 0.25f}, violet[3] = {0.8f, 0.4f, 1.0f};
    const float *chosen = violet;
    switch (column.attractor) {
    case AttractorClass::SteadyState: chosen = grey; break;
    case AttractorClass::Periodic: chosen = column.order == 1 ? blue : column.order == 2 ? green : yellow; break;
    case AttractorClass::Irregular: chosen = red; break;
    case AttractorClass::TooShort: chosen = violet; break;
    }
    std::memcpy(colour, chosen, 3 * sizeof(float));
}

// ---------------------------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------------------------

// Pixel (x, y) is covered by a point at its centre.
void Vertex(double x, double y) { glVertex2d(std::floor(x) + 0.5, std::floor(y) + 0.5); }

void DrawDots(const OrbitDiagram &d, const Scale &values, const Scale &maxima, const PlotBox &box) {
    glPointSize(2);
    glBegin(GL_POINTS);
    for (size_t k = 0; k < d.columns.size(); k++) {
        const OrbitColumn &column = d.columns[k];
        if (!d.done[k] || column.failed) continue;
        float colour[3];
        ColourOf(column, colour);
        glColor3fv(colour);
        const double x = PixelOf(values, Units(values, column.value));
        for (const Extremum &m : column.maxima) {
            if (maxima.log && !(m.Value > 0)) continue;
            Vertex(x, PixelOf(maxima, Units(maxima, m.Value)));
        }
    }
    glEnd();
    // A failed value is a cross in the middle of its column.
    glColor3f(1, 1, 1);
    glBegin(GL_LINES);
    const double middle = (box.bottom + box.top) / 2.0;
    for (size_t k = 0; k < d.columns.size(); k++) {
        if (!d.done[k] || !d.columns[k].failed) continue;
        const double x = PixelOf(values, Units(values, d.columns[k].value));
        Vertex(x - 4, middle - 4);
        Vertex(x + 5, middle + 5);
        Vertex(x - 4, middle + 4);
        Vertex(x + 5, middle - 5);
    }
    glEnd();
}

// The frame, the ticks of both axes and, in the window, the cursor's line.
void DrawLines(const OrbitDiagram &d, const Scale &values, const Scale &maxima, const PlotBox &box,
               const AxisTicks &xTicks, const AxisTicks &yTicks) {
    glLineWidth(1);
    glBegin(GL_LINES);
    if (d.cursorShown && !d.columns.empty()) {
        glColor3fv(CursorColour);
        const double x = PixelOf(values, Units(values, d.columns[static_cast<size_t>(d.cursor)].value));
        Vertex(x, box.bottom);
        Vertex(x, box.top);
    }
    glColor3fv(AxisColour);
    const int corners[5][2] = {
        {box.left, box.bottom}, {box.right, box.bottom}, {box.right, box.top}, {box.left, box.top}, {box.left, box.bottom}};
    for (int i = 0; i < 4; i++) {
        Vertex(corners[i][0], corners[i][1]);
        Vertex(corners[i + 1][0], corners[i + 1][1]);
    }
    for (int i = 0; i < xTicks.count; i++) {
        const double x = PixelOf(values, xTicks.value[i]);
        if (x < box.left || x > box.right) continue;
        Vertex(x, box.bottom);
        Vertex(x, box.bottom - (xTicks.labelled[i] ? TickLength : TickLength / 2 + 1));
    }
    for (int i = 0; i < yTicks.count; i++) {
        const double y = PixelOf(maxima, yTicks.value[i]);
        if (y < box.bottom || y > box.top) continue;
        Vertex(box.left, y);
        Vertex(box.left - (yTicks.labelled[i] ? TickLength : TickLength / 2 + 1), y);
    }
    glEnd();
}

AxisTicks TicksOf(const Scale &s) { return s.log ? DecadeTicks(s.low, s.high) : LinearTicks(s.low, s.high); }

struct DiagramText {
    int count = 0;
    PlacedText text[2 * MaxAxisTicks + 4];
};

void Put(DiagramText &t, TextFont &font, int x, int y, const char *text, int align) {
    if (t.count == static_cast<int>(sizeof t.text / sizeof t.text[0])) return;
    PlacedText &placed = t.text[t.count++];
    const int width = MeasureText(font, TextSize, text).advance;
    placed.x = x - (align == 0 ? 0 : align == 1 ? width / 2 : width);
    placed.y = y;
    placed.pixelSize = TextSize;
    std::snprintf(placed.text, sizeof placed.text, "%s", text);
}

// "k16 = 0.045: period 2 (97.51 s), 4 maxima"
void CursorLine(const OrbitColumn &column, const ScanTableNames &names, char *line, size_t size) {
    char what[64];
    if (column.failed)
        std::snprintf(what, sizeof what, "failed");
    else if (column.attractor == AttractorClass::Periodic)
        std::snprintf(what, sizeof what, "period %d (%.4g s)", column.order, column.period);
    else
        std::snprintf(what, sizeof what, "%s", AttractorClassName(column.attractor));
    std::snprintf(line, size, "%s = %.6g: %s, %d maxima; Return shows its portrait", names.value, column.value, what,
                  static_cast<int>(column.maxima.size()));
}

void DrawText(const OrbitDiagram &d, const Scale &values, const Scale &maxima, const PlotBox &box,
              const AxisTicks &xTicks, const AxisTicks &yTicks, LegendFont &font) {
    DiagramText t;
    TextFont &f = font.font;
    for (int i = 0; i < xTicks.count; i++) {
        const double x = PixelOf(values, xTicks.value[i]);
        if (xTicks.labelled[i] && x >= box.left && x <= box.right)
            Put(t, f, static_cast<int>(x), box.bottom - TickLength - 16, xTicks.label[i], 1);
    }
    for (int i = 0; i < yTicks.count; i++) {
        const double y = PixelOf(maxima, yTicks.value[i]);
        if (yTicks.labelled[i] && y >= box.bottom && y <= box.top)
            Put(t, f, box.left - TickLength - 4, static_cast<int>(y) - 4, yTicks.label[i], 2);
    }
    char name[64];
    std::snprintf(name, sizeof name, "%s%s", d.names.value, values.log ? " (log)" : "");
    Put(t, f, (box.left + box.right) / 2, 12, name, 1);
    std::snprintf(name, sizeof name, "maxima of %s, mol/L%s", SpeciesNames[d.names.species],
                  maxima.log ? " (log)" : "");
    Put(t, f, box.left, box.top + 8, name, 0);
    if (d.cursorShown && !d.columns.empty() && d.done[static_cast<size_t>(d.cursor)]) {
        char line[320];
        CursorLine(d.columns[static_cast<size_t>(d.cursor)], d.names, line, sizeof line);
        Put(t, f, box.left, box.top + 26, line, 0);
    }
    DrawTexts(f, font.pixels, t.text, t.count, AxisColour);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Interface
// ---------------------------------------------------------------------------------------------------------------

OrbitDiagram DiagramOfTable(const ScanTable &table, bool logMaxima) {
    OrbitDiagram d;
    d.names = table.names;
    d.columns = table.columns;
    d.done.assign(d.columns.size(), 1);
    d.low = d.columns.front().value;
    d.high = d.columns.back().value;
    // Values even in their logarithm: their ratios agree where their differences do not.
    bool positive = true;
    for (const OrbitColumn &c : d.columns) positive = positive && c.value > 0;
    const size_t n = d.columns.size();
    d.logValues = false;
    if (positive && n >= 3) {
        const double first = d.columns[1].value / d.columns[0].value, last = d.columns[n - 1].value / d.columns[n - 2].value;
        const double firstStep = d.columns[1].value - d.columns[0].value, lastStep = d.columns[n - 1].value - d.columns[n - 2].value;
        d.logValues = std::fabs(first - last) < 1e-9 * first && std::fabs(firstStep - lastStep) > 1e-6 * std::fabs(firstStep);
    }
    d.logMaxima = logMaxima;
    return d;
}

int ColumnNearest(const OrbitDiagram &diagram, int width, int x) {
    const Scale values = ValueScale(diagram, BoxOf(width, 2 * (BottomRoom + TopRoom)));
    int nearest = 0;
    double distance = INFINITY;
    for (size_t k = 0; k < diagram.columns.size(); k++) {
        const double d = std::fabs(PixelOf(values, Units(values, diagram.columns[k].value)) - x);
        if (d < distance) {
            distance = d;
            nearest = static_cast<int>(k);
        }
    }
    return nearest;
}

void DrawOrbitDiagram(const OrbitDiagram &diagram, int width, int height, LegendFont &font, const Console &console) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, 0, height, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    const PlotBox box = BoxOf(width, height);
    const Scale values = ValueScale(diagram, box), maxima = MaximaScale(diagram, box);
    const AxisTicks xTicks = TicksOf(values), yTicks = TicksOf(maxima);
    DrawDots(diagram, values, maxima, box);
    DrawLines(diagram, values, maxima, box, xTicks, yTicks);
    PrepareLegendFont(font, console);
    if (font.font.face != nullptr) DrawText(diagram, values, maxima, box, xTicks, yTicks, font);
    glFlush();
}

namespace {

struct DiagramPicture {
    const OrbitDiagram &diagram;
    LegendFont &font;
    const Console &console;
    const char *path;
};

int DrawDiagramPicture(void *context, int size) {
    DiagramPicture &p = *static_cast<DiagramPicture *>(context);
    Print(p.console, "Creating PNG file %s\n", ShowName(p.path).text);
    Flush(p.console);
    DrawOrbitDiagram(p.diagram, size, size, p.font, p.console);
    return ExportFrame(size, size, {}, p.console, p.path);
}

} // namespace

OffscreenOutcome RenderDiagramOffscreen(const OrbitDiagram &diagram, LegendFont &font, const Console &console,
                                        const char *path, int size) {
    DiagramPicture picture = {diagram, font, console, path};
    return RenderOffscreenWith(size, DrawDiagramPicture, &picture);
}
