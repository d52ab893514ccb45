#include "view/axis_ticks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// At most seven intervals and at least four ticks; the nice steps' mantissas.
const int MaxIntervals = 7;
const int MinTicks = 4;
const double StepMantissas[] = {1, 2, 2.5, 5};
// How far a value may lie outside the range, in steps, and still count as on it: the rounding of low / step, and
// of a range's end read as a float (2.4e-4 as 2.39999994e-4).
const double Slack = 1e-6;
// A tick's mantissa needs few digits (a step's digit, one more for 2.5); more would be the rounding of a range
// too narrow for its values.
const int MaxDecimals = 8;

void Add(AxisTicks &ticks, double value, bool labelled, const char *label) {
    if (ticks.count == MaxAxisTicks) return;
    ticks.value[ticks.count] = value;
    ticks.labelled[ticks.count] = labelled;
    std::snprintf(ticks.label[ticks.count], sizeof ticks.label[0], "%.23s", label);
    ticks.count++;
}

// The number of steps' multiples from low to high.
long long MultiplesWithin(double low, double high, double step, long long *first) {
    *first = static_cast<long long>(std::ceil(low / step - Slack));
    const long long last = static_cast<long long>(std::floor(high / step + Slack));
    return last - *first + 1;
}

// The nice step for the range: the smallest one of at least a seventh of the width, or a smaller one until four
// ticks fit.
double NiceStep(double low, double high) {
    const double raw = (high - low) / MaxIntervals;
    const double decade = std::pow(10.0, std::floor(std::log10(raw)));
    const double scales[3] = {decade / 10, decade, decade * 10};
    double candidates[3 * 4];
    int count = 0;
    for (double scale : scales)
        for (double mantissa : StepMantissas) candidates[count++] = mantissa * scale;
    int chosen = 0;
    while (chosen < count - 1 && candidates[chosen] < raw * (1 - Slack)) chosen++;
    for (; chosen > 0; chosen--) {
        long long first;
        if (MultiplesWithin(low, high, candidates[chosen], &first) >= MinTicks) break;
    }
    return candidates[chosen];
}

// The label of 10^n: "1e-6", and "1" for n = 0.
void DecadeLabel(int n, char text[24]) {
    if (n == 0) std::snprintf(text, 24, "1");
    else std::snprintf(text, 24, "1e%d", n);
}

} // namespace

TickLabel FormatTick(double value, double step) {
    TickLabel label;
    if (value == 0 || !std::isfinite(value) || !(step > 0)) {
        std::snprintf(label.text, sizeof label.text, "%g", value == 0 ? 0.0 : value);
        return label;
    }
    // The step's decade and whether its mantissa is 2.5, which takes one digit more than its decade.
    const int stepDecade = static_cast<int>(std::floor(std::log10(step) + Slack));
    const double mantissa = step / std::pow(10.0, stepDecade);
    const int extra = std::fabs(mantissa - 2.5) < 1e-6 ? 1 : 0;
    char probe[32];
    std::snprintf(probe, sizeof probe, "%.14e", value);
    const int exponent = std::atoi(std::strchr(probe, 'e') + 1);
    int decimals = exponent - stepDecade + extra > 0 ? exponent - stepDecade + extra : 0;
    if (decimals > MaxDecimals) decimals = MaxDecimals;
    char text[48];
    std::snprintf(text, sizeof text, "%.*e", decimals, value);
    char *e = std::strchr(text, 'e');
    int shown = std::atoi(e + 1); // the exponent after rounding (9.96e-7 may become 1.0e-6)
    *e = '\0';
    if (std::strchr(text, '.') != nullptr) {
        char *end = e - 1;
        while (*end == '0') *end-- = '\0';
        if (*end == '.') *end = '\0';
    }
    if (shown == 0) std::snprintf(label.text, sizeof label.text, "%.11s", text);
    else std::snprintf(label.text, sizeof label.text, "%.11se%d", text, shown);
    return label;
}

AxisTicks LinearTicks(double low, double high) {
    AxisTicks ticks;
    ticks.count = 0;
    if (high < low) {
        const double t = low;
        low = high;
        high = t;
    }
    if (!std::isfinite(low) || !std::isfinite(high)) return ticks;
    if (!(high - low > std::fabs(low) * 1e-12)) {
        Add(ticks, low, true, FormatTick(low, std::fabs(low) > 0 ? std::fabs(low) : 1).text);
        return ticks;
    }
    const double step = NiceStep(low, high);
    long long first;
    const long long n = MultiplesWithin(low, high, step, &first);
    for (long long k = first; k < first + n; k++) {
        double value = static_cast<double>(k) * step;
        if (std::fabs(value) < step * Slack) value = 0; // no "-0" and no "1e-22" for the zero of the axis
        Add(ticks, value, true, FormatTick(value, step).text);
    }
    return ticks;
}

AxisTicks DecadeTicks(double low, double high) {
    if (high < low) {
        const double t = low;
        low = high;
        high = t;
    }
    AxisTicks ticks;
    ticks.count = 0;
    if (!std::isfinite(low) || !std::isfinite(high)) return ticks;
    const int first = static_cast<int>(std::ceil(low - Slack)), last = static_cast<int>(std::floor(high + Slack));
    if (last <= first) {
        // Less than two decades: the linear ticks of the values themselves, at their log10.
        const AxisTicks linear = LinearTicks(std::pow(10.0, low), std::pow(10.0, high));
        for (int i = 0; i < linear.count; i++)
            if (linear.value[i] > 0) Add(ticks, std::log10(linear.value[i]), true, linear.label[i]);
        return ticks;
    }
    // Over many decades only every so many is labelled, and the minor steps are left out.
    const int decades = last - first + 1;
    const int every = decades > 9 ? (decades + 7) / 8 : 1;
    for (int n = first - 1; n <= last; n++) {
        if (n >= first && (n - first) % every == 0) {
            char text[24];
            DecadeLabel(n, text);
            Add(ticks, n, true, text);
        }
        if (every > 1) continue;
        for (int m = 2; m <= 9; m++) {
            const double at = n + std::log10(static_cast<double>(m));
            if (at >= low - Slack && at <= high + Slack) Add(ticks, at, false, "");
        }
    }
    return ticks;
}
