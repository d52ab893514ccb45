#include "main/signal_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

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
    return nullptr;
}

// Waits for one of the signals, a crash's report, or the owner's word to stop (the end of the ended pipe).
void Watch(SignalWatch &watch, EndingRecord &ending) {
    for (;;) {
        pollfd ready[3] = {{watch.signals, POLLIN, 0}, {watch.crashes[0], POLLIN, 0}, {watch.ended[0], POLLIN, 0}};
        if (poll(ready, 3, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if ((ready[2].revents & (POLLIN | POLLHUP)) != 0) return;
        if ((ready[1].revents & POLLIN) != 0) EndProgram(ending, {RunOutcome::DriverFailed});
        signalfd_siginfo taken;
        if ((ready[0].revents & POLLIN) == 0 || read(watch.signals, &taken, sizeof taken) != sizeof taken) continue;
        const int signal = static_cast<int>(taken.ssi_signo);
        watch.signal.store(signal, std::memory_order_release);
        watch.stop.request_stop();
        if (watch.stopOnly.load(std::memory_order_acquire)) return; // the stopped work ends the program
        EndProgram(ending, SignalEnding(signal));
    }
}

} // namespace

RunResult SignalEnding(int signal) { return {RunOutcome::EndedBySignal, SignalName(signal), signal}; }

// The four signals are held off every thread (threads started later inherit the mask of the one that starts them),
// so that they stay pending for the process, where the watch's signalfd takes them.
void StartSignalWatch(SignalWatch &watch, EndingRecord &ending) {
    const sigset_t set = EndingSet();
    pthread_sigmask(SIG_BLOCK, &set, &watch.heldBefore);
    watch.signals = signalfd(-1, &set, SFD_CLOEXEC);
    if (watch.signals < 0 || pipe2(watch.ended, O_CLOEXEC) != 0 || pipe2(watch.crashes, O_CLOEXEC) != 0) {
        pthread_sigmask(SIG_SETMASK, &watch.heldBefore, nullptr);
        return;
    }
    watch.thread = std::jthread([&watch, &ending] { Watch(watch, ending); });
}

// The thread is joined first (while it is ending the program, that never returns); a signal that came after it
// ended stays pending and takes its default action once the mask is given back.
SignalWatch::~SignalWatch() {
    if (thread.joinable()) {
        close(ended[1]);
        thread.join();
    }
    for (int descriptor : {signals, ended[0], crashes[0], crashes[1]})
        if (descriptor >= 0) close(descriptor);
    if (signals >= 0) pthread_sigmask(SIG_SETMASK, &heldBefore, nullptr);
}
