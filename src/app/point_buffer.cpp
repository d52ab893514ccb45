#include "app/point_buffer.h"

PointSet Points;

int ObtainPointBuffer(int) { return 1; }
