// The console: its sinks, its E format and the title escape.
#include "app/console.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/captured_console.h"

struct ECase {
    double value;
    int digits;
    const char *text;
};

TEST(FormatE, WritesASignedExponentOfThreeDigits) {
    const ECase cases[] = {
        {1.0, 6, "1.000000E+000"},
        {1e-6, 2, "1.00E-006"},
        {0.0, 6, "0.000000E+000"},
        {-0.0, 6, "-0.000000E+000"},
        {-2.5e-5, 6, "-2.500000E-005"},
        {-123456.0, 2, "-1.23E+005"},
        {1e100, 6, "1.000000E+100"},
        {1e-300, 6, "1.000000E-300"},
        {4.9e-324, 6, "4.940656E-324"}, // the smallest subnormal
        {5.0, 0, "5E+000"},
        // Rounding at the edges: the double nearest 9.9999995E-07 lies just below the half, so six digits keep the
        // decade and two digits round up into the next; the exponent must follow the rounded mantissa.
        {9.9999995e-07, 6, "9.999999E-007"},
        {9.9999995e-07, 2, "1.00E-006"},
        {9.9999999e99, 6, "1.000000E+100"},
        {9.9999999e-100, 6, "1.000000E-099"},
    };
    for (const ECase &c : cases) EXPECT_STREQ(FormatE(c.value, c.digits).text, c.text) << c.value;
}

TEST(FormatE, WritesInfinitiesAndNaNsWithoutAnExponent) {
    EXPECT_STREQ(FormatE(INFINITY).text, "INF");
    EXPECT_STREQ(FormatE(-INFINITY, 2).text, "-INF");
    EXPECT_NE(std::string(FormatE(NAN).text).find("NAN"), std::string::npos);
}

// Thirty digits, a sign and a three-digit exponent is the longest text; more digits are held at thirty.
TEST(FormatE, KeepsTheMostDigitsWithinItsText) {
    ENumber n = FormatE(-1.0 / 3.0e100, 99);
    EXPECT_STREQ(n.text, "-3.333333333333333611468152451647E-101");
}

// ---------------------------------------------------------------------------------------------------------------
// Sinks
// ---------------------------------------------------------------------------------------------------------------

// The run's text goes to out as it is given, the diagnostics to err; a formatted text longer than a line's buffer
// (a long file name in a message) arrives whole.
TEST(Console, WritesEachTextToItsSinkAsGiven) {
    CapturedConsole captured;
    Console console = captured.console();
    Write(console, "Opening file");
    WriteLine(console, "");
    WriteLine(console, "Reading file");
    const std::string name(3000, 'n');
    Print(console, "\r %d|%s|", 42, name.c_str());
    Warn(console, "watch: %s\n", "saved");
    EXPECT_EQ(captured.out, "Opening file\nReading file\n\r 42|" + name + "|");
    EXPECT_EQ(captured.err, "watch: saved\n");
}

TEST(Console, NullConsoleDropsEverything) {
    Console console = NullConsole();
    Write(console, "text");
    Print(console, "%d\n", 1);
    Warn(console, "%s\n", "diagnostic");
    Flush(console);
    SetConsoleTitle(console, "Kinovex 1.60");
    EXPECT_FALSE(console.out.terminal);
    EXPECT_FALSE(console.err.terminal);
}

// A sink that writes to a descriptor, a terminal or not, as the process's own sinks write to theirs.
struct DescriptorSink {
    int fd;
    ConsoleSink sink() {
        auto put = [](void *context, const char *text, size_t length) {
            ssize_t written = write(static_cast<DescriptorSink *>(context)->fd, text, length);
            ASSERT_EQ(written, static_cast<ssize_t>(length));
        };
        return {put, [](void *) {}, this, isatty(fd) == 1};
    }
};

// Runs SetConsoleTitle with the output on target and returns what arrived at readEnd.
static std::string TitleOutputOn(int target, int readEnd) {
    DescriptorSink out = {target};
    CapturedConsole diagnostics;
    Console console = {out.sink(), diagnostics.console().err};
    SetConsoleTitle(console, "Kinovex 1.60");
    EXPECT_EQ(diagnostics.err, "");
    std::string text;
    pollfd ready = {readEnd, POLLIN, 0};
    char chunk[256];
    while (poll(&ready, 1, 200) > 0) {
        ssize_t n = read(readEnd, chunk, sizeof chunk);
        if (n <= 0) break;
        text.append(chunk, static_cast<size_t>(n));
    }
    return text;
}

TEST(ShowName, ShowsControlCharactersAsQuestionMarksAndKeepsTheRest) {
    const struct {
        const char *text, *shown;
    } cases[] = {
        {"plain name.dat", "plain name.dat"},
        {"\033]0;title\007", "?]0;title?"},
        {"tab\tline\nend\r", "tab?line?end?"},
        {"del\x7f", "del?"},
        {"csi\xc2\x9b" "2J", "csi?2J"},                  // U+009B in UTF-8: one '?'
        {"caf\xc3\xa9 \xc5\x9bnieg", "caf\xc3\xa9 \xc5\x9bnieg"}, // letters whose second byte is 0xA9 or 0x9B
        {"\xc2\xa0nbsp", "\xc2\xa0nbsp"},                // U+00A0 is no control
        {"cut\xc2", "cut\xc2"},                          // a lead byte at the end stays
    };
    for (const auto &c : cases) EXPECT_STREQ(ShowName(c.text).text, c.shown) << c.text;
    EXPECT_STREQ(ShowName(nullptr).text, "");
    const std::string longName(5000, 'a');
    EXPECT_EQ(std::string(ShowName(longName.c_str()).text), longName.substr(0, 4095));
}

TEST(SetConsoleTitle, WritesTheTitleEscapeOnlyToATerminal) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    EXPECT_EQ(TitleOutputOn(terminal, master), "\033]0;Kinovex 1.60\007");
    close(terminal);
    close(master);

    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    EXPECT_EQ(TitleOutputOn(pipeEnds[1], pipeEnds[0]), "");
    close(pipeEnds[0]);
    close(pipeEnds[1]);
}
