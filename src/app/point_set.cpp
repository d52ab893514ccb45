#include "app/point_set.h"

#include <new>

// The sampling run and the point-file import both come here, so the one block of point memory is obtained in one
// place. It is not cleared: every record the later phases use is written before they run.
bool ObtainPointBuffer(PointSet &points, int records) {
    points.PointCount = 0;
    if (points.PointBuffer != nullptr && points.Capacity >= records) return true;
    points.PointBuffer.reset();
    points.Capacity = 0;
    points.PointBuffer.reset(new (std::nothrow) PointRecord[static_cast<size_t>(records)]);
    if (points.PointBuffer == nullptr) return false;
    points.Capacity = records;
    return true;
}
