#pragma once
// Helpers shared by the fuzz targets.
#include <cstdio>
#include <cstdlib>

// The readers write their progress and echo to standard output; at tens of thousands of runs a second that would
// drown the fuzzer's own lines (which go to standard error), so standard output goes to /dev/null.
inline void SilenceConsole() {
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
}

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
