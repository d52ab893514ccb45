// The nudge keys' choice and texts: the order k and K go through the values, and how the chosen value is named.
#include <gtest/gtest.h>

#include <string>

#include "main/nudge.h"

namespace {

// The default file's values where the names below are read: k[16] = 0.04, c[0] = 1e-6, DeltaSolve 0.1,
// BegRange 1050.
RunParameters DefaultValues() {
    RunParameters p = {};
    p.BegRange = 1050;
    p.DeltaSolve = 0.1;
    p.k[0] = 0.72;
    p.k[16] = 0.04;
    p.c[0] = 1e-6;
    p.c[7] = 1e-12;
    return p;
}

std::string ChosenAfter(const std::string &keys, const ValueSteps &steps = {}, bool ofTheFile = false) {
    Nudging nudging;
    for (const char key : keys) ChooseValue(nudging, key == 'k' ? 1 : -1);
    return ChosenTextOf(nudging, steps, DefaultValues(), ofTheFile).text;
}

} // namespace

TEST(Nudging, KAndKGoThroughTheValuesInTheirOrderAndRoundAgain) {
    const struct {
        std::string keys;
        const char *chosen;
    } cases[] = {
        {"", ""},
        {"k", "k[0] = 7.200000E-001 (x1.00)"},
        {std::string(17, 'k'), "k[16] = 4.000000E-002 (x1.00)"},
        {std::string(19, 'k'), "c[0] = 1.000000E-006 (x1.00)"},
        {std::string(27, 'k'), "DeltaSolve = 1.000000E-001 (x1.00)"},
        {std::string(28, 'k'), "BegRange = 1.050000E+003 (x1.00)"},
        {std::string(29, 'k'), "k[0] = 7.200000E-001 (x1.00)"},
        {"K", "BegRange = 1.050000E+003 (x1.00)"},
        {"KKK", "c[7] = 1.000000E-012 (x1.00)"},
        {"KKKkk", "BegRange = 1.050000E+003 (x1.00)"},
    };
    for (const auto &c : cases) EXPECT_EQ(ChosenAfter(c.keys), c.chosen) << c.keys;
}

// Each press steps the chosen value only; the text gives the stepped value and the factor from the file's.
TEST(Nudging, StepsChangeTheChosenValueAndItsText) {
    Nudging nudging;
    ValueSteps steps = {};
    EXPECT_FALSE(StepChosen(nudging, steps, false, 1)) << "a step before a value is chosen";
    for (int i = 0; i < 17; i++) ChooseValue(nudging, 1);
    ASSERT_TRUE(StepChosen(nudging, steps, false, 1));
    EXPECT_STREQ(ChosenTextOf(nudging, steps, DefaultValues(), false).text, "k[16] = 4.400000E-002 (x1.10)");
    EXPECT_STREQ(ChosenTextOf(nudging, steps, DefaultValues(), true).text,
                 "k[16] = 4.400000E-002 (x1.10 of the file's)");
    const struct {
        bool fine;
        int direction;
        const char *chosen;
    } presses[] = {
        {false, -1, "k[16] = 4.000000E-002 (x1.00)"}, {false, -1, "k[16] = 3.636364E-002 (x0.91)"},
        {true, 1, "k[16] = 3.672727E-002 (x0.92)"},   {true, -1, "k[16] = 3.636364E-002 (x0.91)"},
    };
    for (const auto &p : presses) {
        ASSERT_TRUE(StepChosen(nudging, steps, p.fine, p.direction));
        EXPECT_STREQ(ChosenTextOf(nudging, steps, DefaultValues(), false).text, p.chosen);
    }
    for (int i = 0; i < NumParameterValues; i++) {
        if (i == 20) continue; // k[16]
        EXPECT_TRUE(steps.of[i].coarse == 0 && steps.of[i].fine == 0) << "value " << i;
    }
    // A small factor in the E format: python3 -c "print('%.6E' % (0.04 / 1.1**61), '%.2E' % (1 / 1.1**61))"
    for (int i = 0; i < 60; i++) ASSERT_TRUE(StepChosen(nudging, steps, false, -1));
    EXPECT_STREQ(ChosenTextOf(nudging, steps, DefaultValues(), false).text, "k[16] = 1.194280E-004 (x2.99E-003)");
}
