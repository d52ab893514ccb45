// Fuzz target: the console's E format. The input gives the bits of a double and a requested number of digits;
// FormatE must agree with printf's %.*E digit for digit in the mantissa and in the value of the exponent, and
// write the exponent with its sign and at least three digits.
#include "app/console.h"
#include "fuzz_support.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

enum { MaxDigits = 30 };

void CheckAgainstPrintf(double value, int digits, const char *text) {
    char expected[512];
    std::snprintf(expected, sizeof expected, "%.*E", digits, value);
    FUZZ_CHECK(std::strlen(text) < sizeof(ENumber::text), "unterminated text");
    const char *mark = std::strchr(expected, 'E');
    if (mark == nullptr) { // INF, NAN: printf's own text
        FUZZ_CHECK(std::strcmp(text, expected) == 0, "got '%s', printf '%s'", text, expected);
        return;
    }
    size_t mantissa = static_cast<size_t>(mark - expected);
    FUZZ_CHECK(std::strncmp(text, expected, mantissa + 2) == 0, "mantissa or exponent sign: got '%s', printf '%s'",
               text, expected);
    const char *exponent = text + mantissa + 2;
    size_t length = std::strlen(exponent);
    FUZZ_CHECK(length >= 3 && std::strspn(exponent, "0123456789") == length, "exponent digits: got '%s'", text);
    FUZZ_CHECK(std::atoi(exponent) == std::atoi(mark + 2), "exponent value: got '%s', printf '%s'", text,
               expected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    double value = 0;
    std::memcpy(&value, data, size < sizeof value ? size : sizeof value);
    // The ninth byte asks for a number of digits, negative and beyond the limit included; without it, the default.
    int requested = size > sizeof value ? static_cast<int8_t>(data[sizeof value]) : 6;
    int digits = requested < 0 ? 0 : requested > MaxDigits ? MaxDigits : requested;

    ENumber formatted = size > sizeof value ? FormatE(value, requested) : FormatE(value);
    CheckAgainstPrintf(value, digits, formatted.text);
    return 0;
}
