#include "app/point_buffer.h"

#include <cstdlib>

#include "app/console.h"

PointSet Points;

// The sampling run and the point-file import both come here, so the one block of point memory is obtained, and its
// failure reported, in one place. The block is never released: the viewer draws from it until the process ends. It
// is not cleared; every record the later phases use is written before they run.
int ObtainPointBuffer(int records) {
    Points.PointBuffer = static_cast<PointRecord *>(std::malloc(static_cast<size_t>(records) * sizeof(PointRecord)));
    if (Points.PointBuffer == nullptr) {
        WriteLine("Unable to allocate memory\n");
        return 1;
    }
    return 0;
}
