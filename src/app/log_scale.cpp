/*
 * Compacts the records in place, in one pass: each is copied out, tested, converted and written
 * back behind those already kept. The first rejected record is remembered for the single warning
 * at the end.
 */
#include "app/log_scale.h"

#include <cmath>

static const char AxisNames[4] = {'X', 'Y', 'Z', 'C'};

LeftOut TakeLogarithms(PointSet &points, const LogAxes &log, const Console &console) {
    LeftOut left = {0, -1, 0, 0};
    PointRecord *records = points.PointBuffer.get();
    int kept = 0;
    for (int i = 0; i < points.PointCount; i++) {
        PointRecord record = records[i];
        int bad = -1;
        // The negated comparison rejects a NaN as well as 0 and below.
        for (int f = 0; f < 4 && bad < 0; f++)
            if (log.axis[f] && !(record.v[f] > 0)) bad = f;
        if (bad >= 0) {
            if (left.count++ == 0) left = {1, i, bad, record.v[bad]};
            continue;
        }
        for (int f = 0; f < 4; f++)
            if (log.axis[f]) record.v[f] = static_cast<float>(std::log10(static_cast<double>(record.v[f])));
        // kept is never above i, so this overwrites only records already read.
        records[kept++] = record;
    }
    points.PointCount = kept;
    if (left.count > 0)
        Warn(console, "kinovex: %d point%s cannot be shown on a log scale and %s left out: the first is point %d, "
                      "whose %c is %s\n",
             left.count, left.count == 1 ? "" : "s", left.count == 1 ? "is" : "are", left.first + 1,
             AxisNames[left.axis], FormatE(left.value).text);
    return left;
}
