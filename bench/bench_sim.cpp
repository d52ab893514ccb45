// Costs of the simulation core on the default model: the pieces of a step, one accepted step, and the default
// transient. After the runs, the cost of an accepted step is set against the sum of its parts, with the number of
// evaluations, solves, Jacobians and factorisations per step taken from the counters of the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "sim/integrator.h"
#include "sim/lu.h"
#include "sim/model.h"
#include "sim/solver_stats.h"

namespace {

// ---- The default model (examples/kinovex.dat) -----------------------------------------------------------------

const double DefaultRates[NumRateConstants] = {0.72,  1.8e6, 25.2, 4.8e4, 3000, 9.6e9, 29,     5e9,  1e6,
                                               0.23,  3.2e9, 3.2,  4.2e7, 8900, 97,    5.0e-3, 0.04, 0.04};
const double DefaultConcentrations[NumSpecies] = {1e-6, 1e-9, 1e-8, 1e-10, 1e-6, 1e-8, 1e-10, 1e-14};
const double DefaultPrecision = 1e-7;
const double DefaultTransient = 1050.0;

void StartDefaultModel() {
    Integrator = {};
    Stats = {};
    Linear = {};
    for (int i = 0; i < NumRateConstants; i++) Constants.k[i] = DefaultRates[i];
    for (int i = 0; i < NumSpecies; i++) State.y[i] = DefaultConcentrations[i];
    Integrator.Tolerance = DefaultPrecision;
}

// The whole simulation state after the default transient, taken once and restored by every case.
struct Snapshot {
    IntegratorState integrator;
    LinearSystem linear;
    StateVector state;
};
Snapshot AfterTransient;

void TakeSnapshotAfterTransient() {
    StartDefaultModel();
    AdvanceBy(DefaultTransient);
    AfterTransient = {Integrator, Linear, State};
}

void RestoreAfterTransient() {
    Integrator = AfterTransient.integrator;
    Linear = AfterTransient.linear;
    State = AfterTransient.state;
}

// Counters per accepted step of the IntegratorStep case, for the comparison at the end.
struct PerStep {
    double funs, jacs, lum, slt;
} StepShares;

// ---- The pieces ------------------------------------------------------------------------------------------------

void BM_EvalRates(benchmark::State &state) {
    RestoreAfterTransient();
    double f[NumSpecies];
    for (auto _ : state) {
        EvalRates(State.y, f);
        benchmark::DoNotOptimize(f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EvalRates);

void BM_SolveLU(benchmark::State &state) {
    RestoreAfterTransient();
    double v[NumSpecies];
    for (auto _ : state) {
        for (int i = 0; i < NumSpecies; i++) v[i] = Integrator.Rates[i]; // the same right-hand side every time
        SolveLU(v);
        benchmark::DoNotOptimize(v);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SolveLU);

void BM_BuildAndFactorLU(benchmark::State &state) {
    RestoreAfterTransient();
    const double hgamma = Integrator.StepSize * 0.39735167201943117;
    for (auto _ : state) {
        BuildIterationMatrix(hgamma);
        benchmark::DoNotOptimize(FactorLU());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BuildAndFactorLU);

void BM_ComputeJacobian(benchmark::State &state) {
    RestoreAfterTransient();
    for (auto _ : state) {
        ComputeJacobian();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ComputeJacobian);

// ---- A step and the transient ----------------------------------------------------------------------------------

// Accepted steps along the limit cycle from the end of the transient, with Jacobians, factorisations and
// rejections as they come (the target is far away, so no step is fitted).
void BM_IntegratorStep(benchmark::State &state) {
    RestoreAfterTransient();
    Integrator.TargetTime = 1e12;
    const SolverStats before = Stats;
    for (auto _ : state) benchmark::DoNotOptimize(IntegratorStep());
    const double steps = Stats.Steps - before.Steps;
    StepShares = {(Stats.Funs - before.Funs) / steps, (Stats.Jacs - before.Jacs) / steps,
                  (Stats.LUm - before.LUm) / steps, (Stats.Slt - before.Slt) / steps};
    state.counters["Funs/step"] = StepShares.funs;
    state.counters["Jacs/step"] = StepShares.jacs;
    state.counters["LUm/step"] = StepShares.lum;
    state.counters["Slt/step"] = StepShares.slt;
    state.counters["simulated_s"] = Integrator.Time - AfterTransient.integrator.Time;
}
BENCHMARK(BM_IntegratorStep);

void BM_AdvanceByDefaultTransient(benchmark::State &state) {
    long steps = 0;
    for (auto _ : state) {
        state.PauseTiming();
        StartDefaultModel();
        state.ResumeTiming();
        benchmark::DoNotOptimize(AdvanceBy(DefaultTransient));
        steps += Stats.Steps;
    }
    state.counters["steps"] = static_cast<double>(Stats.Steps);
    state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AdvanceByDefaultTransient)->Unit(benchmark::kMillisecond);

// ---- Step against its parts ------------------------------------------------------------------------------------

// Keeps the time per iteration of every case for the comparison after the runs.
struct KeepingReporter : benchmark::ConsoleReporter {
    std::map<std::string, double> nanoseconds;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration)
                nanoseconds[run.benchmark_name()] = run.GetAdjustedRealTime() *
                                                    (run.time_unit == benchmark::kMillisecond ? 1e6 : 1.0);
        ConsoleReporter::ReportRuns(runs);
    }
};

// The evaluations of an accepted step, beside those of its Jacobians, cost one EvalRates each; its solves one
// SolveLU each; its Jacobians and factorisations are shared with the steps that reuse them.
void CompareStepWithItsParts(const KeepingReporter &reporter) {
    auto cost = [&](const char *name) {
        auto found = reporter.nanoseconds.find(name);
        return found == reporter.nanoseconds.end() ? 0.0 : found->second;
    };
    const double rates = cost("BM_EvalRates"), solve = cost("BM_SolveLU"), factor = cost("BM_BuildAndFactorLU"),
                 jacobian = cost("BM_ComputeJacobian"), step = cost("BM_IntegratorStep");
    if (step == 0.0 || rates == 0.0) return; // a filter left a case out
    const PerStep &s = StepShares;
    const double ownRates = s.funs - 8.0 * s.jacs;
    const double parts = ownRates * rates + s.slt * solve + s.jacs * jacobian + s.lum * factor;
    std::printf("\nAccepted step against its parts, per step of the IntegratorStep case:\n");
    std::printf("  %.3f EvalRates x %.1f ns + %.3f SolveLU x %.1f ns\n", ownRates, rates, s.slt, solve);
    std::printf("  + %.4f ComputeJacobian x %.1f ns + %.4f factorisations x %.1f ns\n", s.jacs, jacobian, s.lum,
                factor);
    std::printf("  (one Jacobian serves %.2f steps, one factorisation %.2f steps)\n", 1.0 / s.jacs, 1.0 / s.lum);
    std::printf("  sum of parts %.1f ns, measured step %.1f ns, ratio %.3f (limit 1.5)\n", parts, step,
                step / parts);
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    TakeSnapshotAfterTransient();
    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    CompareStepWithItsParts(reporter);
    return 0;
}
