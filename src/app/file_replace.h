#pragma once
// Writing a file that replaces an earlier one only once it is complete: the bytes go to a temporary file beside
// it, which is flushed to the disk, closed and renamed over the old name. A failure at any point leaves the
// earlier file as it was and removes the temporary; never is a partial file seen under the name.
#include <cstddef>

#include "app/console.h"

struct FileReplacement {
    const char *target;  // the name the file gets
    int file = -1;       // descriptor of the temporary file while it is open
    int error = 0;       // errno of the first failure, 0 while all is well
    char temporary[4096]; // the temporary's name: the target's name and ".XXXXXX"
};

// Creates the temporary file beside target, with the permissions of the file it replaces, or those an ordinary
// create would give when there is none; a failure is kept in replacement.error.
void BeginReplacement(FileReplacement &replacement, const char *target);
// Writes count bytes to the temporary file; nothing more is written after a failure.
void WriteReplacement(FileReplacement &replacement, const void *bytes, size_t count);
// Flushes the temporary file to the disk, closes it and renames it to the target; after a failure (this one or an
// earlier one) removes it instead. Returns the first error, or 0 when the target has been replaced.
[[nodiscard]] int FinishReplacement(FileReplacement &replacement);
// Closes and removes the temporary file: the target stays as it was.
void AbandonReplacement(FileReplacement &replacement);

// The one console line of a file that could not be written: "Error writing file 'NAME' #ERRNO", flushed at once.
void ReportWriteFailure(const char *name, int error, const Console &console);
