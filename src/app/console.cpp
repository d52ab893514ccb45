#include "app/console.h"

#include <cstdio>

void WriteLine(const char *text) { std::printf("%s\n", text); }

ENumber FormatE(double value, int digits) {
    ENumber n;
    std::snprintf(n.text, sizeof n.text, "%.*E", digits, value);
    return n;
}
