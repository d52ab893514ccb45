#pragma once
// How a run ends, and the one table that turns each ending into its message and exit code.
#include "app/console.h"
#include "app/parameter_slips.h"

enum class RunOutcome {
    Done,                   // the phase or the run did what was asked: the points are there, the image written,
                            // --help, --version or --no-window done
    WindowClosed,           // the window was closed, or destroyed by another client
    WindowEscaped,          // Escape ended the window
    ConnectionLost,         // the connection to the X server was lost while the window was open
    ToolkitFailed,          // the window's toolkit failed once the window was up (name: the toolkit's message)
    OptionsRefused,         // a wrong option (the line on the diagnostics says which)
    DefaultFileMissing,     // no argument and no default file here (the usage text has been written)
    ParameterFileNotOpened, // a parameter file cannot be opened
    PointFileNotOpened,     // a point file cannot be opened
    ParametersUnusable,     // the parameter file ends early, cannot be read, or holds values the run cannot use
    IntegrationFailed,      // the integrator gave up during the sampling run
    NoMemory,               // the point memory cannot be obtained
    NoRange,                // the samples do not vary
    NoneOnLogScale,         // --log leaves no points that vary (the line of the log scale gives the first left out)
    ViewerFailed,           // the window cannot be set up
    OffscreenFailed,        // --png: no offscreen OpenGL context
    ImageNotWritten,        // --png, --svg: the picture's file cannot be written
    TrajectoryNotSaved,     // --save FILE cannot be written (an earlier FILE is left as it was)
    TrajectoryNotWritten,   // --save FILE cannot be written, where no earlier file was (a new name, a device)
    AnalysisNotSaved,       // --analysis FILE cannot be written (an earlier FILE is left as it was)
    Stopped,                // a later run was asked to stop before its end (it has nothing to report)
    ScanInterrupted,        // Ctrl+C or SIGTERM stopped a scan (its table of the values done is kept)
    ScanNotSaved,           // the scan's --save FILE cannot be written (an earlier FILE is left as it was)
    ScanSaveRefused,        // the scan's --save FILE is its parameter file, or a file that is not a regular one
    OrbitTableNotOpened,    // --orbit FILE cannot be opened or read
    OrbitTableUnusable,     // --orbit FILE holds no scan's table (the line that says why is written)
};

// An outcome with what its message names: the file and the error number of a failed open or write; and what may
// have caused it, for the line after the message: the first slip of the parameter file ("" when there was none).
struct RunResult {
    RunOutcome outcome;
    const char *name = nullptr;
    int error = 0;
    SlipText cause = {};
};

// Writes the outcome's message, where the table has one, and returns its exit code. Outcomes whose message names a
// value only the phase that found them knows (a parameter, a time, a line of a file) have that message written
// there, and only their code here.
[[nodiscard]] int ReportOutcome(const RunResult &result, const Console &console);

// The program's terminate handler (std::set_terminate). The program throws nothing, but the OpenGL driver's
// compiler does: an allocation it cannot have ends the process with std::bad_alloc. That ending is reported as the
// point memory's is, "Unable to allocate memory" with its code, on the process's console; any other uncaught
// exception aborts as by default.
[[noreturn]] void EndOnUncaughtException();
