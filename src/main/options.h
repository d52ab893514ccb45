#pragma once
// The command line: GNU-style options (getopt_long) and the positional arguments, which keep their old meaning:
// none reads kinovex.dat, one names the parameter file, two or more name the point file first (the rest is
// ignored).
#include "app/console.h"
#include "app/log_scale.h"
#include "app/point_columns.h"
#include "app/run_analysis.h"
#include "app/scan_plan.h"
#include "sim/method.h"

enum class InputMode { Parameters, Points };

struct ProgramOptions {
    InputMode mode = InputMode::Parameters;
    const char *input = nullptr; // the parameter or point file; nullptr: kinovex.dat in the current directory
    ColumnSelection columns = {};
    const char *saveFile = nullptr; // --save: the sampled trajectory as text
    bool noWindow = false;          // --no-window: everything but the window
    bool legend = false;            // --legend: the window opens with the legend shown
    const char *pngFile = nullptr;  // --png: the portrait drawn offscreen into this file, no window
    const char *svgFile = nullptr;  // --svg: the picture written as this SVG image, no window
    int pngSize = 700;              // --size: the width and height in pixels of both pictures
    LogAxes log = {};               // --log: the coordinates shown on a log scale
    bool flat = false;              // --flat: the points unlit, in the colour bar's colours
    bool watch = false;             // --watch: a new run whenever the input file is saved
    IntegrationMethod method = IntegrationMethod::BuiltIn; // --method: the integrator of every simulated run
    AnalysisRequest analysis = {};  // --maxima-of, --lyapunov: what the analysis of a simulated run finds
    const char *analysisFile = nullptr; // --analysis: the analysis as JSON
    bool scan = false;              // --scan: an orbit diagram over plan's values (--save writes its table)
    ScanPlan plan = {};             // --scan and --shard: the constant, its values, the shard run here
    int jobs = 0;                   // --jobs: the scan's threads at most; 0: as many as the processor runs
    const char *orbitFile = nullptr; // --orbit: the diagram of a saved scan table
    bool logMaxima = false;          // --log: the diagram's maxima on a log axis
};

enum class OptionsOutcome {
    Run,     // options holds what to do
    Help,    // -h, --help: the usage text has been written to the output
    Version, // -V, --version: the version line has been written
    Refused, // one line on the diagnostics says what is wrong, and how to get the usage text
};

struct ParsedOptions {
    OptionsOutcome outcome;
    ProgramOptions options;
};

[[nodiscard]] ParsedOptions ParseOptions(int argc, char **argv, const Console &console);
