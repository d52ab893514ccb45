#pragma once
// SIGINT, SIGTERM, SIGHUP and SIGPIPE end the run at once, and cleanly: the outputs' temporary files are removed,
// earlier files of their names stay as they were, and the process ends as by the signal itself, so that a shell
// sees the conventional status (128 + the signal's number) and an interrupted script stops too.
//
// The signals are held off every thread and taken by a thread that waits on a signalfd; it does the rest with
// the ordinary calls that the clean-up needs. A write to a closed pipe then fails with EPIPE in the thread that
// made it; standard output that ends so ends the program as SIGPIPE would have (the program's top).
#include <signal.h>

#include <thread>

#include "app/console.h"
#include "app/unfinished_files.h"

// Removes the unfinished files of outputs, says why the run ends (not for SIGPIPE: whoever read the output is
// gone), and ends the process as the signal does.
[[noreturn]] void EndBySignal(int signal, const OutputFiles &outputs, const Console &console);
// Ends the process as the signal does by default.
[[noreturn]] void EndAsTheSignal(int signal);

// While it exists, the four signals end the process through EndBySignal; the default handling comes back when it
// goes. One at a time in a process.
class SignalEnding {
  public:
    SignalEnding(const OutputFiles &outputs, const Console &console);
    ~SignalEnding();
    SignalEnding(const SignalEnding &) = delete;
    SignalEnding &operator=(const SignalEnding &) = delete;

  private:
    int signals = -1;       // the signalfd of the four
    int stop[2] = {-1, -1}; // the destructor closes stop[1]: the watcher ends
    sigset_t heldBefore;    // the signals the program's thread held off before
    std::jthread watcher;
};
