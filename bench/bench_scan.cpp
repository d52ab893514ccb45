// What a scan costs: one value of it against the same run on its own (the default run, examples/kinovex.dat,
// with the analysis every run has and its points stored), and a scan of 150 values of k[16] from 0.03 to 0.05 on
// 1 and on 15 threads; after the runs, the two ratios.
//   bench_scan --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true   (ratios of medians)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <stop_token>

#include "app/console.h"
#include "app/orbit_scan.h"
#include "app/run_analysis.h"
#include "app/sampling.h"
#include "support/default_run.h"
#include "support/keeping_reporter.h"

namespace {

const RunParameters Default = DefaultRunParameters(1050, 30000);

// The run on its own, as `kinovex --no-window` makes it: its points stored, its maxima found.
void BM_SingleRun(benchmark::State &state) {
    const Console console = NullConsole();
    for (auto _ : state) {
        state.PauseTiming();
        Solver solver = {};
        StartSimulation(solver, Default);
        PointSet points;
        RunAnalysis analysis = {};
        state.ResumeTiming();
        benchmark::DoNotOptimize(RunSampling(Default, solver, points, console, nullptr, nullptr, &analysis));
        state.PauseTiming();
        points = {};
        analysis = {};
        state.ResumeTiming();
    }
}

// The same run as one value of a scan.
void BM_ScanValue(benchmark::State &state) {
    const std::stop_source stop;
    for (auto _ : state) {
        OrbitColumn column;
        benchmark::DoNotOptimize(RunScanValue(Default, 4, stop.get_token(), column));
    }
}

// 150 values on jobs threads.
void BM_Scan(benchmark::State &state) {
    ScanPlan plan = ReadScanPlan("k16=0.03:0.05:150").plan;
    const Console console = NullConsole();
    for (auto _ : state) {
        OrbitScan scan;
        PrepareScan(scan, plan, Default, 4, static_cast<int>(state.range(0)));
        const std::stop_source stop;
        benchmark::DoNotOptimize(RunScan(scan, stop.get_token(), console));
    }
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RegisterBenchmark("BM_SingleRun", BM_SingleRun)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ScanValue", BM_ScanValue)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Scan", BM_Scan)->Arg(1)->Arg(15)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto &ms = reporter.milliseconds;
    if (ms.count("BM_SingleRun") && ms.count("BM_ScanValue"))
        std::printf("\nOne value of a scan against the same run on its own: %.3f\n", ms["BM_ScanValue"] / ms["BM_SingleRun"]);
    if (ms.count("BM_Scan/1/iterations:1/real_time") && ms.count("BM_Scan/15/iterations:1/real_time"))
        std::printf("The work of 15 jobs against one: %.2f times\n",
                    ms["BM_Scan/1/iterations:1/real_time"] / ms["BM_Scan/15/iterations:1/real_time"]);
    return 0;
}
