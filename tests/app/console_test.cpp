// The console's E format and title escape.
#include "app/console.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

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

// Runs SetConsoleTitle with standard output on the given descriptor and returns what it wrote there.
static std::string TitleOutputOn(int target, int readEnd) {
    std::fflush(stdout);
    int saved = dup(STDOUT_FILENO);
    dup2(target, STDOUT_FILENO);
    SetConsoleTitle("Kinovex 1.60");
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    std::string out;
    pollfd ready = {readEnd, POLLIN, 0};
    char chunk[256];
    while (poll(&ready, 1, 200) > 0) {
        ssize_t n = read(readEnd, chunk, sizeof chunk);
        if (n <= 0) break;
        out.append(chunk, static_cast<size_t>(n));
    }
    return out;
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
