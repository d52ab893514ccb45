#include "main/signal_watch.h"

#include <pthread.h>

#include <ctime>

// How often the waiting thread looks whether its watch has ended.
static const long WaitNanoseconds = 100000000; // 0.1 s

static sigset_t WatchedSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

static void Watch(SignalWatch &watch, std::stop_token ended) {
    const sigset_t set = WatchedSignals();
    const timespec wait = {0, WaitNanoseconds};
    while (!ended.stop_requested()) {
        const int signal = sigtimedwait(&set, nullptr, &wait);
        if (signal <= 0) continue;
        watch.signal.store(signal, std::memory_order_release);
        watch.stop.request_stop();
        if (watch.end != nullptr) watch.end(watch.context, signal);
        return;
    }
}

void StartSignalWatch(SignalWatch &watch) {
    const sigset_t set = WatchedSignals();
    pthread_sigmask(SIG_BLOCK, &set, &watch.earlier);
    watch.thread = std::jthread([&watch](std::stop_token ended) { Watch(watch, std::move(ended)); });
}

// The thread is joined first; a signal that came after it ended stays pending and takes its default action once
// the mask is given back.
SignalWatch::~SignalWatch() {
    if (!thread.joinable()) return;
    thread.request_stop();
    thread.join();
    pthread_sigmask(SIG_SETMASK, &earlier, nullptr);
}
