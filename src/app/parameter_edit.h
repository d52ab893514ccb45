#pragma once
// Writing changed values back into the parameter file they were read from. Only the text of the values that
// changed is replaced, each by the shortest text that reads back to the same double, so that a fresh start on the
// written file runs exactly those values; every other byte (comments, blank lines, line ends, the order of the
// lines) stays. The file is replaced as a whole once the new text is complete, and keeps its mode.
#include "app/parameter_file.h"

enum class [[nodiscard]] WriteBackOutcome {
    Written,     // the changed values' text is in the file
    Unchanged,   // no value differs from the file's: nothing was written
    FileChanged, // the file is no longer the one that was read (saved, replaced or removed since): nothing written
    LineTooLong, // a value's new text would take its line beyond 78 characters, which the reader would cut into
                 // two value lines: nothing written
    NotWritten,  // the file could not be read again or written (error tells why); the file is as it was
};

struct WriteBack {
    WriteBackOutcome outcome;
    int error = 0;  // NotWritten: the errno of the failure
    int value = -1; // LineTooLong: the index of the value (in the order of the file) whose line it is
    int written = 0; // Written: how many values' text changed
};

// Writes into the file at path (a symbolic link is followed: the file it names is replaced, the link stays) the
// text of every value of edited that differs, bit for bit, from read.parameters, which the reader read from that
// file. Refuses when the file's stamp is no longer read.stamp. After Written, read describes the file as it is now:
// its parameters are edited's, its spans and stamp those of the new text.
WriteBack WriteValuesBack(const char *path, ParameterFile &read, const RunParameters &edited);
