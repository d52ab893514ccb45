#include "main/ending.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>

void SetEndingWork(EndingRecord &record, Rerun *rerun, RunResult (*save)(void *context), void *saveContext) {
    const std::lock_guard<std::mutex> held(record.lock);
    record.rerun = rerun;
    record.save = save;
    record.saveContext = saveContext;
}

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

void EndProgram(EndingRecord &record, const RunResult &result) {
    if (record.taken.test_and_set()) {
        for (;;) pause(); // the first caller ends the process
    }
    record.lock.lock(); // never given back: the process ends with it held
    if (record.rerun != nullptr) StopRuns(*record.rerun);
    RunResult ending = result;
    const bool signalled = result.outcome == RunOutcome::EndedBySignal;
    if (record.save != nullptr) {
        const RunResult saved = record.save(record.saveContext);
        // A signal's ending stays the signal's; what failed on the way is said all the same.
        if (saved.outcome != RunOutcome::Done && signalled) static_cast<void>(ReportOutcome(saved, record.console));
        else if (saved.outcome != RunOutcome::Done) ending = saved;
    }
    if (record.outputs != nullptr) static_cast<void>(RemoveUnfinishedFiles(*record.outputs));
    Flush(record.console);
    if (signalled) {
        if (result.name != nullptr) static_cast<void>(ReportOutcome(result, record.console));
        EndAsTheSignal(result.error);
    }
    const int code = ReportOutcome(ending, record.console);
    // Without the process's exit handlers: those of the window's libraries would talk to a lost X server again,
    // and the text is out already.
    std::_Exit(code);
}

// A toolkit failure's message is freeglut's, which the outcome table writes as it stands.
[[noreturn]] static void EndWithLostWindow(void *record, WindowLoss loss, const char *message) {
    const RunOutcome outcome = loss == WindowLoss::ConnectionLost ? RunOutcome::ConnectionLost
                                                                  : RunOutcome::ToolkitFailed;
    EndProgram(*static_cast<EndingRecord *>(record), {outcome, message});
}

WindowEnding WindowEndingOf(EndingRecord &record) { return {EndWithLostWindow, &record}; }
