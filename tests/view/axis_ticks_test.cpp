// The ticks of the axes with numbers: nice values worked out by hand for ranges of the example attractors and for
// each kind of step, their compact labels, and the decades of a log axis.
#include "view/axis_ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Labels(const AxisTicks &ticks) {
    std::vector<std::string> labels;
    for (int i = 0; i < ticks.count; i++) labels.push_back(ticks.label[i]);
    return labels;
}

} // namespace

TEST(AxisTicks, LinearAxesGetFourToEightNiceValues) {
    struct Case {
        const char *what;
        double low, high;
        std::vector<std::string> labels;
    } cases[] = {
        // Br- of the default attractor: steps of 1e-6, the smallest nice step of at least a seventh of the width.
        {"Br- of the limit cycle", 3.31e-7, 6.82e-6, {"1e-6", "2e-6", "3e-6", "4e-6", "5e-6", "6e-6"}},
        // Ce(IV): steps of 2e-5, one digit more than the decade of the values.
        {"Ce(IV) of the limit cycle", 1.20e-4, 2.39e-4, {"1.2e-4", "1.4e-4", "1.6e-4", "1.8e-4", "2e-4", "2.2e-4"}},
        {"given high to low", 2.39e-4, 1.20e-4, {"1.2e-4", "1.4e-4", "1.6e-4", "1.8e-4", "2e-4", "2.2e-4"}},
        // A step of 2.5e-6 takes a digit more than its decade where the value needs it.
        {"steps of 2.5", 0, 1.6e-5, {"0", "2.5e-6", "5e-6", "7.5e-6", "1e-5", "1.25e-5", "1.5e-5"}},
        // Steps of 0.5 would give three ticks only: the next smaller step, 0.25, gives seven.
        {"at least four ticks", 0.1, 1.92, {"2.5e-1", "5e-1", "7.5e-1", "1", "1.25", "1.5", "1.75"}},
        {"across zero", -3e-3, 4.5e-3, {"-2e-3", "0", "2e-3", "4e-3"}},
        {"one value", 5e-6, 5e-6, {"5e-6"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const AxisTicks ticks = LinearTicks(c.low, c.high);
        EXPECT_EQ(Labels(ticks), c.labels);
        for (int i = 0; i < ticks.count; i++) {
            EXPECT_TRUE(ticks.labelled[i]);
            EXPECT_NEAR(ticks.value[i], std::stod(ticks.label[i]), 1e-12 * std::fabs(c.high - c.low));
        }
    }
}

TEST(AxisTicks, LogAxesGetTheirDecadesWithTheMinorSteps) {
    // 1e-9 to 1e-3: seven decades, labelled, and the eight minor steps of each of the six decades between them.
    const AxisTicks ticks = DecadeTicks(-9, -3);
    std::vector<std::string> decades;
    int minor = 0;
    for (int i = 0; i < ticks.count; i++) {
        if (ticks.labelled[i]) {
            decades.push_back(ticks.label[i]);
            EXPECT_EQ(ticks.value[i], std::round(ticks.value[i]));
        } else {
            minor++;
            EXPECT_STREQ(ticks.label[i], "");
        }
        if (i > 0) {
            EXPECT_LT(ticks.value[i - 1], ticks.value[i]);
        }
    }
    EXPECT_EQ(decades, (std::vector<std::string>{"1e-9", "1e-8", "1e-7", "1e-6", "1e-5", "1e-4", "1e-3"}));
    EXPECT_EQ(minor, 6 * 8);

    // Within one decade the values themselves are ticked, at their log10.
    const AxisTicks narrow = DecadeTicks(std::log10(3.2e-7), std::log10(6.3e-7));
    EXPECT_EQ(Labels(narrow), (std::vector<std::string>{"3.5e-7", "4e-7", "4.5e-7", "5e-7", "5.5e-7", "6e-7"}));
    EXPECT_NEAR(narrow.value[1], std::log10(4e-7), 1e-12);

    // Twenty decades: every third decade labelled, no minor steps.
    EXPECT_EQ(Labels(DecadeTicks(-20, -1)),
              (std::vector<std::string>{"1e-20", "1e-17", "1e-14", "1e-11", "1e-8", "1e-5", "1e-2"}));
}
