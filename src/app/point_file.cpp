#include "app/point_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>

#include <new>

#include "app/column_file.h"
#include "app/point_text.h"

// The buffer of an import holds this many records (16,000,000 bytes), whatever the size of the file.
static const int MaxPointRecords = 1000000;
// The numbers of one group: the time of the point, then its three coordinates.
static const int GroupSize = 4;

// ---------------------------------------------------------------------------------------------------------------
// Groups of four numbers
// ---------------------------------------------------------------------------------------------------------------

// The first line that does not hold exactly one group, which suggests a file of another layout.
struct GroupLines {
    long line;     // the line of the numbers counted
    int numbers;   // numbers on it so far
    long oddLine;  // the first line of another count than four, 0 while there is none
    int oddCount;  // its count
};

// A line ends where the next number is on a later line, or at the end of the text.
static void EndLine(GroupLines &g) {
    if (g.numbers != 0 && g.numbers != GroupSize && g.oddLine == 0) {
        g.oddLine = g.line;
        g.oddCount = g.numbers;
    }
    g.numbers = 0;
}

// Reads the time (recognised, not used) and the three coordinates of one point into record; sets place->numbers
// to how many of the four were read. A line whose first character apart from blanks is '#' is a comment.
static ReadStop ReadGroup(PointFileText &t, GroupLines &g, PointRecord *record, StopPlace *place) {
    double values[GroupSize];
    for (place->numbers = 0; place->numbers < GroupSize;) {
        if (!SkipSpace(t)) {
            EndLine(g);
            if (t.readError != 0) return StopReadFailed;
            return place->numbers == 0 ? StopTextEnded : StopGroupCut;
        }
        if (t.line != g.line) {
            EndLine(g);
            g.line = t.line;
        }
        if (g.numbers == 0 && t.text[t.next] == '#') {
            SkipLine(t);
            continue;
        }
        if (place->numbers == 0) place->line = t.line;
        switch (TakeNumber(t, place->numbers != 0, &values[place->numbers])) {
        case NumberTake::Taken: break;
        case NumberTake::NotANumber: return StopNotANumber;
        case NumberTake::ReadFailed: return StopReadFailed;
        }
        place->numbers++;
        g.numbers++;
    }
    for (int f = 0; f < 3; f++) record->v[f] = static_cast<float>(values[f + 1]);
    return PointRead;
}

// ---------------------------------------------------------------------------------------------------------------
// Messages
// ---------------------------------------------------------------------------------------------------------------

// One line on why reading ended early; nothing when the file was read to its end.
static void WriteReadStop(const PointFileText &t, ReadStop stop, const StopPlace &place, bool byColumns,
                          const Console &console) {
    switch (stop) {
    case StopNotANumber:
        if (byColumns)
            Print(console, "Line %ld, column %d: '%s' is not a number; the rest of the file is not read\n", t.line,
                  place.column, ShowText(t, true).text);
        else
            Print(console, "Line %ld: '%s' is not a number; the rest of the file is not read\n", t.line,
                  ShowText(t, false).text);
        break;
    case StopFewFields:
        Print(console, "Line %ld has %d fields, no column %d; the rest of the file is not read\n", t.line,
              place.fields, place.column);
        break;
    case StopLineTooLong:
        Print(console, "Line %ld is longer than %zu characters; the rest of the file is not read\n", t.line,
              WindowSize);
        break;
    case StopGroupCut:
        Print(console, "The file ends inside a point: %d of its four numbers are given; that point is left out\n",
              place.numbers);
        break;
    case StopReadFailed:
        Print(console, "Line %ld: the file cannot be read further (error #%d); the rest of the file is not read\n",
              t.line, t.readError);
        break;
    case StopAtLimit:
        Print(console, "Only the first %d points are read; the rest of the file is not read\n", MaxPointRecords);
        break;
    case PointRead:
    case StopTextEnded: break;
    }
}

// The diagnostics of an import, on the console's err: each at most once.
static void WarnAboutImport(const char *path, const GroupLines &g, const ColumnsHint &hint, bool byColumns,
                            long leftOut, long firstLeftOut, int count, const Console &console) {
    const ShownName name = ShowName(path);
    if (hint.found) {
        Warn(console, "kinovex: %s: looks like one point per line ", name.text);
        if (hint.header) Warn(console, "with a header (%s)", hint.text);
        else Warn(console, "with fields separated by commas");
        Warn(console, ": try --columns %d,%d,%d\n", hint.column[0], hint.column[1], hint.column[2]);
    }
    if (!byColumns && g.oddLine != 0)
        Warn(console,
             "kinovex: %s: line %ld holds %d numbers, not the four of one point (time x y z); the numbers are "
             "taken four at a time across lines: --columns X,Y,Z reads one point per line\n",
             name.text, g.oddLine, g.oddCount);
    if (leftOut != 0)
        Warn(console, "kinovex: %s: %ld %s left out, whose values are not all finite numbers; the first on line %ld\n",
             name.text, leftOut, leftOut == 1 ? "point" : "points", firstLeftOut);
    if (count == 0) Warn(console, "kinovex: no points were read from %s\n", name.text);
}

// ---------------------------------------------------------------------------------------------------------------
// The import
// ---------------------------------------------------------------------------------------------------------------

// A point is kept when its values are finite as floats: one infinity or NaN would otherwise make the range of its
// whole axis, and the picture with it, useless.
static bool FinitePoint(const PointRecord &record) {
    for (float v : record.v)
        if (!std::isfinite(v)) return false;
    return true;
}

// Every complete point of the file becomes one record, up to the 1,000,000 the buffer holds; a final group cut
// short is not counted. Without a colour column, field 3 is the record's index, so the colour runs along the
// trajectory once the records are stretched. Reading ends early, after the points before that place, at text
// that is not a number or at a read error; a line then says where.
PointFileRead ReadPointFile(const char *path, PointSet &points, const Console &console,
                            const ColumnSelection &columns) {
    WriteLine(console, "Opening file");
    FILE *file = std::fopen(path, "r");
    if (file == nullptr) return {PointFileOutcome::NotOpened, errno, {}};
    return ReadPointStream(file, path, points, console, columns);
}

PointFileRead ReadPointStream(FILE *file, const char *path, PointSet &points, const Console &console,
                              const ColumnSelection &columns) {
    std::unique_ptr<PointFileText> text(new (std::nothrow) PointFileText);
    if (text == nullptr || !ObtainPointBuffer(points, MaxPointRecords)) {
        std::fclose(file);
        return {PointFileOutcome::NoMemory, 0, {}};
    }
    WriteLine(console, "Reading file");
    Flush(console);

    PointFileText &t = *text;
    BeginText(t, file);
    const bool byColumns = columns.count != 0;
    PointFileRead read = {PointFileOutcome::Read, 0, {}};
    if (byColumns) read.names = ReadColumnHeader(t, columns);
    const ColumnsHint hint = byColumns ? ColumnsHint{} : SuggestColumns(t);
    PointRecord *records = points.PointBuffer.get();
    int count = 0;
    long leftOut = 0, firstLeftOut = 0;
    GroupLines lines = {1, 0, 0, 0};
    StopPlace place = {};
    ReadStop stop = StopTextEnded;
    while (count < MaxPointRecords) {
        PointRecord &record = records[count];
        stop = byColumns ? ReadColumnPoint(t, columns, &record, &place) : ReadGroup(t, lines, &record, &place);
        if (stop != PointRead) break;
        if (columns.count != 4) record.v[3] = static_cast<float>(count);
        if (!FinitePoint(record)) {
            if (leftOut++ == 0) firstLeftOut = place.line;
            continue;
        }
        count++;
        // Standard output is flushed with each count; between the counts nothing is written.
        if (count % 100 == 0) {
            Print(console, "\r %d", count);
            Flush(console);
        }
    }
    if (stop == PointRead) {
        // At the limit, the file is cut only if data follows: comment lines after the last point are no loss.
        stop = StopTextEnded;
        while (SkipSpace(t) && t.text[t.next] == '#') SkipLine(t);
        if (SkipSpace(t))
            stop = StopAtLimit;
        else if (t.readError != 0)
            stop = StopReadFailed;
    }
    std::fclose(file);
    // The range search starts from record 0 even when the file gives no point; it then finds zeros, not what the
    // memory held before or a point left out.
    if (count == 0) records[0] = {};

    points.PointCount = count;
    Print(console, "\n%d points is readout\n", count);
    WriteReadStop(t, stop, place, byColumns, console);
    WarnAboutImport(path, lines, hint, byColumns, leftOut, firstLeftOut, count, console);
    return read;
}
