#include <gtest/gtest.h>

#include <cmath>

#include "sim/model.h"
#include "support/case_name.h"

namespace {

struct RatesCase {
    const char *name;
    double k[NumRateConstants];
    double y[NumSpecies];
    double f[NumSpecies];
};

// f computed by hand from the eleven terms. The second case gives every constant a different value, so a
// constant used in the wrong place shows.
const RatesCase RatesCases[] = {
    {"ZeroStateIsARestPoint",
     {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3},
     {0, 0, 0, 0, 0, 0, 0, 0},
     {0, 0, 0, 0, 0, 0, 0, 0}},
    {"AllOnes",
     {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
     {1, 1, 1, 1, 1, 1, 1, 1},
     {1, -4, 2, 1, -2, -1, -1, 0}},
    {"DistinctConstants",
     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17},
     {1, 2, 3, 4, 5, 6, 7, 8},
     {1733, 14, -124, -238, -730, -645, 617, -877}},
};

struct EvalRatesTable : ::testing::TestWithParam<RatesCase> {};

TEST_P(EvalRatesTable, GivesTheHandComputedRates) {
    const RatesCase &c = GetParam();
    RateConstants constants = {};
    for (int i = 0; i < NumRateConstants; i++) constants.k[i] = c.k[i];
    double f[NumSpecies];
    for (double &v : f) v = std::nan(""); // every component must be written
    EvalRates(constants, c.y, f);
    for (int i = 0; i < NumSpecies; i++) EXPECT_EQ(f[i], c.f[i]) << "f[" << i << "]";
}

INSTANTIATE_TEST_SUITE_P(Model, EvalRatesTable, ::testing::ValuesIn(RatesCases), CaseName<RatesCase>);

// With y[4] = k[15] no Ce(III) is left: the forward half of w4 vanishes and only -k[13]*y[1]*y[4] remains. With
// every other term switched off (only k[3], k[13], k[15] nonzero), f[1] = w4, f[3] = -w4, f[4] = w4.
TEST(Model, NoCeriumIIILeavesOnlyTheReverseOfW4) {
    RateConstants constants = {};
    constants.k[3] = 4.8e4;
    constants.k[13] = 8900;
    constants.k[15] = 5e-3;
    const double y[NumSpecies] = {0, 2e-8, 0, 3e-10, 5e-3, 0, 0, 0};
    double f[NumSpecies];
    EvalRates(constants, y, f);
    const double w4 = -8900 * 2e-8 * 5e-3;
    EXPECT_DOUBLE_EQ(f[1], w4);
    EXPECT_DOUBLE_EQ(f[3], -w4);
    EXPECT_DOUBLE_EQ(f[4], w4);
    for (int i : {0, 2, 5, 6, 7}) EXPECT_EQ(f[i], 0.0) << "f[" << i << "]";
}

} // namespace
