/*
 * Builds the drawable points in a local copy, through optional logarithms, a range search and a
 * stretch, and moves it out only on success.
 */
#include "app/shown_points.h"

#include <algorithm>

ShownOutcome ShowValues(const PointSet &values, const LogAxes &log, PointSet &shown, SampleRanges &ranges,
                        const Console &console, const SampleRanges *fixed) {
    // The copy keeps record 0 also when no record is counted: the range search reads it.
    const int records = std::max(values.PointCount, 1);
    PointSet copy;
    if (!ObtainPointBuffer(copy, records)) return ShownOutcome::NoMemory;
    // The smaller count keeps the read within the source's capacity: with no records and no
    // capacity, nothing is copied.
    std::copy(values.PointBuffer.get(), values.PointBuffer.get() + std::min(records, values.Capacity),
              copy.PointBuffer.get());
    copy.PointCount = values.PointCount;
    if (log.Any()) {
        (void)TakeLogarithms(copy, log, console);
        // Checked here because fixed ranges skip the search, so the outcome test below would pass.
        if (copy.PointCount < 2) return ShownOutcome::NoneLeft;
    }
    const RangeSearch search = fixed != nullptr ? RangeSearch{RangeOutcome::Found, *fixed} : MeasureRanges(copy);
    if (search.outcome != RangeOutcome::Found) return ShownOutcome::NoneLeft;
    StretchPoints(copy, search.ranges, console);
    shown = std::move(copy);
    ranges = search.ranges;
    return ShownOutcome::Shown;
}
