#pragma once
// Standard output sent to /dev/null while a benchmark runs code that writes console text: the report stays
// readable, and the writes cost what they cost in a run whose output is redirected.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

struct QuietConsole {
    int saved; // the real standard output, to put back
};

inline QuietConsole SilenceConsole() {
    std::fflush(stdout);
    QuietConsole quiet = {dup(STDOUT_FILENO)};
    int nowhere = open("/dev/null", O_WRONLY);
    dup2(nowhere, STDOUT_FILENO);
    close(nowhere);
    return quiet;
}

inline void RestoreConsole(QuietConsole quiet) {
    std::fflush(stdout);
    dup2(quiet.saved, STDOUT_FILENO);
    close(quiet.saved);
}
