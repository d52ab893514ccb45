#pragma once
// Helpers shared by the fuzz targets.
// The code under test writes its text to a console; the targets give it NullConsole(), so that tens of thousands
// of runs a second leave the fuzzer's own lines readable.
#include <cstdio>
#include <cstdlib>

// A broken promise of the code under test: the message goes to standard error and the run ends as a crash, so
// libFuzzer keeps the input that showed it.
#define FUZZ_CHECK(condition, ...)                                                                                    \
    do {                                                                                                              \
        if (!(condition)) {                                                                                           \
            std::fprintf(stderr, "fuzz check failed: %s\n  ", #condition);                                          \
            std::fprintf(stderr, __VA_ARGS__);                                                                        \
            std::fprintf(stderr, "\n");                                                                               \
            std::abort();                                                                                             \
        }                                                                                                             \
    } while (0)
