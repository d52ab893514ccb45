// What a scan costs: one value of it against the same run on its own (the default run, examples/kinovex.dat,
// with the analysis every run has and its points stored), a scan of 150 values of k[16] from 0.03 to 0.05 on 1 and
// on 15 threads, and a followed scan of 20 values (40 runs) on 1 and 2 threads; after the runs, the ratios of
// their real times, the ratio of the processor time all threads of the 15 jobs spent against the one's (above 1:
// each value cost more with 15 running at once), and the machine's load averages before and after, which the
// other processes' share of the processors shows in.
//   bench_scan --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true   (ratios of medians)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <stop_token>
#include <string>

#include "app/console.h"
#include "app/orbit_scan.h"
#include "support/default_run.h"
#include "support/keeping_reporter.h"
#include "support/timed_sampling.h"

namespace {

const RunParameters Default = DefaultRunParameters(1050, 30000);

// The run on its own, as `kinovex --no-window` makes it: its points stored, its maxima found.
void BM_SingleRun(benchmark::State &state) {
    const AnalysisRequest request;
    TimeSamplingRuns(state, Default, &request);
}

// The same run as one value of a scan.
void BM_ScanValue(benchmark::State &state) {
    const std::stop_source stop;
    for (auto _ : state) {
        OrbitColumn column;
        benchmark::DoNotOptimize(RunScanValue(Default, 4, stop.get_token(), column));
    }
}

// 150 values on jobs threads, or following 20 values up and down.
void BM_Scan(benchmark::State &state, bool follow) {
    ScanPlan plan = ReadScanPlan(follow ? "k16=0.03:0.05:20" : "k16=0.03:0.05:150").plan;
    plan.follow = follow;
    const Console console = NullConsole();
    for (auto _ : state) {
        OrbitScan scan;
        PrepareScan(scan, plan, Default, 4, static_cast<int>(state.range(0)));
        const std::stop_source stop;
        benchmark::DoNotOptimize(RunScan(scan, stop.get_token(), console));
    }
}

void PrintLoad(const char *when) {
    double load[3] = {};
    if (getloadavg(load, 3) == 3) std::printf("Load averages %s: %.2f, %.2f, %.2f\n", when, load[0], load[1], load[2]);
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RegisterBenchmark("BM_SingleRun", BM_SingleRun)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_ScanValue", BM_ScanValue)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Scan", BM_Scan, false)
        ->Arg(1)
        ->Arg(15)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime()
        ->Iterations(1);
    benchmark::RegisterBenchmark("BM_FollowedScan", BM_Scan, true)
        ->Arg(1)
        ->Arg(2)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
    PrintLoad("before");
    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintLoad("after");
    auto &ms = reporter.milliseconds;
    auto &cpu = reporter.cpuMilliseconds;
    if (ms.count("BM_SingleRun") && ms.count("BM_ScanValue"))
        std::printf("\nOne value of a scan against the same run on its own: %.3f\n", ms["BM_ScanValue"] / ms["BM_SingleRun"]);
    const std::string one = "BM_Scan/1/iterations:1/process_time/real_time",
                      fifteen = "BM_Scan/15/iterations:1/process_time/real_time";
    if (ms.count(one) && ms.count(fifteen)) {
        std::printf("The work of 15 jobs against one: %.2f times\n", ms[one] / ms[fifteen]);
        std::printf("The processor time of 15 jobs against one's: %.3f\n", cpu[fifteen] / cpu[one]);
    }
    if (ms.count("BM_FollowedScan/1/iterations:1/real_time") && ms.count("BM_FollowedScan/2/iterations:1/real_time"))
        std::printf("A followed scan's two chains on 2 threads against 1: %.2f times\n",
                    ms["BM_FollowedScan/1/iterations:1/real_time"] / ms["BM_FollowedScan/2/iterations:1/real_time"]);
    return 0;
}
