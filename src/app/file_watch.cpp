#include "app/file_watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/file_identity.h"

// A save in place writes the file and closes it; a save by rename moves the new file onto the name; a file written
// on and on is modified without being closed; a file made anew is created.
static const unsigned SaveEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MODIFY | IN_CREATE;
// The watched folder itself goes away.
static const unsigned FolderGoneEvents = IN_DELETE_SELF | IN_MOVE_SELF;
// Something appears in a folder above a gone one: perhaps the folder on the way back.
static const unsigned AppearEvents = IN_CREATE | IN_MOVED_TO;

// ---------------------------------------------------------------------------------------------------------------
// The folders watched
// ---------------------------------------------------------------------------------------------------------------

static bool SetFolderOf(FolderWatch &folder, const char *path) {
    const PathParts parts = SplitPath(path);
    if (!parts.fits || std::strlen(parts.name) >= sizeof folder.name) return false;
    std::strcpy(folder.folder, parts.folder);
    std::strcpy(folder.name, parts.name);
    return true;
}

static void Unwatch(FileWatch &watch, FolderWatch &folder) {
    // One folder reached by two paths is one inotify watch: it is removed only when no other holds it.
    const int other = &folder == &watch.named ? watch.target.descriptor : watch.named.descriptor;
    if (folder.descriptor >= 0 && folder.descriptor != other) inotify_rm_watch(watch.descriptor, folder.descriptor);
    folder.descriptor = -1;
}

// When the named file is a symbolic link, watches the folder of the file it leads to now, for that file's name;
// a link that leads nowhere is watched by its own folder alone.
static void FollowLink(FileWatch &watch) {
    Unwatch(watch, watch.target);
    struct stat link;
    char resolved[PATH_MAX];
    if (lstat(watch.path, &link) != 0 || !S_ISLNK(link.st_mode) || realpath(watch.path, resolved) == nullptr) return;
    if (!SetFolderOf(watch.target, resolved)) return;
    watch.target.descriptor =
        inotify_add_watch(watch.descriptor, watch.target.folder, SaveEvents | FolderGoneEvents | IN_ONLYDIR);
}

// The folder above folder ("." above "run", "a" above "a/b", "/" above "/a"); false above "." and "/".
static bool FolderAbove(const char *folder, char above[4096]) {
    if (std::strcmp(folder, ".") == 0 || std::strcmp(folder, "/") == 0) return false;
    const PathParts parts = SplitPath(folder);
    if (!parts.fits) return false;
    std::strcpy(above, parts.folder);
    return true;
}

static void WarnEnded(FileWatch &watch, int error) {
    Warn(watch.console, "kinovex: --watch has ended: no folder on the way to '%s' can be watched (%s)\n",
         ShowName(watch.path).text, std::strerror(error));
    close(watch.descriptor);
    watch.descriptor = -1;
}

// Watches the named folder; false when it is not there (or cannot be watched: error tells why).
static bool WatchNamedFolder(FileWatch &watch, int *error) {
    watch.named.descriptor =
        inotify_add_watch(watch.descriptor, watch.named.folder, SaveEvents | FolderGoneEvents | IN_ONLYDIR);
    *error = errno;
    if (watch.named.descriptor < 0) return false;
    FollowLink(watch);
    return true;
}

// An event that may be part of a save: the save counts once the burst has settled, or has gone on too long.
static void NoteSave(FileWatch &watch, long long now) {
    if (watch.settleAt < 0) watch.burstAt = now;
    const long long settled = now + SettleMilliseconds, longest = watch.burstAt + BurstMilliseconds;
    watch.settleAt = settled < longest ? settled : longest;
}

// The named folder is gone, or not back yet: watches the nearest folder above it that is there, for it to come
// back. A folder made again before the watch saw it go is back at once; one made after the new watch began is
// seen by it.
static void WaitForFolder(FileWatch &watch, long long now) {
    if (watch.waiting.descriptor >= 0) inotify_rm_watch(watch.descriptor, watch.waiting.descriptor);
    watch.waiting.descriptor = -1;
    char folder[4096];
    std::strcpy(folder, watch.named.folder);
    int error = ENOENT;
    while (watch.waiting.descriptor < 0 && FolderAbove(folder, folder)) {
        watch.waiting.descriptor =
            inotify_add_watch(watch.descriptor, folder, AppearEvents | FolderGoneEvents | IN_ONLYDIR);
        error = errno;
        if (watch.waiting.descriptor < 0 && error != ENOENT && error != ENOTDIR) break;
    }
    if (watch.waiting.descriptor < 0) {
        WarnEnded(watch, error);
        return;
    }
    if (!WatchNamedFolder(watch, &error)) return;
    inotify_rm_watch(watch.descriptor, watch.waiting.descriptor);
    watch.waiting.descriptor = -1;
    Warn(watch.console, "kinovex: the folder of '%s' is back: --watch goes on\n", ShowName(watch.path).text);
    NoteSave(watch, now); // the file may have come back with it
}

// ---------------------------------------------------------------------------------------------------------------
// Events
// ---------------------------------------------------------------------------------------------------------------

static void NamedFolderGone(FileWatch &watch, long long now) {
    Unwatch(watch, watch.target);
    Unwatch(watch, watch.named);
    Warn(watch.console, "kinovex: the folder of '%s' was removed or renamed: --watch waits for it to come back\n",
         ShowName(watch.path).text);
    WaitForFolder(watch, now);
}

static void TakeEvent(FileWatch &watch, const inotify_event &event, long long now) {
    if ((event.mask & IN_Q_OVERFLOW) != 0) { // events lost to a full queue may have held a save
        NoteSave(watch, now);
        return;
    }
    const bool named = event.wd == watch.named.descriptor, target = event.wd == watch.target.descriptor;
    if (event.wd == watch.waiting.descriptor) {
        // Above the gone folder: that folder went too, or something came that may be the way back.
        if ((event.mask & (FolderGoneEvents | AppearEvents)) != 0) WaitForFolder(watch, now);
        return;
    }
    if (!named && !target) return; // a watch given up already
    if ((event.mask & FolderGoneEvents) != 0) {
        if (named) {
            NamedFolderGone(watch, now);
        } else {
            Unwatch(watch, watch.target); // the link leads nowhere now; a new link is followed when it comes
        }
        return;
    }
    if ((event.mask & SaveEvents) == 0 || event.len == 0) return;
    if (named && std::strcmp(event.name, watch.named.name) == 0) {
        NoteSave(watch, now);
        FollowLink(watch); // a link made anew may lead elsewhere
    } else if (target && std::strcmp(event.name, watch.target.name) == 0) {
        NoteSave(watch, now);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Interface
// ---------------------------------------------------------------------------------------------------------------

WatchStart StartFileWatch(FileWatch &watch, const char *path, const Console &console) {
    StopFileWatch(watch);
    watch.console = console;
    if (std::strlen(path) >= sizeof watch.path || !SetFolderOf(watch.named, path))
        return {WatchOutcome::NotWatched, ENAMETOOLONG};
    std::strcpy(watch.path, path);
    watch.descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch.descriptor < 0) return {WatchOutcome::NotWatched, errno};
    int error = 0;
    if (!WatchNamedFolder(watch, &error)) {
        StopFileWatch(watch);
        return {WatchOutcome::NotWatched, error};
    }
    return {WatchOutcome::Watching, 0};
}

bool FileSaved(FileWatch &watch, long long nowMilliseconds) {
    // Events come whole, each a header and its name padded; the buffer is aligned for the header.
    alignas(inotify_event) char events[4096];
    while (watch.descriptor >= 0) {
        const ssize_t length = read(watch.descriptor, events, sizeof events);
        if (length <= 0) break; // EAGAIN: nothing more queued
        for (ssize_t at = 0; at < length && watch.descriptor >= 0;) {
            const inotify_event *event = reinterpret_cast<const inotify_event *>(events + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            TakeEvent(watch, *event, nowMilliseconds);
        }
    }
    if (watch.settleAt < 0 || nowMilliseconds < watch.settleAt) return false;
    watch.settleAt = -1;
    return true;
}

bool Watching(const FileWatch &watch) { return watch.descriptor >= 0; }

void StopFileWatch(FileWatch &watch) {
    if (watch.descriptor >= 0) close(watch.descriptor);
    watch.descriptor = -1;
    watch.named.descriptor = watch.target.descriptor = watch.waiting.descriptor = -1;
    watch.settleAt = -1;
}

long long MonotonicMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
