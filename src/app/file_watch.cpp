#include "app/file_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

// A save in place ends with the file closed after writing; a save by rename moves the new file onto the name.
static const unsigned SaveEvents = IN_CLOSE_WRITE | IN_MOVED_TO;

WatchStart StartFileWatch(FileWatch &watch, const char *path) {
    StopFileWatch(watch);
    const char *slash = std::strrchr(path, '/');
    const char *name = slash == nullptr ? path : slash + 1;
    const size_t nameLength = std::strlen(name);
    const size_t folderLength = slash == nullptr ? 0 : static_cast<size_t>(slash - path);
    char folder[4096];
    if (nameLength == 0 || nameLength >= sizeof watch.name || folderLength >= sizeof folder)
        return {WatchOutcome::NotWatched, ENAMETOOLONG};
    if (slash == nullptr)
        std::strcpy(folder, ".");
    else if (folderLength == 0)
        std::strcpy(folder, "/");
    else {
        std::memcpy(folder, path, folderLength);
        folder[folderLength] = '\0';
    }

    const int descriptor = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (descriptor < 0) return {WatchOutcome::NotWatched, errno};
    if (inotify_add_watch(descriptor, folder, SaveEvents | IN_ONLYDIR) < 0) {
        const int error = errno;
        close(descriptor);
        return {WatchOutcome::NotWatched, error};
    }
    watch.descriptor = descriptor;
    std::memcpy(watch.name, name, nameLength + 1);
    watch.settleAt = -1;
    return {WatchOutcome::Watching, 0};
}

bool FileSaved(FileWatch &watch, long long nowMilliseconds) {
    if (watch.descriptor < 0) return false;
    // Events come whole, each a header and its name padded; the buffer is aligned for the header.
    alignas(inotify_event) char events[4096];
    for (;;) {
        const ssize_t length = read(watch.descriptor, events, sizeof events);
        if (length <= 0) break; // EAGAIN: nothing more queued
        for (ssize_t at = 0; at < length;) {
            const inotify_event *event = reinterpret_cast<const inotify_event *>(events + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // Events lost to a full queue may have held a save.
            const bool lost = (event->mask & IN_Q_OVERFLOW) != 0;
            const bool saved = (event->mask & SaveEvents) != 0 && event->len > 0 &&
                               std::strcmp(event->name, watch.name) == 0;
            if (lost || saved) watch.settleAt = nowMilliseconds + SettleMilliseconds;
        }
    }
    if (watch.settleAt < 0 || nowMilliseconds < watch.settleAt) return false;
    watch.settleAt = -1;
    return true;
}

void StopFileWatch(FileWatch &watch) {
    if (watch.descriptor >= 0) close(watch.descriptor);
    watch.descriptor = -1;
    watch.settleAt = -1;
}

long long MonotonicMilliseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}
