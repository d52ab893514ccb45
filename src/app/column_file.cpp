#include "app/column_file.h"

#include <strings.h>

#include <cstring>
#include <initializer_list>

#include "app/console.h"
#include "app/number_scan.h"

// ---------------------------------------------------------------------------------------------------------------
// Lines and fields
// ---------------------------------------------------------------------------------------------------------------

static bool IsBlank(char c) { return c != '\n' && IsScanSpace(c); }
static bool IsSeparator(char c) { return IsScanSpace(c) || c == ','; }

// The line at text[next], whole in the window. Returns false when it is not: the file could not be read to its
// end (*stop StopReadFailed) or the line is longer than the window (StopLineTooLong).
static bool WholeLine(PointFileText &t, const char **lineEnd, ReadStop *stop) {
    const void *found = std::memchr(t.text + t.next, '\n', t.end - t.next);
    if (found == nullptr && MoreToRead(t)) {
        Refill(t);
        found = std::memchr(t.text + t.next, '\n', t.end - t.next);
    }
    if (found == nullptr && !t.atEnd) {
        *stop = t.readError != 0 ? StopReadFailed : StopLineTooLong;
        return false;
    }
    *lineEnd = found != nullptr ? static_cast<const char *>(found) : t.text + t.end;
    return true;
}

// One field: from first to end, which is at a separator or the end of the line.
struct Field {
    const char *first;
    const char *end;
};

// The field that starts at *p; moves *p past it and the separator after it (blanks, or one comma with blanks
// around it). Returns false when the line has no more fields.
static bool NextField(const char **p, const char *lineEnd, bool *more, Field *field) {
    if (!*more) return false;
    field->first = *p;
    while (*p < lineEnd && !IsSeparator(**p)) ++*p;
    field->end = *p;
    while (*p < lineEnd && IsBlank(**p)) ++*p;
    if (*p < lineEnd && **p == ',') {
        ++*p;
        while (*p < lineEnd && IsBlank(**p)) ++*p;
    } else if (*p == lineEnd) {
        *more = false;
    }
    return true;
}

// The field as a number, taken whole ("1.5x" is not one).
static bool FieldNumber(const Field &field, double *value) {
    if (field.first == field.end) return false;
    NumberScan scan = ScanNumber(field.first, field.end, true, true);
    if (scan.result != NumberScanned || scan.next != field.end) return false;
    *value = scan.value;
    return true;
}

// Moves past the line that ends at lineEnd, its line feed included.
static void PassLine(PointFileText &t, const char *lineEnd) {
    t.next = static_cast<size_t>(lineEnd - t.text);
    if (t.next < t.end) {
        t.next++;
        t.line++;
    }
}

// The highest column asked for: the fields after it are not looked at.
static int LastColumn(const ColumnSelection &columns) {
    int last = 0;
    for (int k = 0; k < columns.count; k++)
        if (columns.column[k] > last) last = columns.column[k];
    return last;
}

// ---------------------------------------------------------------------------------------------------------------
// The header and the points
// ---------------------------------------------------------------------------------------------------------------

PointColumnNames ReadColumnHeader(PointFileText &t, const ColumnSelection &columns) {
    PointColumnNames names = {};
    const char *lineEnd = nullptr;
    ReadStop stop;
    if (!SkipSpace(t) || !WholeLine(t, &lineEnd, &stop)) return names;
    const char *p = t.text + t.next;
    const bool comment = *p == '#';
    if (comment) {
        ++p;
        while (p < lineEnd && IsBlank(*p)) ++p;
    }
    // A header only when one of its fields is not a number; "# 1 2 3" is a comment, "1 2 3" the first point.
    bool numbers = true, more = p < lineEnd;
    Field field;
    for (const char *q = p; NextField(&q, lineEnd, &more, &field);) {
        double ignored;
        if (!FieldNumber(field, &ignored)) numbers = false;
    }
    if (numbers) {
        if (comment) PassLine(t, lineEnd);
        return names;
    }
    names.count = columns.count;
    more = p < lineEnd;
    for (int f = 1; NextField(&p, lineEnd, &more, &field); f++) {
        if (field.end - field.first >= 2 && *field.first == '"' && field.end[-1] == '"') {
            field.first++; // the quotes of a CSV name are not part of it
            field.end--;
        }
        for (int k = 0; k < 4 && k < columns.count; k++) {
            if (columns.column[k] != f) continue;
            size_t length = static_cast<size_t>(field.end - field.first);
            if (length >= sizeof names.name[k]) length = sizeof names.name[k] - 1;
            std::memcpy(names.name[k], field.first, length);
            names.name[k][length] = '\0';
        }
    }
    PassLine(t, lineEnd);
    return names;
}

ReadStop ReadColumnPoint(PointFileText &t, const ColumnSelection &columns, PointRecord *record, StopPlace *place) {
    for (;;) {
        if (!SkipSpace(t)) return t.readError != 0 ? StopReadFailed : StopTextEnded;
        if (t.text[t.next] != '#') break;
        SkipLine(t);
    }
    place->line = t.line;
    const char *lineEnd = nullptr;
    ReadStop stop;
    if (!WholeLine(t, &lineEnd, &stop)) return stop;

    const int last = LastColumn(columns);
    const char *p = t.text + t.next;
    bool more = true;
    Field field;
    int f = 1;
    for (; f <= last && NextField(&p, lineEnd, &more, &field); f++) {
        for (int k = 0; k < columns.count; k++) {
            if (columns.column[k] != f) continue;
            double value;
            if (!FieldNumber(field, &value)) {
                t.next = static_cast<size_t>(field.first - t.text);
                place->column = f;
                return StopNotANumber;
            }
            record->v[k] = static_cast<float>(value);
        }
    }
    if (f <= last) {
        // The first column asked for that the line lacks.
        place->fields = f - 1;
        place->column = last;
        for (int k = 0; k < columns.count; k++)
            if (columns.column[k] >= f && columns.column[k] < place->column) place->column = columns.column[k];
        return StopFewFields;
    }
    PassLine(t, lineEnd);
    return PointRead;
}

// ---------------------------------------------------------------------------------------------------------------
// A hint for a file read without --columns
// ---------------------------------------------------------------------------------------------------------------

// A header's name for the time of a point or an index (pandas' unnamed index column is ""), which the columns
// suggested leave out when it comes first.
static bool NamesTimeOrIndex(Field field) {
    if (field.end - field.first >= 2 && *field.first == '"' && field.end[-1] == '"') {
        field.first++;
        field.end--;
    }
    const size_t length = static_cast<size_t>(field.end - field.first);
    for (const char *name : {"", "t", "time", "index"})
        if (length == std::strlen(name) && strncasecmp(field.first, name, length) == 0) return true;
    return false;
}

ColumnsHint SuggestColumns(PointFileText &t) {
    ColumnsHint hint = {};
    const char *lineEnd = nullptr;
    ReadStop stop;
    for (;;) {
        if (!SkipSpace(t)) return hint;
        if (t.text[t.next] != '#') break;
        SkipLine(t);
    }
    if (!WholeLine(t, &lineEnd, &stop)) return hint;
    const char *line = t.text + t.next;
    int fields = 0, leading = 0;
    bool more = true, leadingOnly = true;
    Field field;
    for (const char *p = line; NextField(&p, lineEnd, &more, &field); fields++) {
        double ignored;
        if (!FieldNumber(field, &ignored)) hint.header = true;
        if (leadingOnly && NamesTimeOrIndex(field)) leading++;
        else leadingOnly = false;
    }
    if (!hint.header && std::memchr(line, ',', static_cast<size_t>(lineEnd - line)) == nullptr) return hint;
    const int first = hint.header ? leading + 1 : (fields >= 4 ? 2 : 1);
    if (first + 2 > fields) return hint;
    hint.found = true;
    for (int k = 0; k < 3; k++) hint.column[k] = first + k;
    size_t length = static_cast<size_t>(lineEnd - line);
    while (length > 0 && IsScanSpace(line[length - 1])) length--; // the CR of a CR LF line end
    if (length >= sizeof hint.text) length = sizeof hint.text - 1;
    char shown[sizeof hint.text];
    for (size_t i = 0; i < length; i++) shown[i] = line[i] == '\t' ? ' ' : line[i];
    shown[length] = '\0';
    std::memcpy(hint.text, ShowName(shown).text, sizeof hint.text);
    return hint;
}
