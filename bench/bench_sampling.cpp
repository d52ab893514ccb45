// What the sampling loop costs beyond the integration: RunSampling beside a bare loop of the same AdvanceBy calls,
// from the same start, in the same run. The model is at rest (all rate constants 0), the cheapest AdvanceBy there
// is, so that the share of the loop's own work (storing a record, the percentage every 1000 samples) shows most.
#include <benchmark/benchmark.h>

#include "app/parameter_file.h"
#include "sim/integrator.h"
#include "support/timed_sampling.h"

namespace {

const int SampleCount = 200000;

RunParameters RestingRun() {
    RunParameters parameters = {};
    parameters.BegRange = 1;
    parameters.NumPoints = SampleCount;
    parameters.DeltaSolve = 0.1;
    parameters.Precision = 1e-8;
    for (int i = 0; i < NumSpecies; i++) parameters.c[i] = i + 1;
    return parameters;
}

void PerSample(benchmark::State &state) {
    state.counters["per_sample"] =
        benchmark::Counter(SampleCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// A new simulation and a new point set for every iteration, made and released outside the timing.
void BM_RunSampling(benchmark::State &state) {
    TimeSamplingRuns(state, RestingRun());
    PerSample(state);
}
BENCHMARK(BM_RunSampling)->Unit(benchmark::kMillisecond);

void BM_AdvanceByLoop(benchmark::State &state) {
    const RunParameters parameters = RestingRun();
    for (auto _ : state) {
        state.PauseTiming();
        Solver solver = {};
        StartSimulation(solver, parameters);
        state.ResumeTiming();
        benchmark::DoNotOptimize(AdvanceBy(solver, parameters.BegRange));
        for (int i = 0; i < SampleCount; i++) benchmark::DoNotOptimize(AdvanceBy(solver, parameters.DeltaSolve));
        benchmark::DoNotOptimize(solver.State.y[0]);
    }
    PerSample(state);
}
BENCHMARK(BM_AdvanceByLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
