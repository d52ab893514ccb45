#pragma once
// Import of points computed elsewhere: a text file of groups of four numbers (time, x, y, z).
#include "app/console.h"
#include "app/point_set.h"

enum class [[nodiscard]] PointFileOutcome {
    Read,      // the complete groups read, at most 1,000,000, are the PointCount
    NotOpened, // the file cannot be opened (openError tells why; the caller reports it)
    NoMemory,  // the point memory cannot be had (the caller reports it)
};

struct PointFileRead {
    PointFileOutcome outcome;
    int openError; // errno of the failed open
};

// Reads the file at path into points, writing its progress and, when reading ends early, one line on why.
PointFileRead ReadPointFile(const char *path, PointSet &points, const Console &console);
