#include "main/input_phase.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/parameter_file.h"
#include "app/point_file.h"
#include "app/ranges.h"
#include "app/shown_points.h"
#include "app/trajectory_file.h"

// Without a file argument the first of these names that is there is read; the message of a missing default file
// names them all.
static const char *const DefaultParameterFiles[] = {"kinovex.dat", "Kinovex.DAT", "Kinovex.dat"};
static const char DefaultFilesNamed[] = "kinovex.dat (nor Kinovex.DAT, Kinovex.dat)";

// ------------------------------------------------------------------------------------------------------------
// The input phase of each mode: the points, or the outcome that ended the run
// ------------------------------------------------------------------------------------------------------------

// When the run is to end in a window and no X display is named, one line says so before the simulation, which may
// take long, rather than only after it, when the window fails.
static void WarnWithoutDisplay(const ProgramOptions &options, const Console &console) {
    const char *display = std::getenv("DISPLAY");
    const bool picturesOnly = options.pngFile != nullptr || options.svgFile != nullptr;
    if (options.noWindow || picturesOnly || (display != nullptr && display[0] != '\0')) return;
    Warn(console, "kinovex: no display: the run's results will be printed, but the window cannot open; "
                  "--no-window runs without one\n");
}

// The sampling run, writing the trajectory as it goes when trajectory is given; watch, when given, sees it and
// may stop it.
static RunResult Sample(const RunParameters &parameters, PointSet &points, TrajectoryFile *trajectory,
                        const Console &console, SamplingWatch *watch, RunAnalysis &analysis) {
    Solver solver;
    StartSimulation(solver, parameters);
    switch (RunSampling(parameters, solver, points, console, trajectory, watch, &analysis)) {
    case SamplingOutcome::Done: return {RunOutcome::Done};
    case SamplingOutcome::NoMemory: return {RunOutcome::NoMemory};
    case SamplingOutcome::IntegrationFailed: return {RunOutcome::IntegrationFailed};
    case SamplingOutcome::Stopped: return {RunOutcome::Stopped};
    }
    return {RunOutcome::IntegrationFailed};
}

// The --save file that failed, with what is left of an earlier file of its name.
static RunResult TrajectoryFailure(const TrajectoryFile &trajectory, const char *name) {
    return {trajectory.LeavesEarlierFile() ? RunOutcome::TrajectoryNotSaved : RunOutcome::TrajectoryNotWritten, name,
            trajectory.Error()};
}

// The shortest of %.15g, %.16g and %.17g that reads back as value.
static void AppendValue(std::string &text, const char *name, double value) {
    char number[40];
    for (int digits = 15; digits <= 17; digits++) {
        std::snprintf(number, sizeof number, "%.*g", digits, value);
        if (std::strtod(number, nullptr) == value) break;
    }
    text += text.empty() ? "" : ", ";
    text += name;
    text += ' ';
    text += number;
}

// The run's values for a picture's notes, in the order of the file, and the method.
static std::string RunValuesText(const RunParameters &p) {
    std::string text;
    char name[16];
    AppendValue(text, "BegRange", p.BegRange);
    AppendValue(text, "NumPoints", p.NumPoints);
    AppendValue(text, "DeltaSolve", p.DeltaSolve);
    AppendValue(text, "Precision", p.Precision);
    for (int j = 0; j < NumRateConstants; j++) {
        std::snprintf(name, sizeof name, "k[%d]", j);
        AppendValue(text, name, p.k[j]);
    }
    for (int j = 0; j < NumSpecies; j++) {
        std::snprintf(name, sizeof name, "c[%d]", j);
        AppendValue(text, name, p.c[j]);
    }
    for (const MethodName &m : MethodNames)
        if (m.method == p.Method) text += std::string(", method ") + m.name;
    return text;
}

RunResult ReadRunParameters(const char *name, bool isDefault, const RunDescription &run, ParameterFile &read,
                            RunParameters &parameters, const Console &console) {
    FILE *file = std::fopen(name, "r");
    if (file == nullptr) {
        const int error = errno;
        if (isDefault && error == ENOENT) return {RunOutcome::DefaultFileMissing, DefaultFilesNamed};
        return {RunOutcome::ParameterFileNotOpened, name, error};
    }
    read = ReadParameterFile(file, name, console, &run.steps);
    if (read.outcome != ParameterFileOutcome::Read) return {RunOutcome::ParametersUnusable};
    parameters = SteppedParameters(read.parameters, run.steps);
    if (CheckRunParameters(parameters, console) != RunCheck::Usable) return {RunOutcome::ParametersUnusable};
    parameters.Method = run.options.method;
    return {RunOutcome::Done};
}

// Parameter mode: name is the file given on the command line, or the default file when there is none, read into
// read (its slips among what it holds), its values stepped by the run's steps; the file of --save, when given,
// receives the trajectory, and only when the run completes. The run's values as a picture's notes give them go
// into values.
static RunResult SimulatePoints(const char *name, bool isDefault, const RunDescription &run, PointSet &points,
                                ParameterFile &read, std::string &values, const Console &console,
                                SamplingWatch *watch, RunAnalysis &analysis) {
    const ProgramOptions &options = run.options;
    RunParameters parameters;
    const RunResult parameterFile = ReadRunParameters(name, isDefault, run, read, parameters, console);
    if (parameterFile.outcome != RunOutcome::Done) return parameterFile;
    TrajectoryFile trajectory;
    TrajectoryFile *saving = nullptr;
    if (options.saveFile != nullptr) {
        if (trajectory.Open(options.saveFile, TrajectoryFormatOf(options.saveFile)) != TrajectoryOutcome::Written)
            return TrajectoryFailure(trajectory, options.saveFile);
        saving = &trajectory;
    }
    WarnWithoutDisplay(options, console);
    values = RunValuesText(parameters);
    const RunResult sampled = Sample(parameters, points, saving, console, watch, analysis);
    if (saving == nullptr || sampled.outcome != RunOutcome::Done) return sampled;
    if (trajectory.Finish() != TrajectoryOutcome::Written) return TrajectoryFailure(trajectory, options.saveFile);
    return sampled;
}

// Point-file mode: the file of --points, or the first of two or more arguments (the rest are ignored).
// The names of a header line, when --columns found one, go into names.
static RunResult ImportPoints(const ProgramOptions &options, PointSet &points, PointColumnNames &names,
                              const Console &console) {
    const char *path = options.input;
    const PointFileRead read = ReadPointFile(path, points, console, options.columns);
    names = read.names;
    switch (read.outcome) {
    case PointFileOutcome::Read: WarnWithoutDisplay(options, console); return {RunOutcome::Done};
    case PointFileOutcome::NotOpened: return {RunOutcome::PointFileNotOpened, path, read.openError};
    case PointFileOutcome::NoMemory: return {RunOutcome::NoMemory};
    }
    return {RunOutcome::NoMemory};
}

// ------------------------------------------------------------------------------------------------------------
// Both modes
// ------------------------------------------------------------------------------------------------------------

// A default name that is there in any way, even one that cannot be opened (a link to nowhere, a file without read
// permission), is taken: its open reports why.
const char *InputFile(const ProgramOptions &options) {
    if (options.input != nullptr) return options.input;
    for (const char *name : DefaultParameterFiles)
        if (access(name, F_OK) == 0 || errno != ENOENT) return name;
    return DefaultParameterFiles[0];
}

// The analysis of a simulated run on the diagnostics, and into the file of --analysis when given.
static RunResult ReportAnalysis(const RunAnalysis &analysis, const ProgramOptions &options, const Console &console) {
    WriteAnalysis(analysis, console);
    if (options.analysisFile == nullptr) return {RunOutcome::Done};
    const int error = SaveAnalysis(analysis, options.analysisFile);
    if (error != 0) return {RunOutcome::AnalysisNotSaved, options.analysisFile, error};
    return {RunOutcome::Done};
}

// The values' ranges, the analysis of a simulated run (given analysis) reported, the points shown made from the
// values on the scales of options, what the legend names and the picture's notes.
static RunResult Portray(const RunAnalysis *analysis, const PointColumnNames &names, const ProgramOptions &options,
                         Portrait &shown, const ParameterSlips &slips, const Console &console) {
    const RangeSearch search = FindRanges(shown.Values, console);
    if (analysis != nullptr) {
        const RunResult reported = ReportAnalysis(*analysis, options, console);
        if (reported.outcome != RunOutcome::Done) return reported;
    }
    if (search.outcome != RangeOutcome::Found) return {RunOutcome::NoRange, nullptr, 0, slips.first};
    switch (ShowValues(shown.Values, options.log, shown.Points, shown.Ranges, console)) {
    case ShownOutcome::Shown: break;
    case ShownOutcome::NoMemory: return {RunOutcome::NoMemory};
    case ShownOutcome::NoneLeft: return {RunOutcome::NoneOnLogScale};
    }
    shown.Log = options.log;
    shown.Notes.software = "Kinovex " KINOVEX_VERSION;
    shown.Notes.source = InputFile(options);
    shown.Labels = LegendLabelsOf(analysis == nullptr, names);
    if (analysis != nullptr) AnalysisStatus(*analysis, shown.Labels.dynamics, sizeof shown.Labels.dynamics);
    return {RunOutcome::Done};
}

RunResult ComputePoints(const RunDescription &run, bool firstRun, Portrait &shown, ParameterFile &read,
                        const Console &console, SamplingWatch *watch) {
    const ProgramOptions &options = run.options;
    PointColumnNames names = {};
    RunAnalysis analysis = {};
    analysis.request = options.analysis;
    const bool simulated = options.mode == InputMode::Parameters;
    const RunResult input =
        simulated ? SimulatePoints(InputFile(options), firstRun && options.input == nullptr, run, shown.Values, read,
                                   shown.Notes.values, console, watch, analysis)
                  : ImportPoints(options, shown.Values, names, console);
    if (input.outcome != RunOutcome::Done) return input;
    return Portray(simulated ? &analysis : nullptr, names, options, shown, simulated ? read.slips : ParameterSlips{},
                   console);
}

RunResult ComputePortraitOf(const RunParameters &parameters, const ProgramOptions &options, Portrait &shown,
                            const Console &console, SamplingWatch *watch) {
    RunAnalysis analysis = {};
    analysis.request = options.analysis;
    shown.Notes.values = RunValuesText(parameters);
    const RunResult sampled = Sample(parameters, shown.Values, nullptr, console, watch, analysis);
    if (sampled.outcome != RunOutcome::Done) return sampled;
    return Portray(&analysis, {}, options, shown, {}, console);
}
