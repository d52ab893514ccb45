#include "main/driver_crash.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "main/run_outcome.h"

namespace {

const int CrashSignals[] = {SIGSEGV, SIGBUS, SIGABRT};

// What the handler of a crash may use, set before any crash: the pipe of the signal watch, and the message for the
// ending it makes itself when the watch's does not come.
int CrashReport = -1;
const char *CrashMessage = nullptr;

// How long the handler waits for the watch's ending.
const int CrashEndingSeconds = 5;

void EndAfterCrash(int) {
    if (CrashReport >= 0) {
        const char byte = 1;
        if (write(CrashReport, &byte, 1) == 1) {
            for (int waited = 0; waited < CrashEndingSeconds * 10; waited++) {
                const timespec tenth = {0, 100000000};
                nanosleep(&tenth, nullptr);
            }
        }
    }
    if (CrashMessage != nullptr) {
        [[maybe_unused]] const ssize_t written = write(STDOUT_FILENO, CrashMessage, std::strlen(CrashMessage));
    }
    _exit(255);
}

bool AddressSpaceLimited() {
    rlimit limit;
    return getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

// Waits for the first frame; without one in time, the driver has hung.
void WatchFirstFrame(std::stop_token stop, const std::atomic<bool> &framesShown, EndingRecord &ending) {
    for (int waited = 0; waited < FirstFrameSeconds * 20; waited++) {
        if (stop.stop_requested() || framesShown.load(std::memory_order_acquire)) return;
        usleep(50000);
    }
    if (!stop.stop_requested() && !framesShown.load(std::memory_order_acquire))
        EndProgram(ending, {RunOutcome::DriverFailed});
}

void HandleCrashes(void (*handler)(int)) {
#ifndef KINOVEX_SANITIZED
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND; // a crash inside the handler ends as a crash
    for (int signal : CrashSignals) sigaction(signal, &action, nullptr);
#else
    static_cast<void>(handler);
#endif
}

} // namespace

DriverCrashEnding::DriverCrashEnding(const SignalWatch &watch, EndingRecord &ending) {
    CrashReport = watch.thread.joinable() ? watch.crashes[1] : -1;
    CrashMessage = FixedMessage(RunOutcome::DriverFailed);
    HandleCrashes(EndAfterCrash);
    if (AddressSpaceLimited())
        firstFrameWatch = std::jthread(
            [this, &ending](std::stop_token stop) { WatchFirstFrame(stop, framesShown, ending); });
}

DriverCrashEnding::~DriverCrashEnding() {
    HandleCrashes(SIG_DFL);
    CrashReport = -1;
}
