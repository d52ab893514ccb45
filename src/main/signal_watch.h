#pragma once
// SIGINT, SIGTERM, SIGHUP and SIGPIPE during a run: held off every thread of the program and taken from a signalfd
// by one thread of their own, so that no handler runs inside another thread's work and no call of the run fails
// with EINTR. A signal first stops what reads the watch's stop (a scan), then ends the program through EndProgram
// (main/ending.h): the later runs stop, what is to be saved is saved, the outputs' unfinished files are removed
// (earlier files of their names stay as they were) and the process ends as by the signal itself, so that a shell
// sees 128 + its number and an interrupted script stops too. A write to a closed pipe fails with EPIPE in the thread
// that made it; standard output that ends so ends the program as SIGPIPE would have (the program's top).
//
// The same thread ends the program for a crash of the OpenGL driver, whose handler only reports it through a pipe
// (main/driver_crash.h).
#include <signal.h>

#include <atomic>
#include <stop_token>
#include <thread>

#include "main/ending.h"

struct SignalWatch {
    std::atomic<int> signal{0}; // the signal taken, 0 while none has come
    std::stop_source stop;      // requested as a signal comes, before the ending
    // While set, a signal only stops the work, and the thread that does it ends the program through EndProgram
    // once it has saved what it must (a scan without a window: its table of the values done).
    std::atomic<bool> stopOnly{false};
    int crashes[2] = {-1, -1}; // a crash's handler writes a byte into crashes[1]: the watch ends the program
    int signals = -1;          // the signalfd of the four
    int ended[2] = {-1, -1};   // the destructor closes ended[1]: the watching thread ends
    sigset_t heldBefore;       // the signals the starting thread held off before
    std::jthread thread;       // last: it ends and is joined before the members it reads go
    ~SignalWatch();
};

// Holds the four signals off the calling thread, and so every thread it starts from now on, and starts the thread
// that takes them and ends the program through ending, which must outlive the watch. Call before any other thread
// of the run starts. When the watch goes, the default handling comes back.
void StartSignalWatch(SignalWatch &watch, EndingRecord &ending);

// The result that ends the program for signal: its name for the line that says so (none for SIGPIPE: whoever read
// the output is gone).
RunResult SignalEnding(int signal);
