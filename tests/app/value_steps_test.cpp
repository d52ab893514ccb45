// Values stepped from the window: the factors against powers worked out another way, steps that cancel giving the
// file's bits, and the echo of a stepped read against a read of the stepped value written into the file.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "app/parameter_file.h"
#include "app/value_steps.h"
#include "support/captured_console.h"
#include "support/run_program.h"

namespace {

enum { K16 = 20, BegRange = 0, DeltaSolve = 2, C4 = 26 };

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Read {
    ParameterFile file;
    std::string out;
};
Read ReadText(const std::string &text, const ValueSteps *steps) {
    FILE *file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    CapturedConsole captured;
    const ParameterFile read = ReadParameterFile(file, "test.dat", captured.console(), steps);
    return {read, captured.out};
}

} // namespace

TEST(ValueSteps, FactorsAreThePowersOfTheSteps) {
    const ValueStep steps[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {7, 0}, {-20, 3}, {3, -5}, {200, 0}};
    for (const ValueStep step : steps) {
        const double power = std::pow(1.1, step.coarse) * std::pow(1.01, step.fine);
        EXPECT_NEAR(StepFactor(step) / power, 1, 1e-13) << step.coarse << " " << step.fine;
    }
    EXPECT_EQ(StepFactor({1, 0}), 1.1);
    EXPECT_EQ(StepFactor({0, 0}), 1.0);
}

// However a value's counts got back to zero, it is the file's own, whatever it is.
TEST(ValueSteps, CountsThatCancelGiveTheFileValueBitForBit) {
    for (const double value : {0.04, 1e-300, 5e9, -0.0, std::nan(""), 3.0000000000000004}) {
        EXPECT_TRUE(SameBits(SteppedValue(value, {0, 0}), value)) << value;
        EXPECT_TRUE(SameBits(SteppedValue(value, {1, 0}), value * 1.1)) << value;
    }
    RunParameters file = {};
    for (int i = 0; i < NumParameterValues; i++)
        if (i != 1) *DoubleValueOf(file, i) = 0.5 + i;
    file.NumPoints = 3000;
    ValueSteps steps = {};
    steps.of[K16] = {1, -2};
    const RunParameters stepped = SteppedParameters(file, steps);
    for (int i = 0; i < NumParameterValues; i++) {
        if (i == 1) continue;
        const double value = DoubleValueOf(std::as_const(file), i);
        const double expected = i == K16 ? value * (1.1 / 1.01 / 1.01) : value;
        EXPECT_NEAR(DoubleValueOf(stepped, i), expected, 1e-15 * expected) << "value " << i;
    }
    EXPECT_EQ(stepped.NumPoints, 3000);
    EXPECT_TRUE(AnyStep(steps));
    steps.of[K16] = {0, 0};
    EXPECT_FALSE(AnyStep(steps));
}

// A read with steps echoes what a read of the file with the stepped values written in their place (as their
// shortest text) echoes, and still gives the file's values.
TEST(ValueSteps, TheEchoOfASteppedReadIsThatOfTheSteppedValuesWrittenOut) {
    const std::string example = ReadWholeFile(std::string(KINOVEX_SOURCE_DIR) + "/examples/kinovex.dat");
    ValueSteps steps = {};
    steps.of[K16] = {1, 0};
    steps.of[BegRange] = {-3, 0};
    steps.of[DeltaSolve] = {0, 2};
    steps.of[C4] = {20, 0};
    const Read stepped = ReadText(example, &steps);
    ASSERT_EQ(stepped.file.outcome, ParameterFileOutcome::Read);
    const Read plain = ReadText(example, nullptr);
    EXPECT_TRUE(SameBits(stepped.file.parameters.k[16], plain.file.parameters.k[16]));
    EXPECT_NE(stepped.out, plain.out);

    const RunParameters values = SteppedParameters(plain.file.parameters, steps);
    std::string edited = example;
    for (const int index : {C4, K16, DeltaSolve, BegRange}) { // from the end, so earlier offsets stay
        char text[40];
        const std::to_chars_result end = std::to_chars(text, text + sizeof text, DoubleValueOf(values, index));
        const ValueSpan span = plain.file.spans[index];
        edited.replace(static_cast<size_t>(span.offset), static_cast<size_t>(span.length), text, end.ptr - text);
    }
    EXPECT_EQ(stepped.out, ReadText(edited, nullptr).out);
}
