#pragma once
// Range search of the counted records and their stretching into the viewing cube.

struct SampleRanges {
    double min[4];
    double max[4];
};

// Finds and writes the minimum and maximum of each field. Returns nonzero, after the attracting-point message,
// when none of the three coordinates varies.
int FindRanges(SampleRanges *ranges);
// Maps the coordinates of the counted records onto [-0.5, 0.5] and the colour onto [0, 1].
void StretchPoints(const SampleRanges *ranges);
