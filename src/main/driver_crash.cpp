#include "main/driver_crash.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include "main/run_outcome.h"

namespace {

const int CrashSignals[] = {SIGSEGV, SIGBUS, SIGABRT};

// The message, taken from the table before any crash: the handler may only write it.
const char *CrashMessage = nullptr;

void EndAfterCrash(int) {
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
void WatchFirstFrame(std::stop_token stop, const std::atomic<bool> &framesShown) {
    for (int waited = 0; waited < FirstFrameSeconds * 20; waited++) {
        if (stop.stop_requested() || framesShown.load(std::memory_order_acquire)) return;
        usleep(50000);
    }
    if (!stop.stop_requested() && !framesShown.load(std::memory_order_acquire)) EndAfterCrash(0);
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

DriverCrashEnding::DriverCrashEnding() {
    CrashMessage = FixedMessage(RunOutcome::DriverFailed);
    HandleCrashes(EndAfterCrash);
    if (AddressSpaceLimited())
        firstFrameWatch = std::jthread([this](std::stop_token stop) { WatchFirstFrame(stop, framesShown); });
}

DriverCrashEnding::~DriverCrashEnding() { HandleCrashes(SIG_DFL); }
