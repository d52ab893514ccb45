#include "app/console.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

void WriteLine(const char *text) { std::printf("%s\n", text); }

// printf writes the exponent with at least two digits; the console shows at least three. The exponent is widened
// after printf has rounded the mantissa, so a value that rounds up into the next decade (9.9999995E-07 with two
// digits) carries the exponent printf chose for it.
ENumber FormatE(double value, int digits) {
    enum { MaxDigits = 30, ExponentDigits = 3 };
    if (digits < 0) digits = 0;
    if (digits > MaxDigits) digits = MaxDigits;
    ENumber n;
    std::snprintf(n.text, sizeof n.text, "%.*E", digits, value);
    char *mark = std::strchr(n.text, 'E');
    if (mark == nullptr) return n; // INF or NAN: no exponent to widen
    char *exponent = mark + 2;     // past the 'E' and the sign
    size_t length = std::strlen(exponent);
    if (length < ExponentDigits) {
        size_t pad = ExponentDigits - length;
        std::memmove(exponent + pad, exponent, length + 1);
        std::memset(exponent, '0', pad);
    }
    return n;
}

void SetConsoleTitle(const char *title) {
    if (!isatty(STDOUT_FILENO)) return;
    std::printf("\033]0;%s\007", title);
    std::fflush(stdout);
}
