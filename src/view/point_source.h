#pragma once
// Where the open window gets new points from: the program's top computes its input again behind the window, with
// the values of its parameter file stepped as the nudge keys ask. Every function is given context and is called on
// the event loop's thread.
#include "view/portrait.h"

// What a nudge key asks of the values of the input.
enum class ValueRequest {
    ChooseNext,     // k: the next value of the file's
    ChoosePrevious, // K: the one before
    StepUp,         // +, =: the chosen value times 1.1, and a new run
    StepDown,       // -: divided by 1.1
    FineUp,         // >: times 1.01
    FineDown,       // <: divided by 1.01
    Undo,           // u: every value back to the file's, and a new run
    Write,          // Ctrl+S: the changed values written into the file
};

// What the window shows of its source: the run in progress and the chosen value.
struct SourceStatus {
    int percent = -1;  // the share done of the run in progress, -1 when none runs
    char chosen[128] = ""; // the chosen value as the status line names it, "" before one is chosen
};

struct PointSource {
    void (*again)(void *context); // the `r` key: compute the points anew (a run in progress starts over)
    // The nudge keys; status is brought up to date.
    void (*request)(void *context, ValueRequest request, SourceStatus &status);
    // Every tick: takes the portrait of a run that has ended with one in place of incoming (returns 1 then, else
    // 0), and brings status up to date.
    int (*collect)(void *context, Portrait &incoming, SourceStatus &status);
    void *context; // nullptr: the window has no source and its keys do nothing
};
