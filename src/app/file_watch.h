#pragma once
// Watching one file for saves: inotify on the file's folder, so that a save that writes a new file and renames it
// over the old one is seen as well as one that rewrites the file in place. A burst of events (an editor that
// writes, closes and renames) counts as one save once SettleMilliseconds have passed without another; a file
// written on and on counts as saved at least every BurstMilliseconds.
//
// The watch follows the name the user gave: when it is a symbolic link, the folder of the file it leads to is
// watched too (a save through the link, or of the file itself, changes that file), and the link is followed again
// whenever it is replaced. When a watched folder is removed or renamed, the watch says so and waits, on the
// nearest folder above it that is there, for the folder to come back; every such change gets one line on the
// diagnostics, and so does the end of the watch, if nothing at all can be watched any more.
#include "app/console.h"

enum { SettleMilliseconds = 200, BurstMilliseconds = 2000 };

// The watch of one folder for one name in it: its inotify descriptor, the folder's path and the name.
struct FolderWatch {
    int descriptor = -1; // -1: not watched
    char folder[4096] = {};
    char name[256] = {};
};

struct FileWatch {
    int descriptor = -1;     // the inotify instance, non-blocking; -1 when not watching
    char path[4096] = {};    // the file's name as given
    FolderWatch named;       // the folder of the name as given
    FolderWatch target;      // the folder of the file a symbolic link leads to (descriptor -1 when not a link)
    FolderWatch waiting;     // while the named folder is gone: the nearest folder above it that is there
    long long settleAt = -1; // monotonic milliseconds at which the last burst counts as a save; -1: none pending
    long long burstAt = -1;  // when the burst began
    Console console = NullConsole(); // where the watch's own lines go
};

enum class [[nodiscard]] WatchOutcome {
    Watching,
    NotWatched, // inotify refused (error tells why) or the name does not fit
};

struct WatchStart {
    WatchOutcome outcome;
    int error; // errno of the refusal
};

// Starts watching the folder of path (and of the file a link there leads to) for the file being written or
// renamed into place; the watch's lines go to console.
WatchStart StartFileWatch(FileWatch &watch, const char *path, const Console &console = NullConsole());
// Reads the events queued without waiting; true once per save, when the save has settled by nowMilliseconds.
bool FileSaved(FileWatch &watch, long long nowMilliseconds);
// Whether the watch still watches anything (false once it has ended, or was never started).
bool Watching(const FileWatch &watch);
// Stops watching (nothing to do when not watching).
void StopFileWatch(FileWatch &watch);
// The monotonic clock in milliseconds, the clock FileSaved counts in.
long long MonotonicMilliseconds();
