#pragma once
// The points as the window shows them, made from the values of a run: on a log scale where asked, and stretched
// into the viewing cube from their ranges.
#include "app/console.h"
#include "app/log_scale.h"
#include "app/point_set.h"
#include "app/ranges.h"

enum class [[nodiscard]] ShownOutcome {
    Shown,
    NoMemory,  // the shown points' memory cannot be had
    NoneLeft,  // the log scale leaves no point, or none that varies (the line of TakeLogarithms says why)
};

// Copies values's counted records into shown, takes the logarithms of log's coordinates (TakeLogarithms), finds
// the copies' ranges and stretches them into the viewing cube (StretchPoints, whose line goes to console), and
// gives the ranges in ranges. With fixed, the copies are stretched with those ranges instead (the frozen ranges,
// or a ghost's stretching like the points shown over it), which need not be theirs, and ranges become fixed. On
// a failure shown and ranges are left as they were when shown's memory could be kept.
ShownOutcome ShowValues(const PointSet &values, const LogAxes &log, PointSet &shown, SampleRanges &ranges,
                        const Console &console, const SampleRanges *fixed = nullptr);
