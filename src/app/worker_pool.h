#pragma once
// Independent pieces of work on several threads: each piece is one index, taken by the next thread that is free,
// so a slow piece holds up only its own thread. Used by the scan, where a piece is one simulation.
#include <stop_token>

// Runs work(context, k, stop) once for every k from 0 to count - 1, on up to jobs threads (the calling thread is
// one of them), and returns when every piece has run, or, once stop is requested, when the pieces in progress have
// returned (work should watch stop too). A thread that cannot be started leaves its share to the others.
void RunOnWorkers(int count, int jobs, std::stop_token stop, void (*work)(void *context, int k, std::stop_token stop),
                  void *context);

// The number of threads the processor runs at once (at least 1).
int ProcessorThreads();
