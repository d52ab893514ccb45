#pragma once
// Where the open window gets new points from: the program's top computes its input again behind the window. Both
// functions are given context and are called on the event loop's thread.
#include "view/portrait.h"

struct PointSource {
    void (*again)(void *context); // the `r` key: compute the points anew (a run in progress starts over)
    // Every tick: takes the portrait of a run that has ended with one in place of shown (returns 1 then, else 0),
    // and sets percent to the share done of the run in progress, -1 when none runs.
    int (*collect)(void *context, Portrait &shown, int *percent);
    void *context; // nullptr: the window has no source and `r` does nothing
};
