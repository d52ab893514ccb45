#pragma once
// Coordinates shown on a log scale: the counted records' chosen coordinates replaced by their log10, and the
// records that cannot be shown so (a value of 0 or below there) left out.
#include "app/console.h"
#include "app/point_set.h"

// Which of a record's four coordinates (x, y, z, the colour) are shown as log10 of their value.
struct LogAxes {
    bool axis[4];
    bool Any() const { return axis[0] || axis[1] || axis[2] || axis[3]; }
};

// What TakeLogarithms left out.
struct LeftOut {
    int count;       // records
    int first;       // the first one's place among the counted records, from 0
    int axis;        // its first coordinate of 0 or below
    double value;    // that coordinate's value
};

// Replaces each chosen coordinate of points's counted records by its log10 and keeps, in their order, only the
// records whose chosen coordinates are all above 0; PointCount becomes their number. When any are left out, one
// line on console's diagnostics gives their count and the first of them.
LeftOut TakeLogarithms(PointSet &points, const LogAxes &log, const Console &console);
