#pragma once
// While the window is open, a crash is the OpenGL driver's: under a low address-space limit Mesa's set-up and
// drawing use allocations they do not check (a null pointer followed, or glibc's abort on a double free). The
// program then ends with the driver's failure from the outcome table, its message and 255, instead of the signal.
// What a crash leaves is not cleaned up: at the window's set-up, where these crashes come, no output is being
// written yet.
//
// Sanitized builds keep the sanitizers' own handlers: there a crash is to be reported, not ended quietly.

// Installs the ending for SIGSEGV, SIGBUS and SIGABRT while it exists; the default handling comes back when it
// goes.
class DriverCrashEnding {
  public:
    DriverCrashEnding();
    ~DriverCrashEnding();
    DriverCrashEnding(const DriverCrashEnding &) = delete;
    DriverCrashEnding &operator=(const DriverCrashEnding &) = delete;
};
