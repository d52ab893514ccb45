// The range search and the stretching into the viewing cube, on records set up in memory.
#include "app/ranges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/captured_console.h"

namespace {

struct RangeRun {
    RangeOutcome outcome;
    std::string out; // what the search and the stretching wrote
    std::vector<PointRecord> records;
};

// Searches the first count of records and, when the search finds a range, stretches them.
RangeRun SearchAndStretch(const std::vector<PointRecord> &records, int count) {
    PointSet points;
    points.PointBuffer.reset(new PointRecord[records.size()]);
    std::copy(records.begin(), records.end(), points.PointBuffer.get());
    points.PointCount = count;
    CapturedConsole captured;
    RangeSearch search = FindRanges(points, captured.console());
    if (search.outcome == RangeOutcome::Found) StretchPoints(points, search.ranges, captured.console());
    return {search.outcome, captured.out,
            std::vector<PointRecord>(points.PointBuffer.get(), points.PointBuffer.get() + records.size())};
}

TEST(Ranges, StretchesTheCountedRecordsIntoTheCube) {
    // The fourth record lies beyond the count: it neither widens the ranges nor is stretched.
    RangeRun run = SearchAndStretch({{2, 1e-7f, -1, 1}, {4, 2.5e-5f, -3, 3}, {3, 1e-6f, -2, 2}, {100, 1, 100, 100}}, 3);
    ASSERT_EQ(run.outcome, RangeOutcome::Found);
    EXPECT_EQ(run.out, "Search Max&Min\n"
                       "Min[1]=2.000000E+000 Max[1]=4.000000E+000\n"
                       "Min[5]=1.000000E-007 Max[5]=2.500000E-005\n"
                       "Min[6]=-3.000000E+000 Max[6]=-1.000000E+000\n"
                       "Min[8]=1.000000E+000 Max[8]=3.000000E+000\n"
                       "Stretching\n");
    const float field0[3] = {-0.5f, 0.5f, 0.0f}, field2[3] = {0.5f, -0.5f, 0.0f}, colour[3] = {0.0f, 1.0f, 0.5f};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(run.records[i].v[0], field0[i]) << i;
        EXPECT_EQ(run.records[i].v[2], field2[i]) << i;
        EXPECT_EQ(run.records[i].v[3], colour[i]) << i;
    }
    EXPECT_EQ(run.records[0].v[1], -0.5f);
    EXPECT_EQ(run.records[1].v[1], 0.5f);
    EXPECT_FLOAT_EQ(run.records[2].v[1], static_cast<float>((1e-6f - 1e-7f) / (2.5e-5f - 1e-7f) - 0.5));
    const float raw[4] = {100, 1, 100, 100};
    for (int f = 0; f < 4; f++) EXPECT_EQ(run.records[3].v[f], raw[f]) << f;
}

// One coordinate with a range of 2e-10 is enough; a constant coordinate then goes to the centre of the cube and a
// constant colour to the middle of its scale, with no division by zero.
TEST(Ranges, AFieldWithoutRangeGoesToTheMiddle) {
    RangeRun run = SearchAndStretch({{5, 7, 0, 9}, {5, 7, 2e-10f, 9}}, 2);
    ASSERT_EQ(run.outcome, RangeOutcome::Found);
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(run.records[i].v[0], 0.0f);
        EXPECT_EQ(run.records[i].v[1], 0.0f);
        EXPECT_EQ(run.records[i].v[3], 0.5f);
    }
    EXPECT_EQ(run.records[0].v[2], -0.5f);
    EXPECT_EQ(run.records[1].v[2], 0.5f);
}

// The arithmetic is the same on every machine, to the bit: the factor 1.0 / (max - min) in double, the value times
// it, then -0.5 for a coordinate. So the midpoint of 19.75 to 105.375 lands 2^-54 below 0 (42.8125 times the
// rounded factor is just under one half), where a division would give 0 and single precision -2^-25; and the
// colour 1268.6875 of 997.5 to 1699.8125 keeps the last bit that single precision would lose.
TEST(Ranges, StretchesInDoubleWithTheFactorOfTheRange) {
    RangeRun run =
        SearchAndStretch({{19.75f, 0, 0, 997.5f}, {105.375f, 1, 1, 1699.8125f}, {62.5625f, 0, 0, 1268.6875f}}, 3);
    ASSERT_EQ(run.outcome, RangeOutcome::Found);
    EXPECT_EQ(run.records[2].v[0], -0x1p-54f);
    EXPECT_EQ(run.records[2].v[3], 0x1.8b67p-2f);
}

TEST(Ranges, RefusesSamplesWhoseCoordinatesDoNotVary) {
    struct Case {
        const char *what;
        std::vector<PointRecord> records;
        int count;
        std::string lines; // the four Min/Max lines
    };
    const Case cases[] = {
        {"ranges of 5e-11 in all three coordinates", {{0, 0, 0, 0}, {5e-11f, 5e-11f, 5e-11f, 0}}, 2,
         "Min[1]=0.000000E+000 Max[1]=5.000000E-011\nMin[5]=0.000000E+000 Max[5]=5.000000E-011\n"
         "Min[6]=0.000000E+000 Max[6]=5.000000E-011\nMin[8]=0.000000E+000 Max[8]=0.000000E+000\n"},
        {"only the colour varies", {{1, 2, 3, 0}, {1, 2, 3, 1}, {1, 2, 3, 0.5}}, 3,
         "Min[1]=1.000000E+000 Max[1]=1.000000E+000\nMin[5]=2.000000E+000 Max[5]=2.000000E+000\n"
         "Min[6]=3.000000E+000 Max[6]=3.000000E+000\nMin[8]=0.000000E+000 Max[8]=1.000000E+000\n"},
        {"one counted record: the record beyond it does not count", {{1, 2, 3, 4}, {9, 9, 9, 9}}, 1,
         "Min[1]=1.000000E+000 Max[1]=1.000000E+000\nMin[5]=2.000000E+000 Max[5]=2.000000E+000\n"
         "Min[6]=3.000000E+000 Max[6]=3.000000E+000\nMin[8]=4.000000E+000 Max[8]=4.000000E+000\n"},
        {"no counted record: record 0 is still the start", {{1, 2, 3, 4}, {9, 9, 9, 9}}, 0,
         "Min[1]=1.000000E+000 Max[1]=1.000000E+000\nMin[5]=2.000000E+000 Max[5]=2.000000E+000\n"
         "Min[6]=3.000000E+000 Max[6]=3.000000E+000\nMin[8]=4.000000E+000 Max[8]=4.000000E+000\n"},
    };
    for (const Case &c : cases) {
        RangeRun run = SearchAndStretch(c.records, c.count);
        // The attracting-point line is the program top's, not the search's.
        EXPECT_EQ(run.outcome, RangeOutcome::OnlyAttractingPoint) << c.what;
        EXPECT_EQ(run.out, "Search Max&Min\n" + c.lines) << c.what;
    }
}

} // namespace
