#pragma once
// A point file read by columns: one point per line, fields separated by blanks, tabs or commas, an optional header
// line that names the columns.
#include "app/point_columns.h"
#include "app/point_set.h"
#include "app/point_text.h"

// Reads the header, when the first line that is not blank is one: a line whose fields (after a leading '#') are
// not all numbers. A first line of numbers is left for ReadColumnPoint, unless it begins with '#'.
PointColumnNames ReadColumnHeader(PointFileText &t, const ColumnSelection &columns);

// Reads the next point: the chosen columns of the next line that is neither blank nor a comment ('#' first).
// Sets the record's fields 0 to columns.count - 1.
ReadStop ReadColumnPoint(PointFileText &t, const ColumnSelection &columns, PointRecord *record, StopPlace *place);

// What --columns would read of a file given without it, in groups of four numbers: when its first line, after any
// '#' comments, names columns or separates its fields by commas, the file holds one point per line, which groups
// of four misread. The columns suggested are the first three after leading ones named for the time or an index
// ("", "t", "time", "index"), or after the first field of a line of numbers with four fields or more.
struct ColumnsHint {
    bool found;     // such a line, with fields enough for three columns
    bool header;    // it names the columns
    char text[61];  // the line as the console shows outside text, tabs as blanks, cut to 60 characters
    int column[3];  // the columns for x, y and z, from 1
};

// Looks at the start of the text, leaving it where the reading of groups goes on: the comments before the line
// are passed, as that reading would pass them.
ColumnsHint SuggestColumns(PointFileText &t);
