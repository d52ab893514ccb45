#include "main/entry.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <exception>

#include "main/driver_crash.h"
#include "main/ending.h"
#include "main/headless_watch.h"
#include "main/input_phase.h"
#include "main/options.h"
#include "main/output_check.h"
#include "main/rerun.h"
#include "main/run_outcome.h"
#include "main/scan_top.h"
#include "main/signal_watch.h"
#include "view/offscreen.h"
#include "view/svg_picture.h"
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
static RunResult DrawImage(Viewer &viewer, const char *file, int size) {
    switch (RenderOffscreen(viewer.Shown, viewer.Look.View, viewer.Font, viewer.console, file, size)) {
    case OffscreenOutcome::Written: return {RunOutcome::Done};
    case OffscreenOutcome::NoContext: return {RunOutcome::OffscreenFailed};
    case OffscreenOutcome::NotWritten: return {RunOutcome::ImageNotWritten};
    case OffscreenOutcome::NoMemory: return {RunOutcome::NoMemory};
    case OffscreenOutcome::DriverFailed: return {RunOutcome::DriverFailed};
    }
    return {RunOutcome::OffscreenFailed};
}

// --svg: the picture of the default view, size x size pixels, as an SVG image; it needs no OpenGL.
static RunResult WriteVectorImage(Viewer &viewer, const char *file, int size) {
    viewer.Look.View.windowWidth = size;
    viewer.Look.View.windowHeight = size;
    if (ExportSvg(viewer.Shown, viewer.Look.View, viewer.Font, viewer.console, file) != 0)
        return {RunOutcome::ImageNotWritten};
    return {RunOutcome::Done};
}

// --png and --svg, each when asked for, the PNG first.
static RunResult WriteImages(Viewer &viewer, const ProgramOptions &options) {
    if (options.pngFile != nullptr) {
        const RunResult drawn = DrawImage(viewer, options.pngFile, options.pngSize);
        if (drawn.outcome != RunOutcome::Done) return drawn;
    }
    if (options.svgFile != nullptr) return WriteVectorImage(viewer, options.svgFile, options.pngSize);
    return {RunOutcome::Done};
}

// The end of a first run's text, before the window: its last lines, all flushed before the window opens.
static void EndRunText(const Console &console) {
    WriteLine(console, "Go to graph");
    PrintUsage(console);
    Flush(console);
}

// The window, with later runs of the same input behind it: `r`, and every save with --watch. The later runs end
// before the window's outcome is reported, so their last text comes before its message; a window lost on the way,
// a signal, or the driver's crash ends the process through EndProgram with ending, which stops them.
static RunResult ShowWindow(Viewer &viewer, const ProgramOptions &options, const ParameterFile &read,
                            EndingRecord &ending, const SignalWatch &signals) {
    DriverCrashEnding driverCrash(signals, ending);
    viewer.framesShown = &driverCrash.framesShown;
    Rerun rerun(options, read, viewer.console);
    viewer.Source = SourceOf(rerun);
    SetEndingWork(ending, &rerun, nullptr, nullptr);
    const ViewerOutcome shown = StartViewer(viewer, WindowEndingOf(ending));
    SetEndingWork(ending, nullptr, nullptr, nullptr);
    viewer.Source = {}; // the later runs end with this function
    viewer.framesShown = nullptr;
    switch (shown) {
    case ViewerOutcome::Closed: return {RunOutcome::WindowClosed};
    case ViewerOutcome::Escaped: return {RunOutcome::WindowEscaped};
    case ViewerOutcome::NotSetUp: return {RunOutcome::ViewerFailed};
    }
    return {RunOutcome::ViewerFailed};
}

static int Ended(const RunResult &result, const Console &console) {
    if (result.outcome == RunOutcome::DefaultFileMissing) PrintUsage(console);
    return ReportOutcome(result, console);
}

// Every file a run may write, for the clean-up of a run that a signal ends: the options' outputs, and the files
// the window's keys write in the current folder; the files the program was given open are not among them.
static OutputFiles OutputsOf(const ProgramOptions &options) {
    OutputFiles outputs;
    for (const char *output : {options.saveFile, options.pngFile, options.svgFile, options.analysisFile})
        if (output != nullptr) AddOutputFile(outputs, output);
    AddOutputFolder(outputs, ".");
    NoteFilesOpenBefore(outputs);
    return outputs;
}

// The first run of a watch without a window ends as without the watch: the images with --png and --svg, the last
// lines with --no-window. Its failure is reported, not its exit code: the watch goes on.
static RunResult EndFirstRunWithoutWindow(Viewer &viewer, const ProgramOptions &options, const RunResult &input,
                                          const Console &console) {
    RunResult ended = input;
    if (ended.outcome == RunOutcome::Done && (options.pngFile != nullptr || options.svgFile != nullptr))
        ended = WriteImages(viewer, options);
    else if (ended.outcome == RunOutcome::Done)
        EndRunText(console);
    if (ended.outcome != RunOutcome::Done) static_cast<void>(Ended(ended, console));
    return ended;
}

// What a later run of a watch without a window does: the points again, from the file as it is now, and the images.
struct HeadlessRun {
    const ProgramOptions *options;
    Viewer *viewer;
};

static RunResult RunAgainWithoutWindow(void *context) {
    const HeadlessRun &again = *static_cast<HeadlessRun *>(context);
    Viewer &viewer = *again.viewer;
    const RunDescription fresh = {*again.options};
    ParameterFile read = {};
    const RunResult input = ComputePoints(fresh, false, viewer.Shown, read, viewer.console, nullptr);
    if (input.outcome != RunOutcome::Done) return input;
    return WriteImages(viewer, *again.options);
}

// The run, from the banner on, with the signal watch and the one ending the program has when it cannot go on.
static int RunWithOptions(const ProgramOptions &options, const Console &console) {
    if (CheckOutputs(options, console) != OutputCheck::Clear)
        return ReportOutcome({RunOutcome::OptionsRefused}, console);
    const OutputFiles outputs = OutputsOf(options);
    EndingRecord ending;
    ending.console = console;
    ending.outputs = &outputs;
    SignalWatch signals;
    StartSignalWatch(signals, ending);

    WriteBanner(console);
    Flush(console); // shown even while the input file's opening waits (a FIFO no one writes yet)
    SetConsoleTitle(console, ConsoleTitle);

    if (options.scan) return Ended(RunScanProgram(options, signals, ending, console), console);
    if (options.orbitFile != nullptr) return Ended(ShowOrbitTable(options, ending, console), console);

    // The viewer is the points' last owner; the input phase fills them in place. A fresh start runs the file's
    // values as they are.
    Viewer viewer = {};
    viewer.console = console;
    viewer.Look.View.legend = options.legend ? 1 : 0;
    viewer.Look.View.flat = options.flat ? 1 : 0;
    const RunDescription fresh = {options};
    ParameterFile read = {};
    const RunResult input = ComputePoints(fresh, true, viewer.Shown, read, console, nullptr);
    if (WatchesWithoutWindow(options)) {
        const RunResult first = EndFirstRunWithoutWindow(viewer, options, input, console);
        HeadlessRun again = {&options, &viewer};
        return WatchWithoutWindow(options, first, {RunAgainWithoutWindow, &again}, console);
    }
    if (input.outcome != RunOutcome::Done) return Ended(input, console);

    if (options.pngFile != nullptr || options.svgFile != nullptr) return Ended(WriteImages(viewer, options), console);

    EndRunText(console);
    if (options.noWindow) return ReportOutcome({RunOutcome::Done}, console);
    // The driver tried where its crash can be caught (a low address-space limit): what fails there would crash
    // the window. A machine without the offscreen context may still open the window; without a display there is
    // no window to try for.
    ViewState trialView = viewer.Look.View;
    switch (DisplayNamed() ? RenderOffscreen(viewer.Shown, trialView, viewer.Font, console, nullptr, StartWindowSize)
                           : OffscreenOutcome::NoContext) {
    case OffscreenOutcome::DriverFailed: return Ended({RunOutcome::DriverFailed}, console);
    case OffscreenOutcome::NoMemory: return Ended({RunOutcome::NoMemory}, console);
    case OffscreenOutcome::Written:
    case OffscreenOutcome::NoContext:
    case OffscreenOutcome::NotWritten: break;
    }
    return Ended(ShowWindow(viewer, options, read, ending, signals), console);
}

int RunProgram(int argc, char **argv, const Console &console) {
    std::set_terminate(EndOnUncaughtException);
    const ParsedOptions parsed = ParseOptions(argc, argv, console);
    int code = 0;
    if (parsed.outcome == OptionsOutcome::Refused)
        code = ReportOutcome({RunOutcome::OptionsRefused}, console);
    else if (parsed.outcome != OptionsOutcome::Run)
        code = ReportOutcome({RunOutcome::Done}, console);
    else
        code = RunWithOptions(parsed.options, console);
    // Text that did not reach the console (a full disk, a closed pipe) is a failure of the run, whatever it did.
    const int failure = ConsoleFailure(console);
    if (failure == EPIPE) EndAsTheSignal(SIGPIPE); // whoever read the output has gone: end quietly, as by it
    if (failure != 0) return ReportOutcome({RunOutcome::ConsoleNotWritten, "standard output", failure}, console);
    return code;
}
