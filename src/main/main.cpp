#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "main/entry.h"

// Standard input, output and error that the caller left closed are opened on /dev/null, so that a file the
// program opens cannot take their numbers and receive the console's text (or give its input).
static void OpenClosedStandardStreams() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; descriptor++) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        const int opened = open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != descriptor) {
            dup2(opened, descriptor);
            close(opened);
        }
    }
}

int main(int argc, char **argv) {
    OpenClosedStandardStreams();
    StandardStreams streams;
    return RunProgram(argc, argv, StandardConsole(streams));
}
