#pragma once
// Helpers shared by the fuzz targets.
// The code under test writes its text to a console; the targets give it NullConsole(), so that tens of thousands
// of runs a second leave the fuzzer's own lines readable.
#include <unistd.h>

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
// such CR from that one on becomes an LF. CR LF stays as it is.
inline std::string WithPlainLineEnds(const std::string &file, size_t decideWithin) {
    const size_t start = file.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    auto loneCR = [&](size_t i) { return file[i] == '\r' && !(i + 1 < file.size() && file[i + 1] == '\n'); };
    bool crAlone = false, printable = false;
    size_t decided = start;
    for (; decided < file.size() && decided < decideWithin && file[decided] != '\n'; decided++) {
        crAlone = loneCR(decided) && printable;
        if (crAlone) break;
        printable = printable || (file[decided] > ' ' && file[decided] < 127);
    }
    // The CRs before the one that decides stay white space: they come before any text.
    std::string text;
    for (size_t i = start; i < file.size(); i++) text += crAlone && i >= decided && loneCR(i) ? '\n' : file[i];
    return text;
}

// The file a target that reads files writes each input to: one name per process, made once by
// MakeScratchInput (from LLVMFuzzerInitialize) and removed when the process ends.
inline char *ScratchInputPath() {
    static char path[] = "/tmp/kinovex-fuzz-input-XXXXXX";
    return path;
}
inline void MakeScratchInput() {
    const int descriptor = mkstemp(ScratchInputPath());
    if (descriptor < 0) std::abort();
    close(descriptor);
    std::atexit([] { unlink(ScratchInputPath()); });
}
inline void WriteScratchInput(const std::string &text) {
    FILE *file = std::fopen(ScratchInputPath(), "wb");
    FUZZ_CHECK(file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size() &&
                   std::fclose(file) == 0,
               "cannot write %s", ScratchInputPath());
}
