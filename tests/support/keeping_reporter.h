#pragma once
// A benchmark reporter that keeps each case's time, for the ratios a benchmark prints after its runs.
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Keeps each case's real time and processor time: the median over the repetitions when there are several (the
// machine's load then falls on all of them alike, best with --benchmark_enable_random_interleaving), else its one
// time.
struct KeepingReporter : benchmark::ConsoleReporter {
    std::map<std::string, double> milliseconds, cpuMilliseconds;
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
                milliseconds[run.run_name.str()] = run.GetAdjustedRealTime();
                cpuMilliseconds[run.run_name.str()] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};
