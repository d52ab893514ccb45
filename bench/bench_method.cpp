// Work against precision of the integration methods: the default model's run of 100,000 samples 0.1 apart after
// its transient (to t = 11050, as the samples add up), as the program runs it, at each Precision from 1e-5 to
// 1e-11, with each method.
// Every case reports its steps and the error it reached: the largest relative deviation of the final state from
// the Radau reference (tests/support/radau_reference.h). After the runs, a table sets each high-order method's
// time against the built-in method's at the same Precision, and then against the built-in method's at each
// Precision, the high-order method's fastest case whose error is no larger: all from this one run. The
// BM_AcceptedStep cases time one accepted step of each method along the trajectory after the transient.
//   bench_method [--benchmark_filter=...]      (the built-in method alone takes about a minute at 1e-11)
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "sim/integrator.h"
#include "sim/rodas.h"
#include "support/default_model.h"
#include "support/radau_reference.h"

namespace {

const double Precisions[] = {1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10, 1e-11};
const IntegrationMethod Methods[] = {IntegrationMethod::BuiltIn, IntegrationMethod::Rodas5P,
                                     IntegrationMethod::Rodas4};
const int Samples = 100000;
const double SampleSpacing = 0.1;

struct Outcome {
    double milliseconds;
    double error;
    long long steps;
};

// The transient and the samples, as the sampling run advances the solver.
IntegratorStatus LongRun(Solver &s) {
    IntegratorStatus status = AdvanceBy(s, DefaultTransient);
    for (int i = 0; i < Samples && status == IntegratorStatus::Ok; i++) status = AdvanceBy(s, SampleSpacing);
    return status;
}

std::string CaseName(IntegrationMethod method, double precision) {
    char name[64];
    std::snprintf(name, sizeof name, "BM_LongRun/%s/%.0e", NameOfMethod(method), precision);
    return name;
}

void BM_LongRun(benchmark::State &state, IntegrationMethod method, double precision) {
    Solver s = {};
    for (auto _ : state) {
        state.PauseTiming();
        s = DefaultSolver();
        s.Integrator.Tolerance = precision;
        s.Method = method;
        s.Control.RunEnd = DefaultTransient + Samples * SampleSpacing;
        state.ResumeTiming();
        if (LongRun(s) != IntegratorStatus::Ok) {
            state.SkipWithError("the run failed");
            return;
        }
    }
    state.counters["error"] = LargestRelativeDeviation(s.State.y, DefaultAtLongRunEnd);
    state.counters["steps"] = static_cast<double>(s.Stats.Steps);
}

// One accepted step at Precision 1e-9, the steps following one another from the end of the default transient
// (where the run starts again every StepsPerRun steps, so that the steps stay on the attractor's part the long run
// covers).
void BM_AcceptedStep(benchmark::State &state, IntegrationMethod method) {
    const long long StepsPerRun = 100000;
    Solver start = DefaultSolver();
    start.Integrator.Tolerance = 1e-9;
    start.Method = method;
    if (AdvanceBy(start, DefaultTransient) != IntegratorStatus::Ok) {
        state.SkipWithError("the transient failed");
        return;
    }
    // Far beyond where the steps get to, so that the built-in method's steps are not shortened to meet it.
    start.Integrator.TargetTime = DefaultTransient + 1e5;
    Solver s = start;
    long long steps = 0;
    for (auto _ : state) {
        if (++steps % StepsPerRun == 0) {
            state.PauseTiming();
            s = start;
            state.ResumeTiming();
        }
        const IntegratorStatus status = method == IntegrationMethod::BuiltIn ? IntegratorStep(s) : RodasStep(s);
        if (status != IntegratorStatus::Ok) {
            state.SkipWithError("a step failed");
            return;
        }
    }
}

// Keeps each case's time and counters for the table after the runs.
struct KeepingReporter : benchmark::ConsoleReporter {
    std::map<std::string, Outcome> outcomes;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || !run.counters.count("error")) continue;
            Outcome &o = outcomes[run.benchmark_name()];
            o.milliseconds = run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond ? 1.0 : 1e-6);
            o.error = run.counters.at("error").value;
            o.steps = static_cast<long long>(run.counters.at("steps").value);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void WriteTable(const KeepingReporter &reporter) {
    std::printf("\nWork against precision, 100,000 samples (t = 11050), error against the Radau reference:\n");
    std::printf("  %-9s %-8s %12s %10s %12s %14s\n", "Precision", "method", "error", "steps", "time ms",
                "time/built-in");
    for (double precision : Precisions) {
        const auto builtIn = reporter.outcomes.find(CaseName(IntegrationMethod::BuiltIn, precision));
        for (IntegrationMethod method : Methods) {
            const auto found = reporter.outcomes.find(CaseName(method, precision));
            if (found == reporter.outcomes.end()) continue;
            const Outcome &o = found->second;
            std::printf("  %-9.0e %-8s %12.2e %10lld %12.1f", precision, NameOfMethod(method), o.error, o.steps,
                        o.milliseconds);
            if (method != IntegrationMethod::BuiltIn && builtIn != reporter.outcomes.end())
                std::printf(" %14.4f", o.milliseconds / builtIn->second.milliseconds);
            std::printf("\n");
        }
    }
    std::printf("\nAt an error no larger than the built-in method's: the fastest case of each high-order method\n");
    std::printf("  %-9s %12s %-8s %-9s %12s %14s\n", "built-in", "error", "method", "Precision", "error",
                "time/built-in");
    for (double precision : Precisions) {
        const auto builtIn = reporter.outcomes.find(CaseName(IntegrationMethod::BuiltIn, precision));
        if (builtIn == reporter.outcomes.end()) continue;
        for (IntegrationMethod method : Methods) {
            if (method == IntegrationMethod::BuiltIn) continue;
            const Outcome *fastest = nullptr;
            double fastestPrecision = 0.0;
            for (double candidate : Precisions) {
                const auto found = reporter.outcomes.find(CaseName(method, candidate));
                if (found == reporter.outcomes.end() || found->second.error > builtIn->second.error) continue;
                if (fastest == nullptr || found->second.milliseconds < fastest->milliseconds) {
                    fastest = &found->second;
                    fastestPrecision = candidate;
                }
            }
            std::printf("  %-9.0e %12.2e %-8s", precision, builtIn->second.error, NameOfMethod(method));
            if (fastest == nullptr)
                std::printf(" %-9s\n", "none");
            else
                std::printf(" %-9.0e %12.2e %14.4f\n", fastestPrecision, fastest->error,
                            fastest->milliseconds / builtIn->second.milliseconds);
        }
    }
}

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    for (double precision : Precisions)
        for (IntegrationMethod method : Methods)
            benchmark::RegisterBenchmark(CaseName(method, precision).c_str(), BM_LongRun, method, precision)
                ->Unit(benchmark::kMillisecond);
    for (IntegrationMethod method : Methods)
        benchmark::RegisterBenchmark((std::string("BM_AcceptedStep/") + NameOfMethod(method)).c_str(),
                                     BM_AcceptedStep, method);
    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    WriteTable(reporter);
    return 0;
}
