#pragma once
// --watch without a window (--no-window, --png or --svg): after the first run, every save of the input runs it
// again and writes its outputs again, until a signal (Ctrl+C) ends the program. Each run's text is written as a
// later run in the window writes it, and one line on the diagnostics says how each run ended.
#include "app/console.h"
#include "main/options.h"
#include "main/run_outcome.h"

// Whether options ask for a watch without a window.
bool WatchesWithoutWindow(const ProgramOptions &options);

// A later run: its points and its outputs, its failure's message written; the outcome.
struct LaterRun {
    RunResult (*run)(void *context);
    void *context;
};

// Watches the input of options, first tells how the first run ended (first), then runs later on each save.
// Returns only when the watch cannot go on (its line says why), with exit code 2.
[[nodiscard]] int WatchWithoutWindow(const ProgramOptions &options, const RunResult &first, LaterRun later,
                                     const Console &console);
