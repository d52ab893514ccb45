#pragma once
// The program's one ending from wherever it is when it cannot go on: the window's toolkit, when the connection to
// the X server is lost or the toolkit fails; a signal, taken by the signal watch (main/signal_watch.h); a crash or
// a hang of the OpenGL driver (main/driver_crash.h); and any thread that must end the run. It stops the later runs
// (a stopped run discards its unfinished --save file), saves what is to be saved, removes the files that are not
// yet complete, writes the outcome's message from the outcome table and ends the process with the table's code, or
// as the signal does. Every other ending returns to the program's top, which reports it through the same table.
#include <atomic>
#include <mutex>

#include "app/console.h"
#include "app/unfinished_files.h"
#include "main/rerun.h"
#include "main/run_outcome.h"
#include "view/toolkit.h"

// What the ending cleans up. The program's top owns it for the whole run, and the phases that start later runs or
// a scan put them in it (SetEndingWork) while they last; the toolkit gets a pointer to it (WindowEndingOf).
struct EndingRecord {
    Console console;
    const OutputFiles *outputs = nullptr; // the outputs whose unfinished files the ending removes, when given
    // Held while the work below is changed, and by the ending from its start: a phase that would change it then
    // waits for the process to end, and what the ending uses stays there.
    std::mutex lock;
    Rerun *rerun = nullptr; // the later runs, whose worker may be writing a --save file
    // What is saved before the end, once the later runs have stopped (a scan's table of the values done), or
    // nullptr; a failure to save is the outcome reported.
    RunResult (*save)(void *context) = nullptr;
    void *saveContext = nullptr;
    std::atomic_flag taken; // set: the first caller has begun the ending
};

// The later runs and the saving that an ending from now on stops and does (nullptr for none).
void SetEndingWork(EndingRecord &record, Rerun *rerun, RunResult (*save)(void *context), void *saveContext);

// Ends the process with result's message and code, after the later runs have stopped, the saving is done and the
// unfinished files are removed; a result of RunOutcome::EndedBySignal (its error the signal's number) ends it as
// that signal does. A second caller, on another thread while the first is ending, waits for the process to end.
[[noreturn]] void EndProgram(EndingRecord &record, const RunResult &result);

// Ends the process as the signal does by default (a shell sees 128 + its number).
[[noreturn]] void EndAsTheSignal(int signal);

// The toolkit's ending for a lost window, through EndProgram with record.
WindowEnding WindowEndingOf(EndingRecord &record);
