#include "app/file_replace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

// The process's file mode mask, read without setting it: umask() alone can only tell it by changing it, which for a
// moment would leave the files other threads create unmasked. The kernel tells it in /proc/self/status; where it
// does not, the usual 022 is assumed.
static mode_t ProcessUmask() {
    mode_t mask = 022;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned value;
        while (std::fgets(line, sizeof line, status) != nullptr)
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value);
                break;
            }
        std::fclose(status);
    }
    return mask;
}

// Mode for the new file: that of the file it replaces, so a file the user has opened to others or closed to them
// stays so; without one, what an ordinary create would give (mkstemp alone makes the file private to the owner).
// Only the permission bits are kept: the set-id and sticky bits have no business on a written file.
static mode_t CreationMode(const char *target) {
    struct stat existing;
    if (stat(target, &existing) == 0 && S_ISREG(existing.st_mode)) return existing.st_mode & 0777;
    return 0666 & ~ProcessUmask();
}

void BeginReplacement(FileReplacement &r, const char *target) {
    r.target = target;
    r.file = -1;
    r.error = 0;
    const int length = std::snprintf(r.temporary, sizeof r.temporary, "%s.XXXXXX", target);
    if (length < 0 || length >= static_cast<int>(sizeof r.temporary)) {
        r.error = ENAMETOOLONG;
        return;
    }
    r.file = mkstemp(r.temporary);
    if (r.file < 0) {
        r.error = errno;
        return;
    }
    if (fchmod(r.file, CreationMode(target)) != 0) r.error = errno;
}

void WriteReplacement(FileReplacement &r, const void *bytes, size_t count) {
    const char *next = static_cast<const char *>(bytes);
    while (count > 0 && r.error == 0) {
        const ssize_t written = write(r.file, next, count);
        if (written < 0) {
            if (errno != EINTR) r.error = errno;
            continue;
        }
        next += written;
        count -= static_cast<size_t>(written);
    }
}

// The data reaches the disk before the rename, so that after a crash the name holds the old file or the whole new
// one.
int FinishReplacement(FileReplacement &r) {
    if (r.file < 0) return r.error;
    if (r.error == 0 && fsync(r.file) != 0) r.error = errno;
    if (close(r.file) != 0 && r.error == 0) r.error = errno;
    r.file = -1;
    if (r.error == 0 && std::rename(r.temporary, r.target) != 0) r.error = errno;
    if (r.error != 0) unlink(r.temporary);
    return r.error;
}

void AbandonReplacement(FileReplacement &r) {
    if (r.file < 0) return;
    close(r.file);
    r.file = -1;
    unlink(r.temporary);
}

void ReportWriteFailure(const char *name, int error, const Console &console) {
    Print(console, "Error writing file '%s' #%d\n", ShowName(name).text, error);
    Flush(console);
}
