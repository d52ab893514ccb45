#pragma once
// Which file a name stands for, whatever path leads to it: another spelling, a symbolic link on the way or at the
// end, or a second hard link all come to the same identity. An output compared with the inputs so can never
// replace one of them.
#include <sys/types.h>

#include "app/console.h"

struct FileIdentity {
    bool known = false; // false: neither the file nor its folder can be found (nothing can clash with it)
    dev_t device = 0;   // the file's, or for a name no file has yet, its folder's
    ino_t inode = 0;
    char name[256] = {}; // "" for a file that exists; else the name within the folder, which a write would create
};

// A path as its folder and the name within it: "run.dat" is in ".", "/run.dat" in "/". fits is false when the
// folder's name does not fit or the name is empty (a path that ends in '/').
struct PathParts {
    bool fits;
    char folder[4096];
    const char *name; // within the path
};
PathParts SplitPath(const char *path);

// The identity of path after every symbolic link is followed. A name that no file has yet is the folder that will
// hold it and the name in it; a symbolic link that leads nowhere is the link itself, which a write replaces.
FileIdentity IdentityOf(const char *path);
// Whether a and b are known and stand for the same file.
bool SameFile(const FileIdentity &a, const FileIdentity &b);

// Whether the output path (role says what it is: "--save", "the plot file") is the file that input is (inputRole
// names it), by whatever path; one line on console then says that an output never replaces an input.
bool OutputIsInput(const char *role, const char *output, const char *inputRole, const char *input,
                   const Console &console);
