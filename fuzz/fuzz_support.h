#pragma once
// Helpers shared by the fuzz targets.
// The code under test writes its text to a console; the targets give it NullConsole(), so that tens of thousands
// of runs a second leave the fuzzer's own lines readable.
#include <cstdio>
#include <cstdlib>
#include <string>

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

// A text file's bytes as the readers take them, by the rules of other tools' files written out plainly: a UTF-8
// byte order mark at the start is dropped; when, before the first LF and within the first decideWithin bytes of
// the file, a CR that no LF follows comes after a printable ASCII character, the lines end in CR alone, and every
// such CR becomes an LF. CR LF stays as it is.
inline std::string WithPlainLineEnds(const std::string &file, size_t decideWithin) {
    const size_t start = file.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    auto loneCR = [&](size_t i) { return file[i] == '\r' && !(i + 1 < file.size() && file[i + 1] == '\n'); };
    bool crAlone = false, printable = false;
    for (size_t i = start; i < file.size() && i < decideWithin && file[i] != '\n' && !crAlone; i++) {
        crAlone = loneCR(i) && printable;
        printable = printable || (file[i] > ' ' && file[i] < 127);
    }
    std::string text;
    for (size_t i = start; i < file.size(); i++) text += crAlone && loneCR(i) ? '\n' : file[i];
    return text;
}
