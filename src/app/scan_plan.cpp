/*
 * Turns the text of a scan into a plan, and the plan into the parameters of single runs.
 * ReadScanPlan fills in the scanned value, bounds, count and spacing; ReadScanShard then narrows
 * the plan to one process's share. From there ShardValueCount says how many runs there are, and
 * ScanRunParameters builds each from its index through ScanValue. No state is kept between calls.
 */
#include "app/scan_plan.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

enum { FirstRateIndex = 4, FirstConcentrationIndex = FirstRateIndex + NumRateConstants };

// A whole decimal number from low to high, up to (not including) end.
bool ReadWhole(const char *text, const char *end, long low, long high, long *value) {
    // strtol itself would skip leading blanks and take a sign, so the first character must be a
    // digit.
    if (text == end || *text < '0' || *text > '9') return false;
    errno = 0;
    char *stop = nullptr;
    const long number = std::strtol(text, &stop, 10);
    // An overflowing number sets errno; a stop short of end means other characters follow the
    // digits.
    if (stop != end || errno != 0 || number < low || number > high) return false;
    *value = number;
    return true;
}

// A number as the parameter file's reader takes one (strtod's syntax, finite), up to (not including) end.
bool ReadNumber(const char *text, const char *end, double *value) {
    if (text == end) return false;
    char *stop = nullptr;
    *value = std::strtod(text, &stop);
    return stop == end && std::isfinite(*value);
}

// The end of the field that starts at text: the next ':' or the end of the text.
const char *FieldEnd(const char *text) {
    const char *colon = std::strchr(text, ':');
    return colon != nullptr ? colon : text + std::strlen(text);
}

} // namespace

ScanPlanRead ReadScanPlan(const char *text) {
    // The outcome is set ahead to the error of the stage being read, so each early return reports
    // the right one.
    ScanPlanRead read = {ScanPlanOutcome::UnknownName, {}};
    ScanPlan &plan = read.plan;
    const char *equals = std::strchr(text, '=');
    if (equals == nullptr || (text[0] != 'k' && text[0] != 'c')) return read;
    long number = 0;
    const bool rate = text[0] == 'k';
    if (!ReadWhole(text + 1, equals, 0, rate ? NumRateConstants - 1 : NumSpecies - 1, &number)) return read;
    plan.valueIndex = static_cast<int>(number) + (rate ? FirstRateIndex : FirstConcentrationIndex);

    read.outcome = ScanPlanOutcome::NotARange;
    const char *low = equals + 1, *lowEnd = FieldEnd(low);
    if (*lowEnd != ':' || !ReadNumber(low, lowEnd, &plan.low)) return read;
    const char *high = lowEnd + 1, *highEnd = FieldEnd(high);
    if (*highEnd != ':' || !ReadNumber(high, highEnd, &plan.high)) return read;
    const char *count = highEnd + 1, *countEnd = FieldEnd(count);
    plan.spacing = ScanSpacing::Even;
    if (*countEnd == ':') {
        if (std::strcmp(countEnd + 1, "log") != 0) return read;
        plan.spacing = ScanSpacing::Log;
    }
    if (!ReadWhole(count, countEnd, 2, MaxScanValues, &number)) {
        // A count that is a number but out of range is told apart from text that is no range at all.
        char *stop = nullptr;
        std::strtod(count, &stop);
        // "1:2:2.5" and "1:2:1" end here as BadCount, "1:2:x" stays NotARange.
        if (stop == countEnd && count != countEnd) read.outcome = ScanPlanOutcome::BadCount;
        return read;
    }
    plan.count = static_cast<int>(number);
    if (plan.spacing == ScanSpacing::Log && !(plan.low > 0 && plan.high > 0)) {
        read.outcome = ScanPlanOutcome::BadLogBound;
        return read;
    }
    read.outcome = ScanPlanOutcome::Planned;
    return read;
}

bool ScansRateConstant(const ScanPlan &plan) { return plan.valueIndex < FirstConcentrationIndex; }

bool ReadScanShard(const char *text, ScanPlan &plan) {
    const char *slash = std::strchr(text, '/');
    long shard = 0, shards = 0;
    // The number of shards is read first because it is the upper limit for shard; plan stays
    // unchanged on failure.
    if (slash == nullptr || !ReadWhole(slash + 1, slash + std::strlen(slash), 1, MaxScanValues, &shards) ||
        !ReadWhole(text, slash, 1, shards, &shard))
        return false;
    plan.shard = static_cast<int>(shard);
    plan.shards = static_cast<int>(shards);
    return true;
}

double ScanValue(const ScanPlan &plan, int index) {
    // The ends are returned as given, free of rounding, which also keeps a count of 1 from
    // dividing by zero below.
    if (index <= 0) return plan.low;
    if (index >= plan.count - 1) return plan.high;
    const double share = static_cast<double>(index) / (plan.count - 1);
    // Equal ratios between neighbours: 0.01 to 0.08 in 4 values gives 0.01 * 8^(1/3) = 0.02 at
    // index 1.
    if (plan.spacing == ScanSpacing::Log) return plan.low * std::pow(plan.high / plan.low, share);
    return plan.low + (plan.high - plan.low) * share;
}

int ShardValueCount(const ScanPlan &plan) {
    // Without this, shard 3 of 3 over 2 values would get one: -1 / 3 truncates to 0, plus 1.
    if (plan.shard > plan.count) return 0;
    // Ten values in 3 shards give 4, 3 and 3.
    return (plan.count - plan.shard) / plan.shards + 1;
}

RunParameters ScanRunParameters(const ScanPlan &plan, const RunParameters &base, int index) {
    RunParameters p = base;
    *DoubleValueOf(p, plan.valueIndex) = ScanValue(plan, index);
    return p;
}
