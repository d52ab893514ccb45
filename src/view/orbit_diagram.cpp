#include "view/orbit_diagram.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/run_analysis.h"
#include "sim/species.h"
#include "view/axis_ticks.h"
#include "view/list_drawing.h"
#include "view/offscreen.h"
#include "view/png_image.h"
#include "view/svg_picture.h"
#include "view/text_drawing.h"

// ---------------------------------------------------------------------------------------------------------------
// The plot's area, its sizes and its scales
// ---------------------------------------------------------------------------------------------------------------

namespace {

// Sizes in pixels of a picture whose shorter side is 700, in proportion to it otherwise (LegendScale), as the
// legend's are. Room around the plot: the maxima's numbers at the left, the values' at the bottom, the cursor's
// line at the top.
const int LeftRoom = 84, RightRoom = 24, BottomRoom = 54, TopRoom = 44;
const int TextSize = 13, SmallestTextSize = 6;
const int TickLength = 5;
const int DotSide = 3, SmallestDotSide = 2; // a maximum's square
const int UpSide = 4, DownSide = 2;         // following, the up chain's square and the down chain's within it
const int CrossArm = 4;                    // a failed value's cross, from its centre
const ListColour AxisColour = {0.8f, 0.8f, 0.8f};
const ListColour CursorColour = {0.45f, 0.45f, 0.45f};
const ListColour CrossColour = {1, 1, 1};
// Following, the two chains' colours: the up chain's dots, and the down chain's smaller ones over them.
const ListColour UpColour = {1.0f, 0.55f, 0.15f};
const ListColour DownColour = {0.25f, 0.8f, 1.0f};

struct Sizes {
    double scale;
    int textSize, dotSide, upSide, downSide;
    float lineWidth;
    int Of(int pixels) const { return static_cast<int>(std::lround(pixels * scale)); }
};

Sizes SizesOf(int width, int height) {
    Sizes z;
    z.scale = LegendScale(width, height);
    z.textSize = std::max(SmallestTextSize, z.Of(TextSize));
    z.dotSide = std::max(SmallestDotSide, z.Of(DotSide));
    // The down chain's square smaller than the up chain's and of its parity, so that it sits in its middle.
    z.upSide = std::max(SmallestDotSide, z.Of(UpSide));
    z.downSide = std::max(1, std::min(z.upSide - 1, z.Of(DownSide)));
    if ((z.upSide - z.downSide) % 2 != 0 && z.downSide > 1) z.downSide--;
    z.lineWidth = static_cast<float>(std::max(1, z.Of(1)));
    return z;
}

struct PlotBox {
    int left, right, bottom, top;
};

PlotBox BoxOf(const Sizes &z, int width, int height) {
    const int left = z.Of(LeftRoom), bottom = z.Of(BottomRoom);
    return {left, std::max(left + 1, width - z.Of(RightRoom)), bottom, std::max(bottom + 1, height - z.Of(TopRoom))};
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

// The colour of a column's dots: following, its chain's; else by its run's class: grey at a steady state, blue for
// period 1, green for period 2, yellow for longer periods, red where irregular, violet where the run was too short
// to tell.
ListColour ColourOf(const OrbitColumn &column) {
    if (column.direction != ScanDirection::None) return column.direction == ScanDirection::Up ? UpColour : DownColour;
    switch (column.attractor) {
    case AttractorClass::SteadyState: return {0.6f, 0.6f, 0.6f};
    case AttractorClass::Periodic:
        return column.order == 1 ? ListColour{0.3f, 0.6f, 1.0f}
               : column.order == 2 ? ListColour{0.2f, 0.9f, 0.3f}
                                   : ListColour{1.0f, 0.85f, 0.2f};
    case AttractorClass::Irregular: return {1.0f, 0.3f, 0.25f};
    case AttractorClass::TooShort: break;
    }
    return {0.8f, 0.4f, 1.0f};
}

const char *DirectionName(ScanDirection direction) {
    return direction == ScanDirection::Up ? "up" : direction == ScanDirection::Down ? "down" : "";
}

// ---------------------------------------------------------------------------------------------------------------
// The drawing
// ---------------------------------------------------------------------------------------------------------------

// The middle of pixel (x, y), where the drawing's vertices go, so that a point or a line covers whole pixels.
void Vertex(DrawingList &list, double x, double y, ListColour colour) {
    AddVertex(list, static_cast<float>(std::floor(x) + 0.5), static_cast<float>(std::floor(y) + 0.5), colour);
}

struct Diagram {
    DrawingList &list;
    const OrbitDiagram &d;
    Sizes z;
    PlotBox box;
    Scale values, maxima;
    AxisTicks xTicks, yTicks;
};

double ColumnX(const Diagram &g, const OrbitColumn &column) { return PixelOf(g.values, Units(g.values, column.value)); }

// The dots of the columns of one chain (or of a scan of fresh starts), squares of side.
void AddDots(Diagram &g, ScanDirection direction, int side) {
    BeginItem(g.list, ListShape::Points, static_cast<float>(side));
    for (size_t k = 0; k < g.d.columns.size(); k++) {
        const OrbitColumn &column = g.d.columns[k];
        if (!g.d.done[k] || column.failed || column.direction != direction) continue;
        const ListColour colour = ColourOf(column);
        const double x = ColumnX(g, column);
        for (const Extremum &m : column.maxima) {
            if (g.maxima.log && !(m.Value > 0)) continue;
            Vertex(g.list, x, PixelOf(g.maxima, Units(g.maxima, m.Value)), colour);
        }
    }
}

// A failed value is a cross in the middle of its column.
void AddCrosses(Diagram &g) {
    BeginItem(g.list, ListShape::Lines, g.z.lineWidth);
    const double middle = (g.box.bottom + g.box.top) / 2.0;
    const int arm = std::max(2, g.z.Of(CrossArm));
    for (size_t k = 0; k < g.d.columns.size(); k++) {
        if (!g.d.done[k] || !g.d.columns[k].failed) continue;
        const double x = ColumnX(g, g.d.columns[k]);
        Vertex(g.list, x - arm, middle - arm, CrossColour);
        Vertex(g.list, x + arm + 1, middle + arm + 1, CrossColour);
        Vertex(g.list, x - arm, middle + arm, CrossColour);
        Vertex(g.list, x + arm + 1, middle - arm - 1, CrossColour);
    }
}

// The frame, the ticks of both axes and, in the window, the cursor's line.
void AddLines(Diagram &g) {
    const PlotBox &box = g.box;
    BeginItem(g.list, ListShape::Lines, g.z.lineWidth);
    if (g.d.cursorShown && !g.d.columns.empty()) {
        const double x = ColumnX(g, g.d.columns[static_cast<size_t>(g.d.cursor)]);
        Vertex(g.list, x, box.bottom, CursorColour);
        Vertex(g.list, x, box.top, CursorColour);
    }
    const int corners[5][2] = {
        {box.left, box.bottom}, {box.right, box.bottom}, {box.right, box.top}, {box.left, box.top}, {box.left, box.bottom}};
    for (int i = 0; i < 4; i++) {
        Vertex(g.list, corners[i][0], corners[i][1], AxisColour);
        Vertex(g.list, corners[i + 1][0], corners[i + 1][1], AxisColour);
    }
    const int major = g.z.Of(TickLength), minor = g.z.Of(TickLength / 2 + 1);
    for (int i = 0; i < g.xTicks.count; i++) {
        const double x = PixelOf(g.values, g.xTicks.value[i]);
        if (x < box.left || x > box.right) continue;
        Vertex(g.list, x, box.bottom, AxisColour);
        Vertex(g.list, x, box.bottom - (g.xTicks.labelled[i] ? major : minor), AxisColour);
    }
    for (int i = 0; i < g.yTicks.count; i++) {
        const double y = PixelOf(g.maxima, g.yTicks.value[i]);
        if (y < box.bottom || y > box.top) continue;
        Vertex(g.list, box.left, y, AxisColour);
        Vertex(g.list, box.left - (g.yTicks.labelled[i] ? major : minor), y, AxisColour);
    }
}

AxisTicks TicksOf(const Scale &s) { return s.log ? DecadeTicks(s.low, s.high) : LinearTicks(s.low, s.high); }

// A text at (x, y), its left end there (align 0), its middle (1) or its right end (2).
void Put(Diagram &g, TextFont &font, int x, int y, const char *text, int align) {
    PlacedText placed;
    const int width = MeasureText(font, g.z.textSize, text).advance;
    placed.x = x - (align == 0 ? 0 : align == 1 ? width / 2 : width);
    placed.y = y;
    placed.pixelSize = g.z.textSize;
    std::snprintf(placed.text, sizeof placed.text, "%s", text);
    AddText(g.list, placed);
}

// "k16 = 0.045: period 2 (97.51 s), 4 maxima", following "k16 = 0.108 up: ..."
void CursorLine(const OrbitColumn &column, const ScanTableNames &names, char *line, size_t size) {
    char what[64];
    if (column.failed)
        std::snprintf(what, sizeof what, "failed");
    else if (column.attractor == AttractorClass::Periodic)
        std::snprintf(what, sizeof what, "period %d (%.4g s)", column.order, column.period);
    else
        std::snprintf(what, sizeof what, "%s", AttractorClassName(column.attractor));
    std::snprintf(line, size, "%s = %.6g%s%s: %s, %d maxima; Return shows its portrait", names.value, column.value,
                  column.direction != ScanDirection::None ? " " : "", DirectionName(column.direction), what,
                  static_cast<int>(column.maxima.size()));
}

void AddTexts(Diagram &g, TextFont &font) {
    const PlotBox &box = g.box;
    BeginItem(g.list, ListShape::Text, 0, AxisColour);
    const int major = g.z.Of(TickLength);
    for (int i = 0; i < g.xTicks.count; i++) {
        const double x = PixelOf(g.values, g.xTicks.value[i]);
        if (g.xTicks.labelled[i] && x >= box.left && x <= box.right)
            Put(g, font, static_cast<int>(x), box.bottom - major - g.z.Of(16), g.xTicks.label[i], 1);
    }
    for (int i = 0; i < g.yTicks.count; i++) {
        const double y = PixelOf(g.maxima, g.yTicks.value[i]);
        if (g.yTicks.labelled[i] && y >= box.bottom && y <= box.top)
            Put(g, font, box.left - major - g.z.Of(4), static_cast<int>(y) - g.z.Of(4), g.yTicks.label[i], 2);
    }
    char name[64];
    std::snprintf(name, sizeof name, "%s%s", g.d.names.value, g.values.log ? " (log)" : "");
    Put(g, font, (box.left + box.right) / 2, g.z.Of(12), name, 1);
    std::snprintf(name, sizeof name, "maxima of %s, mol/L%s", SpeciesNames[g.d.names.species],
                  g.maxima.log ? " (log)" : "");
    Put(g, font, box.left, box.top + g.z.Of(8), name, 0);
    if (g.d.cursorShown && !g.d.columns.empty() && g.d.done[static_cast<size_t>(g.d.cursor)]) {
        char line[sizeof(PlacedText::text)];
        CursorLine(g.d.columns[static_cast<size_t>(g.d.cursor)], g.d.names, line, sizeof line);
        Put(g, font, box.left, box.top + g.z.Of(26), line, 0);
    }
    // Following, the chains' names in their colours at the top right: "up down".
    if (!g.d.names.followed) return;
    const int gap = MeasureText(font, g.z.textSize, " ").advance;
    const int downWidth = MeasureText(font, g.z.textSize, DirectionName(ScanDirection::Down)).advance;
    BeginItem(g.list, ListShape::Text, 0, DownColour);
    Put(g, font, box.right, box.top + g.z.Of(8), DirectionName(ScanDirection::Down), 2);
    BeginItem(g.list, ListShape::Text, 0, UpColour);
    Put(g, font, box.right - downWidth - gap, box.top + g.z.Of(8), DirectionName(ScanDirection::Up), 2);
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
    d.low = INFINITY;
    d.high = -INFINITY;
    bool positive = true;
    for (const OrbitColumn &c : d.columns) {
        d.low = std::min(d.low, c.value);
        d.high = std::max(d.high, c.value);
        positive = positive && c.value > 0;
    }
    // Values even in their logarithm: their ratios agree where their differences do not, along the first chain.
    size_t n = 0;
    while (n < d.columns.size() && d.columns[n].direction == d.columns[0].direction) n++;
    d.logValues = false;
    if (positive && n >= 3) {
        const double first = d.columns[1].value / d.columns[0].value, last = d.columns[n - 1].value / d.columns[n - 2].value;
        const double firstStep = d.columns[1].value - d.columns[0].value, lastStep = d.columns[n - 1].value - d.columns[n - 2].value;
        d.logValues = std::fabs(first - last) < 1e-9 * first && std::fabs(firstStep - lastStep) > 1e-6 * std::fabs(firstStep);
    }
    d.logMaxima = logMaxima;
    return d;
}

namespace {

bool SameChain(const OrbitDiagram &d, size_t k) {
    return d.columns[k].direction == d.columns[static_cast<size_t>(d.cursor)].direction;
}

} // namespace

int ColumnNearest(const OrbitDiagram &diagram, int width, int height, int x) {
    const Scale values = ValueScale(diagram, BoxOf(SizesOf(width, height), width, height));
    int nearest = diagram.cursor;
    double distance = INFINITY;
    for (size_t k = 0; k < diagram.columns.size(); k++) {
        if (!SameChain(diagram, k)) continue;
        const double d = std::fabs(PixelOf(values, Units(values, diagram.columns[k].value)) - x);
        if (d < distance) {
            distance = d;
            nearest = static_cast<int>(k);
        }
    }
    return nearest;
}

int StepCursor(const OrbitDiagram &diagram, int step) {
    const int k = diagram.cursor + step;
    if (k < 0 || k >= static_cast<int>(diagram.columns.size()) || !SameChain(diagram, static_cast<size_t>(k)))
        return diagram.cursor;
    return k;
}

int OtherChainCursor(const OrbitDiagram &diagram) {
    if (diagram.columns.empty()) return 0;
    const double value = diagram.columns[static_cast<size_t>(diagram.cursor)].value;
    int nearest = diagram.cursor;
    double distance = INFINITY;
    for (size_t k = 0; k < diagram.columns.size(); k++) {
        if (SameChain(diagram, k) || std::fabs(diagram.columns[k].value - value) >= distance) continue;
        distance = std::fabs(diagram.columns[k].value - value);
        nearest = static_cast<int>(k);
    }
    return nearest;
}

void AddOrbitDiagram(DrawingList &list, TextFont &font, const OrbitDiagram &diagram, int width, int height) {
    ClearList(list, width, height);
    const Sizes z = SizesOf(width, height);
    const PlotBox box = BoxOf(z, width, height);
    const Scale values = ValueScale(diagram, box), maxima = MaximaScale(diagram, box);
    Diagram g = {list, diagram, z, box, values, maxima, TicksOf(values), TicksOf(maxima)};
    if (diagram.names.followed) {
        AddDots(g, ScanDirection::Up, z.upSide);
        AddDots(g, ScanDirection::Down, z.downSide);
    } else {
        AddDots(g, ScanDirection::None, z.dotSide);
    }
    AddCrosses(g);
    AddLines(g);
    if (font.face != nullptr) AddTexts(g, font);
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
    PrepareLegendFont(font, console);
    AddOrbitDiagram(font.list, font.font, diagram, width, height);
    DrawList(font.font, font.pixels, font.list);
    glFlush();
}

namespace {

struct DiagramPicture {
    const OrbitDiagram &diagram;
    LegendFont &font;
    const Console &console;
};

void DrawDiagramPicture(void *context, int size) {
    DiagramPicture &p = *static_cast<DiagramPicture *>(context);
    DrawOrbitDiagram(p.diagram, size, size, p.font, p.console);
}

} // namespace

OffscreenOutcome RenderDiagramOffscreen(const OrbitDiagram &diagram, LegendFont &font, const Console &console,
                                        const char *path, int size) {
    DiagramPicture picture = {diagram, font, console};
    return RenderOffscreenWith(size, DrawDiagramPicture, &picture, diagram.notes, console, path);
}

int WriteDiagramSvg(const OrbitDiagram &diagram, LegendFont &font, const Console &console, const char *path,
                    int size) {
    PrepareLegendFont(font, console);
    AddOrbitDiagram(font.list, font.font, diagram, size, size);
    return WriteSvgPicture(font.list, diagram.notes, path, console);
}
