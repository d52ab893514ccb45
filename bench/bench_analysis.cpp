// What the run's analysis costs: the default run (examples/kinovex.dat: transient and 30000 samples 0.1 apart)
// through the sampling run without analysis, with the maxima search alone (every run has it), with the largest
// Lyapunov exponent and with all eight; after the runs, each as a ratio to the run without analysis.
//   bench_analysis --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true   (ratios of medians)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "support/default_run.h"
#include "support/keeping_reporter.h"
#include "support/timed_sampling.h"

namespace {

enum class Analysis { None, Maxima, Largest, All };

void BM_DefaultRun(benchmark::State &state, Analysis kind) {
    AnalysisRequest request;
    request.lyapunov = kind == Analysis::Largest ? LyapunovRequest::Largest
                       : kind == Analysis::All   ? LyapunovRequest::All
                                                 : LyapunovRequest::None;
    TimeSamplingRuns(state, DefaultRunParameters(DefaultTransient, 30000), kind == Analysis::None ? nullptr : &request);
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const char *names[] = {"BM_DefaultRun/none", "BM_DefaultRun/maxima", "BM_DefaultRun/largest_exponent",
                           "BM_DefaultRun/all_exponents"};
    const Analysis kinds[] = {Analysis::None, Analysis::Maxima, Analysis::Largest, Analysis::All};
    for (int i = 0; i < 4; i++)
        benchmark::RegisterBenchmark(names[i], BM_DefaultRun, kinds[i])->Unit(benchmark::kMillisecond);
    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double none = reporter.milliseconds[names[0]];
    if (none == 0.0) return 0; // a filter left the run without analysis out
    std::printf("\nThe default run with each analysis against the run without one:\n");
    for (int i = 1; i < 4; i++)
        if (reporter.milliseconds.count(names[i]))
            std::printf("  %-32s %.3f\n", names[i], reporter.milliseconds[names[i]] / none);
    return 0;
}
