// Costs of the simulation core on the default model: the pieces of a step, one accepted step, and the default
// transient. After the runs, the cost of an accepted step is set against the sum of its parts, with the number of
// evaluations, solves, Jacobians and factorisations per step taken from the counters of the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "sim/integrator.h"
#include "sim/lu.h"
#include "sim/lu_solve.h"
#include "sim/model.h"
#include "sim/solver_stats.h"
#include "support/default_model.h"

namespace {

// ---- The pieces ------------------------------------------------------------------------------------------------
// Every case starts from its own copy of the simulation after the default transient.

void BM_EvalRates(benchmark::State &state, const Solver &afterTransient) {
    const Solver s = afterTransient;
    double f[NumSpecies];
    for (auto _ : state) {
        EvalRates(s.Constants, s.State.y, f);
        benchmark::DoNotOptimize(f);
        benchmark::ClobberMemory();
    }
}

void BM_SolveLU(benchmark::State &state, const Solver &afterTransient) {
    Solver s = afterTransient;
    double v[NumSpecies];
    for (auto _ : state) {
        for (int i = 0; i < NumSpecies; i++) v[i] = s.Integrator.Rates[i]; // the same right-hand side every time
        SolveLU(s.Linear, s.Stats, v);
        benchmark::DoNotOptimize(v);
        benchmark::ClobberMemory();
    }
}

// Solves in a row, each waiting for the one before, as the stages of a step run them (inline, the vector in
// registers from one solve to the next): the right-hand side is the same rates every time, made to depend on the
// previous solution by adding it times zero (the eight products and sums this adds, about 2 ns, count as part
// of the solve).
void BM_SolveLUChained(benchmark::State &state, const Solver &afterTransient) {
    Solver s = afterTransient;
    double v[NumSpecies] = {};
    for (auto _ : state) {
#pragma GCC unroll 8
        for (int i = 0; i < NumSpecies; i++) v[i] = s.Integrator.Rates[i] + v[i] * 0.0;
        SubstituteFactors(s.Linear, v);
        benchmark::DoNotOptimize(v[0]);
    }
}

void BM_BuildAndFactorLU(benchmark::State &state, const Solver &afterTransient) {
    Solver s = afterTransient;
    const double hgamma = s.Integrator.StepSize * 0.39735167201943117;
    for (auto _ : state) {
        BuildIterationMatrix(s.Linear, s.Integrator.Jacobian, hgamma, s.Integrator.Lanes);
        benchmark::DoNotOptimize(FactorLU(s.Linear, s.Stats, s.Integrator.Lanes));
        benchmark::ClobberMemory();
    }
}

void BM_ComputeJacobian(benchmark::State &state, const Solver &afterTransient) {
    Solver s = afterTransient;
    for (auto _ : state) {
        ComputeJacobian(s);
        benchmark::ClobberMemory();
    }
}

// ---- A step and the transient ----------------------------------------------------------------------------------

// Accepted steps along the limit cycle from the end of the transient, with Jacobians, factorisations and
// rejections as they come (the target is far away, so no step is fitted).
void BM_IntegratorStep(benchmark::State &state, const Solver &afterTransient) {
    Solver s = afterTransient;
    s.Integrator.TargetTime = 1e12;
    for (auto _ : state) benchmark::DoNotOptimize(IntegratorStep(s));
    const SolverStats &before = afterTransient.Stats;
    const double steps = s.Stats.Steps - before.Steps;
    state.counters["Funs/step"] = (s.Stats.Funs - before.Funs) / steps;
    state.counters["Jacs/step"] = (s.Stats.Jacs - before.Jacs) / steps;
    state.counters["LUm/step"] = (s.Stats.LUm - before.LUm) / steps;
    state.counters["Slt/step"] = (s.Stats.Slt - before.Slt) / steps;
    state.counters["simulated_s"] = s.Integrator.Time - afterTransient.Integrator.Time;
}

// A new simulation for every iteration, made outside the timing.
void BM_AdvanceByDefaultTransient(benchmark::State &state) {
    long long steps = 0, stepsPerRun = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Solver s = DefaultSolver();
        state.ResumeTiming();
        benchmark::DoNotOptimize(AdvanceBy(s, DefaultTransient));
        stepsPerRun = s.Stats.Steps;
        steps += stepsPerRun;
    }
    state.counters["steps"] = static_cast<double>(stepsPerRun);
    state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
}

// ---- Step against its parts ------------------------------------------------------------------------------------

// Keeps the time per iteration of every case, and the counters of the step case, for the comparison after the
// runs.
struct KeepingReporter : benchmark::ConsoleReporter {
    std::map<std::string, double> nanoseconds;
    std::map<std::string, double> stepShares;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            nanoseconds[run.benchmark_name()] =
                run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond ? 1e6 : 1.0);
            if (run.benchmark_name() == "BM_IntegratorStep")
                for (const auto &[name, counter] : run.counters) stepShares[name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// The evaluations of an accepted step, beside those of its Jacobians, cost one EvalRates each; its solves one
// chained SolveLU each (a stage cannot start before the solve of the one before has ended, so a solve costs the
// step its whole latency, while the independent solves of BM_SolveLU overlap one another); its Jacobians and
// factorisations are shared with the steps that reuse them.
void CompareStepWithItsParts(const KeepingReporter &reporter) {
    auto find = [](const std::map<std::string, double> &values, const char *name) {
        auto found = values.find(name);
        return found == values.end() ? 0.0 : found->second;
    };
    auto cost = [&](const char *name) { return find(reporter.nanoseconds, name); };
    const double rates = cost("BM_EvalRates"), solve = cost("BM_SolveLUChained"), factor = cost("BM_BuildAndFactorLU"),
                 jacobian = cost("BM_ComputeJacobian"), step = cost("BM_IntegratorStep");
    if (step == 0.0 || rates == 0.0 || solve == 0.0) return; // a filter left a case out
    const double funs = find(reporter.stepShares, "Funs/step"), jacs = find(reporter.stepShares, "Jacs/step"),
                 lum = find(reporter.stepShares, "LUm/step"), slt = find(reporter.stepShares, "Slt/step");
    const double ownRates = funs - 8.0 * jacs;
    const double parts = ownRates * rates + slt * solve + jacs * jacobian + lum * factor;
    std::printf("\nAccepted step against its parts, per step of the IntegratorStep case:\n");
    std::printf("  %.3f EvalRates x %.1f ns + %.3f chained SolveLU x %.1f ns\n", ownRates, rates, slt, solve);
    std::printf("  + %.4f ComputeJacobian x %.1f ns + %.4f factorisations x %.1f ns\n", jacs, jacobian, lum,
                factor);
    std::printf("  (one Jacobian serves %.2f steps, one factorisation %.2f steps)\n", 1.0 / jacs, 1.0 / lum);
    std::printf("  sum of parts %.1f ns, measured step %.1f ns, ratio %.3f\n", parts, step,
                step / parts);
    const double independent = cost("BM_SolveLU");
    if (independent == 0.0) return;
    std::printf("  with independent solves (%.1f ns each) the sum is %.1f ns, ratio %.3f\n", independent,
                parts - slt * (solve - independent), step / (parts - slt * (solve - independent)));
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Solver afterTransient = DefaultSolver();
    if (AdvanceBy(afterTransient, DefaultTransient) != IntegratorStatus::Ok) {
        std::fprintf(stderr, "The default transient failed.\n");
        return 1;
    }
    benchmark::RegisterBenchmark("BM_EvalRates", BM_EvalRates, afterTransient);
    benchmark::RegisterBenchmark("BM_SolveLU", BM_SolveLU, afterTransient);
    benchmark::RegisterBenchmark("BM_SolveLUChained", BM_SolveLUChained, afterTransient);
    benchmark::RegisterBenchmark("BM_BuildAndFactorLU", BM_BuildAndFactorLU, afterTransient);
    benchmark::RegisterBenchmark("BM_ComputeJacobian", BM_ComputeJacobian, afterTransient);
    // The SSE2 kernels that processors without AVX run, where the first step chose the AVX ones.
    Solver twoLanes = afterTransient;
    twoLanes.Integrator.Lanes = KernelLanes::Two;
    benchmark::RegisterBenchmark("BM_BuildAndFactorLUTwoLanes", BM_BuildAndFactorLU, twoLanes);
    benchmark::RegisterBenchmark("BM_ComputeJacobianTwoLanes", BM_ComputeJacobian, twoLanes);
    // The one-lane (scalar) kernels, which a build without the x86-64 vector kernels runs.
    Solver oneLane = afterTransient;
    oneLane.Integrator.Lanes = KernelLanes::One;
    benchmark::RegisterBenchmark("BM_BuildAndFactorLUOneLane", BM_BuildAndFactorLU, oneLane);
    benchmark::RegisterBenchmark("BM_ComputeJacobianOneLane", BM_ComputeJacobian, oneLane);
    benchmark::RegisterBenchmark("BM_IntegratorStep", BM_IntegratorStep, afterTransient);
    benchmark::RegisterBenchmark("BM_IntegratorStepTwoLanes", BM_IntegratorStep, twoLanes);
    benchmark::RegisterBenchmark("BM_IntegratorStepOneLane", BM_IntegratorStep, oneLane);
    benchmark::RegisterBenchmark("BM_AdvanceByDefaultTransient", BM_AdvanceByDefaultTransient)
        ->Unit(benchmark::kMillisecond);
    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    CompareStepWithItsParts(reporter);
    return 0;
}
