#pragma once
// The plot file of the window's "p" key: the portrait's front view as an HPGL plot file, Kinovex.PLT in the
// current directory.
#include "app/console.h"
#include "app/point_set.h"

// Writes the plot of points's counted records (at least two), replacing an earlier file only once the new one is
// complete; a failure gets one line and leaves the earlier file as it was.
void ExportPlot(const PointSet &points, const Console &console);
