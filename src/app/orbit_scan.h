#pragma once
// A scan over one constant of the parameter file: one simulation per value, on a pool of threads, each the run a
// file with that value written in would be, its maxima kept and classified. Its columns are filled as their runs
// end, so that another thread (the window's) may show those done while the rest run. A scan that follows its
// values (plan.follow) runs two chains instead, up and down, each value from its neighbour's last state.
#include <atomic>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

#include "app/console.h"
#include "app/parameter_file.h"
#include "app/scan_plan.h"
#include "app/scan_table.h"

// One value's run: parameters as a single run of them is made, integrated as that run is (the same transient and
// the same intervals between samples, none of them stored), the maxima of species kept in column with their class,
// and, when ended is given, the state at the run's end there. A run that fails has its message in column
// (column.failed). Returns false when stop ended it first: column is then incomplete.
[[nodiscard]] bool RunScanValue(const RunParameters &parameters, int species, std::stop_token stop,
                                OrbitColumn &column, StateVector *ended = nullptr);

struct OrbitScan {
    ScanPlan plan;
    RunParameters base; // the file's parameters, which each value changes in one place
    int species;        // whose maxima are kept
    int jobs;           // threads at most (2 when following: one for each chain)
    // One column for each value of the shard, in its order; column k is complete once finished[k] is set
    // (release), and is not written after that. Following, the up chain's columns by index, then the down chain's
    // by index (ChainColumn).
    std::vector<OrbitColumn> columns;
    std::vector<StateVector> starts; // following: the state column k's run started from, set before finished[k]
    std::unique_ptr<std::atomic<bool>[]> finished;
    std::atomic<int> finishedCount{0};
    // The progress on the diagnostics, written by whichever worker ends a value.
    std::mutex progressLock;
    double started = 0;  // seconds of the steady clock at the scan's start
    double shownAt = 0;  // when the progress was last drawn on a terminal
    int tenthsShown = 0; // tenths of the values whose line has been written where the diagnostics are no terminal
};

// Sets scan up for the shard's values of plan over base.
void PrepareScan(OrbitScan &scan, const ScanPlan &plan, const RunParameters &base, int species, int jobs);

// Following: the column of the value at index in the up or the down chain.
inline int ChainColumn(const ScanPlan &plan, ScanDirection direction, int index) {
    return direction == ScanDirection::Down ? plan.count + index : index;
}

// The parameters column k's run started from: the file's with the value set and, following, the state it
// started from as its initial concentrations. Following, column k must be finished.
RunParameters ColumnRunParameters(const OrbitScan &scan, int k);

enum class [[nodiscard]] ScanEnd { Complete, Stopped };

// Runs every value of the scan, writing the progress on console's diagnostics: values done of all, and the time
// to go. Following, the up chain runs from the first value to the last and the down chain from the last to the
// first, on a thread each (one after the other with one job): the first value of each starts from the file's
// initial state, as in a scan of fresh starts, every other from the state its neighbour in the chain ended in,
// or afresh again after a neighbour that failed. Returns once all have run, or once stop is requested and the values in progress have stopped (within the
// few milliseconds of the integrator's look at its run).
ScanEnd RunScan(OrbitScan &scan, std::stop_token stop, const Console &console);

// Writes the scan's table of the values done, in the scan's order, to path, through the file replacement; with
// stopped, the row that says so. Returns 0, or the errno of the failure (the earlier file is then as it was).
[[nodiscard]] int SaveScanTable(OrbitScan &scan, bool stopped, const char *path);
