#pragma once
// What the window shows: the points of a run stretched into the viewing cube, the ranges they were stretched
// from, and what the legend names. The program's top fills one for the first run; a later run fills one of its
// own, which the window takes in place of the shown one.
#include "app/point_set.h"
#include "app/ranges.h"
#include "view/legend.h"

struct Portrait {
    PointSet Points;       // the stretched records that are drawn and plotted
    SampleRanges Ranges;   // the ranges in use: those Points were stretched with, which the legend gives (the
                           // run's own, or the frozen ones of view/exploration.h)
    LegendLabels Labels;   // what the legend names; its colour range is that of Ranges
    PointSet Unstretched;  // the same records as the run gave them, to be stretched again with other ranges
    SampleRanges OwnRanges; // the ranges of the run's own points
};
