#pragma once
// While the window is open, a crash is the OpenGL driver's: under a low address-space limit Mesa's set-up and
// drawing use allocations they do not check (a null pointer followed, or glibc's abort on a double free). The
// program then ends with the driver's failure from the outcome table, its message and 255, instead of the signal,
// through EndProgram on the signal watch's thread: the later runs stop and the unfinished files are removed. The
// crash's handler only writes one byte into the watch's pipe and waits; should the ending not come within a few
// seconds (a lock the crash left held), the handler writes the message and ends the process itself.
//
// Sanitized builds keep the sanitizers' own handlers: there a crash is to be reported, not ended quietly.
#include <atomic>
#include <thread>

#include "main/ending.h"
#include "main/signal_watch.h"

enum { FirstFrameSeconds = 20 };

// Installs the ending for SIGSEGV, SIGBUS and SIGABRT while it exists; the default handling comes back when it
// goes. Under an address-space limit the driver can also hang as the window opens: a window that has shown no
// frame FirstFrameSeconds after the start ends the same way, through EndProgram with ending.
class DriverCrashEnding {
  public:
    DriverCrashEnding(const SignalWatch &watch, EndingRecord &ending);
    ~DriverCrashEnding();
    DriverCrashEnding(const DriverCrashEnding &) = delete;
    DriverCrashEnding &operator=(const DriverCrashEnding &) = delete;

    std::atomic<bool> framesShown{false}; // the viewer sets it once the window has shown its first frame

  private:
    std::jthread firstFrameWatch; // only under an address-space limit
};
