// What --save costs: the default run (examples/kinovex.dat: transient 1050, 30000 samples 0.1 apart) with its
// trajectory written to a file beside the same run without it, in the same run of this program. The ratio of the
// two times is the cost.
//
// And what the trajectory's numbers cost as text: the lines of the default run's 30000 samples, formatted as the
// file has them (the shortest text that reads back to the same double), beside the same lines in "%.17g" by
// to_chars with that precision, the text the file had before.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <charconv>
#include <memory>
#include <string>
#include <vector>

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
        if (save && trajectory.Open(path.c_str(), TrajectoryFormat::Text) != TrajectoryOutcome::Written) {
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

// The time and the eight concentrations of a sample.
struct Sample {
    double value[NumSpecies + 1];
};

// Each sample of the default run.
const std::vector<Sample> &DefaultSamples() {
    static const std::vector<Sample> samples = [] {
        const RunParameters parameters = DefaultRunParameters(DefaultTransient, 30000);
        Solver solver;
        StartSimulation(solver, parameters);
        std::vector<Sample> taken;
        if (AdvanceBy(solver, parameters.BegRange) != IntegratorStatus::Ok) return taken;
        for (int i = 0; i < parameters.NumPoints; i++) {
            Sample &sample = taken.emplace_back();
            sample.value[0] = solver.Integrator.Time;
            for (int j = 0; j < NumSpecies; j++) sample.value[j + 1] = solver.State.y[j];
            if (AdvanceBy(solver, parameters.DeltaSolve) != IntegratorStatus::Ok) break;
        }
        return taken;
    }();
    return samples;
}

// Formats every sample's line with format into one buffer, as the writer thread does.
template <typename Format> void FormatLines(benchmark::State &state, Format format) {
    const auto &samples = DefaultSamples();
    if (samples.size() != 30000) {
        state.SkipWithError("the default run failed");
        return;
    }
    const std::unique_ptr<char[]> text(new char[samples.size() * TrajectoryLineSize]);
    size_t bytes = 0;
    for (auto _ : state) {
        char *end = text.get();
        for (const auto &sample : samples) end = format(end, sample);
        bytes = static_cast<size_t>(end - text.get());
        benchmark::DoNotOptimize(text.get());
        benchmark::ClobberMemory();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_FormatLinesShortest(benchmark::State &state) {
    FormatLines(state, [](char *line, const Sample &sample) {
        return FormatTrajectoryLine(line, sample.value, TrajectoryFormat::Text);
    });
}

void BM_FormatLinesPrecision17(benchmark::State &state) {
    FormatLines(state, [](char *line, const Sample &sample) {
        char *p = line;
        for (int i = 0; i <= NumSpecies; i++) {
            p = std::to_chars(p, line + TrajectoryLineSize, sample.value[i], std::chars_format::general, 17).ptr;
            *p++ = i < NumSpecies ? ' ' : '\n';
        }
        return p;
    });
}

BENCHMARK(BM_FormatLinesShortest)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(BM_FormatLinesPrecision17)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_DefaultRun(benchmark::State &state) { Run(state, false); }
void BM_DefaultRunSaved(benchmark::State &state) { Run(state, true); }
BENCHMARK(BM_DefaultRun)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_DefaultRunSaved)->Unit(benchmark::kMillisecond)->MinTime(3);

} // namespace

BENCHMARK_MAIN();
