/*
 * Reduces a path to a device, an inode and, for a file not yet made, a name, so that OutputIsInput
 * compares what two paths lead to, not their spelling.
 */
#include "app/file_identity.h"

#include <sys/stat.h>

#include <cstring>

static FileIdentity Identity(const struct stat &status, const char *name) {
    FileIdentity identity;
    identity.known = true;
    identity.device = status.st_dev;
    identity.inode = status.st_ino;
    // The array starts zeroed and its last byte is never written, so the name stays terminated.
    std::strncpy(identity.name, name, sizeof identity.name - 1);
    return identity;
}

PathParts SplitPath(const char *path) {
    PathParts parts = {};
    const char *slash = std::strrchr(path, '/');
    parts.name = slash == nullptr ? path : slash + 1;
    const size_t folderLength = slash == nullptr ? 0 : static_cast<size_t>(slash - path);
    // fits is still false here; name points into path, which must outlive the result.
    if (parts.name[0] == '\0' || folderLength >= sizeof parts.folder) return parts;
    if (slash == nullptr) {
        std::strcpy(parts.folder, ".");
    } else if (folderLength == 0) {
        std::strcpy(parts.folder, "/");
    } else {
        std::memcpy(parts.folder, path, folderLength);
        parts.folder[folderLength] = '\0';
    }
    parts.fits = true;
    return parts;
}

FileIdentity IdentityOf(const char *path) {
    struct stat status;
    // stat goes first so that a link and its file compare equal; lstat catches a link that leads
    // nowhere.
    if (stat(path, &status) == 0 || lstat(path, &status) == 0) return Identity(status, "");
    const PathParts parts = SplitPath(path);
    // A longer name would be cut, and two differing past the cut would match.
    if (!parts.fits || std::strlen(parts.name) >= sizeof FileIdentity::name || stat(parts.folder, &status) != 0)
        return {};
    return Identity(status, parts.name);
}

bool SameFile(const FileIdentity &a, const FileIdentity &b) {
    // New files "a.dat" and "b.dat" in one folder share device and inode; only the name separates
    // them.
    return a.known && b.known && a.device == b.device && a.inode == b.inode && std::strcmp(a.name, b.name) == 0;
}

bool OutputIsInput(const char *role, const char *output, const char *inputRole, const char *input,
                   const Console &console) {
    if (!SameFile(IdentityOf(output), IdentityOf(input))) return false;
    Warn(console, "kinovex: %s '%s' is %s '%s': an output never replaces an input\n", role, ShowName(output).text,
         inputRole, ShowName(input).text);
    return true;
}
