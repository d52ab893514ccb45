#include "main/driver_crash.h"

#include <signal.h>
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
}

DriverCrashEnding::~DriverCrashEnding() { HandleCrashes(SIG_DFL); }
