#pragma once
// Later runs of the input while the window shows the points of the last one: on the `r` key, with --watch
// whenever the input file is saved, and after the nudge keys have changed the parameter file's values. A run
// computes on a worker thread into a portrait of its own, writing its text to the console as a first run does;
// the event loop takes it once the worker has ended. A run that fails has its message written and leaves the
// shown points as they are.
//
// A Rerun owns its worker and the file watch: when it goes, a run in progress is asked to stop (a stopped run
// discards its unfinished --save file) and is waited for, and the watch ends.
#include <atomic>
#include <mutex>
#include <thread>

#include "app/console.h"
#include "app/file_watch.h"
#include "app/parameter_file.h"
#include "app/sampling.h"
#include "main/nudge.h"
#include "main/options.h"
#include "main/run_description.h"
#include "main/run_outcome.h"
#include "view/point_source.h"
#include "view/portrait.h"

struct Rerun {
    // Later runs of options's input, whose first run read the parameter file as read, writing to console; with
    // --watch, watches the input file (a refusal gets one line on the diagnostics, and `r` still works).
    Rerun(const ProgramOptions &options, const ParameterFile &read, const Console &console);
    ~Rerun();
    Rerun(const Rerun &) = delete;
    Rerun &operator=(const Rerun &) = delete;

    // The event loop's own.
    RunDescription next;     // what the next run is made of: the options, and the steps of the nudge keys
    Nudging nudging;         // the chosen value, a start after presses, Ctrl+S's writes
    ParameterFile shownRead; // the parameter file as the run shown read it (the first run, or the last taken in)
    Console console;
    FileWatch watch;
    // Held while the worker is started, taken in or stopped: the event loop's tick and keys on one side, the
    // program's ending (from any thread) on the other. Nothing calls the toolkit while holding it.
    std::mutex lock;
    SamplingWatch sampling;            // the run in progress: its share done, and the stop it reads
    std::atomic<bool> finished{false}; // the worker has written computed and result and is about to end
    bool startAgain = false;           // a new run starts once the one asked to stop has ended
    char startLine[512] = "";          // why the next run starts, written as it starts
    // The worker's while it runs; the event loop's once it has been joined.
    RunDescription running; // what the run is made of
    int runningWrites = 0;  // nudging.writes when it started: a write since makes its reading of the file stale
    Portrait computed;
    ParameterFile computedRead;
    // Runs of given parameters in place of the input file's (a scan's value): what the next run takes, and what
    // the worker runs, copied from it when the worker starts.
    bool fixed = false;
    RunParameters nextParameters = {};
    RunParameters parameters = {};
    RunResult result = {RunOutcome::Done};
    std::jthread worker; // last, so that it is stopped and joined before the members it uses go
};

// The window's source of new points: rerun.
PointSource SourceOf(Rerun &rerun);

// From now on every run is one of parameters (a scan's value), `r` included: a run in progress is asked to stop and
// the new one starts once it has ended.
void RunParametersLater(Rerun &rerun, const RunParameters &parameters);

// Asks the run in progress to stop and waits for its worker to end; for the program's ending, which does not
// return (the lock stays held, so no later run starts).
void StopRuns(Rerun &rerun);
