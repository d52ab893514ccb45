#pragma once
// Watching one file for saves: inotify on the file's folder, so that a save that writes a new file and renames it
// over the old one is seen as well as one that rewrites the file in place. A burst of events (an editor that
// writes, closes and renames) counts as one save once SettleMilliseconds have passed without another.

enum { SettleMilliseconds = 200 };

struct FileWatch {
    int descriptor = -1;  // the inotify instance, non-blocking; -1 when not watching
    char name[256] = {};  // the file's name within its folder
    long long settleAt = -1; // monotonic milliseconds at which the last burst counts as a save; -1: none pending
};

enum class [[nodiscard]] WatchOutcome {
    Watching,
    NotWatched, // inotify refused (error tells why) or the name does not fit
};

struct WatchStart {
    WatchOutcome outcome;
    int error; // errno of the refusal
};

// Starts watching the folder of path for its file being written or renamed into place.
WatchStart StartFileWatch(FileWatch &watch, const char *path);
// Reads the events queued without waiting; true once per save, when the save has settled by nowMilliseconds.
bool FileSaved(FileWatch &watch, long long nowMilliseconds);
// Stops watching (nothing to do when not watching).
void StopFileWatch(FileWatch &watch);
// The monotonic clock in milliseconds, the clock FileSaved counts in.
long long MonotonicMilliseconds();
