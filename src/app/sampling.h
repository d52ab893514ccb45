#pragma once
// The sampling run: the transient, then NumPoints samples DeltaSolve apart, with progress and statistics.
#include "app/console.h"
#include "app/parameter_file.h"
#include "app/point_set.h"
#include "app/trajectory_file.h"
#include "sim/integrator.h"

enum class [[nodiscard]] SamplingOutcome {
    Done,
    NoMemory,          // the point memory cannot be had (the caller reports it)
    IntegrationFailed, // the integrator gave up (the line that says where and why is written)
};

// Sets solver up as a new simulation of parameters (constants, initial state, tolerance).
void StartSimulation(Solver &solver, const RunParameters &parameters);

// Runs the transient and the samples on solver, which StartSimulation has set up, into points: NumPoints records,
// of which PointCount = NumPoints - 1 are counted. NumPoints must lie in 1..MaxNumPoints (checked before).
// With a trajectory, each counted sample is also written there as it is taken.
SamplingOutcome RunSampling(const RunParameters &parameters, Solver &solver, PointSet &points,
                            const Console &console, TrajectoryFile *trajectory = nullptr);
