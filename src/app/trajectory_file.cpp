#include "app/trajectory_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <new>
#include <system_error>

// The names of the eight species in the order of the state vector, after the time.
static const char Header[] = "# t Br- HBrO2 HOBr BrO2 Ce(IV) Br2 MA Br\n";

static void KeepError(TrajectoryFile &trajectory) {
    if (trajectory.error == 0) trajectory.error = errno != 0 ? errno : EIO;
}

// ---------------------------------------------------------------------------------------------------------------
// The writer thread
// ---------------------------------------------------------------------------------------------------------------

// The lines of one block. to_chars with a precision is printf's "%g" with that precision, without the cost of
// parsing a format.
static void WriteBlock(TrajectoryFile &trajectory, const TrajectoryBlock &block) {
    for (int s = 0; s < block.count && trajectory.error == 0; s++) {
        char line[(NumSpecies + 1) * 26];
        char *p = line;
        for (int i = 0; i <= NumSpecies; i++) {
            if (i > 0) *p++ = ' ';
            p = std::to_chars(p, line + sizeof line, block.sample[s].value[i], std::chars_format::general, 17).ptr;
        }
        *p++ = '\n';
        const size_t length = static_cast<size_t>(p - line);
        if (std::fwrite(line, 1, length, trajectory.file) != length) KeepError(trajectory);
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

// Closes the temporary file; when it is to take the file's name, its text is first on the disk, so that a crash
// after the rename never leaves a short or empty trajectory under that name.
static void CloseFile(TrajectoryFile &trajectory, bool durable) {
    if (durable && trajectory.error == 0 && (std::fflush(trajectory.file) != 0 || fsync(fileno(trajectory.file)) != 0))
        KeepError(trajectory);
    if (std::fclose(trajectory.file) != 0) KeepError(trajectory);
    trajectory.file = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// The file
// ---------------------------------------------------------------------------------------------------------------

TrajectoryOutcome OpenTrajectory(TrajectoryFile &trajectory, const char *path) {
    trajectory.path = path;
    const int length = std::snprintf(trajectory.tempPath, sizeof trajectory.tempPath, "%s.XXXXXX", path);
    if (length < 0 || static_cast<size_t>(length) >= sizeof trajectory.tempPath) {
        trajectory.error = ENAMETOOLONG;
        return TrajectoryOutcome::Failed;
    }
    trajectory.blocks.reset(new (std::nothrow) TrajectoryBlock[2]);
    if (trajectory.blocks == nullptr) {
        trajectory.error = ENOMEM;
        return TrajectoryOutcome::Failed;
    }
    const int fd = mkstemp(trajectory.tempPath);
    if (fd < 0) {
        KeepError(trajectory);
        return TrajectoryOutcome::Failed;
    }
    // mkstemp makes the file readable by its owner alone; a saved trajectory gets the mode of any new file.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0 || (trajectory.file = fdopen(fd, "w")) == nullptr) {
        KeepError(trajectory);
        close(fd);
        unlink(trajectory.tempPath);
        return TrajectoryOutcome::Failed;
    }
    // Large writes: a run of the default model writes about 6 MB.
    std::setvbuf(trajectory.file, nullptr, _IOFBF, 1 << 18);
    if (std::fputs(Header, trajectory.file) == EOF) KeepError(trajectory);
    trajectory.filling = 0;
    trajectory.blocks[0].count = 0;
    // std::thread tells of a thread it cannot start (no memory for its stack, say) only by throwing; here that
    // becomes the failure of the file, before the run.
    try {
        trajectory.writer = std::thread(WriteBlocks, std::ref(trajectory));
    } catch (const std::system_error &failure) {
        trajectory.error = failure.code().value() != 0 ? failure.code().value() : EAGAIN;
        std::fclose(trajectory.file);
        trajectory.file = nullptr;
        unlink(trajectory.tempPath);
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
    CloseFile(trajectory, true);
    if (trajectory.error == 0 && std::rename(trajectory.tempPath, trajectory.path) != 0) KeepError(trajectory);
    if (trajectory.error == 0) return TrajectoryOutcome::Written;
    unlink(trajectory.tempPath);
    return TrajectoryOutcome::Failed;
}

void DiscardTrajectory(TrajectoryFile &trajectory) {
    if (trajectory.file == nullptr) return;
    trajectory.blocks[trajectory.filling].count = 0; // not worth writing now
    StopWriter(trajectory);
    CloseFile(trajectory, false);
    unlink(trajectory.tempPath);
}
