#include "main/entry.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/parameter_file.h"
#include "app/point_file.h"
#include "app/point_set.h"
#include "app/ranges.h"
#include "app/sampling.h"
#include "main/options.h"
#include "main/rerun.h"
#include "main/run_outcome.h"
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

// Parameter mode: name is the file given on the command line, or the default file when there is none.
static RunFailure SimulatePoints(const char *name, bool isDefault, PointSet &points, const Console &console,
                                 SamplingWatch *watch) {
    FILE *file = std::fopen(name, "r");
    if (file == nullptr) {
        const int error = errno;
        if (isDefault && error == ENOENT) return {RunOutcome::DefaultFileMissing};
        return {RunOutcome::ParameterFileNotOpened, name, error};
    }
    const ParameterFile read = ReadParameterFile(file, name, console);
    if (read.outcome != ParameterFileOutcome::Read) return {RunOutcome::ParametersUnusable};
    if (CheckRunParameters(read.parameters, console) != RunCheck::Usable) return {RunOutcome::ParametersUnusable};
    Solver solver;
    StartSimulation(solver, read.parameters);
    switch (RunSampling(read.parameters, solver, points, console, watch)) {
    case SamplingOutcome::Done: return {RunOutcome::Shown};
    case SamplingOutcome::NoMemory: return {RunOutcome::NoMemory};
    case SamplingOutcome::IntegrationFailed: return {RunOutcome::IntegrationFailed};
    case SamplingOutcome::Stopped: return {RunOutcome::Stopped};
    }
    return {RunOutcome::IntegrationFailed};
}

// Point-file mode: the first argument names the file, the rest are ignored.
static RunFailure ImportPoints(const char *path, PointSet &points, const Console &console) {
    const PointFileRead read = ReadPointFile(path, points, console);
    switch (read.outcome) {
    case PointFileOutcome::Read: return {RunOutcome::Shown};
    case PointFileOutcome::NotOpened: return {RunOutcome::PointFileNotOpened, path, read.openError};
    case PointFileOutcome::NoMemory: return {RunOutcome::NoMemory};
    }
    return {RunOutcome::NoMemory};
}

const char *InputFile(const ProgramOptions &options) {
    return options.input != nullptr ? options.input : DefaultParameterFile;
}

RunFailure ComputePoints(const ProgramOptions &options, bool firstRun, PointSet &points, const Console &console,
                         SamplingWatch *watch) {
    const RunFailure input =
        options.mode == InputMode::Points
            ? ImportPoints(options.input, points, console)
            : SimulatePoints(InputFile(options), firstRun && options.input == nullptr, points, console, watch);
    if (input.outcome != RunOutcome::Shown) return input;

    const RangeSearch search = FindRanges(points, console);
    if (search.outcome != RangeOutcome::Found) return {RunOutcome::NoRange};
    StretchPoints(points, search.ranges, console);
    return {RunOutcome::Shown};
}

// ------------------------------------------------------------------------------------------------------------
// The run
// ------------------------------------------------------------------------------------------------------------

static int Ended(const RunFailure &failure, const Console &console) {
    if (failure.outcome == RunOutcome::DefaultFileMissing) PrintUsage(console);
    return ReportOutcome(failure, console);
}

int RunProgram(int argc, char **argv, const Console &console) {
    const ParsedOptions parsed = ParseOptions(argc, argv, console);
    if (parsed.outcome == OptionsOutcome::Refused) return ReportOutcome({RunOutcome::OptionsRefused}, console);
    if (parsed.outcome != OptionsOutcome::Run) return ReportOutcome({RunOutcome::Shown}, console);
    const ProgramOptions &options = parsed.options;

    WriteBanner(console);
    SetConsoleTitle(console, ConsoleTitle);

    // The viewer is the points' last owner; the input phase fills them in place.
    Viewer viewer = {};
    viewer.console = console;
    const RunFailure input = ComputePoints(options, true, viewer.Points, console, nullptr);
    if (input.outcome != RunOutcome::Shown) return Ended(input, console);

    WriteLine(console, "Go to graph");
    PrintUsage(console);
    Flush(console); // all console text is out before the window opens
    // Later runs of the same input, while the window is open: `r`, and every save with --watch.
    Rerun rerun;
    AttachRerun(rerun, options, console, viewer);
    const ViewerOutcome shown = StartViewer(viewer);
    DetachRerun(rerun);
    if (shown != ViewerOutcome::Closed) return Ended({RunOutcome::ViewerFailed}, console);
    return ReportOutcome({RunOutcome::Shown}, console);
}
