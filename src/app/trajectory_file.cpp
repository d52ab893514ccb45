#include "app/trajectory_file.h"

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <stop_token>
#include <system_error>
#include <thread>

#include "app/file_writer.h"
#include "sim/species.h"

namespace {

char Separator(TrajectoryFormat format) { return format == TrajectoryFormat::Csv ? ',' : ' '; }

// The names of the time and of each species in the order of the state vector. The text format's header is a
// comment, which the point-file reader takes as names; CSV's is a plain line of names.
void PutHeader(BufferedWriter &text, TrajectoryFormat format) {
    const char separator[] = {Separator(format), '\0'};
    text.Put(format == TrajectoryFormat::Text ? "# t" : "t");
    for (const char *name : SpeciesNames) {
        text.Put(separator);
        text.Put(name);
    }
    text.Put("\n");
}

// The time and the eight concentrations of one sample.
struct Sample {
    double value[NumSpecies + 1];
};

// Samples handed to the writer at once.
constexpr int BlockSize = 4096;

struct Block {
    Sample sample[BlockSize];
    int count;
};

static_assert(TrajectoryLineSize <= BufferedWriter::MaxRoom);

} // namespace

// The file, the two blocks (the run fills one while the thread writes the other) and the thread. The thread is
// declared last, so that it is stopped and joined before anything it uses goes.
struct TrajectoryWriter {
    OutputFile file;
    TrajectoryFormat format;
    Block blocks[2];
    int filling = 0;                // the block the run fills
    std::mutex lock;                // guards handed, pending and closing
    std::condition_variable change; // any of them changed, or the thread is asked to stop
    int handed = 0;                 // the block handed to the thread
    bool pending = false;           // the handed block is not written yet
    bool closing = false;           // no more blocks will come: the thread ends once the last is written
    std::jthread thread;            // asked to stop, it ends after the block it is writing
};

// ---------------------------------------------------------------------------------------------------------------
// The lines
// ---------------------------------------------------------------------------------------------------------------

// to_chars without a precision gives the shortest text that reads back to the same double (and no locale or
// format string to parse).
char *FormatTrajectoryLine(char *line, const double (&values)[NumSpecies + 1], TrajectoryFormat format) {
    const char separator = Separator(format);
    char *p = line;
    for (int i = 0; i <= NumSpecies; i++) {
        p = std::to_chars(p, line + TrajectoryLineSize, values[i]).ptr;
        *p++ = i < NumSpecies ? separator : '\n';
    }
    return p;
}

TrajectoryFormat TrajectoryFormatOf(const char *path) {
    const size_t length = std::strlen(path);
    return length >= 4 && std::strcmp(path + length - 4, ".csv") == 0 ? TrajectoryFormat::Csv
                                                                       : TrajectoryFormat::Text;
}

// ---------------------------------------------------------------------------------------------------------------
// The writer thread
// ---------------------------------------------------------------------------------------------------------------

namespace {

void WriteBlock(BufferedWriter &text, const Block &block, TrajectoryFormat format) {
    for (int s = 0; s < block.count && text.Error() == 0; s++)
        text.Advance(FormatTrajectoryLine(text.Room(TrajectoryLineSize), block.sample[s].value, format));
}

} // namespace

// Writes each block handed over, until the last has been and no more will come, or it is asked to stop.
static void WriteBlocks(std::stop_token stop, TrajectoryWriter &w) {
    const std::stop_callback wake(stop, [&w] {
        std::lock_guard<std::mutex> hold(w.lock);
        w.change.notify_all();
    });
    std::unique_lock<std::mutex> hold(w.lock);
    for (;;) {
        w.change.wait(hold, [&] { return w.pending || w.closing || stop.stop_requested(); });
        if (!w.pending || stop.stop_requested()) return;
        const Block &block = w.blocks[w.handed];
        hold.unlock();
        WriteBlock(w.file.Writer(), block, w.format);
        hold.lock();
        w.pending = false;
        w.change.notify_all();
    }
}

// Hands the block being filled to the thread, once it is done with the one before, and goes on with the other.
static void HandOver(TrajectoryWriter &w) {
    std::unique_lock<std::mutex> hold(w.lock);
    w.change.wait(hold, [&] { return !w.pending; });
    w.handed = w.filling;
    w.pending = true;
    w.change.notify_all();
    w.filling = 1 - w.filling;
    w.blocks[w.filling].count = 0;
}

// ---------------------------------------------------------------------------------------------------------------
// The file
// ---------------------------------------------------------------------------------------------------------------

TrajectoryFile::TrajectoryFile() = default;
TrajectoryFile::~TrajectoryFile() = default;

TrajectoryOutcome TrajectoryFile::Open(const char *path, TrajectoryFormat format) {
    writer.reset(new (std::nothrow) TrajectoryWriter);
    if (writer == nullptr) {
        openError = ENOMEM;
        return TrajectoryOutcome::Failed;
    }
    if (writer->file.Open(path) != 0) return TrajectoryOutcome::Failed;
    writer->format = format;
    PutHeader(writer->file.Writer(), format);
    writer->blocks[0].count = 0;
    // std::jthread tells of a thread it cannot start (no memory for its stack, say) only by throwing; here that
    // becomes the failure of the file, before the run.
    try {
        writer->thread = std::jthread(WriteBlocks, std::ref(*writer));
    } catch (const std::system_error &failure) {
        openError = failure.code().value() != 0 ? failure.code().value() : EAGAIN;
        writer->file.Abandon();
        return TrajectoryOutcome::Failed;
    }
    return TrajectoryOutcome::Written;
}

void TrajectoryFile::Write(double time, const StateVector &state) {
    Block &block = writer->blocks[writer->filling];
    Sample &sample = block.sample[block.count++];
    sample.value[0] = time;
    for (int i = 0; i < NumSpecies; i++) sample.value[i + 1] = state.y[i];
    if (block.count == BlockSize) HandOver(*writer);
}

TrajectoryOutcome TrajectoryFile::Finish() {
    if (writer == nullptr || !writer->thread.joinable()) return TrajectoryOutcome::Failed;
    TrajectoryWriter &w = *writer;
    if (w.blocks[w.filling].count > 0) HandOver(w);
    {
        std::lock_guard<std::mutex> hold(w.lock);
        w.closing = true;
    }
    w.change.notify_all();
    w.thread.join();
    return w.file.Finish() == 0 ? TrajectoryOutcome::Written : TrajectoryOutcome::Failed;
}

int TrajectoryFile::Error() const {
    if (openError != 0) return openError;
    return writer != nullptr ? writer->file.Error() : 0;
}

bool TrajectoryFile::LeavesEarlierFile() const { return writer != nullptr && writer->file.LeavesEarlierFile(); }
