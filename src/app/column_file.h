#pragma once
// A point file read by columns: one point per line, fields separated by blanks, tabs or commas, an optional header
// line that names the columns.
#include "app/point_file.h"
#include "app/point_text.h"

// Reads the header, when the first line that is not blank is one: a line whose fields (after a leading '#') are
// not all numbers. A first line of numbers is left for ReadColumnPoint, unless it begins with '#'.
PointColumnNames ReadColumnHeader(PointFileText &t, const ColumnSelection &columns);

// Reads the next point: the chosen columns of the next line that is neither blank nor a comment ('#' first).
// Sets the record's fields 0 to columns.count - 1.
ReadStop ReadColumnPoint(PointFileText &t, const ColumnSelection &columns, PointRecord *record, StopPlace *place);
