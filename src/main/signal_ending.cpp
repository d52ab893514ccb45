#include "main/signal_ending.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

const int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The write end of the pipe, for the handler: the C signal API gives a handler nothing but the signal's number.
int SignalPipe = -1;

void NoteSignal(int signal) {
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t written = write(SignalPipe, &number, 1);
    errno = saved;
}

// The four signals as a set, for the threads' masks.
sigset_t EndingSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : EndingSignals) sigaddset(&set, signal);
    return set;
}

void Handle(void (*handler)(int)) {
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // System calls the signal interrupts go on: the run is ended from the watcher, not by their failures.
    action.sa_flags = SA_RESTART;
    for (int signal : EndingSignals) sigaction(signal, &action, nullptr);
}

const char *SignalName(int signal) {
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    }
    return "SIGPIPE";
}

} // namespace

void EndAsTheSignal(int signal) {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    std::_Exit(128 + signal);
}

void EndBySignal(int signal, const OutputFiles &outputs, const Console &console) {
    static_cast<void>(RemoveUnfinishedFiles(outputs));
    if (signal != SIGPIPE) Warn(console, "kinovex: ended by %s; files not yet complete are removed\n", SignalName(signal));
    EndAsTheSignal(signal);
}

// The four signals are held off every thread but the watcher, so that the kernel hands them to it: the run's
// threads are never interrupted (no call of theirs fails with EINTR), and the handler runs where the watcher
// waits. Threads started later inherit the mask of the one that starts them.
SignalEnding::SignalEnding(const OutputFiles &outputs, const Console &console) {
    if (pipe2(pipe, O_CLOEXEC) != 0) return;
    SignalPipe = pipe[1];
    const sigset_t ending = EndingSet();
    pthread_sigmask(SIG_BLOCK, &ending, &heldBefore);
    watcher = std::jthread([outputs, console, ending, readEnd = pipe[0]] {
        pthread_sigmask(SIG_UNBLOCK, &ending, nullptr);
        for (;;) {
            unsigned char number = 0;
            const ssize_t got = read(readEnd, &number, 1);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0 || number == 0) return;
            EndBySignal(number, outputs, console);
        }
    });
    Handle(NoteSignal);
}

SignalEnding::~SignalEnding() {
    if (pipe[1] < 0) return;
    Handle(SIG_DFL);
    const unsigned char stop = 0;
    [[maybe_unused]] const ssize_t written = write(pipe[1], &stop, 1);
    watcher.join();
    pthread_sigmask(SIG_SETMASK, &heldBefore, nullptr);
    SignalPipe = -1;
    close(pipe[0]);
    close(pipe[1]);
}
