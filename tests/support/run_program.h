#pragma once
// Runs the real kinovex binary in a scratch folder and captures what it prints, for whole-output tests.
#include <string>
#include <vector>

struct RunOptions {
    std::string workDir;              // the program's current directory
    double timeoutSeconds = 30;       // the run is killed, and timedOut set, after this
    unsigned long addressLimit = 0;   // when nonzero, RLIMIT_AS in bytes (as `ulimit -v` would set)
    bool keepDisplay = false;         // by default DISPLAY is removed, so the viewer cannot open
    unsigned long fileSizeLimit = 0;  // when nonzero, RLIMIT_FSIZE in bytes: a longer write fails with EFBIG
};

struct ProgramRun {
    std::string out;   // standard output
    std::string err;   // standard error
    int exitCode = -1; // exit status 0..255, or -1 when killed by a signal
    bool timedOut = false;
};

ProgramRun RunKinovex(const std::vector<std::string> &args, const RunOptions &options);

// A fresh folder under the system's temporary directory, removed with everything in it when the object goes.
struct ScratchDir {
    std::string path;
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir &) = delete;
    ScratchDir &operator=(const ScratchDir &) = delete;
    // Writes text to the file name inside the folder and returns its full path.
    std::string Write(const std::string &name, const std::string &text) const;
};

// The whole content of a file ("" when it cannot be read).
std::string ReadWholeFile(const std::string &path);

// The names in a folder, of every kind of entry, sorted.
std::vector<std::string> EntriesIn(const std::string &folder);

// The state a run ends in, each of the eight concentrations as the text that reads back to the same double: the
// last sample of the trajectory that --save writes for longerFile, the run's parameter file with two samples more
// (each sample's state does not depend on how many follow it), whose time must be endTime.
std::vector<std::string> EndStateOfRun(const ScratchDir &dir, const std::string &longerFile, double endTime);
