#include "main/rerun.h"

#include <utility>

#include "main/input_phase.h"

// ------------------------------------------------------------------------------------------------------------
// The worker
// ------------------------------------------------------------------------------------------------------------

// The data phases of a run, on the worker thread. finished is set last, so the event loop sees the points and the
// outcome complete once it sees it.
static void ComputeAgain(Rerun &rerun) {
    rerun.failure =
        ComputePoints(rerun.options, false, rerun.points, rerun.labels, rerun.console, &rerun.sampling);
    // A failure's message is written as in a first run; its exit code belongs to a first run only.
    if (rerun.failure.outcome != RunOutcome::Shown) static_cast<void>(ReportOutcome(rerun.failure, rerun.console));
    Flush(rerun.console);
    rerun.finished.store(true, std::memory_order_release);
}

static void StartWorker(Rerun &rerun) {
    rerun.sampling.stop.store(false, std::memory_order_relaxed);
    rerun.sampling.percent.store(0, std::memory_order_relaxed);
    rerun.finished.store(false, std::memory_order_relaxed);
    rerun.worker = std::thread(ComputeAgain, std::ref(rerun));
}

static void StopWorker(Rerun &rerun) {
    if (!rerun.worker.joinable()) return;
    rerun.sampling.stop.store(true, std::memory_order_relaxed);
    rerun.worker.join();
}

// ------------------------------------------------------------------------------------------------------------
// The window's point source (on the event loop's thread)
// ------------------------------------------------------------------------------------------------------------

// A run in progress is asked to stop (a simulation stops within milliseconds, a point file is read to its end); the
// new run starts when it has ended, so the event loop never waits for a worker.
static void RunAgain(void *context) {
    Rerun &rerun = *static_cast<Rerun *>(context);
    if (rerun.worker.joinable()) {
        rerun.sampling.stop.store(true, std::memory_order_relaxed);
        rerun.startAgain = true;
        return;
    }
    StartWorker(rerun);
}

static int CollectPoints(void *context, PointSet &shown, LegendLabels &shownLabels, int *percent) {
    Rerun &rerun = *static_cast<Rerun *>(context);
    if (FileSaved(rerun.watch, MonotonicMilliseconds())) RunAgain(context);
    int replaced = 0;
    if (rerun.worker.joinable() && rerun.finished.load(std::memory_order_acquire)) {
        rerun.worker.join();
        if (rerun.startAgain) {
            rerun.startAgain = false;
            StartWorker(rerun);
        } else if (rerun.failure.outcome == RunOutcome::Shown) {
            // The shown points go to the worker's side, whose next run reuses their memory.
            std::swap(shown, rerun.points);
            shownLabels = rerun.labels;
            replaced = 1;
        }
    }
    *percent = rerun.worker.joinable() ? rerun.sampling.percent.load(std::memory_order_relaxed) : -1;
    return replaced;
}

static void EndRuns(void *context) { StopWorker(*static_cast<Rerun *>(context)); }

// ------------------------------------------------------------------------------------------------------------
// Interface
// ------------------------------------------------------------------------------------------------------------

void AttachRerun(Rerun &rerun, const ProgramOptions &options, const Console &console, Viewer &viewer) {
    rerun.options = options;
    rerun.console = console;
    viewer.Source = {RunAgain, CollectPoints, EndRuns, &rerun};
    if (!options.watch) return;
    const char *file = InputFile(options);
    const WatchStart watching = StartFileWatch(rerun.watch, file);
    if (watching.outcome != WatchOutcome::Watching)
        Warn(console, "kinovex: cannot watch '%s' for saves (#%d); r still runs it again\n", ShowName(file).text,
             watching.error);
    else
        Warn(console, "kinovex: watching '%s': each save runs it again\n", ShowName(file).text);
}

void DetachRerun(Rerun &rerun) {
    StopWorker(rerun);
    StopFileWatch(rerun.watch);
}
