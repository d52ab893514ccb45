#pragma once
// Later runs of the input while the window shows the points of the last one: on the `r` key, and with --watch
// whenever the input file is saved. A run computes on a worker thread into a portrait of its own, writing its text
// to the console as a first run does; the event loop takes it once the worker has ended. A run that fails has its
// message written and leaves the shown points as they are.
//
// A Rerun owns its worker and the file watch: when it goes, a run in progress is asked to stop (a stopped run
// discards its unfinished --save file) and is waited for, and the watch ends.
#include <atomic>
#include <mutex>
#include <thread>

#include "app/console.h"
#include "app/file_watch.h"
#include "app/sampling.h"
#include "main/options.h"
#include "main/run_outcome.h"
#include "view/point_source.h"
#include "view/portrait.h"

struct Rerun {
    // Later runs of options's input, writing to console; with --watch, watches the input file (a refusal gets one
    // line on the diagnostics, and `r` still works).
    Rerun(const ProgramOptions &options, const Console &console);
    ~Rerun();
    Rerun(const Rerun &) = delete;
    Rerun &operator=(const Rerun &) = delete;

    ProgramOptions options;
    Console console;
    FileWatch watch;
    // Held while the worker is started, taken in or stopped: the event loop's tick and keys on one side, the
    // program's ending (from any thread) on the other. Nothing calls the toolkit while holding it.
    std::mutex lock;
    SamplingWatch sampling;            // the run in progress: its share done, and the stop it reads
    std::atomic<bool> finished{false}; // the worker has written computed and result and is about to end
    bool startAgain = false;           // a new run starts once the one asked to stop has ended
    Portrait computed;                 // the worker's while it runs; the event loop's once it has been joined
    RunResult result = {RunOutcome::Done};
    std::jthread worker; // last, so that it is stopped and joined before the members it uses go
};

// The window's source of new points: rerun.
PointSource SourceOf(Rerun &rerun);

// Asks the run in progress to stop and waits for its worker to end; for the program's ending, which does not
// return (the lock stays held, so no later run starts).
void StopRuns(Rerun &rerun);
