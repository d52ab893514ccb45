/*
 * Runs the model once for each value of a scan plan and classifies each run by its maxima.
 * PrepareScan comes first, as it sizes the columns and clears the finished flags; RunScan then
 * hands single columns, or two chains of them when following, to workers. Each run fills its own
 * column and publishes it through a flag, while progress is drawn under a lock. SaveScanTable
 * takes just the columns whose flags are set, so it can write a stopped scan too.
 */
#include "app/orbit_scan.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/run_analysis.h"
#include "app/sampling.h"
#include "app/worker_pool.h"

// ---------------------------------------------------------------------------------------------------------------
// One value
// ---------------------------------------------------------------------------------------------------------------

namespace {

// The last whole line a run writes on its console: after a failure, the line that says where and why. The run's
// other text is dropped as it comes.
struct LastLine {
    char line[256];
    char pending[256];
    size_t length;
};

// Text may come in pieces, so it collects in pending until a line feed copies it, with its NUL, to
// line. An empty line leaves the earlier one standing, and a carriage return discards what is
// pending. Beyond 255 characters the rest of a line is dropped, which keeps a byte for the NUL.
void KeepLastLine(void *context, const char *text, size_t length) {
    LastLine &last = *static_cast<LastLine *>(context);
    for (size_t i = 0; i < length; i++) {
        if (text[i] == '\n' || text[i] == '\r') {
            if (text[i] == '\n' && last.length > 0) std::memcpy(last.line, last.pending, last.length + 1);
            last.length = 0;
        } else if (last.length + 1 < sizeof last.pending) {
            last.pending[last.length++] = text[i];
            last.pending[last.length] = '\0';
        }
    }
}

void NoFlush(void *) {}

} // namespace

// Returns false only for a stopped run. A failed integration or a lack of memory is a result like
// others: true, with failed set and the run's last line as the message. ended is written only when
// the run was done, so after a failed column it still holds whatever it held before.
bool RunScanValue(const RunParameters &parameters, int species, std::stop_token stop, OrbitColumn &column,
                  StateVector *ended) {
    LastLine last = {};
    Console console = NullConsole();
    console.out = {KeepLastLine, NoFlush, &last, false};
    Solver solver;
    StartSimulation(solver, parameters);
    RunAnalysis analysis = {};
    analysis.request.species = species;
    SamplingWatch watch;
    watch.stop = std::move(stop);
    const SamplingOutcome outcome = RunWithoutPoints(parameters, solver, console, &watch, &analysis);
    // Reset before the outcome is looked at, so order 0 and a NaN period stand for every column
    // that is not periodic.
    column.failed = false;
    column.order = 0;
    column.period = NAN;
    column.maxima.clear();
    column.message.clear();
    switch (outcome) {
    case SamplingOutcome::Stopped: return false;
    case SamplingOutcome::Done: break;
    case SamplingOutcome::IntegrationFailed:
    case SamplingOutcome::NoMemory:
        column.failed = true;
        column.message = last.line;
        return true;
    }
    const AttractorSummary summary = SummariseMaxima(analysis.maxima);
    column.attractor = summary.Class;
    if (summary.Class == AttractorClass::Periodic) {
        column.order = summary.Order;
        column.period = summary.Period;
    }
    column.maxima = std::move(analysis.maxima.Maxima);
    if (ended != nullptr) *ended = solver.State;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Progress
// ---------------------------------------------------------------------------------------------------------------

namespace {

// How often the progress is redrawn on a terminal.
const double ProgressPeriod = 0.25; // seconds

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// "scan: 120 of 300 values done, about 2 min to go", or at the end "scan: 300 of 300 values done in 14 s": on a
// terminal one line redrawn in place, elsewhere (a log file) one line each tenth of the values.
void ShowScanProgress(OrbitScan &scan, const Console &console) {
    // Workers finish at the same time: the lock guards shownAt and tenthsShown and keeps the two
    // parts of a line together. The count is read under it, so the numbers shown never go
    // backwards.
    const std::lock_guard<std::mutex> held(scan.progressLock);
    const int done = scan.finishedCount.load(std::memory_order_acquire);
    const int total = static_cast<int>(scan.columns.size());
    const double now = SteadySeconds(), elapsed = now - scan.started;
    const bool terminal = console.err.terminal;
    const int tenths = total > 0 ? done * 10 / total : 10;
    // The last value passes in either case. In a log of 300 values, 30 done gives tenths 1 and a
    // line; 59 done is still 1 and gives none.
    if (done < total && (terminal ? now - scan.shownAt < ProgressPeriod : tenths <= scan.tenthsShown)) return;
    char time[24];
    // The time to go follows from the mean so far: 120 of 300 done in 80 s gives 80 * 180 / 120 =
    // 120 s. done is not 0 here, as RunColumn counts its own value before the call.
    FormatDuration(done < total ? elapsed * (total - done) / done : elapsed, time);
    Warn(console, "%sscan: %d of %d values done%s %s%s", terminal ? "\r" : "", done, total,
         done < total ? ", about" : " in", time, done < total ? " to go" : "");
    // The escape sequence clears what a longer earlier text left at the end of the line.
    Warn(console, "%s", terminal ? (done < total ? "\033[K" : "\033[K\n") : "\n");
    scan.shownAt = now;
    scan.tenthsShown = tenths;
}

struct ScanWork {
    OrbitScan &scan;
    const Console &console;
};

// Runs column k, of the value at index, from parameters, and marks it finished; false when stop ended it first.
bool RunColumn(ScanWork &work, int k, int index, ScanDirection direction, const RunParameters &parameters,
               std::stop_token stop, StateVector *ended) {
    OrbitScan &scan = work.scan;
    OrbitColumn &column = scan.columns[static_cast<size_t>(k)];
    column.index = index;
    column.value = ScanValue(scan.plan, index);
    column.direction = direction;
    if (!RunScanValue(parameters, scan.species, std::move(stop), column, ended)) return false;
    // The flag is set after the column is filled, so a thread that sees it by an acquire load sees
    // the whole column. The count follows the flag, so a full count means that every flag is set.
    scan.finished[k].store(true, std::memory_order_release);
    scan.finishedCount.fetch_add(1, std::memory_order_acq_rel);
    ShowScanProgress(scan, work.console);
    return true;
}

void RunValue(void *context, int k, std::stop_token stop) {
    ScanWork &work = *static_cast<ScanWork *>(context);
    const int index = ShardValueIndex(work.scan.plan, k);
    static_cast<void>(RunColumn(work, k, index, ScanDirection::None,
                                ScanRunParameters(work.scan.plan, work.scan.base, index), std::move(stop), nullptr));
}

// Chain 0 runs up, chain 1 down, each value from the state the one before it ended in.
void RunChain(void *context, int chain, std::stop_token stop) {
    ScanWork &work = *static_cast<ScanWork *>(context);
    OrbitScan &scan = work.scan;
    const int count = scan.plan.count;
    const ScanDirection direction = chain == 0 ? ScanDirection::Up : ScanDirection::Down;
    StateVector last;
    bool carried = false;
    for (int step = 0; step < count; step++) {
        // With 5 values the down chain takes the indices 4, 3, 2, 1, 0.
        const int index = direction == ScanDirection::Up ? step : count - 1 - step;
        const int k = ChainColumn(scan.plan, direction, index);
        RunParameters parameters = ScanRunParameters(scan.plan, scan.base, index);
        // Only the state is carried over. After a failed run last was not renewed, so carried is
        // false and the next value starts from its own parameters.
        if (carried) std::memcpy(parameters.c, last.y, sizeof parameters.c);
        // Kept so that ColumnRunParameters can give this run's exact start again.
        std::memcpy(scan.starts[static_cast<size_t>(k)].y, parameters.c, sizeof parameters.c);
        if (!RunColumn(work, k, index, direction, parameters, stop, &last)) return;
        carried = !scan.columns[static_cast<size_t>(k)].failed;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The scan
// ---------------------------------------------------------------------------------------------------------------

void PrepareScan(OrbitScan &scan, const ScanPlan &plan, const RunParameters &base, int species, int jobs) {
    scan.plan = plan;
    scan.base = base;
    scan.species = species;
    // Following makes two tasks, one for each chain, so 8 jobs become 2.
    scan.jobs = plan.follow && jobs > 2 ? 2 : jobs;
    const int count = plan.follow ? 2 * plan.count : ShardValueCount(plan);
    scan.columns.assign(static_cast<size_t>(count), OrbitColumn{});
    scan.starts.assign(plan.follow ? static_cast<size_t>(count) : 0, StateVector{});
    // make_unique value-initialises the array: every flag starts false.
    scan.finished = std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(count));
    scan.finishedCount.store(0, std::memory_order_relaxed);
}

ScanEnd RunScan(OrbitScan &scan, std::stop_token stop, const Console &console) {
    scan.started = SteadySeconds();
    scan.shownAt = 0;
    scan.tenthsShown = 0;
    ScanWork work = {scan, console};
    if (scan.plan.follow) RunOnWorkers(2, scan.jobs, stop, RunChain, &work);
    else RunOnWorkers(static_cast<int>(scan.columns.size()), scan.jobs, stop, RunValue, &work);
    // The count decides, not the stop request: a stop that comes after the last value has finished
    // still leaves the scan complete.
    const bool complete = scan.finishedCount.load(std::memory_order_acquire) == static_cast<int>(scan.columns.size());
    // A line redrawn in place is ended, so the next text starts on a line of its own.
    if (!complete && console.err.terminal && scan.shownAt != 0) Warn(console, "\n");
    return complete ? ScanEnd::Complete : ScanEnd::Stopped;
}

// Following, k modulo plan.count is the value's index: with 5 values, columns 2 and 7 both have
// index 2. The state comes from starts, which RunChain fills just before the run, so it holds only
// for a column whose run has begun.
RunParameters ColumnRunParameters(const OrbitScan &scan, int k) {
    const int index = scan.plan.follow ? k % scan.plan.count : ShardValueIndex(scan.plan, k);
    RunParameters parameters = ScanRunParameters(scan.plan, scan.base, index);
    if (scan.plan.follow) std::memcpy(parameters.c, scan.starts[static_cast<size_t>(k)].y, sizeof parameters.c);
    return parameters;
}

int SaveScanTable(OrbitScan &scan, bool stopped, const char *path) {
    // Following, each value's row of the down chain comes before the up chain's, as sort puts "down" and "up".
    std::vector<const OrbitColumn *> done;
    const int count = static_cast<int>(scan.columns.size());
    for (int row = 0; row < count; row++) {
        // Following, rows 4 and 5 are the down and the up column of value 2.
        const int k = !scan.plan.follow ? row
                      : row % 2 == 0    ? ChainColumn(scan.plan, ScanDirection::Down, row / 2)
                                        : ChainColumn(scan.plan, ScanDirection::Up, row / 2);
        if (scan.finished[k].load(std::memory_order_acquire)) done.push_back(&scan.columns[static_cast<size_t>(k)]);
    }
    char line[96];
    std::snprintf(line, sizeof line, "the scan was stopped: %d of %d values done", static_cast<int>(done.size()),
                  static_cast<int>(scan.columns.size()));
    OutputFile file;
    if (const int error = file.Open(path)) return error;
    WriteScanTable(file.Writer(), ScanNamesOf(scan.plan.valueIndex, scan.species, scan.plan.follow), done.data(),
                   static_cast<int>(done.size()), stopped ? line : nullptr);
    // An error while the table was written stays in the writer and is returned here.
    return file.Finish();
}
