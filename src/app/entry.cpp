#include "app/entry.h"

#include "app/console.h"
#include "app/parameter_file.h"
#include "app/point_buffer.h"
#include "app/point_file.h"
#include "app/ranges.h"
#include "app/sampling.h"
#include "view/viewer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

// Every way the run can end before the viewer takes over, with the code the shell sees. The message of each row
// is written where the failure is found; this file only turns the result into the code.
enum ExitCode {
    ExitDefaultFileMissing = 1, // no argument and no kinovex.dat here: the usage text
    ExitNoRange = 1,            // the samples do not vary: "I am sorry, you have only the attracting point."
    ExitOpenFailed = 2,         // a parameter or point file cannot be opened: "Error opening file ..."
    ExitBadParameters = 2,      // the parameter file ends early or holds values the run cannot use
    ExitIntegrationFailed = 3,  // the integrator failed during the sampling run
    ExitNoMemory = -1,          // the point memory cannot be obtained (255 to the shell)
    // StartViewer's own result ends every other run: 0 when its window closed, 2 when it could not be set up.
};

static const char *const DefaultParameterFile = "kinovex.dat";
static const char *const ConsoleTitle = "Kinovex 1.60";

// ------------------------------------------------------------------------------------------------------------
// Banner and usage
// ------------------------------------------------------------------------------------------------------------

// Six lines of 78 characters: a frame of '#' around four texts of up to 73 characters.
static void WriteBanner() {
    static const char *const texts[4] = {
        "Kinovex 1.60",
        "Phase portraits of the Belousov-Zhabotinsky oscillating reaction",
        "Eight-variable stiff kinetics, integrated by a Rosenbrock-type method",
        "Three concentrations span the space, a fourth gives the colour",
    };
    char rule[79] = " ";
    std::memset(rule + 1, '#', 77);
    WriteLine(rule);
    for (const char *text : texts) {
        char line[79];
        std::snprintf(line, sizeof line, " # %-73.73s #", text);
        WriteLine(line);
    }
    WriteLine(rule);
}

void PrintUsage() {
    WriteLine("\nUsage of Kinovex is 'Kinovex [DataFile.DAT]'");
    WriteLine("if DataFile.DAT isn't specified then by default is used Kinovex.DAT");
    WriteLine("\nWork keys:");
    WriteLine("        Left,Right,Up,Down,z,x - to rotate attractor");
    WriteLine("        1,2 - to scale");
    WriteLine("        3 - to perspective");
    WriteLine("        4 - to change view mode (pixel or line)");
    WriteLine("        c,v - to change pixel or line size");
    WriteLine("        a,d; s,w; q,e - to move attractor");
}

// ------------------------------------------------------------------------------------------------------------
// The input phase of each mode: the PointCount, or the exit code of the row that ended it
// ------------------------------------------------------------------------------------------------------------

struct InputResult {
    bool failed;
    int value; // the PointCount, or the exit code when failed
};

static InputResult Failed(int exitCode) { return {true, exitCode}; }

// Parameter mode: name is the file given on the command line, or the default file when there is none.
static InputResult SimulatePoints(const char *name, bool isDefault) {
    FILE *file = std::fopen(name, "r");
    if (file == nullptr) {
        int error = errno;
        if (isDefault && error == ENOENT) {
            PrintUsage();
            return Failed(ExitDefaultFileMissing);
        }
        std::printf("Error opening file '%s' #%d\n", name, error);
        return Failed(ExitOpenFailed);
    }
    if (ReadParameterFile(file, name) != ParameterFileRead) return Failed(ExitBadParameters);
    if (CheckRunParameters() != 0) return Failed(ExitBadParameters);
    int count = RunSampling();
    if (count == SamplingNoMemory) return Failed(ExitNoMemory);
    if (count == SamplingIntegrationFailed) return Failed(ExitIntegrationFailed);
    return {false, count};
}

// Point-file mode: the first argument names the file, the rest are ignored.
static InputResult ImportPoints(const char *path) {
    int count = ReadPointFile(path);
    if (count == PointFileNotOpened) return Failed(ExitOpenFailed);
    if (count == PointFileNoMemory) return Failed(ExitNoMemory);
    return {false, count};
}

// ------------------------------------------------------------------------------------------------------------
// The run
// ------------------------------------------------------------------------------------------------------------

int RunProgram(int argc, char **argv) {
    WriteBanner();
    SetConsoleTitle(ConsoleTitle);

    int arguments = argc - 1;
    InputResult input = arguments >= 2   ? ImportPoints(argv[1])
                        : arguments == 1 ? SimulatePoints(argv[1], false)
                                         : SimulatePoints(DefaultParameterFile, true);
    if (input.failed) return input.value;

    Points.PointCount = input.value;
    SampleRanges ranges;
    if (FindRanges(&ranges) != 0) return ExitNoRange;
    StretchPoints(&ranges);

    WriteLine("Go to graph");
    PrintUsage();
    std::fflush(stdout); // all console text is out before the window opens
    return StartViewer();
}
