#pragma once
// The sampling run: the transient, then NumPoints samples DeltaSolve apart, with progress and statistics.
#include <atomic>
#include <stop_token>

#include "app/console.h"
#include "app/parameter_file.h"
#include "app/point_set.h"
#include "app/run_analysis.h"
#include "sim/integrator.h"

class TrajectoryFile;

enum class [[nodiscard]] SamplingOutcome {
    Done,
    NoMemory,          // the point memory cannot be had (the caller reports it)
    IntegrationFailed, // the integrator gave up (the line that says where and why is written)
    Stopped,           // the watcher asked the run to stop (the progress line is ended, nothing more)
};

// What another thread may see of a sampling run and do to it: how far it is, whether it should stop. Only the
// sampling run's own thread writes percent; a stop asked through stop's source is seen before every sample and
// every few milliseconds of the integration, so that a long transient or a long interval stops too.
struct SamplingWatch {
    std::atomic<int> percent{0}; // the share of the end time reached, in whole per cent, as the progress shows it
    std::stop_token stop;        // a stop asked: the run ends soon, with SamplingOutcome::Stopped
};

// "42 s", "17 min", "3.5 h": a time to go, as exactly as it can be told.
void FormatDuration(double seconds, char text[24]);

// Sets solver up as a new simulation of parameters (constants, initial state, tolerance).
void StartSimulation(Solver &solver, const RunParameters &parameters);

// Runs the transient and the samples on solver, which StartSimulation has set up, into points: NumPoints records,
// of which PointCount = NumPoints - 1 are counted. NumPoints must lie in 1..MaxNumPoints (checked before).
// With a trajectory, each counted sample is also written there as it is taken. watch, when given, is kept up to
// date and may stop the run. analysis, when given, follows every step of the samples.
SamplingOutcome RunSampling(const RunParameters &parameters, Solver &solver, PointSet &points,
                            const Console &console, TrajectoryFile *trajectory = nullptr,
                            SamplingWatch *watch = nullptr, RunAnalysis *analysis = nullptr);
// The same run, its console text and its integration step for step, without storing the samples: for one value of
// a scan, which keeps only what analysis finds.
SamplingOutcome RunWithoutPoints(const RunParameters &parameters, Solver &solver, const Console &console,
                                 SamplingWatch *watch, RunAnalysis *analysis);
