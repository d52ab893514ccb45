#include "app/worker_pool.h"

#include <atomic>
#include <system_error>
#include <thread>

enum { MaxWorkers = 1024 };

// Outside an anonymous namespace: the thread's state type then has a vague-linkage vtable, not data of this
// library's own.
struct WorkerPieces {
    std::atomic<int> next{0};
    int count;
    std::stop_token stop;
    void (*work)(void *context, int k, std::stop_token stop);
    void *context;
};

static void TakePieces(WorkerPieces &pieces) {
    for (;;) {
        if (pieces.stop.stop_requested()) return;
        const int k = pieces.next.fetch_add(1, std::memory_order_relaxed);
        if (k >= pieces.count) return;
        pieces.work(pieces.context, k, pieces.stop);
    }
}

void RunOnWorkers(int count, int jobs, std::stop_token stop, void (*work)(void *context, int k, std::stop_token stop),
                  void *context) {
    WorkerPieces pieces;
    pieces.count = count;
    pieces.stop = stop;
    pieces.work = work;
    pieces.context = context;
    if (jobs > count) jobs = count;
    if (jobs > MaxWorkers) jobs = MaxWorkers;
    // The helpers are joined as they go out of scope, after the calling thread has run out of pieces too.
    std::jthread helpers[MaxWorkers];
    for (int i = 1; i < jobs; i++) {
        try {
            helpers[i] = std::jthread(TakePieces, std::ref(pieces));
        } catch (const std::system_error &) {
            break; // no more threads to be had: those running share the rest
        }
    }
    TakePieces(pieces);
}

int ProcessorThreads() {
    const unsigned threads = std::thread::hardware_concurrency();
    return threads == 0 ? 1 : static_cast<int>(threads);
}
