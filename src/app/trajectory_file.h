#pragma once
// The sampled trajectory as text (--save): a header line, then the time and the eight concentrations of each
// sample the portrait shows. It is written to a temporary file in the same folder and takes the file's name only
// when complete, so an earlier file of that name stays until then, and stays when writing fails.
#include <climits>
#include <cstdio>

#include "sim/integrator.h"

struct TrajectoryFile {
    FILE *file = nullptr;
    const char *path = nullptr;     // the name the file takes when complete
    char tempPath[PATH_MAX + 8] = {}; // the temporary file written meanwhile: path and ".XXXXXX"
    int error = 0;                  // the first error number of a failed write, 0 while none
};

enum class [[nodiscard]] TrajectoryOutcome {
    Written, // for OpenTrajectory: the temporary file is open, its header written; for Finish: the file is in place
    Failed,  // error tells why; the temporary file is removed
};

// Opens the temporary file beside path and writes the header.
TrajectoryOutcome OpenTrajectory(TrajectoryFile &trajectory, const char *path);
// One line: the time and the eight concentrations, each in "%.17g", so that reading it back gives the same
// doubles. A failed write is kept in error and ends the writing.
void WriteTrajectorySample(TrajectoryFile &trajectory, double time, const StateVector &state);
// Closes the temporary file and gives it the name path.
TrajectoryOutcome FinishTrajectory(TrajectoryFile &trajectory);
// Closes and removes the temporary file (a run that did not end well).
void DiscardTrajectory(TrajectoryFile &trajectory);
