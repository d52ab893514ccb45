#include "app/trajectory_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>

// The names of the eight species in the order of the state vector, after the time.
static const char Header[] = "# t Br- HBrO2 HOBr BrO2 Ce(IV) Br2 MA Br\n";

static void KeepError(TrajectoryFile &trajectory) {
    if (trajectory.error == 0) trajectory.error = errno != 0 ? errno : EIO;
}

TrajectoryOutcome OpenTrajectory(TrajectoryFile &trajectory, const char *path) {
    trajectory = {};
    trajectory.path = path;
    const int length = std::snprintf(trajectory.tempPath, sizeof trajectory.tempPath, "%s.XXXXXX", path);
    if (length < 0 || static_cast<size_t>(length) >= sizeof trajectory.tempPath) {
        trajectory.error = ENAMETOOLONG;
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
    if (std::fputs(Header, trajectory.file) == EOF) KeepError(trajectory);
    return TrajectoryOutcome::Written;
}

void WriteTrajectorySample(TrajectoryFile &trajectory, double time, const StateVector &state) {
    if (trajectory.error != 0) return;
    // to_chars with a precision is printf's "%g" with that precision, without the cost of parsing a format.
    char line[(NumSpecies + 1) * 26];
    char *p = line;
    char *const last = line + sizeof line;
    for (int i = -1; i < NumSpecies; i++) {
        if (i >= 0) *p++ = ' ';
        p = std::to_chars(p, last, i < 0 ? time : state.y[i], std::chars_format::general, 17).ptr;
    }
    *p++ = '\n';
    if (std::fwrite(line, 1, static_cast<size_t>(p - line), trajectory.file) != static_cast<size_t>(p - line))
        KeepError(trajectory);
}

TrajectoryOutcome FinishTrajectory(TrajectoryFile &trajectory) {
    if (std::fflush(trajectory.file) != 0 || fsync(fileno(trajectory.file)) != 0) KeepError(trajectory);
    if (std::fclose(trajectory.file) != 0) KeepError(trajectory);
    trajectory.file = nullptr;
    if (trajectory.error == 0 && std::rename(trajectory.tempPath, trajectory.path) != 0)
        KeepError(trajectory);
    if (trajectory.error == 0) return TrajectoryOutcome::Written;
    unlink(trajectory.tempPath);
    return TrajectoryOutcome::Failed;
}

void DiscardTrajectory(TrajectoryFile &trajectory) {
    if (trajectory.file == nullptr) return;
    std::fclose(trajectory.file);
    trajectory.file = nullptr;
    unlink(trajectory.tempPath);
}
