#include "main/entry.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "app/parameter_file.h"
#include "app/point_file.h"
#include "app/point_set.h"
#include "app/ranges.h"
#include "app/sampling.h"
#include "app/trajectory_file.h"
#include "main/options.h"
#include "main/rerun.h"
#include "main/run_outcome.h"
#include "view/offscreen.h"
#include "view/viewer.h"

static const char *const DefaultParameterFile = "kinovex.dat";
static const char *const ConsoleTitle = "Kinovex 1.60";

// ------------------------------------------------------------------------------------------------------------
// Banner and usage
// ------------------------------------------------------------------------------------------------------------

// Six lines of 78 characters: a frame of '#' around four texts of up to 73 characters.
static void WriteBanner(const Console &console) {
    static const char *const texts[4] = {
        "Kinovex 1.60",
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
// The input phase of each mode: the points, or the outcome that ended the run
// ------------------------------------------------------------------------------------------------------------

// When the run is to end in a window and no X display is named, one line says so before the simulation, which may
// take long, rather than only after it, when the window fails.
static void WarnWithoutDisplay(const ProgramOptions &options, const Console &console) {
    const char *display = std::getenv("DISPLAY");
    if (options.noWindow || options.pngFile != nullptr || (display != nullptr && display[0] != '\0')) return;
    Warn(console, "kinovex: no display: the run's results will be printed, but the window cannot open; "
                  "--no-window runs without one\n");
}

// The sampling run, writing the trajectory as it goes when trajectory is given; watch, when given, sees it and
// may stop it.
static RunFailure Sample(const RunParameters &parameters, PointSet &points, TrajectoryFile *trajectory,
                         const Console &console, SamplingWatch *watch) {
    Solver solver;
    StartSimulation(solver, parameters);
    switch (RunSampling(parameters, solver, points, console, trajectory, watch)) {
    case SamplingOutcome::Done: return {RunOutcome::Shown};
    case SamplingOutcome::NoMemory: return {RunOutcome::NoMemory};
    case SamplingOutcome::IntegrationFailed: return {RunOutcome::IntegrationFailed};
    case SamplingOutcome::Stopped: return {RunOutcome::Stopped};
    }
    return {RunOutcome::IntegrationFailed};
}

// Parameter mode: name is the file given on the command line, or the default file when there is none; the file of
// --save, when given, receives the trajectory, and only when the run completes.
static RunFailure SimulatePoints(const char *name, bool isDefault, const ProgramOptions &options, PointSet &points,
                                 const Console &console, SamplingWatch *watch) {
    FILE *file = std::fopen(name, "r");
    if (file == nullptr) {
        const int error = errno;
        if (isDefault && error == ENOENT) return {RunOutcome::DefaultFileMissing};
        return {RunOutcome::ParameterFileNotOpened, name, error};
    }
    const ParameterFile read = ReadParameterFile(file, name, console);
    if (read.outcome != ParameterFileOutcome::Read) return {RunOutcome::ParametersUnusable};
    if (CheckRunParameters(read.parameters, console) != RunCheck::Usable) return {RunOutcome::ParametersUnusable};
    TrajectoryFile trajectory;
    TrajectoryFile *saving = nullptr;
    if (options.saveFile != nullptr) {
        if (OpenTrajectory(trajectory, options.saveFile) != TrajectoryOutcome::Written)
            return {RunOutcome::TrajectoryNotSaved, options.saveFile, trajectory.error};
        saving = &trajectory;
    }
    WarnWithoutDisplay(options, console);
    const RunFailure sampled = Sample(read.parameters, points, saving, console, watch);
    if (saving == nullptr) return sampled;
    if (sampled.outcome != RunOutcome::Shown) {
        DiscardTrajectory(trajectory);
        return sampled;
    }
    if (FinishTrajectory(trajectory) != TrajectoryOutcome::Written)
        return {RunOutcome::TrajectoryNotSaved, options.saveFile, trajectory.error};
    return sampled;
}

// Point-file mode: the file of --points, or the first of two or more arguments (the rest are ignored).
// The names of a header line, when --columns found one, go into names.
static RunFailure ImportPoints(const ProgramOptions &options, PointSet &points, PointColumnNames &names,
                               const Console &console) {
    const char *path = options.input;
    const PointFileRead read = ReadPointFile(path, points, console, options.columns);
    names = read.names;
    switch (read.outcome) {
    case PointFileOutcome::Read: WarnWithoutDisplay(options, console); return {RunOutcome::Shown};
    case PointFileOutcome::NotOpened: return {RunOutcome::PointFileNotOpened, path, read.openError};
    case PointFileOutcome::NoMemory: return {RunOutcome::NoMemory};
    }
    return {RunOutcome::NoMemory};
}

// ------------------------------------------------------------------------------------------------------------
// The run
// ------------------------------------------------------------------------------------------------------------

const char *InputFile(const ProgramOptions &options) {
    return options.input != nullptr ? options.input : DefaultParameterFile;
}

RunFailure ComputePoints(const ProgramOptions &options, bool firstRun, PointSet &points, LegendLabels &labels,
                         const Console &console, SamplingWatch *watch) {
    PointColumnNames names = {};
    const RunFailure input =
        options.mode == InputMode::Points
            ? ImportPoints(options, points, names, console)
            : SimulatePoints(InputFile(options), firstRun && options.input == nullptr, options, points, console,
                             watch);
    if (input.outcome != RunOutcome::Shown) return input;

    const RangeSearch search = FindRanges(points, console);
    if (search.outcome != RangeOutcome::Found) return {RunOutcome::NoRange};
    StretchPoints(points, search.ranges, console);
    labels = LegendLabelsOf(options.mode == InputMode::Points, names, search.ranges);
    return {RunOutcome::Shown};
}

// --png: the picture of the default view, drawn offscreen, in place of the window.
static RunFailure DrawImage(Viewer &viewer, const char *file, int size) {
    switch (RenderOffscreen(viewer, file, size)) {
    case OffscreenOutcome::Written: return {RunOutcome::ImageShown};
    case OffscreenOutcome::NoContext: return {RunOutcome::OffscreenFailed};
    case OffscreenOutcome::NotWritten: return {RunOutcome::ImageNotWritten};
    }
    return {RunOutcome::OffscreenFailed};
}

static int Ended(const RunFailure &failure, const Console &console) {
    if (failure.outcome == RunOutcome::DefaultFileMissing) PrintUsage(console);
    return ReportOutcome(failure, console);
}

int RunProgram(int argc, char **argv, const Console &console) {
    std::set_terminate(EndOnUncaughtException);
    const ParsedOptions parsed = ParseOptions(argc, argv, console);
    if (parsed.outcome == OptionsOutcome::Refused) return ReportOutcome({RunOutcome::OptionsRefused}, console);
    if (parsed.outcome != OptionsOutcome::Run) return ReportOutcome({RunOutcome::Shown}, console);
    const ProgramOptions &options = parsed.options;

    WriteBanner(console);
    Flush(console); // shown even while the input file's opening waits (a FIFO no one writes yet)
    SetConsoleTitle(console, ConsoleTitle);

    // The viewer is the points' last owner; the input phase fills them in place.
    Viewer viewer = {};
    viewer.console = console;
    const RunFailure input = ComputePoints(options, true, viewer.Points, viewer.Labels, console, nullptr);
    if (input.outcome != RunOutcome::Shown) return Ended(input, console);
    viewer.View.legend = options.legend ? 1 : 0;

    if (options.pngFile != nullptr) return Ended(DrawImage(viewer, options.pngFile, options.pngSize), console);

    WriteLine(console, "Go to graph");
    PrintUsage(console);
    Flush(console); // all console text is out before the window opens
    if (options.noWindow) return ReportOutcome({RunOutcome::Shown}, console);
    // Later runs of the same input, while the window is open: `r`, and every save with --watch.
    Rerun rerun;
    AttachRerun(rerun, options, console, viewer);
    const ViewerOutcome shown = StartViewer(viewer);
    DetachRerun(rerun);
    if (shown != ViewerOutcome::Closed) return Ended({RunOutcome::ViewerFailed}, console);
    return ReportOutcome({RunOutcome::Shown}, console);
}
