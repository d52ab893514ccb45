#pragma once
// Import of points computed elsewhere: a text file of groups of four numbers (time, x, y, z), or, with a choice of
// columns, one point per line.
#include <cstdio>

#include "app/console.h"
#include "app/point_columns.h"
#include "app/point_set.h"

enum class [[nodiscard]] PointFileOutcome {
    Read,      // the points read, at most 1,000,000, are the PointCount
    NotOpened, // the file cannot be opened (openError tells why; the caller reports it)
    NoMemory,  // the point memory cannot be had (the caller reports it)
};

struct PointFileRead {
    PointFileOutcome outcome;
    int openError;          // errno of the failed open
    PointColumnNames names; // from the header line of a file read by columns
};

// Reads the file at path into points, writing its progress and, when reading ends early, one line on why.
// Diagnostics (lines that do not hold one group, points left out, no point at all) go to the console's err.
PointFileRead ReadPointFile(const char *path, PointSet &points, const Console &console,
                            const ColumnSelection &columns = {});
// The same on a stream already open (closed here); name is the file's name in the diagnostics.
PointFileRead ReadPointStream(FILE *file, const char *name, PointSet &points, const Console &console,
                              const ColumnSelection &columns = {});
