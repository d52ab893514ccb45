#pragma once
// A scan over one value of the parameter file (--scan k16=0.01:0.08:300, --shard I/N): which value it changes, the
// values it gives it, and which of them this process runs. Each value is worked out from its index alone, so that
// shards on other machines run exactly the values the whole scan would.
#include "app/parameter_file.h"

// The most values one scan takes.
enum { MaxScanValues = 100000 };

enum class ScanSpacing { Even, Log };

struct ScanPlan {
    int valueIndex;      // the value changed, in the parameter file's order (k[N] is 4 + N, c[N] is 22 + N)
    double low, high;    // the first and the last value
    int count;           // values from low to high, 2 to MaxScanValues
    ScanSpacing spacing; // evenly spaced, or evenly in their logarithm
    int shard = 1;       // this process runs the values shard - 1, shard - 1 + shards, ... (1 of 1: all)
    int shards = 1;
    bool follow = false; // each value starts from its neighbour's last state, up and down (the whole scan alone)
};

enum class [[nodiscard]] ScanPlanOutcome {
    Planned,
    UnknownName, // not kN (0 to 17) or cN (0 to 7) before the '='
    NotARange,   // not LOW:HIGH:COUNT or LOW:HIGH:COUNT:log after it
    BadCount,    // COUNT is not a whole number from 2 to MaxScanValues
    BadLogBound, // :log with a bound that is zero or negative
};

struct ScanPlanRead {
    ScanPlanOutcome outcome;
    ScanPlan plan;
};

// Reads "kN=LOW:HIGH:COUNT" or "cN=LOW:HIGH:COUNT:log"; the numbers as the parameter file writes them.
ScanPlanRead ReadScanPlan(const char *text);

// The scan changes a rate constant (kN), not an initial concentration (cN).
bool ScansRateConstant(const ScanPlan &plan);

// Reads "I/N", 1 <= I <= N, into plan's shard and shards; false when the text is not that.
[[nodiscard]] bool ReadScanShard(const char *text, ScanPlan &plan);

// The value of index (0 to count - 1): low, high, and between them evenly or evenly in the logarithm.
double ScanValue(const ScanPlan &plan, int index);

// How many values this shard runs, and the index of its k-th one.
int ShardValueCount(const ScanPlan &plan);
inline int ShardValueIndex(const ScanPlan &plan, int k) { return plan.shard - 1 + k * plan.shards; }

// The parameters of the run at index: base with the scanned value set.
RunParameters ScanRunParameters(const ScanPlan &plan, const RunParameters &base, int index);
