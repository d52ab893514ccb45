#include "main/rerun.h"

#include <system_error>
#include <utility>

#include "main/input_phase.h"

// ------------------------------------------------------------------------------------------------------------
// The worker
// ------------------------------------------------------------------------------------------------------------

// The data phases of a run, on the worker thread, stopped through stop. finished is set last, so the event loop
// sees the portrait and the outcome complete once it sees it.
static void ComputeAgain(Rerun &rerun, std::stop_token stop) {
    rerun.sampling.stop = std::move(stop);
    rerun.result = ComputePoints(rerun.options, false, rerun.computed, rerun.console, &rerun.sampling);
    // A failure's message is written as in a first run; its exit code belongs to a first run only.
    if (rerun.result.outcome != RunOutcome::Done) static_cast<void>(ReportOutcome(rerun.result, rerun.console));
    Flush(rerun.console);
    rerun.finished.store(true, std::memory_order_release);
}

// The worker must not run (never started, or joined). A thread the system refuses (it throws, the one exception
// the program must catch) leaves the shown points as they are, with one line saying so.
static void StartWorker(Rerun &rerun) {
    rerun.sampling.percent.store(0, std::memory_order_relaxed);
    rerun.finished.store(false, std::memory_order_relaxed);
    try {
        rerun.worker = std::jthread([&rerun](std::stop_token stop) { ComputeAgain(rerun, std::move(stop)); });
    } catch (const std::system_error &refused) {
        Warn(rerun.console, "kinovex: the input file cannot be run again: %s\n", refused.what());
    }
}

// ------------------------------------------------------------------------------------------------------------
// The window's point source (on the event loop's thread)
// ------------------------------------------------------------------------------------------------------------

// A run in progress is asked to stop (a simulation stops within milliseconds, a point file is read to its end); the
// new run starts when it has ended, so the event loop never waits for a worker.
static void RunAgainLocked(Rerun &rerun) {
    if (rerun.worker.joinable()) {
        rerun.worker.request_stop();
        rerun.startAgain = true;
        return;
    }
    StartWorker(rerun);
}

static void RunAgain(void *context) {
    Rerun &rerun = *static_cast<Rerun *>(context);
    const std::lock_guard<std::mutex> held(rerun.lock);
    RunAgainLocked(rerun);
}

static int CollectPoints(void *context, Portrait &shown, int *percent) {
    Rerun &rerun = *static_cast<Rerun *>(context);
    const std::lock_guard<std::mutex> held(rerun.lock);
    if (FileSaved(rerun.watch, MonotonicMilliseconds())) RunAgainLocked(rerun);
    int replaced = 0;
    if (rerun.worker.joinable() && rerun.finished.load(std::memory_order_acquire)) {
        rerun.worker.join();
        if (rerun.startAgain) {
            rerun.startAgain = false;
            StartWorker(rerun);
        } else if (rerun.result.outcome == RunOutcome::Done) {
            // The shown portrait goes to the worker's side, whose next run reuses its memory.
            std::swap(shown, rerun.computed);
            replaced = 1;
        }
    }
    *percent = rerun.worker.joinable() ? rerun.sampling.percent.load(std::memory_order_relaxed) : -1;
    return replaced;
}

// ------------------------------------------------------------------------------------------------------------
// Interface
// ------------------------------------------------------------------------------------------------------------

Rerun::Rerun(const ProgramOptions &runOptions, const Console &runConsole) : options(runOptions), console(runConsole) {
    if (!options.watch) return;
    const char *file = InputFile(options);
    const WatchStart watching = StartFileWatch(watch, file);
    if (watching.outcome != WatchOutcome::Watching)
        Warn(console, "kinovex: cannot watch '%s' for saves (#%d); r still runs it again\n", ShowName(file).text,
             watching.error);
    else
        Warn(console, "kinovex: watching '%s': each save runs it again\n", ShowName(file).text);
}

Rerun::~Rerun() { StopFileWatch(watch); }

PointSource SourceOf(Rerun &rerun) { return {RunAgain, CollectPoints, &rerun}; }

void StopRuns(Rerun &rerun) {
    rerun.lock.lock();
    rerun.worker = {};
}
