#include "app/file_replace.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// ---------------------------------------------------------------------------------------------------------------
// The new file's permissions
// ---------------------------------------------------------------------------------------------------------------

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

// Mode for the new file: that of the file it replaces (earlier, when there is one), so a file the user has opened
// to others or closed to them stays so; without one, what an ordinary create would give (the temporary is made
// private to the owner). Only the permission bits are kept: the set-id and sticky bits have no business on a
// written file.
static mode_t CreationMode(const struct stat *earlier) {
    if (earlier != nullptr && S_ISREG(earlier->st_mode)) return earlier->st_mode & 0777;
    return 0666 & ~ProcessUmask();
}

// ---------------------------------------------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------------------------------------------

static int FolderOf(const FileReplacement &r) { return r.folder >= 0 ? r.folder : AT_FDCWD; }

// Splits path into its folder, opened as r.folder, and its last name, kept in r.name. Both names of the
// replacement are then taken in that folder, so that only the last name's length counts for the temporary's.
static int OpenFolder(FileReplacement &r, const char *path) {
    const char *slash = std::strrchr(path, '/');
    const char *name = slash != nullptr ? slash + 1 : path;
    if (name[0] == '\0') return EISDIR;
    const size_t nameLength = std::strlen(name);
    if (nameLength > NAME_MAX) return ENAMETOOLONG;
    std::memcpy(r.name, name, nameLength + 1);
    if (slash == nullptr) return 0;
    char folder[PATH_MAX];
    const size_t folderLength = slash == path ? 1 : static_cast<size_t>(slash - path);
    if (folderLength >= sizeof folder) return ENAMETOOLONG;
    std::memcpy(folder, path, folderLength);
    folder[folderLength] = '\0';
    r.folder = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
    return r.folder >= 0 ? 0 : errno;
}

// The temporary's name: the target's name and a dot and six letters or digits that no other file beside it has.
// A name too long for that is cut (at the start of a UTF-8 character) so that the temporary's name still fits.
static constexpr size_t SuffixLength = 7;

static void PutSuffix(char *suffix, uint64_t &bits) {
    static const char Letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    suffix[0] = '.';
    for (size_t i = 1; i < SuffixLength; i++) {
        suffix[i] = Letters[bits % (sizeof Letters - 1)];
        bits /= sizeof Letters - 1;
    }
    suffix[SuffixLength] = '\0';
}

// Bits for the suffix: the kernel's random bits, or where it gives none, the clock's nanoseconds mixed with the
// process id and the attempt.
static uint64_t RandomBits(int attempt) {
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits)) return bits;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return (static_cast<uint64_t>(now.tv_nsec) ^ static_cast<uint64_t>(getpid()) << 32 ^
            static_cast<uint64_t>(attempt)) *
           0x9E3779B97F4A7C15u;
}

static int CreateTemporary(FileReplacement &r, const struct stat *earlier) {
    r.earlierFile = earlier != nullptr;
    size_t kept = std::strlen(r.name);
    if (kept > NAME_MAX - SuffixLength) {
        kept = NAME_MAX - SuffixLength;
        while (kept > 0 && (static_cast<unsigned char>(r.name[kept]) & 0xC0) == 0x80) kept--;
    }
    std::memcpy(r.temporary, r.name, kept);
    for (int attempt = 0; attempt < 100; attempt++) {
        uint64_t bits = RandomBits(attempt);
        PutSuffix(r.temporary + kept, bits);
        r.file = openat(FolderOf(r), r.temporary, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (r.file >= 0) return fchmod(r.file, CreationMode(earlier)) == 0 ? 0 : errno;
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

// ---------------------------------------------------------------------------------------------------------------
// Streams
// ---------------------------------------------------------------------------------------------------------------

// A FIFO or a character device is opened for writing as it is (a FIFO waits there for its reader); a socket is
// connected to. Should the name have become a regular file in between, it is replaced after all.
static int OpenStream(FileReplacement &r, const char *path, const struct stat &node) {
    r.inPlace = true;
    if (S_ISSOCK(node.st_mode)) {
        r.socket = true;
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (std::strlen(path) >= sizeof address.sun_path) return ENAMETOOLONG;
        std::strcpy(address.sun_path, path);
        r.file = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (r.file < 0) return errno;
        return connect(r.file, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 ? 0 : errno;
    }
    r.file = openat(FolderOf(r), r.name, O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (r.file < 0) return errno;
    struct stat opened;
    if (fstat(r.file, &opened) != 0) return errno;
    if (!S_ISREG(opened.st_mode)) return 0;
    close(r.file);
    r.file = -1;
    r.inPlace = false;
    return CreateTemporary(r, &opened);
}

// ---------------------------------------------------------------------------------------------------------------
// The replacement
// ---------------------------------------------------------------------------------------------------------------

// A symbolic link names the file it leads to, which the replacement then takes the place of; a link that leads
// nowhere is replaced itself.
static const char *FollowedPath(const char *target, char (&resolved)[PATH_MAX]) {
    struct stat link;
    if (lstat(target, &link) != 0 || !S_ISLNK(link.st_mode)) return target;
    return realpath(target, resolved) != nullptr ? resolved : target;
}

static int Begin(FileReplacement &r, const char *target) {
    char resolved[PATH_MAX];
    const char *path = FollowedPath(target, resolved);
    if (const int error = OpenFolder(r, path)) return error;
    struct stat earlier;
    if (fstatat(FolderOf(r), r.name, &earlier, 0) != 0) return CreateTemporary(r, nullptr);
    if (S_ISFIFO(earlier.st_mode) || S_ISCHR(earlier.st_mode) || S_ISSOCK(earlier.st_mode))
        return OpenStream(r, path, earlier);
    if (S_ISBLK(earlier.st_mode)) { // a disk is neither replaced nor written over
        r.earlierFile = true;
        return ENOTSUP;
    }
    return CreateTemporary(r, &earlier);
}

void BeginReplacement(FileReplacement &r, const char *target) {
    r.file = -1;
    r.folder = -1;
    r.inPlace = false;
    r.socket = false;
    r.earlierFile = false;
    r.name[0] = '\0';
    r.temporary[0] = '\0';
    r.error = Begin(r, target);
}

void WriteReplacement(FileReplacement &r, const void *bytes, size_t count) {
    const char *next = static_cast<const char *>(bytes);
    while (count > 0 && r.error == 0) {
        // A socket whose reader has gone gives EPIPE here, not the signal that would end the process.
        const ssize_t written = r.socket ? send(r.file, next, count, MSG_NOSIGNAL) : write(r.file, next, count);
        if (written < 0) {
            if (errno != EINTR) r.error = errno;
            continue;
        }
        next += written;
        count -= static_cast<size_t>(written);
    }
}

static void CloseFolder(FileReplacement &r) {
    if (r.folder >= 0) close(r.folder);
    r.folder = -1;
}

// The data reaches the disk before the rename, so that after a crash the name holds the old file or the whole new
// one. A stream has no disk to reach: it is closed, and its close's error is the last one it can report.
int FinishReplacement(FileReplacement &r) {
    if (r.file >= 0) {
        if (r.error == 0 && !r.inPlace && fsync(r.file) != 0) r.error = errno;
        if (close(r.file) != 0 && r.error == 0) r.error = errno;
        r.file = -1;
        if (!r.inPlace) {
            if (r.error == 0 && renameat(FolderOf(r), r.temporary, FolderOf(r), r.name) != 0) r.error = errno;
            if (r.error != 0) unlinkat(FolderOf(r), r.temporary, 0);
        }
    }
    CloseFolder(r);
    return r.error;
}

void AbandonReplacement(FileReplacement &r) {
    if (r.file >= 0) {
        close(r.file);
        r.file = -1;
        if (!r.inPlace) unlinkat(FolderOf(r), r.temporary, 0);
    }
    CloseFolder(r);
}

void ReportWriteFailure(const char *name, int error, const Console &console) {
    Print(console, "Error writing file '%s' #%d\n", ShowName(name).text, error);
    Flush(console);
}
