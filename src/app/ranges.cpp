#include "app/ranges.h"

#include <cmath>

#include "sim/species.h"

// A coordinate range below this counts as no range: the trajectory has fallen onto a fixed point.
static const double RangeThreshold = 1e-10;
// The edge of the viewing cube, and where its coordinates start.
static const double CubeEdge = 1.0;
static const double CubeOffset = -0.5;

// The console's label of a field: the species, counted from 1, that a simulation stores in it.
static int FieldLabel(int f) { return PortraitAxes[f].species + 1; }

// Record 0 is the start also when PointCount is 0 or 1, so a run of fewer than two counted records has no range.
// The attracting-point message of a refusal is the caller's.
RangeSearch MeasureRanges(const PointSet &points) {
    RangeSearch search = {RangeOutcome::OnlyAttractingPoint, {}};
    SampleRanges &r = search.ranges;
    const PointRecord *records = points.PointBuffer.get();
    for (int f = 0; f < 4; f++) r.min[f] = r.max[f] = records[0].v[f];
    for (int i = 1; i < points.PointCount; i++) {
        for (int f = 0; f < 4; f++) {
            double value = records[i].v[f];
            if (value > r.max[f])
                r.max[f] = value;
            else if (value < r.min[f])
                r.min[f] = value;
        }
    }
    for (int f = 0; f < 3; f++)
        if (std::fabs(r.max[f] - r.min[f]) >= RangeThreshold) search.outcome = RangeOutcome::Found;
    return search;
}

RangeSearch FindRanges(const PointSet &points, const Console &console) {
    WriteLine(console, "Search Max&Min");
    const RangeSearch search = MeasureRanges(points);
    const SampleRanges &r = search.ranges;
    for (int f = 0; f < 4; f++)
        Print(console, "Min[%d]=%s Max[%d]=%s\n", FieldLabel(f), FormatE(r.min[f]).text, FieldLabel(f),
              FormatE(r.max[f]).text);
    return search;
}

// A field without range (a coordinate that is constant while another one varies, or a constant colour) would
// divide by zero; its values go to the middle of their interval instead: 0 for a coordinate, 0.5 for the colour.
static void StretchField(PointSet &points, int f, double min, double max, double offset) {
    PointRecord *records = points.PointBuffer.get();
    if (max - min == 0.0) {
        float centre = static_cast<float>(CubeEdge * 0.5 + offset);
        for (int i = 0; i < points.PointCount; i++) records[i].v[f] = centre;
        return;
    }
    double factor = CubeEdge / (max - min);
    for (int i = 0; i < points.PointCount; i++)
        records[i].v[f] = static_cast<float>((records[i].v[f] - min) * factor + offset);
}

// Coordinates onto [-0.5, 0.5], the colour onto [0, 1]; records from PointCount on are left as they are.
void StretchPoints(PointSet &points, const SampleRanges &ranges, const Console &console) {
    WriteLine(console, "Stretching");
    for (int f = 0; f < 3; f++) StretchField(points, f, ranges.min[f], ranges.max[f], CubeOffset);
    StretchField(points, 3, ranges.min[3], ranges.max[3], 0.0);
}
