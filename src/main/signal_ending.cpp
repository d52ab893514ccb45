#include "main/signal_ending.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

const int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

sigset_t EndingSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal : EndingSignals) sigaddset(&set, signal);
    return set;
}

const char *SignalName(int signal) {
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    }
    return "SIGPIPE";
}

// The watcher: waits for one of the signals, or for the owner's word to stop (a byte on stop).
void Watch(int signals, int stop, const OutputFiles &outputs, const Console &console) {
    for (;;) {
        pollfd ready[2] = {{signals, POLLIN, 0}, {stop, POLLIN, 0}};
        if (poll(ready, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if ((ready[1].revents & (POLLIN | POLLHUP)) != 0) return;
        signalfd_siginfo taken;
        if ((ready[0].revents & POLLIN) != 0 && read(signals, &taken, sizeof taken) == sizeof taken)
            EndBySignal(static_cast<int>(taken.ssi_signo), outputs, console);
    }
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

// The four signals are held off every thread (threads started later inherit the mask of the one that starts
// them), so that they stay pending for the process, where the watcher's signalfd takes them: the run's threads
// are never interrupted, and no handler runs at all.
SignalEnding::SignalEnding(const OutputFiles &outputs, const Console &console) {
    const sigset_t ending = EndingSet();
    pthread_sigmask(SIG_BLOCK, &ending, &heldBefore);
    signals = signalfd(-1, &ending, SFD_CLOEXEC);
    if (signals < 0 || pipe2(stop, O_CLOEXEC) != 0) {
        pthread_sigmask(SIG_SETMASK, &heldBefore, nullptr);
        return;
    }
    watcher = std::jthread(Watch, signals, stop[0], outputs, console);
}

SignalEnding::~SignalEnding() {
    if (watcher.joinable()) {
        close(stop[1]); // the watcher sees the end of the pipe
        watcher.join();
        close(stop[0]);
    }
    if (signals >= 0) close(signals);
    pthread_sigmask(SIG_SETMASK, &heldBefore, nullptr);
}
