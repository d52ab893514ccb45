#include "app/point_file.h"

int ReadPointFile(const char *) { return PointFileNotOpened; }
