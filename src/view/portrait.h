#pragma once
// What the window shows: the points of a run stretched into the viewing cube, the values they were made from,
// the ranges they were stretched from, which coordinates are on a log scale, what the legend names and how the
// run was made. The program's top fills one for the first run; a later run fills one of its own, which the
// window takes in place of the shown one.
#include "app/log_scale.h"
#include "app/point_set.h"
#include "app/ranges.h"
#include "view/legend.h"
#include "view/picture_notes.h"

struct Portrait {
    PointSet Points;     // the stretched records that are drawn and plotted
    PointSet Values;     // the records as the run gave them, from which Points are made again for another scale
    SampleRanges Ranges; // each coordinate's range before the stretching, in log10 units on a log axis
    LogAxes Log;         // the coordinates on a log scale
    LegendLabels Labels; // what the legend names
    PictureNotes Notes;  // what a picture of it says of the run
};

// Shows shown's values with the log scale on the coordinates of log and on no other: its points, ranges and
// Log made anew (app/shown_points.h). When that leaves nothing to show, one line on console's diagnostics says
// so and shown stays as it was. Nothing goes to console's output.
void ShowOnScales(Portrait &shown, const LogAxes &log, const Console &console);
