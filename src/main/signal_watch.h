#pragma once
// Ctrl+C and SIGTERM during a scan: blocked in every thread of the program and taken by one thread of their own,
// which asks the scan to stop. No handler runs inside another thread's work, and nothing is kept in a global.
#include <atomic>
#include <csignal>
#include <stop_token>
#include <thread>

struct SignalWatch {
    std::atomic<int> signal{0}; // the signal taken, 0 while none has come
    sigset_t earlier;           // the signal mask before the watch, given back when it ends
    // What a signal starts: stop is requested, then, when given, end(context, signal) runs on the watch's thread.
    std::stop_source stop;
    void (*end)(void *context, int signal) = nullptr;
    void *context = nullptr;
    std::jthread thread; // last: it ends and is joined before the members it reads go
    ~SignalWatch();
};

// Blocks SIGINT and SIGTERM in the calling thread, and so in every thread it starts from now on, and starts the
// thread that waits for them. Call before the threads of the scan are started.
void StartSignalWatch(SignalWatch &watch);
