#pragma once
// The analysis of a sampling run's trajectory after the transient: the maxima of one species and the class they
// give, and on request the Lyapunov exponents; written as text on the diagnostics, as a JSON object into a file,
// and as a short text for the legend's status line.
#include <cstddef>

#include "app/console.h"
#include "sim/integrator.h"
#include "sim/lyapunov.h"
#include "sim/maxima.h"

enum class LyapunovRequest { None, Largest, All };

// What a run's analysis is to find; the program's options set it.
struct AnalysisRequest {
    int species = 4; // the species whose maxima are found: Ce(IV)
    LyapunovRequest lyapunov = LyapunovRequest::None;
};

// The renormalisation interval of the tangent vector, in s: a tenth of the default cycle, far shorter than the
// e-folding time of any exponent the model shows.
inline constexpr double LyapunovInterval = 10.0;

// One run's analysis, owned by the run; `= {}` with the request set is a new one.
struct RunAnalysis {
    AnalysisRequest request;
    MaximaSearch maxima;
    TangentState tangent;
    bool started; // the samples began: the transient ended
};

// From the solver's state on, every accepted step of the solver feeds the analysis.
void StartRunAnalysis(RunAnalysis &analysis, Solver &solver);
// The solver's steps no longer feed it.
void StopRunAnalysis(Solver &solver);

// The analysis as lines on the diagnostics: the class of the maxima and, on request, the exponents.
void WriteAnalysis(const RunAnalysis &analysis, const Console &console);
// The class's name as the JSON file and the scan's table write it: "periodic", "irregular", "steady state",
// "too short".
const char *AttractorClassName(AttractorClass c);
// The class and the period for the legend's status line ("period 97.06 s"), cut to size bytes.
void AnalysisStatus(const RunAnalysis &analysis, char *text, size_t size);
// Writes the analysis as one JSON object to file, through the file replacement; returns 0, or the errno of the
// failure (the file is then left as it was).
[[nodiscard]] int SaveAnalysis(const RunAnalysis &analysis, const char *file);
