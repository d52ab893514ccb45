#pragma once
// Helpers of the whole-output tests of the data phases: the sampling run, the point-file import, the range search.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/run_program.h"

// The console text of the data phases of a run: from its line first (the start of the input phase) through "Go to
// graph", or to the end of the output when the run stops before that line. The banner and the parameter echo
// before it, and the usage text and viewer after it, are not this module's.
inline std::string DataPhaseText(const std::string &out, const std::string &first) {
    size_t start = out.find(first);
    if (start == std::string::npos) return "(no '" + first + "' in:)\n" + out;
    const std::string last = "Go to graph\n";
    size_t end = out.find(last, start);
    return end == std::string::npos ? out.substr(start) : out.substr(start, end + last.size() - start);
}

// The two elapsed times, each "%10.3f", become "T".
inline std::string MaskElapsedTimes(std::string text) {
    const std::string mark = "elapsed time: ";
    size_t at = text.find(mark);
    if (at == std::string::npos) return text;
    auto field = [&](size_t from) {
        std::string value = text.substr(from, 10);
        size_t digits = value.find_first_not_of(' ');
        bool ok = value.size() == 10 && digits != std::string::npos && value.size() - value.find('.') == 4 &&
                  value.find_first_not_of("0123456789.", digits) == std::string::npos;
        return ok;
    };
    size_t first = at + mark.size(), second = first + 10 + 5;
    if (field(first) && text.compare(first + 10, 5, " and ") == 0 && field(second)) {
        text.replace(second, 10, "T");
        text.replace(first, 10, "T");
    }
    return text;
}

// The smallest address-space limit, to the megabyte, under which kinovex loads and starts its entry: found anew on
// each machine, since it depends on the shared libraries installed.
inline unsigned long LoadingLimit() {
    static unsigned long found = 0;
    if (found != 0) return found;
    const unsigned long megabyte = 1ul << 20;
    unsigned long low = 1, high = 1024; // in megabytes: fails at low, loads at high
    ScratchDir dir;
    while (high - low > 1) {
        unsigned long middle = (low + high) / 2;
        ProgramRun run = RunKinovex({"missing.txt", "x"}, {.workDir = dir.path, .addressLimit = middle * megabyte});
        (run.out.find("Error opening file 'missing.txt' #2") != std::string::npos ? high : low) = middle;
    }
    return found = high * megabyte;
}

// A limit under which kinovex runs, but a block of 16,000,000 bytes cannot be had.
inline unsigned long NoPointMemoryLimit() { return LoadingLimit() + (4ul << 20); }

// A sanitized kinovex reserves terabytes of address space as it starts, so under any address-space limit it does
// not start at all, and a test of the memory failure has nothing to look at.
#ifdef KINOVEX_SANITIZED
inline constexpr bool AddressLimitUsable = false;
#else
inline constexpr bool AddressLimitUsable = true;
#endif
inline const char *const NoAddressLimit = "the sanitized build cannot start under an address-space limit";

// A build with the address or thread sanitizer runs several times slower: the time bounds of its tests are that much
// wider.
#ifdef KINOVEX_SANITIZED
inline constexpr double SanitizedSlowdown = 10.0;
#else
inline constexpr double SanitizedSlowdown = 1.0;
#endif

