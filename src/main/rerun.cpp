#include "main/rerun.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <utility>

#include "app/parameter_edit.h"
#include "main/input_phase.h"

// ------------------------------------------------------------------------------------------------------------
// The worker
// ------------------------------------------------------------------------------------------------------------

// The data phases of a run, on the worker thread, stopped through stop. finished is set last, so the event loop
// sees the portrait and the outcome complete once it sees it.
static void ComputeAgain(Rerun &rerun, std::stop_token stop) {
    rerun.sampling.stop = std::move(stop);
    rerun.result = rerun.fixed ? ComputePortraitOf(rerun.parameters, rerun.running.options, rerun.computed,
                                                   rerun.console, &rerun.sampling)
                               : ComputePoints(rerun.running, false, rerun.computed, rerun.computedRead, rerun.console,
                                               &rerun.sampling);
    // A failure's message is written as in a first run; its exit code belongs to a first run only.
    if (rerun.result.outcome != RunOutcome::Done) static_cast<void>(ReportOutcome(rerun.result, rerun.console));
    Flush(rerun.console);
    rerun.finished.store(true, std::memory_order_release);
}

// The worker must not run (never started, or joined). The run is made of the next run's description, and its line
// says why it starts. A thread the system refuses (it throws, the one exception the program must catch) leaves
// the shown points as they are, with one line saying so.
static void StartWorker(Rerun &rerun) {
    rerun.running = rerun.next;
    rerun.runningWrites = rerun.nudging.writes;
    if (rerun.startLine[0] != '\0') Warn(rerun.console, "%s\n", rerun.startLine);
    rerun.startLine[0] = '\0';
    rerun.sampling.percent.store(0, std::memory_order_relaxed);
    rerun.finished.store(false, std::memory_order_relaxed);
    rerun.parameters = rerun.nextParameters;
    try {
        rerun.worker = std::jthread([&rerun](std::stop_token stop) { ComputeAgain(rerun, std::move(stop)); });
    } catch (const std::system_error &refused) {
        Warn(rerun.console, "kinovex: the input file cannot be run again: %s\n", refused.what());
    }
}

// ------------------------------------------------------------------------------------------------------------
// Starting runs (on the event loop's thread)
// ------------------------------------------------------------------------------------------------------------

// The input file's name as the console shows it.
static ShownName InputName(const Rerun &rerun) { return ShowName(InputFile(rerun.next.options)); }

// Why the next run starts; the latest reason is the one written.
__attribute__((format(printf, 2, 3))) static void SayWhy(Rerun &rerun, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(rerun.startLine, sizeof rerun.startLine, format, arguments);
    va_end(arguments);
}

// A run in progress is asked to stop (a simulation stops within milliseconds, a point file is read to its end); the
// new run starts when it has ended, so the event loop never waits for a worker. A start that presses have
// pending is made by this one.
static void RunAgainLocked(Rerun &rerun) {
    rerun.nudging.startAt = -1;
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
    SayWhy(rerun, "running %s again", InputName(rerun).text);
    RunAgainLocked(rerun);
}

// A press that changes a value: the run in progress, whose values are no longer the latest, stops at once, and a
// new run starts once the presses have settled.
static void PressStartsRun(Rerun &rerun) {
    const std::lock_guard<std::mutex> held(rerun.lock);
    rerun.nudging.startAt = MonotonicMilliseconds() + PressSettleMilliseconds;
    if (rerun.worker.joinable()) rerun.worker.request_stop();
    rerun.startAgain = false;
}

// With --watch, the save that Ctrl+S made itself: the file holds what it wrote.
static bool IsOwnSave(Rerun &rerun) {
    if (!rerun.nudging.ownSave) return false;
    rerun.nudging.ownSave = false;
    const int file = open(InputFile(rerun.next.options), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) return false;
    const FileStamp now = StampOf(file);
    close(file);
    return now.size >= 0 && now.size == rerun.shownRead.stamp.size && now.hash == rerun.shownRead.stamp.hash;
}

// ------------------------------------------------------------------------------------------------------------
// The nudge keys (on the event loop's thread)
// ------------------------------------------------------------------------------------------------------------

// Ctrl+S: the changed values into the file the shown run read, each refusal with its reason. The file's values are
// then the stepped ones, so the steps start again from none.
static void WriteChanges(Rerun &rerun) {
    const char *file = InputFile(rerun.next.options);
    const ShownName name = ShowName(file);
    const RunParameters edited = SteppedParameters(rerun.shownRead.parameters, rerun.next.steps);
    const WriteBack written = WriteValuesBack(file, rerun.shownRead, edited);
    switch (written.outcome) {
    case WriteBackOutcome::Written:
        rerun.next.steps = {};
        rerun.nudging.writes++;
        rerun.nudging.ownSave = rerun.next.options.watch;
        Warn(rerun.console, "kinovex: %d changed value%s written into %s\n", written.written,
             written.written == 1 ? "" : "s", name.text);
        return;
    case WriteBackOutcome::Unchanged:
        Warn(rerun.console, "kinovex: no value differs from those of %s: nothing is written\n", name.text);
        return;
    case WriteBackOutcome::FileChanged:
        Warn(rerun.console, "kinovex: %s has changed since it was read: nothing is written, so that no edit is lost "
                            "(r reads it again, and the changes stay)\n", name.text);
        return;
    case WriteBackOutcome::LineTooLong:
        Warn(rerun.console, "kinovex: the line of %s in %s would grow beyond 78 characters: nothing is written\n",
             NameOfValue(written.value).text, name.text);
        return;
    case WriteBackOutcome::NotWritten:
        Warn(rerun.console, "kinovex: %s cannot be written (%s): it is left as it was\n", name.text,
             std::strerror(written.error));
        return;
    }
}

static void Step(Rerun &rerun, bool fine, int direction) {
    if (!StepChosen(rerun.nudging, rerun.next.steps, fine, direction)) {
        Warn(rerun.console, "kinovex: no value is chosen: k chooses the next, K the one before\n");
        return;
    }
    PressStartsRun(rerun);
}

static void StatusOf(const Rerun &rerun, SourceStatus &status) {
    std::snprintf(status.chosen, sizeof status.chosen, "%s",
                  ChosenTextOf(rerun.nudging, rerun.next.steps, rerun.shownRead.parameters, false).text);
}

static void RequestValues(void *context, ValueRequest request, SourceStatus &status) {
    Rerun &rerun = *static_cast<Rerun *>(context);
    if (rerun.next.options.mode == InputMode::Points) {
        if (!rerun.nudging.pointFileTold)
            Warn(rerun.console, "kinovex: k, K, +, =, -, >, <, u and Ctrl+S change the values of a parameter file; "
                                "a point file has none\n");
        rerun.nudging.pointFileTold = true;
        return;
    }
    switch (request) {
    case ValueRequest::ChooseNext: ChooseValue(rerun.nudging, 1); break;
    case ValueRequest::ChoosePrevious: ChooseValue(rerun.nudging, -1); break;
    case ValueRequest::StepUp: Step(rerun, false, 1); break;
    case ValueRequest::StepDown: Step(rerun, false, -1); break;
    case ValueRequest::FineUp: Step(rerun, true, 1); break;
    case ValueRequest::FineDown: Step(rerun, true, -1); break;
    case ValueRequest::Undo:
        rerun.next.steps = {};
        PressStartsRun(rerun);
        break;
    case ValueRequest::Write: WriteChanges(rerun); break;
    }
    StatusOf(rerun, status);
}

// ------------------------------------------------------------------------------------------------------------
// Taking a run in (on the event loop's thread)
// ------------------------------------------------------------------------------------------------------------

// Why a run whose presses have settled starts: the chosen value, or every value as the file has it.
static void SayWhyPressed(Rerun &rerun) {
    const ChosenText chosen = ChosenTextOf(rerun.nudging, rerun.next.steps, rerun.shownRead.parameters, true);
    if (AnyStep(rerun.next.steps) && chosen.text[0] != '\0')
        SayWhy(rerun, "%s: running again", chosen.text);
    else
        SayWhy(rerun, "every value as %s has it: running again", InputName(rerun).text);
}

static int CollectPoints(void *context, Portrait &incoming, SourceStatus &status) {
    Rerun &rerun = *static_cast<Rerun *>(context);
    const std::lock_guard<std::mutex> held(rerun.lock);
    const long long now = MonotonicMilliseconds();
    if (FileSaved(rerun.watch, now) && !IsOwnSave(rerun)) {
        SayWhy(rerun, "%s was saved: running again", InputName(rerun).text);
        RunAgainLocked(rerun);
    }
    if (rerun.nudging.startAt >= 0 && now >= rerun.nudging.startAt) {
        SayWhyPressed(rerun);
        RunAgainLocked(rerun);
    }
    int replaced = 0;
    if (rerun.worker.joinable() && rerun.finished.load(std::memory_order_acquire)) {
        rerun.worker.join();
        if (rerun.startAgain) {
            rerun.startAgain = false;
            StartWorker(rerun);
        } else if (rerun.result.outcome == RunOutcome::Done) {
            // The portrait in incoming goes to the worker's side, whose next run reuses its memory. The file as
            // this run read it is the one a write goes into, unless Ctrl+S has written it since the run began.
            std::swap(incoming, rerun.computed);
            if (rerun.runningWrites == rerun.nudging.writes) rerun.shownRead = rerun.computedRead;
            replaced = 1;
        }
    }
    status.percent = rerun.worker.joinable() ? rerun.sampling.percent.load(std::memory_order_relaxed) : -1;
    StatusOf(rerun, status);
    return replaced;
}

// ------------------------------------------------------------------------------------------------------------
// Interface
// ------------------------------------------------------------------------------------------------------------

Rerun::Rerun(const ProgramOptions &runOptions, const ParameterFile &read, const Console &runConsole)
    : next{runOptions}, shownRead(read), console(runConsole) {
    if (!next.options.watch) return;
    const char *file = InputFile(next.options);
    const WatchStart watching = StartFileWatch(watch, file);
    if (watching.outcome != WatchOutcome::Watching)
        Warn(console, "kinovex: cannot watch '%s' for saves (#%d); r still runs it again\n", ShowName(file).text,
             watching.error);
    else
        Warn(console, "kinovex: watching '%s': each save runs it again\n", ShowName(file).text);
}

Rerun::~Rerun() { StopFileWatch(watch); }

PointSource SourceOf(Rerun &rerun) { return {RunAgain, RequestValues, CollectPoints, &rerun}; }

void RunParametersLater(Rerun &rerun, const RunParameters &parameters) {
    const std::lock_guard<std::mutex> held(rerun.lock);
    rerun.fixed = true;
    rerun.nextParameters = parameters;
    RunAgainLocked(rerun);
}

void StopRuns(Rerun &rerun) {
    rerun.lock.lock();
    rerun.worker = {};
}
