// What --save costs: the default run (examples/kinovex.dat: transient 1050, 30000 samples 0.1 apart) with its
// trajectory written to a file beside the same run without it, in the same run of this program. The ratio of the
// two times is the cost.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

#include "app/console.h"
#include "app/parameter_file.h"
#include "app/point_set.h"
#include "app/sampling.h"
#include "app/trajectory_file.h"
#include "support/default_run.h"

namespace {

// One whole run, with the trajectory written and put in place when save is set.
void Run(benchmark::State &state, bool save) {
    const RunParameters parameters = DefaultRunParameters(DefaultTransient, 30000);
    const Console console = NullConsole();
    char folder[] = "/tmp/kinovex-bench-save-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/run.txt";
    for (auto _ : state) {
        Solver solver;
        StartSimulation(solver, parameters);
        PointSet points;
        TrajectoryFile trajectory;
        if (save && trajectory.Open(path.c_str()) != TrajectoryOutcome::Written) {
            state.SkipWithError("the trajectory file cannot be opened");
            break;
        }
        benchmark::DoNotOptimize(RunSampling(parameters, solver, points, console, save ? &trajectory : nullptr));
        if (save && trajectory.Finish() != TrajectoryOutcome::Written) {
            state.SkipWithError("the trajectory file cannot be written");
            break;
        }
    }
    unlink(path.c_str());
    rmdir(folder);
}

void BM_DefaultRun(benchmark::State &state) { Run(state, false); }
void BM_DefaultRunSaved(benchmark::State &state) { Run(state, true); }
BENCHMARK(BM_DefaultRun)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_DefaultRunSaved)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

BENCHMARK_MAIN();
