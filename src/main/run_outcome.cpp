#include "main/run_outcome.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

namespace {

// The message is a format that takes the file name (its control characters shown as '?') and the error number,
// or nothing at all; it is written exactly as it stands. The diagnostic goes to the diagnostics and takes the file
// name and the text of the error number. The cause line, also on the diagnostics, takes the failure's cause and is
// written only when it has one. -1 reaches the shell as 255.
struct OutcomeRow {
    RunOutcome outcome;
    int exitCode;
    const char *message;
    const char *diagnostic = nullptr;
    const char *causeLine = nullptr;
};

const char OpenDiagnostic[] = "kinovex: %s: %s\n";

const OutcomeRow Outcomes[] = {
    {RunOutcome::Done, 0, nullptr},
    {RunOutcome::WindowClosed, 0, nullptr},
    {RunOutcome::WindowEscaped, 0, nullptr},
    {RunOutcome::ConnectionLost, 2, nullptr, "Error: the connection to the X server is lost.\n"},
    {RunOutcome::ToolkitFailed, 2, nullptr, "%s\n"}, // the name is the toolkit's own message
    {RunOutcome::OptionsRefused, 2, nullptr},
    // The usage text says what to give; the diagnostic names the files looked for.
    {RunOutcome::DefaultFileMissing, 1, nullptr,
     "kinovex: no parameter file was given, and there is no %s here; 'kinovex --help' tells more\n"},
    {RunOutcome::ParameterFileNotOpened, 2, "Error opening file '%s' #%d\n", OpenDiagnostic},
    {RunOutcome::PointFileNotOpened, 2, "Error opening file '%s' #%d", OpenDiagnostic},
    {RunOutcome::ParametersUnusable, 2, nullptr},      // the reader or the run check names the value
    {RunOutcome::IntegrationFailed, 3, nullptr},       // the sampling run names the time and the reason
    {RunOutcome::NoMemory, -1, "Unable to allocate memory\n\n"},
    {RunOutcome::NoRange, 1, "I am sorry, you have only the attracting point.\n", nullptr,
     "kinovex: the first line that looks wrong may be why: %s\n"},
    {RunOutcome::NoneOnLogScale, 1, nullptr, "kinovex: the log scale of --log leaves no points that vary\n"},
    {RunOutcome::ViewerFailed, 2, "Error OpenGL initialization.\n"},
    {RunOutcome::OffscreenFailed, 2, "Error OpenGL initialization: no offscreen context (EGL).\n"},
    {RunOutcome::ImageNotWritten, 2, nullptr}, // the export names the file and the error
    {RunOutcome::TrajectoryNotSaved, 2, nullptr,
     "kinovex: %s: the trajectory cannot be written (%s); a file of that name is left as it was\n"},
    {RunOutcome::TrajectoryNotWritten, 2, nullptr, "kinovex: %s: the trajectory cannot be written (%s)\n"},
    {RunOutcome::AnalysisNotSaved, 2, nullptr,
     "kinovex: %s: the analysis cannot be written (%s); a file of that name is left as it was\n"},
    {RunOutcome::Stopped, 0, nullptr}, // only a later run stops, and its code is not the process's
    {RunOutcome::ScanInterrupted, 130, nullptr}, // the scan's top says how far it came
    {RunOutcome::ScanNotSaved, 2, nullptr,
     "kinovex: %s: the scan's table cannot be written (%s); a file of that name is left as it was\n"},
    {RunOutcome::ScanSaveRefused, 2, nullptr,
     "kinovex: %s: --save would replace the parameter file or a file that is not a regular one; name "
     "another\n"},
    {RunOutcome::OrbitTableNotOpened, 2, nullptr, OpenDiagnostic},
    {RunOutcome::OrbitTableUnusable, 2, nullptr},
};

} // namespace

int ReportOutcome(const RunResult &result, const Console &console) {
    for (const OutcomeRow &row : Outcomes) {
        if (row.outcome != result.outcome) continue;
        if (row.message != nullptr) {
            Print(console, row.message, ShowName(result.name).text, result.error);
            Flush(console);
        }
        if (row.diagnostic != nullptr)
            Warn(console, row.diagnostic, ShowName(result.name).text, std::strerror(result.error));
        if (row.causeLine != nullptr && result.cause.text[0] != '\0') Warn(console, row.causeLine, result.cause.text);
        return row.exitCode;
    }
    return 2;
}

void EndOnUncaughtException() {
    if (const std::exception_ptr uncaught = std::current_exception()) {
        try {
            std::rethrow_exception(uncaught);
        } catch (const std::bad_alloc &) {
            std::_Exit(ReportOutcome({RunOutcome::NoMemory}, ProcessConsole()));
        } catch (...) {
        }
    }
    std::abort();
}
