#pragma once
// The program's one ending from wherever it is when it cannot go on: the window's toolkit, when the connection to
// the X server is lost or the toolkit fails, and any thread that must end the run. It stops the later runs (a
// stopped run discards its unfinished --save file), writes the outcome's message from the outcome table and
// ends the process with the table's code. Every other ending returns to the program's top, which reports it
// through the same table.
#include <atomic>

#include "app/console.h"
#include "main/rerun.h"
#include "main/run_outcome.h"
#include "view/toolkit.h"

// What the ending cleans up. The program's top owns it while the window is open and hands the toolkit a pointer
// to it (WindowEndingOf).
struct EndingRecord {
    Console console;
    Rerun *rerun = nullptr;           // the later runs, whose worker may be writing a --save file
    // What is saved before the end, once the later runs have stopped (a scan's table of the values done), or
    // nullptr; a failure to save is the outcome reported.
    RunResult (*save)(void *context) = nullptr;
    void *saveContext = nullptr;
    std::atomic_flag taken; // set: the first caller has begun the ending
};

// Ends the process with result's message and code, after the later runs have stopped. A second caller, on
// another thread while the first is ending, waits for the process to end.
[[noreturn]] void EndProgram(EndingRecord &record, const RunResult &result);

// The toolkit's ending for a lost window, through EndProgram with record.
WindowEnding WindowEndingOf(EndingRecord &record);
