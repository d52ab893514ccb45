#include "app/trajectory_file.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <new>
#include <string>
#include <system_error>

#include "sim/species.h"

// The header line: "# t", then the name of each species in the order of the state vector, each after a blank.
namespace {
constexpr int HeaderSize() {
    int size = sizeof "# t\n";
    for (const char *name : SpeciesNames) size += 1 + static_cast<int>(std::char_traits<char>::length(name));
    return size;
}
struct HeaderLine {
    char text[HeaderSize()]; // with its closing NUL
};
constexpr HeaderLine MakeHeader() {
    HeaderLine line = {};
    int at = 0;
    for (const char *part = "# t"; *part != '\0';) line.text[at++] = *part++;
    for (const char *name : SpeciesNames) {
        line.text[at++] = ' ';
        while (*name != '\0') line.text[at++] = *name++;
    }
    line.text[at] = '\n';
    return line;
}
constexpr HeaderLine HeaderText = MakeHeader();
} // namespace
static constexpr const auto &Header = HeaderText.text;

// ---------------------------------------------------------------------------------------------------------------
// The writer thread
// ---------------------------------------------------------------------------------------------------------------

static void WriteText(TrajectoryFile &trajectory) {
    WriteReplacement(trajectory.replacement, trajectory.text->bytes, static_cast<size_t>(trajectory.text->length));
    trajectory.text->length = 0;
}

// The lines of one block. to_chars with a precision is printf's "%g" with that precision, without the cost of
// parsing a format.
static void WriteBlock(TrajectoryFile &trajectory, const TrajectoryBlock &block) {
    enum { LineSize = (NumSpecies + 1) * 26 };
    TrajectoryText &text = *trajectory.text;
    for (int s = 0; s < block.count && trajectory.replacement.error == 0; s++) {
        if (text.length > TrajectoryTextSize - LineSize) WriteText(trajectory);
        char *const line = text.bytes + text.length;
        char *p = line;
        for (int i = 0; i <= NumSpecies; i++) {
            if (i > 0) *p++ = ' ';
            p = std::to_chars(p, line + LineSize, block.sample[s].value[i], std::chars_format::general, 17).ptr;
        }
        *p++ = '\n';
        text.length += static_cast<int>(p - line);
    }
}

// Writes each block handed over, until the last has been and no more will come.
static void WriteBlocks(TrajectoryFile &trajectory) {
    std::unique_lock<std::mutex> hold(trajectory.lock);
    for (;;) {
        trajectory.change.wait(hold, [&] { return trajectory.pending || trajectory.closing; });
        if (!trajectory.pending) return;
        const TrajectoryBlock &block = trajectory.blocks[trajectory.handed];
        hold.unlock();
        WriteBlock(trajectory, block);
        hold.lock();
        trajectory.pending = false;
        trajectory.change.notify_all();
    }
}

// Hands the block being filled to the writer, once it is done with the one before, and goes on with the other.
static void HandOver(TrajectoryFile &trajectory) {
    std::unique_lock<std::mutex> hold(trajectory.lock);
    trajectory.change.wait(hold, [&] { return !trajectory.pending; });
    trajectory.handed = trajectory.filling;
    trajectory.pending = true;
    trajectory.change.notify_all();
    trajectory.filling = 1 - trajectory.filling;
    trajectory.blocks[trajectory.filling].count = 0;
}

// Hands over what is left and lets the writer end.
static void StopWriter(TrajectoryFile &trajectory) {
    if (trajectory.blocks[trajectory.filling].count > 0) HandOver(trajectory);
    {
        std::lock_guard<std::mutex> hold(trajectory.lock);
        trajectory.closing = true;
    }
    trajectory.change.notify_all();
    trajectory.writer.join();
}

// ---------------------------------------------------------------------------------------------------------------
// The file
// ---------------------------------------------------------------------------------------------------------------

TrajectoryOutcome OpenTrajectory(TrajectoryFile &trajectory, const char *path) {
    FileReplacement &replacement = trajectory.replacement;
    trajectory.blocks.reset(new (std::nothrow) TrajectoryBlock[2]);
    trajectory.text.reset(new (std::nothrow) TrajectoryText);
    if (trajectory.blocks == nullptr || trajectory.text == nullptr) {
        replacement.error = ENOMEM;
        return TrajectoryOutcome::Failed;
    }
    BeginReplacement(replacement, path);
    if (replacement.error != 0) {
        AbandonReplacement(replacement);
        return TrajectoryOutcome::Failed;
    }
    std::memcpy(trajectory.text->bytes, Header, sizeof Header - 1);
    trajectory.text->length = sizeof Header - 1;
    trajectory.filling = 0;
    trajectory.blocks[0].count = 0;
    // std::thread tells of a thread it cannot start (no memory for its stack, say) only by throwing; here that
    // becomes the failure of the file, before the run.
    try {
        trajectory.writer = std::thread(WriteBlocks, std::ref(trajectory));
    } catch (const std::system_error &failure) {
        replacement.error = failure.code().value() != 0 ? failure.code().value() : EAGAIN;
        AbandonReplacement(replacement);
        return TrajectoryOutcome::Failed;
    }
    return TrajectoryOutcome::Written;
}

void WriteTrajectorySample(TrajectoryFile &trajectory, double time, const StateVector &state) {
    TrajectoryBlock &block = trajectory.blocks[trajectory.filling];
    TrajectorySample &sample = block.sample[block.count++];
    sample.value[0] = time;
    for (int i = 0; i < NumSpecies; i++) sample.value[i + 1] = state.y[i];
    if (block.count == TrajectoryBlockSize) HandOver(trajectory);
}

TrajectoryOutcome FinishTrajectory(TrajectoryFile &trajectory) {
    StopWriter(trajectory);
    WriteText(trajectory);
    return FinishReplacement(trajectory.replacement) == 0 ? TrajectoryOutcome::Written : TrajectoryOutcome::Failed;
}

void DiscardTrajectory(TrajectoryFile &trajectory) {
    if (trajectory.replacement.file < 0) return;
    trajectory.blocks[trajectory.filling].count = 0; // not worth writing now
    StopWriter(trajectory);
    AbandonReplacement(trajectory.replacement);
}
