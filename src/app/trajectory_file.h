#pragma once
// The sampled trajectory as text (--save): a header line, then the time and the eight concentrations of each
// sample the portrait shows. It replaces an earlier file of that name only when complete (app/file_replace.h), so
// that file stays until then, and stays when writing fails.
//
// Turning nine doubles into "%.17g" text costs about a third of what integrating one sample of the default model
// does, so the samples are handed to a writer thread in blocks: the run only copies each sample into a block.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "app/file_replace.h"
#include "sim/integrator.h"

// The time and the eight concentrations of one sample.
struct TrajectorySample {
    double value[NumSpecies + 1];
};

// Samples handed to the writer at once.
inline constexpr int TrajectoryBlockSize = 4096;

struct TrajectoryBlock {
    TrajectorySample sample[TrajectoryBlockSize];
    int count;
};

// The writer's text, written to the file whenever it is nearly full: large writes (a run of the default model
// writes about 6 MB).
inline constexpr int TrajectoryTextSize = 1 << 18;

struct TrajectoryText {
    char bytes[TrajectoryTextSize];
    int length;
};

struct TrajectoryFile {
    FileReplacement replacement; // the temporary file and the first error (the writer's, once it runs)
    std::unique_ptr<TrajectoryText> text;

    // Two blocks: the run fills one while the writer writes the other.
    std::unique_ptr<TrajectoryBlock[]> blocks;
    int filling = 0; // the block the run fills
    std::thread writer;
    std::mutex lock;                // guards handed, pending and closing
    std::condition_variable change; // any of them changed
    int handed = 0;                 // the block handed to the writer
    bool pending = false;           // the handed block is not written yet
    bool closing = false;           // no more blocks will come
};

enum class [[nodiscard]] TrajectoryOutcome {
    Written, // for OpenTrajectory: the temporary file is open, its header written; for Finish: the file is in place
    Failed,  // replacement.error tells why; the temporary file is removed
};

// Opens the temporary file beside path, writes the header and starts the writer.
TrajectoryOutcome OpenTrajectory(TrajectoryFile &trajectory, const char *path);
// One line: the time and the eight concentrations, each in "%.17g", so that reading it back gives the same
// doubles. A failed write is kept in replacement.error and ends the writing.
void WriteTrajectorySample(TrajectoryFile &trajectory, double time, const StateVector &state);
// Writes what is left, puts the temporary file on the disk (fsync), closes it and gives it the name path.
TrajectoryOutcome FinishTrajectory(TrajectoryFile &trajectory);
// Stops the writer, closes and removes the temporary file (a run that did not end well).
void DiscardTrajectory(TrajectoryFile &trajectory);
