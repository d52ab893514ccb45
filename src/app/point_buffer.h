#pragma once
// The sampled or imported points, as the range search, the viewer and the plot export see them.

// One point: three coordinates and the colour coordinate.
struct PointRecord {
    float v[4];
};

struct PointSet {
    PointRecord *PointBuffer; // obtained once, never released
    int PointCount;           // records, from the first, that the later phases use
};
extern PointSet Points;

// Obtains the buffer for records points; writes "Unable to allocate memory" and returns nonzero when it cannot.
int ObtainPointBuffer(int records);
