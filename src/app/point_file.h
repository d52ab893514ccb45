#pragma once
// Import of points computed elsewhere: a text file of groups of four numbers (time, x, y, z), or, with a choice of
// columns, one point per line.
#include <cstdio>

#include "app/console.h"
#include "app/point_set.h"

// The columns of a point file that give x, y, z and, when count is 4, the colour; 1-based. count 0: the file is
// read as groups of four numbers (time, x, y, z).
struct ColumnSelection {
    int count;
    int column[4];
};

// The names a header line gives the chosen columns, x, y, z and the colour, in that order ("" where the header
// has no field there). count 0: the file has no header (or is read in groups).
struct PointColumnNames {
    int count;
    char name[4][40];
};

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
