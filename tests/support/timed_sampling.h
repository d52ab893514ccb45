#pragma once
// The sampling run timed as the program makes it: every iteration a new simulation and point set (and analysis),
// made and released outside the timing.
#include <benchmark/benchmark.h>

#include "app/console.h"
#include "app/run_analysis.h"
#include "app/sampling.h"

// request: what the run's analysis finds, or nullptr for a run without one.
inline void TimeSamplingRuns(benchmark::State &state, const RunParameters &parameters,
                             const AnalysisRequest *request = nullptr) {
    const Console console = NullConsole();
    for (auto _ : state) {
        state.PauseTiming();
        Solver solver = {};
        StartSimulation(solver, parameters);
        PointSet points;
        RunAnalysis analysis = {};
        if (request != nullptr) analysis.request = *request;
        state.ResumeTiming();
        benchmark::DoNotOptimize(RunSampling(parameters, solver, points, console, nullptr, nullptr,
                                             request == nullptr ? nullptr : &analysis));
        state.PauseTiming();
        points = {};
        analysis = {};
        state.ResumeTiming();
    }
}
