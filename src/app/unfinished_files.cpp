#include "app/unfinished_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

static void Add(OutputFiles &outputs, const char *path, const char *folderPath) {
    const FileIdentity folder = IdentityOf(folderPath);
    if (!folder.known || outputs.count == MaxOutputs) return;
    outputs.path[outputs.count] = path;
    outputs.folder[outputs.count++] = folder;
}

void AddOutputFile(OutputFiles &outputs, const char *path) {
    const PathParts parts = SplitPath(path);
    if (parts.fits) Add(outputs, path, parts.folder);
}

void AddOutputFolder(OutputFiles &outputs, const char *folder) { Add(outputs, nullptr, folder); }

// The name the file of a descriptor's link in /proc has now (false when it has none, or it has been removed).
static bool OpenFileName(const char *link, char *name, size_t size) {
    const ssize_t length = readlink(link, name, size - 1);
    if (length <= 0 || static_cast<size_t>(length) >= size - 1) return false;
    name[length] = '\0';
    static const char removed[] = " (deleted)";
    return !(static_cast<size_t>(length) >= sizeof removed - 1 &&
             std::strcmp(name + length - (sizeof removed - 1), removed) == 0);
}

// Whether the descriptor is open for writing, as the kernel lists its flags (octal) in /proc/self/fdinfo.
static bool OpenForWriting(int descriptor) {
    char info[64];
    std::snprintf(info, sizeof info, "/proc/self/fdinfo/%d", descriptor);
    FILE *listed = std::fopen(info, "r");
    if (listed == nullptr) return false;
    char line[128];
    unsigned flags = 0;
    bool found = false;
    while (!found && std::fgets(line, sizeof line, listed) != nullptr) found = std::sscanf(line, "flags: %o", &flags) == 1;
    std::fclose(listed);
    return found && (flags & O_ACCMODE) != O_RDONLY;
}

// Whether the descriptor writes a regular file in the folder of one of the outputs, under name.
static bool WritesInFolders(const OutputFiles &outputs, int descriptor, const char *name, const struct stat &file) {
    if (!S_ISREG(file.st_mode) || !OpenForWriting(descriptor)) return false;
    const FileIdentity folder = IdentityOf(SplitPath(name).folder);
    for (int o = 0; o < outputs.count; o++)
        if (SameFile(outputs.folder[o], folder)) return true;
    return false;
}

// Whether the file is one of the outputs, complete under its name.
static bool IsOutput(const OutputFiles &outputs, const struct stat &file) {
    for (int o = 0; o < outputs.count; o++) {
        struct stat output;
        if (outputs.path[o] != nullptr && stat(outputs.path[o], &output) == 0 && output.st_dev == file.st_dev &&
            output.st_ino == file.st_ino)
            return true;
    }
    return false;
}

// Calls take(descriptor, name, file) for each descriptor of the process that holds a regular file open for
// writing in the folder of one of the outputs (nothing when the process's descriptors cannot be listed).
template <typename Take> static void ForEachWrittenInFolders(const OutputFiles &outputs, Take take) {
    DIR *descriptors = opendir("/proc/self/fd");
    if (descriptors == nullptr) return;
    const int own = dirfd(descriptors);
    while (const dirent *entry = readdir(descriptors)) {
        char *end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        const int descriptor = static_cast<int>(number);
        if (end == entry->d_name || *end != '\0' || descriptor == own) continue;
        // The file is looked at through /proc, by name, never through the descriptor itself, which another
        // thread may be writing with at this moment.
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
        struct stat file;
        char name[4096];
        if (stat(link, &file) == 0 && OpenFileName(link, name, sizeof name) &&
            WritesInFolders(outputs, descriptor, name, file))
            take(name, file);
    }
    closedir(descriptors);
}

static bool OpenBefore(const OutputFiles &outputs, const struct stat &file) {
    for (int b = 0; b < outputs.openBefore; b++)
        if (outputs.before[b].device == file.st_dev && outputs.before[b].inode == file.st_ino) return true;
    return false;
}

void NoteFilesOpenBefore(OutputFiles &outputs) {
    ForEachWrittenInFolders(outputs, [&](const char *, const struct stat &file) {
        if (outputs.openBefore == MaxOpenBefore || OpenBefore(outputs, file)) return;
        FileIdentity &before = outputs.before[outputs.openBefore++];
        before.known = true;
        before.device = file.st_dev;
        before.inode = file.st_ino;
    });
}

int RemoveUnfinishedFiles(const OutputFiles &outputs) {
    int removed = 0;
    ForEachWrittenInFolders(outputs, [&](const char *name, const struct stat &file) {
        if (OpenBefore(outputs, file) || IsOutput(outputs, file)) return;
        // The name must still be this file: a temporary renamed into place a moment ago is an output now.
        struct stat named;
        if (lstat(name, &named) == 0 && named.st_dev == file.st_dev && named.st_ino == file.st_ino &&
            unlink(name) == 0)
            removed++;
    });
    return removed;
}
