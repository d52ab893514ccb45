#include "view/legend.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "app/console.h"
#include "sim/species.h"
#include "view/axis_ticks.h"
#include "view/list_drawing.h"
#include "view/point_colour.h"
#include "view/projection.h"

// The legend is drawn in window pixels, in places at the window's edges and along the portrait's box, at sizes in
// proportion to the window's. It is a few lines, one quad strip and one array of text pixels, cheap beside the
// portrait, and reads nothing back. It is built as a drawing list (AddLegend), then drawn, so that the same list
// serves a picture that is not drawn with OpenGL.

// ---------------------------------------------------------------------------------------------------------------
// Places and sizes (window pixels at scale 1, a window of 700 pixels)
// ---------------------------------------------------------------------------------------------------------------

namespace {

const double ReferenceSize = 700; // the shorter side at which the sizes below are as written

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

const int StatusHeight = 22; // the status line's strip at the top left, and the note's line below it
const int NoteHeight = 16;
const int StatusWidth = 440;
const int Margin = 8;

const int MajorTick = 6;   // a labelled tick's mark on the box, out from its edge
const int MinorTick = 3;   // a log axis's minor step
const int TickLabelGap = 3; // from a mark's end to its number
const int LabelSpacing = 4; // the least room between two numbers of one edge
const int NumberRoom = 64;  // the widest number a tick is expected to have

// The text's size: DejaVu Sans at 12 pixels to the em has capitals 9 pixels tall, a line of 14 pixels; never
// below 6 pixels, where the digits stop being legible.
const int TextSize = 12;
const int SmallestTextSize = 6;
const ListColour TextColour = {0.9f, 0.9f, 0.9f};

// The sizes above for one window.
struct Metrics {
    double scale;
    int textSize;
    float lineWidth;
    int Of(int pixels) const { return static_cast<int>(std::lround(pixels * scale)); }
};

Metrics MetricsOf(int width, int height) {
    const double scale = LegendScale(width, height);
    const long text = std::lround(TextSize * scale);
    const long line = std::lround(scale);
    return {scale, text < SmallestTextSize ? SmallestTextSize : static_cast<int>(text),
            static_cast<float>(line < 1 ? 1 : line)};
}

} // namespace

double LegendScale(int width, int height) {
    const int shorter = width < height ? width : height;
    return (shorter > 0 ? shorter : 1) / ReferenceSize;
}

void LegendAreas(int width, int height, PixelBox areas[LegendAreaCount]) {
    const Metrics m = MetricsOf(width, height);
    areas[0] = {0, 0, m.Of(AxesBox), m.Of(AxesBox)};
    areas[1] = {width - m.Of(BarBoxWidth), m.Of(BarBottom - 20), width, m.Of(BarBottom + BarHeight + 24)};
    areas[2] = {0, height - m.Of(StatusHeight + NoteHeight), m.Of(StatusWidth), height};
}

PixelBox BoxTicksArea(const ViewState &view) {
    const Metrics m = MetricsOf(view.windowWidth, view.windowHeight);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (int corner = 0; corner < 8; corner++) {
        const WindowPoint at = ProjectToWindow(view, corner & 1 ? 0.5 : -0.5, corner & 2 ? 0.5 : -0.5,
                                               corner & 4 ? 0.5 : -0.5);
        x0 = std::fmin(x0, at.x);
        y0 = std::fmin(y0, at.y);
        x1 = std::fmax(x1, at.x);
        y1 = std::fmax(y1, at.y);
    }
    const int room = m.Of(MajorTick + TickLabelGap + NumberRoom);
    return {static_cast<int>(std::floor(x0)) - room, static_cast<int>(std::floor(y0)) - room,
            static_cast<int>(std::ceil(x1)) + room, static_cast<int>(std::ceil(y1)) + room};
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
// The status line
// ---------------------------------------------------------------------------------------------------------------

void AddStatusPart(StatusLine &line, const char *format, ...) {
    const int room = static_cast<int>(sizeof line.text) - line.length;
    if (line.length > 0 && room > 2) line.length += std::snprintf(line.text + line.length, room, ", ");
    const int left = static_cast<int>(sizeof line.text) - line.length;
    if (left <= 1) return;
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vsnprintf(line.text + line.length, left, format, arguments);
    va_end(arguments);
    line.length += written < left ? written : left - 1;
}

namespace {

const char *DrawModeName(int drawMode) {
    switch (drawMode) {
    case 1: return "one line";
    case 2: return "segments";
    default: return "points";
    }
}

} // namespace

StatusLine ViewStatus(const ViewState &view, const LegendScales &scales) {
    StatusLine line;
    line.text[0] = '\0';
    AddStatusPart(line, "%s", view.perspective == 1 ? "perspective" : "orthographic");
    AddStatusPart(line, "%s", DrawModeName(view.drawMode));
    AddStatusPart(line, "point size %.1f", view.pointSize);
    AddStatusPart(line, "%d points", scales.pointCount);
    AddStatusPart(line, "%s", view.flat == 1 ? "flat" : "lit");
    if (scales.log.Any()) {
        static const char *const names[4] = {"x", "y", "z", "colour"};
        char axes[40] = "";
        int length = 0;
        for (int f = 0; f < 4; f++)
            if (scales.log.axis[f])
                length += std::snprintf(axes + length, sizeof axes - length, "%s%s", length > 0 ? " " : "", names[f]);
        AddStatusPart(line, "log %s", axes);
    }
    return line;
}

// ---------------------------------------------------------------------------------------------------------------
// The text's layout
// ---------------------------------------------------------------------------------------------------------------

namespace {

// What the legend's texts are placed with.
struct Layout {
    DrawingList &list;
    TextFont &font;
    const Metrics &m;
};

// The width a text takes: its pixels and its pen's path.
int WidthOf(const Layout &l, const char *text) {
    const TextExtent extent = MeasureText(l.font, l.m.textSize, text);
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
void Place(const Layout &l, int x, int y, const char *text, int right = 1 << 30) {
    PlacedText placed;
    placed.x = x - MeasureText(l.font, l.m.textSize, text).left;
    placed.y = y;
    placed.pixelSize = l.m.textSize;
    const int length = FittingLength(l.font, l.m.textSize, text, right - placed.x);
    std::snprintf(placed.text, sizeof placed.text, "%.*s", length, text);
    AddText(l.list, placed);
}

// Each axis's name beyond the end of its line, within the axes' square however long it is.
void PlaceAxisLabels(const Layout &l, const ViewState &view, const LegendLabels &labels) {
    const int box = l.m.Of(AxesBox), centre = l.m.Of(AxesCentre), gap = l.m.Of(AxisLabelGap);
    const double reach = l.m.scale * (AxisLength + AxisLabelGap);
    for (int j = 0; j < 3; j++) {
        const float *column = view.rotation + 4 * j;
        const int width = WidthOf(l, labels.axis[j]);
        int x = static_cast<int>(centre + reach * column[0]) - width / 2;
        int y = static_cast<int>(centre + reach * column[1]) - l.m.Of(4);
        // An axis that points nearly at the viewer or away has a short line: its label goes below the centre,
        // clear of the other labels.
        if (column[0] * column[0] + column[1] * column[1] < ShortAxis * ShortAxis) {
            x = centre - width / 2;
            y = centre - gap - l.m.textSize;
        }
        Place(l, StartWithin(x, width, 0, box), y, labels.axis[j], box);
    }
}

// The value a coordinate's stretched end stands for: on a log axis the range is in log10 of the values.
double ValueAt(const LegendScales &scales, int f, double end) { return scales.log.axis[f] ? std::pow(10.0, end) : end; }

// The range's ends beside the bar and the variable's name above it.
void PlaceColourLabels(const Layout &l, const ViewState &view, const LegendLabels &labels,
                       const LegendScales &scales) {
    const int right = view.windowWidth - l.m.Of(BarRight), left = right - l.m.Of(BarWidth);
    const int bottom = l.m.Of(BarBottom), top = l.m.Of(BarBottom + BarHeight);
    const ENumber low = FormatE(ValueAt(scales, 3, scales.ranges.min[3]), 2);
    const ENumber high = FormatE(ValueAt(scales, 3, scales.ranges.max[3]), 2);
    Place(l, left - l.m.Of(6) - WidthOf(l, high.text), top - l.m.Of(8), high.text);
    Place(l, left - l.m.Of(6) - WidthOf(l, low.text), bottom, low.text);
    const int width = WidthOf(l, labels.colour);
    const int boxLeft = view.windowWidth - l.m.Of(BarBoxWidth);
    Place(l, StartWithin(right - width, width, boxLeft, view.windowWidth), top + l.m.Of(8), labels.colour,
          view.windowWidth);
}

// The view's parts, then the run's dynamics when its analysis found them.
// The note, when there is one, is the line below.
void PlaceStatus(const Layout &l, const ViewState &view, const LegendLabels &labels, const LegendScales &scales,
                 const char *note) {
    StatusLine status = ViewStatus(view, scales);
    if (labels.dynamics[0] != '\0') AddStatusPart(status, "%s", labels.dynamics);
    const int baseline = view.windowHeight - l.m.Of(StatusHeight) + l.m.Of(7);
    Place(l, l.m.Of(Margin), baseline, status.text, l.m.Of(StatusWidth));
    if (note[0] != '\0') Place(l, l.m.Of(Margin), baseline - l.m.Of(NoteHeight), note, l.m.Of(StatusWidth));
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The portrait's box and its ticks
// ---------------------------------------------------------------------------------------------------------------

namespace {

// A tick's number as placed: its pixels' box, and the text.
struct TickNumber {
    double x0, y0, x1, y1;
    PlacedText placed;
};

// A line's end at the centre of its pixel: a line along a row or a column then covers that row or column and no
// other, in OpenGL's rasterising and in a vector picture's alike.
void AddLineEnd(DrawingList &list, double x, double y) {
    AddVertex(list, static_cast<float>(std::floor(x) + 0.5), static_cast<float>(std::floor(y) + 0.5), TextColour);
}

bool Overlap(const TickNumber &a, const TickNumber &b, double room) {
    return a.x0 < b.x1 + room && b.x0 < a.x1 + room && a.y0 < b.y1 + room && b.y0 < a.y1 + room;
}

// The edge of axis a from the box's corner of the least values, (-0.5, -0.5, -0.5), to the other end of that
// axis; t from 0 to 1 along it.
WindowPoint EdgePoint(const ViewState &view, int a, double t) {
    double p[3] = {-0.5, -0.5, -0.5};
    p[a] += t;
    return ProjectToWindow(view, p[0], p[1], p[2]);
}

// The ticks of axis a along its edge: marks out from the box, on the side away from its centre, and the labelled
// ticks' numbers beyond them; every second number, or third, and so on, when all of them would touch.
void AddEdgeTicks(const Layout &l, const ViewState &view, const LegendScales &scales, int a) {
    const double low = scales.ranges.min[a], high = scales.ranges.max[a];
    const AxisTicks ticks = scales.log.axis[a] ? DecadeTicks(low, high) : LinearTicks(low, high);
    const WindowPoint start = EdgePoint(view, a, 0), end = EdgePoint(view, a, 1), middle = EdgePoint(view, a, 0.5);
    const WindowPoint centre = ProjectToWindow(view, 0, 0, 0);
    double nx = start.y - end.y, ny = end.x - start.x;
    const double length = std::hypot(nx, ny);
    if (length == 0) return;
    nx /= length;
    ny /= length;
    if (nx * (middle.x - centre.x) + ny * (middle.y - centre.y) < 0) {
        nx = -nx;
        ny = -ny;
    }
    const double across = std::fabs(nx) > std::fabs(ny) ? std::fabs(nx) : std::fabs(ny);

    TickNumber numbers[MaxAxisTicks];
    int count = 0;
    BeginItem(l.list, ListShape::Lines, l.m.lineWidth);
    for (int i = 0; i < ticks.count; i++) {
        const double t = high == low ? 0.5 : (ticks.value[i] - low) / (high - low);
        if (t < -1e-6 || t > 1 + 1e-6) continue;
        const WindowPoint at = EdgePoint(view, a, t);
        if (!at.visible) continue;
        const double mark = l.m.Of(ticks.labelled[i] ? MajorTick : MinorTick);
        AddLineEnd(l.list, at.x, at.y);
        AddLineEnd(l.list, at.x + nx * mark, at.y + ny * mark);
        if (!ticks.labelled[i] || l.font.face == nullptr) continue;
        // The number's box touches the point beyond the mark with its side, or its corner, that faces the edge.
        const TextExtent extent = MeasureText(l.font, l.m.textSize, ticks.label[i]);
        const double width = extent.right - extent.left, height = extent.top - extent.bottom;
        const double reach = mark + l.m.Of(TickLabelGap);
        const double cx = at.x + nx * reach + nx / across * width / 2;
        const double cy = at.y + ny * reach + ny / across * height / 2;
        TickNumber &number = numbers[count++];
        number.x0 = cx - width / 2;
        number.y0 = cy - height / 2;
        number.x1 = number.x0 + width;
        number.y1 = number.y0 + height;
        number.placed.x = static_cast<int>(std::lround(number.x0)) - extent.left;
        number.placed.y = static_cast<int>(std::lround(number.y0)) - extent.bottom;
        number.placed.pixelSize = l.m.textSize;
        std::snprintf(number.placed.text, sizeof number.placed.text, "%s", ticks.label[i]);
    }
    int every = 1;
    for (; every < count; every++) {
        bool apart = true;
        for (int i = every; i < count && apart; i += every) apart = !Overlap(numbers[i - every], numbers[i], l.m.Of(LabelSpacing));
        if (apart) break;
    }
    BeginItem(l.list, ListShape::Text, 0, TextColour);
    for (int i = 0; i < count; i += every) AddText(l.list, numbers[i].placed);
}

// The three edges of the box from the corner of the least values, each with its ticks. An edge that points
// nearly at the viewer or away, short on the screen, gets neither.
void AddBoxTicks(const Layout &l, const ViewState &view, const LegendScales &scales) {
    bool shown[3];
    BeginItem(l.list, ListShape::Lines, l.m.lineWidth);
    for (int a = 0; a < 3; a++) {
        const float *row = view.rotation; // the screen's x and y of axis a: row 0 and 1 of column a
        const double x = row[4 * a], y = row[4 * a + 1];
        shown[a] = x * x + y * y >= ShortAxis * ShortAxis;
        if (!shown[a]) continue;
        const WindowPoint start = EdgePoint(view, a, 0), end = EdgePoint(view, a, 1);
        AddLineEnd(l.list, start.x, start.y);
        AddLineEnd(l.list, end.x, end.y);
    }
    for (int a = 0; a < 3; a++)
        if (shown[a]) AddEdgeTicks(l, view, scales, a);
}

// ---------------------------------------------------------------------------------------------------------------
// The lines and the bar
// ---------------------------------------------------------------------------------------------------------------

// Axis j of the portrait points, on the screen, along column j of the rotation (x right, y up): a line from the
// centre of the axes' square, shorter as the axis turns toward or away from the viewer.
void AddAxisLines(const Layout &l, const ViewState &view) {
    const float centre = l.m.Of(AxesCentre) + 0.5f, length = static_cast<float>(l.m.scale * AxisLength);
    BeginItem(l.list, ListShape::Lines, l.m.lineWidth);
    for (int j = 0; j < 3; j++) {
        const float *column = view.rotation + 4 * j;
        AddVertex(l.list, centre, centre, TextColour);
        AddVertex(l.list, centre + length * column[0], centre + length * column[1], TextColour);
    }
}

// The colours of the points from colour 0 at the bottom to 1 at the top, as a pixel shows them unlit.
void AddColourBar(const Layout &l, const ViewState &view) {
    const int right = view.windowWidth - l.m.Of(BarRight), left = right - l.m.Of(BarWidth);
    BeginItem(l.list, ListShape::ColourBar, 0);
    for (int i = 0; i <= BarSteps; i++) {
        const float c = static_cast<float>(i) / BarSteps;
        float colour[4];
        FlatColour(c, false, colour);
        const ListColour shown = {colour[0], colour[1], colour[2]};
        const float y = static_cast<float>(l.m.Of(BarBottom) + l.m.scale * BarHeight * c);
        AddVertex(l.list, static_cast<float>(left), y, shown);
        AddVertex(l.list, static_cast<float>(right), y, shown);
    }
}

} // namespace

void AddLegend(DrawingList &list, TextFont &font, const ViewState &view, const LegendLabels &labels,
               const LegendScales &scales, const char *note) {
    const Metrics m = MetricsOf(view.windowWidth, view.windowHeight);
    const Layout l = {list, font, m};
    AddAxisLines(l, view);
    AddBoxTicks(l, view, scales);
    AddColourBar(l, view);
    if (font.face == nullptr) return;
    BeginItem(list, ListShape::Text, 0, TextColour);
    PlaceAxisLabels(l, view, labels);
    PlaceColourLabels(l, view, labels, scales);
    PlaceStatus(l, view, labels, scales, note);
}

void DrawLegend(LegendFont &font, const ViewState &view, const LegendLabels &labels, const LegendScales &scales,
                const char *note) {
    ClearList(font.list, view.windowWidth, view.windowHeight);
    AddLegend(font.list, font.font, view, labels, scales, note);
    DrawList(font.font, font.pixels, font.list);
}

// ---------------------------------------------------------------------------------------------------------------
// The names
// ---------------------------------------------------------------------------------------------------------------

// Copies a name into a legend label, unless it is empty (a header that left that column unnamed); a longer name is
// cut to fit.
template <std::size_t N> static void SetLabel(char (&label)[N], const char *name) {
    if (name[0] != '\0') std::snprintf(label, N, "%.*s", static_cast<int>(N - 1), name); // cut to fit
}

LegendLabels LegendLabelsOf(bool fromPointFile, const PointColumnNames &names) {
    LegendLabels labels = {{"x", "y", "z"}, "place in file"};
    if (!fromPointFile) {
        for (int i = 0; i < 3; ++i) SetLabel(labels.axis[i], PortraitAxes[i].name);
        SetLabel(labels.colour, PortraitAxes[3].name);
    }
    for (int i = 0; i < names.count && i < 3; ++i) SetLabel(labels.axis[i], names.name[i]);
    if (names.count > 3) SetLabel(labels.colour, names.name[3]);
    return labels;
}
