#pragma once
// Range search of the counted records and their stretching into the viewing cube.
#include "app/console.h"
#include "app/point_set.h"

struct SampleRanges {
    double min[4];
    double max[4];
};

enum class [[nodiscard]] RangeOutcome {
    Found,               // at least one coordinate varies
    OnlyAttractingPoint, // none of the three coordinates varies: nothing to show
};

struct RangeSearch {
    RangeOutcome outcome;
    SampleRanges ranges;
};

// The minimum and maximum of each field of the counted records.
RangeSearch MeasureRanges(const PointSet &points);
// Finds and writes the minimum and maximum of each field of the counted records.
RangeSearch FindRanges(const PointSet &points, const Console &console);
// Maps the coordinates of the counted records onto [-0.5, 0.5] and the colour onto [0, 1].
void StretchPoints(PointSet &points, const SampleRanges &ranges, const Console &console);
