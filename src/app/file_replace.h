#pragma once
// Writing a file that replaces an earlier one only once it is complete: the bytes go to a temporary file beside
// it, which is flushed to the disk, closed and renamed over the old name. A failure at any point leaves the
// earlier file as it was and removes the temporary; never is a partial file seen under the name.
//
// That is for a regular file and a new name. A name that leads to a FIFO, a character device or a socket is
// written in place, as a stream (a reader of the FIFO or the socket gets the bytes, /dev/null takes them), with
// no temporary file and no rename, so that the node itself stays. A symbolic link is followed: the file it leads
// to is replaced, and the link stays.
#include <climits>
#include <cstddef>

#include "app/console.h"

struct FileReplacement {
    int file = -1;           // descriptor of the temporary file, or of the stream, while it is open
    int error = 0;           // errno of the first failure, 0 while all is well
    int folder = -1;         // descriptor of the folder both names lie in (-1: the current directory)
    bool inPlace = false;    // the target is a FIFO, a character device or a socket, written as a stream
    bool socket = false;     // the stream is a socket
    bool earlierFile = false; // a file of the target's name is there, which a failure leaves as it was (a
                              // stream is not: what was written to it is gone)
    char name[NAME_MAX + 1];      // the target's name in folder
    char temporary[NAME_MAX + 1]; // the temporary's name in folder: the target's name and ".XXXXXX", the name
                                  // cut short where both would not fit in a name
};

// Creates the temporary file beside target, with the permissions of the file it replaces, or those an ordinary
// create would give when there is none; or opens the stream that target names. A failure is kept in
// replacement.error.
void BeginReplacement(FileReplacement &replacement, const char *target);
// Writes count bytes to the temporary file or the stream; nothing more is written after a failure.
void WriteReplacement(FileReplacement &replacement, const void *bytes, size_t count);
// Flushes the temporary file to the disk, closes it and renames it to the target (a stream is only closed); after
// a failure (this one or an earlier one) removes it instead. Returns the first error, or 0 when the target has
// been replaced.
[[nodiscard]] int FinishReplacement(FileReplacement &replacement);
// Closes and removes the temporary file: the target stays as it was. A stream is closed.
void AbandonReplacement(FileReplacement &replacement);

// The one console line of a file that could not be written: "Error writing file 'NAME' #ERRNO", flushed at once.
void ReportWriteFailure(const char *name, int error, const Console &console);
