/*
 * Repeats the program's work whenever its input file is saved. WatchWithoutWindow tells of a first
 * run its caller has already made, then sleeps in poll until the watch stirs or a settle time
 * comes, and asks FileSaved whether a run is due. The later run is called on this same thread, so
 * the watch is looked at again once it has returned.
 */
#include "main/headless_watch.h"

#include <poll.h>

#include <cstring>

#include "app/file_watch.h"
#include "main/input_phase.h"

bool WatchesWithoutWindow(const ProgramOptions &options) {
    return options.watch && (options.noWindow || options.pngFile != nullptr || options.svgFile != nullptr);
}

static void SayHowTheRunEnded(int run, const RunResult &ended, const char *file, const Console &console) {
    Warn(console, "kinovex: --watch: run %d %s; a save of '%s' runs it again, Ctrl+C ends\n", run,
         ended.outcome == RunOutcome::Done ? "done" : "failed", ShowName(file).text);
}

int WatchWithoutWindow(const ProgramOptions &options, const RunResult &first, LaterRun later,
                       const Console &console) {
    const char *file = InputFile(options);
    FileWatch watch;
    const WatchStart watching = StartFileWatch(watch, file, console);
    if (watching.outcome != WatchOutcome::Watching) {
        Warn(console, "kinovex: cannot watch '%s' for saves (%s)\n", ShowName(file).text,
             std::strerror(watching.error));
        return 2;
    }
    int run = 1;
    SayHowTheRunEnded(run, first, file, console);
    // The console's text that cannot be written ends the watch (the program's top says so).
    while (Watching(watch) && ConsoleFailure(console) == 0) {
        const long long now = MonotonicMilliseconds();
        // A settleAt below 0 lets poll sleep without limit. Otherwise it sleeps the rest, 200 for
        // a settleAt of 1200 at 1000; a time already past gives 0, since poll takes a negative
        // wait as endless.
        const int wait = watch.settleAt < 0 ? -1 : static_cast<int>(watch.settleAt > now ? watch.settleAt - now : 0);
        pollfd events = {watch.descriptor, POLLIN, 0};
        static_cast<void>(poll(&events, 1, wait));
        if (!FileSaved(watch, MonotonicMilliseconds())) continue;
        const RunResult ended = later.run(later.context);
        if (ended.outcome != RunOutcome::Done) static_cast<void>(ReportOutcome(ended, console));
        SayHowTheRunEnded(++run, ended, file, console);
    }
    StopFileWatch(watch);
    return 2;
}
