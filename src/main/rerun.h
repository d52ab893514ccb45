#pragma once
// Later runs of the input while the window shows the points of the last one: on the `r` key, and with --watch
// whenever the input file is saved. A run computes on a worker thread into points of its own, writing its text to
// the console as a first run does; the event loop swaps them in once the worker has ended. A run that fails has
// its message written and leaves the shown points as they are.
#include <atomic>
#include <thread>

#include "app/console.h"
#include "app/file_watch.h"
#include "app/point_set.h"
#include "app/sampling.h"
#include "main/options.h"
#include "main/run_outcome.h"
#include "view/viewer.h"

struct Rerun {
    ProgramOptions options;
    Console console;
    FileWatch watch;
    std::thread worker;
    SamplingWatch sampling;             // the run in progress: its share done, and the request to stop
    std::atomic<bool> finished{false};  // the worker has written points and failure and is about to end
    bool startAgain = false;            // a new run starts once the one asked to stop has ended
    PointSet points;                    // the worker's while it runs; the event loop's once it has been joined
    LegendLabels labels;                // what the legend names for points, as points
    RunFailure failure = {RunOutcome::Shown};
};

// Makes rerun the source of viewer's points for options's input, writing to console; with --watch, starts
// watching the input file (a refusal gets one line on the diagnostics, and `r` still works).
void AttachRerun(Rerun &rerun, const ProgramOptions &options, const Console &console, Viewer &viewer);
// Stops the run in progress, waits for its worker to end, and stops watching.
void DetachRerun(Rerun &rerun);
