// What the sampling loop costs beyond the integration: RunSampling beside a bare loop of the same AdvanceBy calls,
// from the same start, in the same run. The model is at rest (all rate constants 0), the cheapest AdvanceBy there
// is, so that the share of the loop's own work (storing a record, the percentage every 1000 samples) shows most.
#include "app/parameter_file.h"
#include "app/point_buffer.h"
#include "app/sampling.h"
#include "sim/integrator.h"
#include "sim/solver_stats.h"
#include "quiet_console.h"

#include <benchmark/benchmark.h>


#include <cstdio>
#include <cstdlib>

namespace {

const int SampleCount = 200000;

void StartOfRun() {
    Integrator = {};
    Stats = {};
    Constants = {};
    Params = {};
    Params.BegRange = 1;
    Params.NumPoints = SampleCount;
    Params.DeltaSolve = 0.1;
    Params.Precision = 1e-8;
    Integrator.Tolerance = Params.Precision;
    for (int i = 0; i < NumSpecies; i++) State.y[i] = i + 1;
}

void PerSample(benchmark::State &state) {
    state.counters["per_sample"] =
        benchmark::Counter(SampleCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RunSampling(benchmark::State &state) {
    QuietConsole quiet = SilenceConsole();
    for (auto _ : state) {
        state.PauseTiming();
        StartOfRun();
        state.ResumeTiming();
        benchmark::DoNotOptimize(RunSampling());
        state.PauseTiming();
        std::free(Points.PointBuffer);
        Points = {};
        state.ResumeTiming();
    }
    RestoreConsole(quiet);
    PerSample(state);
}
BENCHMARK(BM_RunSampling)->Unit(benchmark::kMillisecond);

void BM_AdvanceByLoop(benchmark::State &state) {
    for (auto _ : state) {
        state.PauseTiming();
        StartOfRun();
        state.ResumeTiming();
        AdvanceBy(Params.BegRange);
        for (int i = 0; i < SampleCount; i++) AdvanceBy(Params.DeltaSolve);
        benchmark::DoNotOptimize(State.y[0]);
    }
    PerSample(state);
}
BENCHMARK(BM_AdvanceByLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
