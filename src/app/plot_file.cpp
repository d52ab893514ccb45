#include "app/plot_file.h"

#include <climits>
#include <cstdio>

#include "app/file_writer.h"

// The plot is a fixed front view: the first coordinate of each record runs down the plotter's y axis, the second
// down its x axis, so the portrait fills the square from 5000 to 15000 plotter units in both directions.
//
// The file is first written under a temporary name in the same directory and renamed to Kinovex.PLT only after
// every byte has been written, flushed to the disk and the file closed (app/file_writer.h). A failed export
// therefore leaves any earlier Kinovex.PLT as it was and never a truncated file under that name; the viewer carries
// on either way.
//
// The largest point file gives a million lines, so the lines are formatted by hand straight into the writer's
// buffer, which goes to the file in large chunks: no per-line library formatting.

// ---------------------------------------------------------------------------------------------------------------
// Constants
// ---------------------------------------------------------------------------------------------------------------

static const char PlotFileName[] = "Kinovex.PLT";

static const char PlotHeader[] = "IN;\nVS32,1;\nVS32,2;\nVS32,3;\nVS32,4;\nVS32,5;\nVS32,6;\nVS32,7;\nVS32,8;\nWU0;\n"
                                 "PW0.350,1;\nPW0.350,2;\nPW0.350,3;\nPW0.350,4;\n"
                                 "PW0.350,5;\nPW0.350,6;\nPW0.350,7;\nPW0.350,8;\n";

// The three axis strokes start at the plotter origin, outside the portrait, and form a small legend there:
// pen 3 runs along the plotter's x axis (the direction of the second coordinate), pen 4 along its y axis (the
// first coordinate), each one tenth of the portrait's edge long; pen 2 stands for the third coordinate, which
// points straight out of the paper in this front view, and so has no extent.
static const int AxisStrokeLength = 1000;
struct AxisStroke {
    int pen;
    int endX, endY;
};
static const AxisStroke AxisStrokes[3] = {{3, AxisStrokeLength, 0}, {4, 0, AxisStrokeLength}, {2, 0, 0}};

static const double PlotScale = 10000.0; // plotter units per unit of the normalised coordinates

// A line is at most 27 bytes ("PD", two numbers of up to 11 characters, the space, ";" and the line end).
static const int LineRoom = 32;

// ---------------------------------------------------------------------------------------------------------------
// Line formatting
// ---------------------------------------------------------------------------------------------------------------

static const char DigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                 "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                 "8081828384858687888990919293949596979899";
static const unsigned PowersOfTen[10] = {1u,      10u,      100u,      1000u,      10000u,
                                         100000u, 1000000u, 10000000u, 100000000u, 1000000000u};

static int DecimalDigits(unsigned magnitude) {
    int digits = 1;
    while (digits < 10 && magnitude >= PowersOfTen[digits]) ++digits;
    return digits;
}

// Writes value in decimal at digit, as %d writes it: the digits are written in pairs from the last one back.
// Returns the end.
static char *PutInt(char *digit, int value) {
    unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
    if (value < 0) *digit++ = '-';
    int digits = DecimalDigits(magnitude);
    char *end = digit + digits;
    char *next = end;
    while (magnitude >= 100) {
        unsigned pair = (magnitude % 100) * 2;
        magnitude /= 100;
        next -= 2;
        next[0] = DigitPairs[pair];
        next[1] = DigitPairs[pair + 1];
    }
    if (magnitude >= 10) {
        next[-2] = DigitPairs[magnitude * 2];
        next[-1] = DigitPairs[magnitude * 2 + 1];
    } else {
        next[-1] = (char)('0' + magnitude);
    }
    return end;
}

// Appends "PU%d %d;\n" or "PD%d %d;\n" (command "PU" or "PD") for the plotter position (x, y).
static void PutMove(BufferedWriter &out, const char *command, int x, int y) {
    char *next = out.Room(LineRoom);
    *next++ = command[0];
    *next++ = command[1];
    next = PutInt(next, x);
    *next++ = ' ';
    next = PutInt(next, y);
    *next++ = ';';
    *next++ = '\n';
    out.Advance(next);
}

// 10000 * (1 - coordinate) in double precision, truncated toward zero. A value that a 32-bit integer cannot hold
// (only a coordinate far outside the normalised range, or not a number, gives one) is clamped to the nearest int,
// and not a number becomes 0, so that such a record lands at a defined place instead of making the conversion
// undefined.
static int PlotterUnits(float coordinate) {
    double units = PlotScale * (1.0 - (double)coordinate);
    if (units >= 2147483647.0) return INT_MAX;
    if (units <= -2147483648.0) return INT_MIN;
    if (units != units) return 0;
    return (int)units;
}

// Appends the line for record index: plotter x from its second coordinate, plotter y from its first.
static void PutRecord(BufferedWriter &out, const char *command, const PointRecord &record) {
    PutMove(out, command, PlotterUnits(record.v[1]), PlotterUnits(record.v[0]));
}

// ---------------------------------------------------------------------------------------------------------------
// The file
// ---------------------------------------------------------------------------------------------------------------

static void WritePlot(BufferedWriter &out, const PointSet &points) {
    out.Put(PlotHeader);
    for (const AxisStroke &stroke : AxisStrokes) {
        char select[8];
        std::snprintf(select, sizeof select, "SP%d;\n", stroke.pen);
        out.Put(select);
        PutMove(out, "PU", 0, 0);
        PutMove(out, "PD", stroke.endX, stroke.endY);
    }
    out.Put("SP1;\n");
    const PointRecord *records = points.PointBuffer.get();
    PutRecord(out, "PU", records[0]);
    for (int i = 1; i < points.PointCount; ++i) PutRecord(out, "PD", records[i]);
    out.Put("SP5;\nSP0;");
}

void ExportPlot(const PointSet &points, const Console &console) {
    static_cast<void>(WriteAnnouncedFile("PLT", PlotFileName, console, [&](const char *path) {
        OutputFile file;
        if (file.Open(path) == 0) WritePlot(file.Writer(), points);
        return file.Finish();
    }));
}
