#pragma once
// The sampled or imported points, as the range search, the viewer and the plot export see them.
#include <memory>

// One point: three coordinates and the colour coordinate.
struct PointRecord {
    float v[4];
};

// The points of one run, owned by whoever holds the set; moving it hands the memory over.
struct PointSet {
    std::unique_ptr<PointRecord[]> PointBuffer;
    int Capacity = 0;   // records the buffer holds
    int PointCount = 0; // records, from the first, that the later phases use
};

// Gives the set room for records points (not cleared), keeping its memory when that is large enough, and sets
// PointCount to 0. False, with the set left empty, when the memory cannot be had; the caller reports it.
[[nodiscard]] bool ObtainPointBuffer(PointSet &points, int records);
