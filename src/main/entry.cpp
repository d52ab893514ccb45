#include "main/entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "main/ending.h"
#include "main/input_phase.h"
#include "main/options.h"
#include "main/rerun.h"
#include "main/run_outcome.h"
#include "main/scan_top.h"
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

// The window, with later runs of the same input behind it: `r`, and every save with --watch. The later runs end
// before the window's outcome is reported, so their last text comes before its message; a window lost on the way
// ends the process through EndProgram.
static RunResult ShowWindow(Viewer &viewer, const ProgramOptions &options, const ParameterFile &read,
                            const Console &console) {
    Rerun rerun(options, read, console);
    viewer.Source = SourceOf(rerun);
    EndingRecord ending;
    ending.console = console;
    ending.rerun = &rerun;
    const ViewerOutcome shown = StartViewer(viewer, WindowEndingOf(ending));
    viewer.Source = {}; // the later runs end with this function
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

int RunProgram(int argc, char **argv, const Console &console) {
    std::set_terminate(EndOnUncaughtException);
    const ParsedOptions parsed = ParseOptions(argc, argv, console);
    if (parsed.outcome == OptionsOutcome::Refused) return ReportOutcome({RunOutcome::OptionsRefused}, console);
    if (parsed.outcome != OptionsOutcome::Run) return ReportOutcome({RunOutcome::Done}, console);
    const ProgramOptions &options = parsed.options;

    WriteBanner(console);
    Flush(console); // shown even while the input file's opening waits (a FIFO no one writes yet)
    SetConsoleTitle(console, ConsoleTitle);

    if (options.scan) return Ended(RunScanProgram(options, console), console);
    if (options.orbitFile != nullptr) return Ended(ShowOrbitTable(options, console), console);

    // The viewer is the points' last owner; the input phase fills them in place. A fresh start runs the file's
    // values as they are.
    Viewer viewer = {};
    viewer.console = console;
    const RunDescription fresh = {options};
    ParameterFile read = {};
    const RunResult input = ComputePoints(fresh, true, viewer.Shown, read, console, nullptr);
    if (input.outcome != RunOutcome::Done) return Ended(input, console);
    viewer.Look.View.legend = options.legend ? 1 : 0;
    viewer.Look.View.flat = options.flat ? 1 : 0;

    if (options.pngFile != nullptr || options.svgFile != nullptr) return Ended(WriteImages(viewer, options), console);

    WriteLine(console, "Go to graph");
    PrintUsage(console);
    Flush(console); // all console text is out before the window opens
    if (options.noWindow) return ReportOutcome({RunOutcome::Done}, console);
    return Ended(ShowWindow(viewer, options, read, console), console);
}
