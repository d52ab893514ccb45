#pragma once
// The sampled trajectory as text (--save): a header line, then the time and the eight concentrations of each
// sample the portrait shows, in the text format or as CSV. It replaces an earlier file of that name only when
// complete (app/file_writer.h), so that file stays until then, and stays when writing fails.
//
// Turning nine doubles into text costs about an eighth of the default run's time (bench_save), so the samples are
// handed to a writer thread in blocks: the run only copies each sample into a block. The thread, its lock and the
// blocks live in the .cpp; the run sees only this owner.
#include <memory>

#include "sim/integrator.h"

enum class [[nodiscard]] TrajectoryOutcome {
    Written, // for Open: the temporary file is open, its header written; for Finish: the file is in place
    Failed,  // Error() tells why; the temporary file is removed
};

// How the text is laid out, by the file's name: a name ending in ".csv" gets CSV, any other the text format.
enum class TrajectoryFormat {
    Text, // the header "# t Br- ...", the numbers separated by blanks
    Csv,  // the header "t,Br-,...", the numbers separated by commas: what CSV readers take with no options
};
TrajectoryFormat TrajectoryFormatOf(const char *path);

// The longest line of one sample: nine numbers of at most 24 characters ("-2.2250738585072014e-308"), each with
// its separator or the line end.
inline constexpr size_t TrajectoryLineSize = (NumSpecies + 1) * 25;

// Writes the line of one sample, values being the time and the eight concentrations, at line (room for
// TrajectoryLineSize characters) and returns its end. Each number is the shortest text that reads back to the
// same double.
char *FormatTrajectoryLine(char *line, const double (&values)[NumSpecies + 1], TrajectoryFormat format);

// The file, the blocks and the thread that writes them (in the .cpp).
struct TrajectoryWriter;

class TrajectoryFile {
  public:
    TrajectoryFile();
    // Unless Finish succeeded: stops the writer and removes the temporary file, leaving an earlier file as it was.
    ~TrajectoryFile();
    TrajectoryFile(const TrajectoryFile &) = delete;
    TrajectoryFile &operator=(const TrajectoryFile &) = delete;

    // Opens the temporary file beside path, writes the header of format and starts the writer. Once only.
    TrajectoryOutcome Open(const char *path, TrajectoryFormat format);
    // One line: the time and the eight concentrations (FormatTrajectoryLine). A failed write is kept in Error()
    // and ends the writing; the run goes on.
    void Write(double time, const StateVector &state);
    // Writes what is left, puts the temporary file on the disk (fsync), closes it and gives it the name path.
    TrajectoryOutcome Finish();
    // The errno of the first failure, 0 while all is well.
    int Error() const;
    // After a failure: whether an earlier file of that name is there as it was (not for a new name, nor for a FIFO
    // or a device written in place).
    bool LeavesEarlierFile() const;

  private:
    std::unique_ptr<TrajectoryWriter> writer;
    int openError = 0; // a failure before the writer exists
};
