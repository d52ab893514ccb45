// The point-file number reader against fscanf("%le") itself: same acceptance, same characters taken, same bits.
#include "app/number_scan.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

namespace {

struct Scanned {
    bool ok;
    long taken; // characters consumed
    double value;
};

// What fscanf makes of text: whether it converts, how far it reads, and the value.
Scanned ByFscanf(const std::string &text) {
    FILE *stream = fmemopen(const_cast<char *>(text.data()), text.size(), "r");
    double value = 0;
    int converted = std::fscanf(stream, "%le", &value);
    long taken = std::ftell(stream);
    std::fclose(stream);
    return {converted == 1, taken, converted == 1 ? value : 0.0};
}

Scanned ByReader(const std::string &text, size_t length, bool atEnd) {
    NumberScan scan = ScanNumber(text.data(), text.data() + length, atEnd, true);
    EXPECT_NE(scan.result, NumberCutOff) << "'" << text << "' complete, yet cut off";
    return {scan.result == NumberScanned, scan.next - text.data(), scan.result == NumberScanned ? scan.value : 0.0};
}

// Compares the reader on the whole text, and on every prefix of it as if more text were still to come: a prefix
// either asks for more text or gives the very result of the whole.
void ExpectLikeFscanf(const std::string &text) {
    Scanned expected = ByFscanf(text);
    Scanned got = ByReader(text, text.size(), true);
    ASSERT_EQ(got.ok, expected.ok) << "'" << text << "'";
    if (!expected.ok) return;
    EXPECT_EQ(got.taken, expected.taken) << "'" << text << "'";
    EXPECT_EQ(std::memcmp(&got.value, &expected.value, sizeof(double)), 0)
        << "'" << text << "': " << got.value << " against " << expected.value;
    for (size_t length = 1; length < text.size(); length++) {
        NumberScan part = ScanNumber(text.data(), text.data() + length, false, true);
        if (part.result == NumberCutOff) continue;
        ASSERT_EQ(part.result, NumberScanned) << "'" << text << "' cut to " << length;
        EXPECT_EQ(part.next - text.data(), expected.taken) << "'" << text << "' cut to " << length;
        EXPECT_EQ(std::memcmp(&part.value, &expected.value, sizeof(double)), 0) << "'" << text << "' cut to " << length;
    }
}

TEST(NumberScan, TrickyInputsGoLikeFscanf) {
    const char *inputs[] = {
        "0", "-0", "+0", "1", "-1", "+1", "1.", ".5", "-.5", "+.5e-3", "5.25", "1e5", "1E5", "1e+5", "1E-5",
        "1e", "1e+", "1e-", "1ex", "1e+x", "1e5e3", "1e5.5", "1e+-5", "1e5+", "1.2.3", "1-2", "1+2", "1,2", "1_000",
        "0e", "0e5", "0.e", "00.5", "00x1", ".", "-", "+", "+-1", "--1", ".e", "-.e1", "e5", "x",
        "0x", "0X", "-0x", "+0x", "0xg", "0x.", "-0x.", "+0x.g", "0x.p1", "0xp3", "0x+1", "0x-1", "0x1", "-0x1",
        "0x1p", "0x1P", "0x1p-", "0x1p3", "0X1P+2", "0x.8", "0x.1p+", "0xe", "0x1e+5", "0x1.", "0x1.8p1.5",
        "0x1.2.3", "0x0.", "0x1.fffffffffffffp1023", "0x1p-1074", "0x1p-1080", "0x1p1024",
        "inf", "-inf", "+inf", "INF", "iNf", "infx", "inf ", "in", "inx", "i", "infin", "infinx", "infinit",
        "infinity", "INFINITY", "-INFinity", "iNfInItY", "infinityx", "infinity5",
        "nan", "-nan", "+nan", "NaN", "nAn", "nan(", "nan()", "nan(abc)", "nan(abc", "NaN(0x12)", "nanx", "n", "na",
        "1e400", "-1e400", "1e-400", "4.9e-324", "2.4e-324", "2.5e-324", "2.2250738585072011e-308",
        "1.7976931348623157e308", "1.7976931348623159e308", "1.5e+0010", "9007199254740993",
        "0.0000000000000000000000000000001e31", "123456789012345678901234567890", "1e-5 2", "3\t4",
        "2.47032822920623272088e-324", "7.2057594037927933e16", "1.00000000000000011102230246251565404236316680908203125",
    };
    // Alone, and followed by white space, which ends a number in the common case.
    for (const char *input : inputs) {
        ExpectLikeFscanf(input);
        ExpectLikeFscanf(std::string(input) + " 7");
        ExpectLikeFscanf(std::string(input) + "\n");
    }
}

// Random texts from the characters that matter to the syntax, and random long decimal numbers, for the rounding.
TEST(NumberScan, RandomTextsGoLikeFscanf) {
    std::mt19937 random(20240611);
    const std::string alphabet = "0123456789012345..eEpPxX++--iInNaAfFtTyY() ";
    for (int n = 0; n < 40000; n++) {
        std::string text(1 + random() % 10, ' ');
        for (char &c : text) c = alphabet[random() % alphabet.size()];
        if (text[0] == ' ') text[0] = '1';
        ExpectLikeFscanf(text);
    }
    for (int n = 0; n < 20000; n++) {
        std::string text = (random() % 2) ? "-" : "";
        int digits = 1 + random() % 25;
        for (int d = 0; d < digits; d++) text += static_cast<char>('0' + random() % 10);
        text.insert(text.size() - random() % digits, ".");
        text += "e" + std::to_string(static_cast<int>(random() % 660) - 340);
        ExpectLikeFscanf(text);
    }
}

TEST(NumberScan, ValueIsSkippedWhenNotWanted) {
    std::string text = "12.5e3 7";
    NumberScan scan = ScanNumber(text.data(), text.data() + text.size(), true, false);
    EXPECT_EQ(scan.result, NumberScanned);
    EXPECT_EQ(scan.next - text.data(), 6);
}

} // namespace
