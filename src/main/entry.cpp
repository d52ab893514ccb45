#include "main/entry.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <exception>

#include "main/driver_crash.h"
#include "main/headless_watch.h"
#include "main/input_phase.h"
#include "main/options.h"
#include "main/output_check.h"
#include "main/rerun.h"
#include "main/run_outcome.h"
#include "main/signal_ending.h"
#include "view/offscreen.h"
#include "view/viewer.h"

static const char *const ConsoleTitle = "Kinovex " KINOVEX_VERSION;

// ------------------------------------------------------------------------------------------------------------
// Banner and usage
// ------------------------------------------------------------------------------------------------------------

// Six lines of 78 characters: a frame of '#' around four texts of up to 73 characters.
static void WriteBanner(const Console &console) {
    static const char *const texts[4] = {
        "Kinovex " KINOVEX_VERSION,
        "Phase portraits of the Belousov-Zhabotinsky oscillating reaction",
        "Eight-variable stiff kinetics, integrated by a Rosenbrock-type method",
        "Three concentrations span the space, a fourth gives the colour",
    };
    char rule[79] = " ";
    std::memset(rule + 1, '#', 77);
    WriteLine(console, rule);
    for (const char *text : texts) {
        char line[79];
        std::snprintf(line, sizeof line, " # %-73.73s #", text);
        WriteLine(console, line);
    }
    WriteLine(console, rule);
}

void PrintUsage(const Console &console) {
    WriteLine(console, "\nUsage of Kinovex is 'Kinovex [DataFile.DAT]'");
    WriteLine(console, "if DataFile.DAT isn't specified then by default is used Kinovex.DAT");
    WriteLine(console, "\nWork keys:");
    WriteLine(console, "        Left,Right,Up,Down,z,x - to rotate attractor");
    WriteLine(console, "        1,2 - to scale");
    WriteLine(console, "        3 - to perspective");
    WriteLine(console, "        4 - to change view mode (pixel or line)");
    WriteLine(console, "        c,v - to change pixel or line size");
    WriteLine(console, "        a,d; s,w; q,e - to move attractor");
}

// ------------------------------------------------------------------------------------------------------------
// The run
// ------------------------------------------------------------------------------------------------------------

// --png: the picture of the default view, drawn offscreen, in place of the window.
static RunFailure DrawImage(Viewer &viewer, const char *file, int size) {
    switch (RenderOffscreen(viewer, file, size)) {
    case OffscreenOutcome::Written: return {RunOutcome::Shown};
    case OffscreenOutcome::NoContext: return {RunOutcome::OffscreenFailed};
    case OffscreenOutcome::NotWritten: return {RunOutcome::ImageNotWritten};
    case OffscreenOutcome::NoMemory: return {RunOutcome::NoMemory};
    case OffscreenOutcome::DriverFailed: return {RunOutcome::DriverFailed};
    }
    return {RunOutcome::OffscreenFailed};
}

// The end of a first run's text, before the window: its last lines, all flushed before the window opens.
static void EndRunText(const Console &console) {
    WriteLine(console, "Go to graph");
    PrintUsage(console);
    Flush(console);
}

static int Ended(const RunFailure &failure, const Console &console) {
    if (failure.outcome == RunOutcome::DefaultFileMissing) PrintUsage(console);
    return ReportOutcome(failure, console);
}

// Every file a run may write, for the clean-up of a run that a signal ends: the options' outputs, and the files
// the window's keys write in the current folder; the files the program was given open are not among them.
static OutputFiles OutputsOf(const ProgramOptions &options) {
    OutputFiles outputs;
    for (const char *output : {options.saveFile, options.pngFile})
        if (output != nullptr) AddOutputFile(outputs, output);
    AddOutputFolder(outputs, ".");
    NoteFilesOpenBefore(outputs);
    return outputs;
}

// The first run of a watch without a window ends as without the watch: the image with --png, the last lines
// with --no-window. Its failure is reported, not its exit code: the watch goes on.
static RunFailure EndFirstRunWithoutWindow(Viewer &viewer, const ProgramOptions &options,
                                           const RunFailure &input, const Console &console) {
    RunFailure ended = input;
    if (ended.outcome == RunOutcome::Shown && options.pngFile != nullptr)
        ended = DrawImage(viewer, options.pngFile, options.pngSize);
    else if (ended.outcome == RunOutcome::Shown)
        EndRunText(console);
    if (ended.outcome != RunOutcome::Shown) static_cast<void>(Ended(ended, console));
    return ended;
}

// What a later run of a watch without a window does: the points again, and the image with --png.
struct HeadlessRun {
    const ProgramOptions *options;
    Viewer *viewer;
};

static RunFailure RunAgainWithoutWindow(void *context) {
    const HeadlessRun &again = *static_cast<HeadlessRun *>(context);
    Viewer &viewer = *again.viewer;
    const RunFailure input =
        ComputePoints(*again.options, false, viewer.Points, viewer.Labels, viewer.console, nullptr);
    if (input.outcome != RunOutcome::Shown || again.options->pngFile == nullptr) return input;
    return DrawImage(viewer, again.options->pngFile, again.options->pngSize);
}

static int RunWithOptions(const ProgramOptions &options, const Console &console) {
    if (CheckOutputs(options, console) != OutputCheck::Clear)
        return ReportOutcome({RunOutcome::OptionsRefused}, console);
    const SignalEnding signals(OutputsOf(options), console);

    WriteBanner(console);
    Flush(console); // shown even while the input file's opening waits (a FIFO no one writes yet)
    SetConsoleTitle(console, ConsoleTitle);

    // The viewer is the points' last owner; the input phase fills them in place.
    Viewer viewer = {};
    viewer.console = console;
    viewer.View.legend = options.legend ? 1 : 0;
    const RunFailure input = ComputePoints(options, true, viewer.Points, viewer.Labels, console, nullptr);
    if (WatchesWithoutWindow(options)) {
        const RunFailure first = EndFirstRunWithoutWindow(viewer, options, input, console);
        HeadlessRun again = {&options, &viewer};
        return WatchWithoutWindow(options, first, {RunAgainWithoutWindow, &again}, console);
    }
    if (input.outcome != RunOutcome::Shown) return Ended(input, console);

    if (options.pngFile != nullptr) return Ended(DrawImage(viewer, options.pngFile, options.pngSize), console);

    EndRunText(console);
    if (options.noWindow) return ReportOutcome({RunOutcome::Shown}, console);
    // The driver tried where its crash can be caught (a low address-space limit): what fails there would crash
    // the window. A machine without the offscreen context may still open the window; without a display there is
    // no window to try for.
    switch (DisplayNamed() ? TryRenderer(viewer, StartWindowSize) : OffscreenOutcome::NoContext) {
    case OffscreenOutcome::DriverFailed: return Ended({RunOutcome::DriverFailed}, console);
    case OffscreenOutcome::NoMemory: return Ended({RunOutcome::NoMemory}, console);
    case OffscreenOutcome::Written:
    case OffscreenOutcome::NoContext:
    case OffscreenOutcome::NotWritten: break;
    }
    // Later runs of the same input, while the window is open: `r`, and every save with --watch.
    DriverCrashEnding driverCrash;
    viewer.framesShown = &driverCrash.framesShown;
    Rerun rerun;
    AttachRerun(rerun, options, console, viewer);
    const ViewerOutcome shown = StartViewer(viewer);
    DetachRerun(rerun);
    if (shown != ViewerOutcome::Closed) return Ended({RunOutcome::ViewerFailed}, console);
    return ReportOutcome({RunOutcome::Shown}, console);
}

int RunProgram(int argc, char **argv, const Console &console) {
    std::set_terminate(EndOnUncaughtException);
    const ParsedOptions parsed = ParseOptions(argc, argv, console);
    int code = 0;
    if (parsed.outcome == OptionsOutcome::Refused)
        code = ReportOutcome({RunOutcome::OptionsRefused}, console);
    else if (parsed.outcome != OptionsOutcome::Run)
        code = ReportOutcome({RunOutcome::Shown}, console);
    else
        code = RunWithOptions(parsed.options, console);
    // Text that did not reach the console (a full disk, a closed pipe) is a failure of the run, whatever it did.
    const int failure = ConsoleFailure(console);
    if (failure == EPIPE) EndAsTheSignal(SIGPIPE); // whoever read the output has gone: end quietly, as by it
    if (failure != 0) return ReportOutcome({RunOutcome::ConsoleNotWritten, "standard output", failure}, console);
    return code;
}
