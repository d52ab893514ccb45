#include "main/scan_top.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/orbit_scan.h"
#include "app/worker_pool.h"
#include "main/ending.h"
#include "main/input_phase.h"
#include "main/rerun.h"
#include "main/signal_watch.h"
#include "view/orbit_diagram.h"
#include "view/orbit_viewer.h"

// ------------------------------------------------------------------------------------------------------------
// The table's file
// ------------------------------------------------------------------------------------------------------------

// The table may replace a regular file other than the parameter file, or take a new name.
static bool MayReplace(const char *target, const char *input) {
    struct stat written, read;
    if (stat(target, &written) != 0) return errno == ENOENT;
    if (!S_ISREG(written.st_mode)) return false;
    return stat(input, &read) != 0 || read.st_dev != written.st_dev || read.st_ino != written.st_ino;
}


// ------------------------------------------------------------------------------------------------------------
// Console text
// ------------------------------------------------------------------------------------------------------------

// "Scan of k16 from 0.01 to 0.08, 300 values (evenly spaced): 150 of them here (shard 1 of 2), on 15 threads",
// or following "..., 300 values (evenly spaced), each from its neighbour's last state, up and down, on 2 threads"
static void WriteScanLine(const OrbitScan &scan, const Console &console) {
    const ScanPlan &plan = scan.plan;
    const ScanTableNames names = ScanNamesOf(plan.valueIndex, scan.species, plan.follow);
    char shard[64] = "";
    if (plan.shards > 1)
        std::snprintf(shard, sizeof shard, ": %d of them here (shard %d of %d)", ShardValueCount(plan), plan.shard,
                      plan.shards);
    else if (plan.follow)
        std::snprintf(shard, sizeof shard, ", each from its neighbour's last state, up and down");
    Print(console, "Scan of %s from %g to %g, %d values (%s)%s, on %d threads\n", names.value, plan.low,
          plan.high, plan.count,
          plan.spacing == ScanSpacing::Log ? "evenly in their logarithm" : "evenly spaced", shard, scan.jobs);
    Flush(console);
}

// "Scan done: 300 values; periodic 120, irregular 150, steady state 30, too short 0, failed 0", following
// "Scan done: 600 runs of 300 values, up and down; ..."
static void WriteScanSummary(OrbitScan &scan, const Console &console) {
    int classes[4] = {}, failed = 0, done = 0;
    for (size_t k = 0; k < scan.columns.size(); k++) {
        if (!scan.finished[k].load(std::memory_order_acquire)) continue;
        done++;
        if (scan.columns[k].failed) failed++;
        else classes[static_cast<int>(scan.columns[k].attractor)]++;
    }
    char what[64];
    if (scan.plan.follow) std::snprintf(what, sizeof what, "%d runs of %d values, up and down", done, scan.plan.count);
    else std::snprintf(what, sizeof what, "%d values", done);
    Print(console, "Scan done: %s; steady state %d, periodic %d, irregular %d, too short %d, failed %d\n", what,
          classes[static_cast<int>(AttractorClass::SteadyState)], classes[static_cast<int>(AttractorClass::Periodic)],
          classes[static_cast<int>(AttractorClass::Irregular)], classes[static_cast<int>(AttractorClass::TooShort)],
          failed);
    Flush(console);
}

// ------------------------------------------------------------------------------------------------------------
// The diagram
// ------------------------------------------------------------------------------------------------------------

// The diagram of the scan's values, none of them done yet.
static OrbitDiagram DiagramOfScan(const OrbitScan &scan, bool logMaxima) {
    OrbitDiagram diagram;
    const ScanPlan &plan = scan.plan;
    diagram.names = ScanNamesOf(plan.valueIndex, scan.species, plan.follow);
    diagram.columns.resize(scan.columns.size());
    for (size_t k = 0; k < scan.columns.size(); k++) {
        OrbitColumn &column = diagram.columns[k];
        const int n = static_cast<int>(k);
        column.index = plan.follow ? n % plan.count : ShardValueIndex(plan, n);
        column.value = ScanValue(plan, column.index);
        column.direction = !plan.follow ? ScanDirection::None : n < plan.count ? ScanDirection::Up : ScanDirection::Down;
    }
    diagram.done.assign(scan.columns.size(), 0);
    diagram.low = scan.plan.low;
    diagram.high = scan.plan.high;
    diagram.logValues = scan.plan.spacing == ScanSpacing::Log;
    diagram.logMaxima = logMaxima;
    return diagram;
}

// Takes the columns of the scan done since the last call into the diagram; returns how many.
static int TakeDoneColumns(OrbitScan &scan, OrbitDiagram &diagram) {
    int taken = 0;
    for (size_t k = 0; k < scan.columns.size(); k++) {
        if (diagram.done[k] || !scan.finished[k].load(std::memory_order_acquire)) continue;
        diagram.columns[k] = scan.columns[k];
        diagram.done[k] = 1;
        taken++;
    }
    return taken;
}

// What the diagram's pictures say of how they were made: the program, the file it came from, the scanned constant.
static void NoteDiagram(OrbitDiagram &diagram, const char *source) {
    diagram.notes.software = "Kinovex " KINOVEX_VERSION;
    diagram.notes.source = source;
    char values[160];
    std::snprintf(values, sizeof values, "orbit diagram of %s from %.17g to %.17g%s", diagram.names.value, diagram.low,
                  diagram.high, diagram.names.followed ? ", up and down" : "");
    diagram.notes.values = values;
}

// --png and --svg, each when asked for, the PNG first.
static RunResult DrawDiagramImages(const OrbitDiagram &diagram, const ProgramOptions &options, const Console &console) {
    LegendFont font;
    if (options.pngFile != nullptr) {
        switch (RenderDiagramOffscreen(diagram, font, console, options.pngFile, options.pngSize)) {
        case OffscreenOutcome::Written: break;
        case OffscreenOutcome::NoContext: return {RunOutcome::OffscreenFailed};
        case OffscreenOutcome::NotWritten: return {RunOutcome::ImageNotWritten};
        case OffscreenOutcome::NoMemory: return {RunOutcome::NoMemory};
        case OffscreenOutcome::DriverFailed: return {RunOutcome::DriverFailed};
        }
    }
    if (options.svgFile != nullptr && WriteDiagramSvg(diagram, font, console, options.svgFile, options.pngSize) != 0)
        return {RunOutcome::ImageNotWritten};
    return {RunOutcome::Done};
}

// ------------------------------------------------------------------------------------------------------------
// The scan
// ------------------------------------------------------------------------------------------------------------

// The end of a scan that has run: its table saved when --save asks, and a stop said.
static RunResult EndScan(OrbitScan &scan, ScanEnd end, const ProgramOptions &options, const Console &console) {
    const bool stopped = end == ScanEnd::Stopped;
    if (!stopped) WriteScanSummary(scan, console);
    if (options.saveFile != nullptr) {
        const int error = SaveScanTable(scan, stopped, options.saveFile);
        if (error != 0) return {RunOutcome::ScanNotSaved, options.saveFile, error};
    }
    if (stopped)
        Warn(console, "kinovex: the scan was stopped: %d of %d values done%s%s\n",
             scan.finishedCount.load(std::memory_order_acquire), static_cast<int>(scan.columns.size()),
             options.saveFile != nullptr ? "; their table is in " : "",
             options.saveFile != nullptr ? ShowName(options.saveFile).text : "");
    return {RunOutcome::Done};
}

// ------------------------------------------------------------------------------------------------------------
// The window
// ------------------------------------------------------------------------------------------------------------

namespace {

// The scan behind the window, on a thread of its own, and its one end: by Escape or the window's close on the
// event loop's thread, by a signal or a lost window on another. Whichever comes first stops the scan and saves its
// table; a second finds it done.
struct ScanSession {
    ScanSession(OrbitScan &scanRun, const ProgramOptions &scanOptions, const Console &scanConsole,
                const std::stop_source &scanStop)
        : scan(scanRun), options(scanOptions), console(scanConsole), stop(scanStop) {}
    OrbitScan &scan;
    const ProgramOptions &options;
    Console console;
    std::stop_source stop; // shares its state with the signals' source
    std::jthread worker;
    std::mutex endLock;
    bool ended = false;
    RunResult result = {RunOutcome::Done};
};

RunResult EndSession(ScanSession &session) {
    const std::lock_guard<std::mutex> held(session.endLock);
    if (session.ended) return session.result;
    session.stop.request_stop();
    if (session.worker.joinable()) session.worker.join();
    const bool complete =
        session.scan.finishedCount.load(std::memory_order_acquire) == static_cast<int>(session.scan.columns.size());
    session.result = EndScan(session.scan, complete ? ScanEnd::Complete : ScanEnd::Stopped, session.options,
                             session.console);
    session.ended = true;
    return session.result;
}

RunResult SaveSessionAtEnd(void *context) { return EndSession(*static_cast<ScanSession *>(context)); }

// The window's source of columns and of the values' runs.
struct ScanWindow {
    OrbitScan &scan;
    Rerun &runs;
};

int CollectColumns(void *context, OrbitDiagram &diagram, int *percent) {
    ScanWindow &window = *static_cast<ScanWindow *>(context);
    const int total = static_cast<int>(window.scan.columns.size());
    *percent = total > 0 ? window.scan.finishedCount.load(std::memory_order_acquire) * 100 / total : 100;
    return TakeDoneColumns(window.scan, diagram);
}

// The run of column k as the scan started it: the file's run with the value written in, and following, once the
// column is done, its neighbour's last state as the initial concentrations. False for a following column not yet
// begun, whose start is not known.
bool RunColumnValue(void *context, int k) {
    ScanWindow &window = *static_cast<ScanWindow *>(context);
    const OrbitScan &scan = window.scan;
    if (scan.plan.follow && !scan.finished[k].load(std::memory_order_acquire)) return false;
    RunParametersLater(window.runs, ColumnRunParameters(scan, k));
    return true;
}

} // namespace

// The scan runs behind the window; the window's end, or the process's, ends it and saves its table.
static RunResult ShowScanWindow(OrbitScan &scan, SignalWatch &signals, EndingRecord &ending,
                                const ProgramOptions &options, const ParameterFile &file, const Console &console) {
    ScanSession session(scan, options, console, signals.stop);
    Rerun runs(options, file, console);
    ScanWindow window = {scan, runs};
    OrbitViewer viewer;
    viewer.Diagram = DiagramOfScan(scan, options.logMaxima);
    viewer.Source = {CollectColumns, RunColumnValue, &window};
    viewer.Portrait.console = console;
    viewer.Portrait.Look.View.legend = options.legend ? 1 : 0;
    viewer.Portrait.Source = SourceOf(runs);
    SetEndingWork(ending, &runs, SaveSessionAtEnd, &session);
    session.worker = std::jthread([&scan, &console, stop = session.stop.get_token()] {
        static_cast<void>(RunScan(scan, stop, console));
    });
    const ViewerOutcome shown = StartOrbitViewer(viewer, WindowEndingOf(ending));
    viewer.Portrait.Source = {};
    const RunResult ended = EndSession(session);
    SetEndingWork(ending, nullptr, nullptr, nullptr);
    if (ended.outcome != RunOutcome::Done) return ended;
    switch (shown) {
    case ViewerOutcome::Closed: return {RunOutcome::WindowClosed};
    case ViewerOutcome::Escaped: return {RunOutcome::WindowEscaped};
    case ViewerOutcome::NotSetUp: return {RunOutcome::ViewerFailed};
    }
    return {RunOutcome::ViewerFailed};
}

RunResult RunScanProgram(const ProgramOptions &options, SignalWatch &signals, EndingRecord &ending,
                         const Console &console) {
    const char *input = InputFile(options);
    RunParameters base;
    ParameterFile file;
    const RunResult read = ReadRunParameters(input, options.input == nullptr, true, {options}, file, base, console);
    if (read.outcome != RunOutcome::Done) return read;
    if (options.saveFile != nullptr && !MayReplace(options.saveFile, input))
        return {RunOutcome::ScanSaveRefused, options.saveFile};

    OrbitScan scan;
    PrepareScan(scan, options.plan, base, options.analysis.species,
                options.jobs > 0 ? options.jobs : ProcessorThreads());
    WriteScanLine(scan, console);
    const bool pictures = options.pngFile != nullptr || options.svgFile != nullptr;
    if (!options.noWindow && !pictures) return ShowScanWindow(scan, signals, ending, options, file, console);
    // A signal stops the scan here, which saves the table of the values done before the signal's ending.
    signals.stopOnly.store(true, std::memory_order_release);
    const ScanEnd end = RunScan(scan, signals.stop.get_token(), console);
    const RunResult ended = EndScan(scan, end, options, console);
    signals.stopOnly.store(false, std::memory_order_release); // a signal from now on ends the program at once
    const int signal = signals.signal.load(std::memory_order_acquire);
    if (signal != 0) EndProgram(ending, SignalEnding(signal));
    if (ended.outcome != RunOutcome::Done) return ended;
    if (!pictures) return ended;
    OrbitDiagram diagram = DiagramOfScan(scan, options.logMaxima);
    static_cast<void>(TakeDoneColumns(scan, diagram));
    NoteDiagram(diagram, input);
    return DrawDiagramImages(diagram, options, console);
}

RunResult ShowOrbitTable(const ProgramOptions &options, EndingRecord &ending, const Console &console) {
    const ScanTable table = ReadScanTable(options.orbitFile);
    switch (table.outcome) {
    case ScanTableOutcome::Read: break;
    case ScanTableOutcome::NotOpened: return {RunOutcome::OrbitTableNotOpened, options.orbitFile, table.error};
    case ScanTableOutcome::NotATable:
        Warn(console, "kinovex: %s: the first line is no scan table's header (index,maximum,kN,...)\n",
             ShowName(options.orbitFile).text);
        return {RunOutcome::OrbitTableUnusable};
    case ScanTableOutcome::BadRow:
        Warn(console, "kinovex: %s: line %d is not a row of the scan table\n", ShowName(options.orbitFile).text,
             table.line);
        return {RunOutcome::OrbitTableUnusable};
    case ScanTableOutcome::Empty:
        Warn(console, "kinovex: %s: the scan table holds no value\n", ShowName(options.orbitFile).text);
        return {RunOutcome::OrbitTableUnusable};
    }
    OrbitDiagram diagram = DiagramOfTable(table, options.logMaxima);
    NoteDiagram(diagram, options.orbitFile);
    // "Orbit diagram of k16: 300 values from 0.01 to 0.08", following "...: 300 values up and 300 down from ..."
    int up = 0;
    for (const OrbitColumn &column : diagram.columns) up += column.direction == ScanDirection::Up;
    char counts[64];
    if (diagram.names.followed)
        std::snprintf(counts, sizeof counts, "%d values up and %d down", up, static_cast<int>(diagram.columns.size()) - up);
    else
        std::snprintf(counts, sizeof counts, "%d values", static_cast<int>(diagram.columns.size()));
    Print(console, "Orbit diagram of %s: %s from %g to %g%s\n", diagram.names.value, counts, diagram.low, diagram.high,
          table.stopped ? ", of a scan that was stopped" : "");
    Flush(console);
    if (options.pngFile != nullptr || options.svgFile != nullptr) return DrawDiagramImages(diagram, options, console);
    if (options.noWindow) return {RunOutcome::Done};
    OrbitViewer viewer;
    viewer.Diagram = diagram;
    viewer.Portrait.console = console;
    switch (StartOrbitViewer(viewer, WindowEndingOf(ending))) {
    case ViewerOutcome::Closed: return {RunOutcome::WindowClosed};
    case ViewerOutcome::Escaped: return {RunOutcome::WindowEscaped};
    case ViewerOutcome::NotSetUp: return {RunOutcome::ViewerFailed};
    }
    return {RunOutcome::ViewerFailed};
}
