#pragma once
// While the window is open, a crash is the OpenGL driver's: under a low address-space limit Mesa's set-up and
// drawing use allocations they do not check (a null pointer followed, or glibc's abort on a double free). The
// program then ends with the driver's failure from the outcome table, its message and 255, instead of the signal.
// What a crash leaves is not cleaned up: at the window's set-up, where these crashes come, no output is being
// written yet.
//
// Sanitized builds keep the sanitizers' own handlers: there a crash is to be reported, not ended quietly.
#include <atomic>
#include <thread>

enum { FirstFrameSeconds = 20 };

// Installs the ending for SIGSEGV, SIGBUS and SIGABRT while it exists; the default handling comes back when it
// goes. Under an address-space limit the driver can also hang as the window opens: a window that has shown no
// frame FirstFrameSeconds after the start ends the same way.
class DriverCrashEnding {
  public:
    DriverCrashEnding();
    ~DriverCrashEnding();
    DriverCrashEnding(const DriverCrashEnding &) = delete;
    DriverCrashEnding &operator=(const DriverCrashEnding &) = delete;

    std::atomic<bool> framesShown{false}; // the viewer sets it once the window has shown its first frame

  private:
    std::jthread firstFrameWatch; // only under an address-space limit
};
