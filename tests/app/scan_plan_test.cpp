// The scan's plan: what --scan and --shard accept, the values they give, and the pieces a pool of threads runs.
#include "app/scan_plan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/worker_pool.h"

// The indexes pin one numbering for both families: k0 is 4 and k17 is 21, so c7 at 29 puts c0 at
// 22. That is why k18 must be refused by name: plain offset arithmetic would give it 22, a c
// value. The count rows fix the ends of its range, with 2 and 100000 taken, 1 and 100001 refused.
TEST(ScanPlan, ReadsWhatItNamesAndRefusesTheRest) {
    struct Case {
        const char *text;
        ScanPlanOutcome outcome;
        int valueIndex = 0;
        double low = 0, high = 0;
        int count = 0;
        ScanSpacing spacing = ScanSpacing::Even;
    } cases[] = {
        {"k16=0.01:0.08:300", ScanPlanOutcome::Planned, 20, 0.01, 0.08, 300},
        {"k0=1e-3:1e-1:200:log", ScanPlanOutcome::Planned, 4, 1e-3, 1e-1, 200, ScanSpacing::Log},
        {"c7=1e-14:2e-14:2", ScanPlanOutcome::Planned, 29, 1e-14, 2e-14, 2},
        {"k17=0.08:0.01:100000", ScanPlanOutcome::Planned, 21, 0.08, 0.01, 100000}, // downwards is a range too
        {"k18=0.01:0.08:300", ScanPlanOutcome::UnknownName},
        {"c8=0.01:0.08:300", ScanPlanOutcome::UnknownName},
        {"x16=0.01:0.08:300", ScanPlanOutcome::UnknownName},
        {"k=0.01:0.08:300", ScanPlanOutcome::UnknownName},
        {"k-1=0.01:0.08:300", ScanPlanOutcome::UnknownName},
        {"k16", ScanPlanOutcome::UnknownName},
        {"k16=0.01:0.08", ScanPlanOutcome::NotARange},
        {"k16=0.01::300", ScanPlanOutcome::NotARange},
        {"k16=0,01:0.08:300", ScanPlanOutcome::NotARange},
        {"k16=0.01:inf:300", ScanPlanOutcome::NotARange},
        {"k16=0.01:0.08:300:lin", ScanPlanOutcome::NotARange},
        {"k16=0.01:0.08:1", ScanPlanOutcome::BadCount},
        {"k16=0.01:0.08:100001", ScanPlanOutcome::BadCount},
        {"k16=0.01:0.08:2.5", ScanPlanOutcome::BadCount},
        {"k16=0:0.08:300:log", ScanPlanOutcome::BadLogBound},
        {"k16=0.01:-0.08:300:log", ScanPlanOutcome::BadLogBound},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const ScanPlanRead read = ReadScanPlan(c.text);
        EXPECT_EQ(read.outcome, c.outcome);
        // For a refused text only the outcome is promised here; its plan is left unchecked.
        if (c.outcome != ScanPlanOutcome::Planned) continue;
        EXPECT_EQ(read.plan.valueIndex, c.valueIndex);
        EXPECT_EQ(read.plan.low, c.low);
        EXPECT_EQ(read.plan.high, c.high);
        EXPECT_EQ(read.plan.count, c.count);
        EXPECT_EQ(read.plan.spacing, c.spacing);
    }
}

TEST(ScanPlan, ValuesRunFromTheFirstBoundToTheLast) {
    ScanPlan plan = ReadScanPlan("k16=0.01:0.08:8").plan;
    const double even[8] = {0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08};
    // Eight values make seven steps, (0.08 - 0.01) / 7 = 0.01 each; the comparison allows a few
    // units in the last place for the arithmetic.
    for (int i = 0; i < 8; i++) EXPECT_DOUBLE_EQ(ScanValue(plan, i), even[i]) << i;
    EXPECT_EQ(ScanValue(plan, 7), 0.08); // the bound itself, not a rounding of it

    plan = ReadScanPlan("k16=1e-3:1e-1:5:log").plan;
    // Two decades in four equal steps multiply by the square root of 10 each time, so index 2
    // falls on 1e-2.
    const double decades[5] = {1e-3, 1e-3 * std::sqrt(10.0), 1e-2, 1e-2 * std::sqrt(10.0), 1e-1};
    for (int i = 0; i < 5; i++) EXPECT_NEAR(ScanValue(plan, i), decades[i], 1e-15 * decades[i]) << i;

    RunParameters base = {};
    base.k[16] = 0.04;
    base.c[0] = 1e-6;
    // The scanned value replaces the base's 0.04 with about 1e-2, while the values the scan does
    // not name come through unchanged.
    const RunParameters third = ScanRunParameters(plan, base, 2);
    EXPECT_EQ(third.k[16], ScanValue(plan, 2));
    EXPECT_EQ(third.c[0], 1e-6);
}

// The shards of N together run every value once, and each runs the same values the whole scan would.
TEST(ScanPlan, ShardsTogetherRunEveryValueOnce) {
    // Ten values do not divide evenly by 3 or 7, and 11 shards leave at least one with nothing to
    // run.
    for (int shards : {1, 2, 3, 7, 11}) {
        // A multiset keeps duplicates, so a value run by two shards shows up as a difference; a
        // set would hide it.
        std::multiset<int> indexes;
        for (int shard = 1; shard <= shards; shard++) {
            ScanPlan plan = ReadScanPlan("k16=0.01:0.08:10").plan;
            const std::string text = std::to_string(shard) + "/" + std::to_string(shards);
            ASSERT_TRUE(ReadScanShard(text.c_str(), plan)) << text;
            // Here k counts within the shard, and ShardValueIndex turns it into the index in the
            // whole scan.
            for (int k = 0; k < ShardValueCount(plan); k++) indexes.insert(ShardValueIndex(plan, k));
        }
        std::multiset<int> all;
        for (int i = 0; i < 10; i++) all.insert(i);
        EXPECT_EQ(indexes, all) << shards << " shards";
    }
    ScanPlan plan = {};
    for (const char *wrong : {"0/3", "4/3", "3", "1/0", "a/3", "1/3x", "/3"}) EXPECT_FALSE(ReadScanShard(wrong, plan)) << wrong;
}

namespace {

struct Tally {
    // Indexed directly by piece number, so a run using this tally may have at most 1000 pieces.
    std::atomic<int> runs[1000];
    std::atomic<int> busy{0}, mostBusy{0};
};

void Count(void *context, int k, std::stop_token) {
    Tally &tally = *static_cast<Tally *>(context);
    const int now = tally.busy.fetch_add(1) + 1;
    int most = tally.mostBusy.load();
    // A failed exchange reloads most, so the loop ends once another thread has stored a peak at
    // least as high: with now 3 and most reloaded as 4, nothing is lowered.
    while (now > most && !tally.mostBusy.compare_exchange_weak(most, now)) {
    }
    // Yielding while still counted as busy gives other pieces a chance to overlap, so a pool with
    // too many threads can show in the peak.
    std::this_thread::yield();
    tally.runs[k].fetch_add(1);
    tally.busy.fetch_sub(1);
}

} // namespace

TEST(WorkerPool, RunsEveryPieceOnceOnAtMostTheThreadsAsked) {
    Tally tally;
    for (auto &r : tally.runs) r = 0;
    // The empty stop token can never be triggered, so all 1000 pieces must run; the counts are
    // read as soon as the call returns.
    RunOnWorkers(1000, 4, {}, Count, &tally);
    for (int k = 0; k < 1000; k++) ASSERT_EQ(tally.runs[k].load(), 1) << k;
    EXPECT_LE(tally.mostBusy.load(), 4);

    // Once stop is requested no new piece starts: the ones taken before may end, no more.
    std::stop_source source;
    std::atomic<int> started{0};
    struct Stopping {
        std::stop_source *source;
        std::atomic<int> *started;
    } stopping = {&source, &started};
    RunOnWorkers(
        100000, 3, source.get_token(),
        [](void *context, int k, std::stop_token) {
            auto &s = *static_cast<Stopping *>(context);
            s.started->fetch_add(1);
            if (k == 10) s.source->request_stop();
        },
        &stopping);
    // The bound is loose because the other threads may start pieces before piece 10 gets to its
    // request; ignoring the stop would give 100000.
    EXPECT_LT(started.load(), 100);
}
