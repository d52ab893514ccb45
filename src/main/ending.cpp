#include "main/ending.h"

#include <unistd.h>

#include <cstdlib>

void EndProgram(EndingRecord &record, const RunResult &result) {
    if (record.taken.test_and_set()) {
        for (;;) pause(); // the first caller ends the process
    }
    if (record.rerun != nullptr) StopRuns(*record.rerun);
    RunResult ending = result;
    if (record.save != nullptr) {
        const RunResult saved = record.save(record.saveContext);
        if (saved.outcome != RunOutcome::Done) ending = saved;
    }
    Flush(record.console);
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
