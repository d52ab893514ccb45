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

// The sampling run, writing the trajectory as it goes when trajectory is given.
static RunFailure Sample(const RunParameters &parameters, PointSet &points, TrajectoryFile *trajectory,
                         const Console &console) {
    Solver solver;
    StartSimulation(solver, parameters);
    switch (RunSampling(parameters, solver, points, console, trajectory)) {
    case SamplingOutcome::Done: return {RunOutcome::Shown};
    case SamplingOutcome::NoMemory: return {RunOutcome::NoMemory};
    case SamplingOutcome::IntegrationFailed: return {RunOutcome::IntegrationFailed};
    }
    return {RunOutcome::IntegrationFailed};
}

// Parameter mode: name is the file given on the command line, or the default file when there is none; the file of
// --save, when given, receives the trajectory, and only when the run completes.
static RunFailure SimulatePoints(const char *name, bool isDefault, const ProgramOptions &options, PointSet &points,
                                 const Console &console) {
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
    const RunFailure sampled = Sample(read.parameters, points, saving, console);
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
    PointColumnNames names = {};
    const RunFailure input = options.mode == InputMode::Points ? ImportPoints(options, viewer.Points, names, console)
                             : options.input != nullptr
                                 ? SimulatePoints(options.input, false, options, viewer.Points, console)
                                 : SimulatePoints(DefaultParameterFile, true, options, viewer.Points, console);
    if (input.outcome != RunOutcome::Shown) return Ended(input, console);

    const RangeSearch search = FindRanges(viewer.Points, console);
    if (search.outcome != RangeOutcome::Found) return Ended({RunOutcome::NoRange}, console);
    StretchPoints(viewer.Points, search.ranges, console);
    viewer.Labels = LegendLabelsOf(options.mode == InputMode::Points, names, search.ranges);
    viewer.View.legend = options.legend ? 1 : 0;

    if (options.pngFile != nullptr) return Ended(DrawImage(viewer, options.pngFile, options.pngSize), console);

    WriteLine(console, "Go to graph");
    PrintUsage(console);
    Flush(console); // all console text is out before the window opens
    if (options.noWindow) return ReportOutcome({RunOutcome::Shown}, console);
    if (StartViewer(viewer) != ViewerOutcome::Closed) return Ended({RunOutcome::ViewerFailed}, console);
    return ReportOutcome({RunOutcome::Shown}, console);
}
