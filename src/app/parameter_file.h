#pragma once
// The parameter file: run lengths, tolerance, rate constants and initial concentrations, thirty values.
#include <cstdio>

#include "app/console.h"
#include "app/parameter_slips.h"
#include "app/run_parameters.h"

// The largest NumPoints whose point memory, NumPoints x 16 bytes, still fits a signed 32-bit byte count, and the
// end time (BegRange + NumPoints x DeltaSolve) that a run must stay below, the largest 32-bit integer.
enum { MaxNumPoints = 134217727, MaxEndTime = 2147483647 };

enum class [[nodiscard]] ParameterFileOutcome {
    Read,       // all thirty values
    EndedEarly, // the file ends before its thirtieth value (the message names how many it gave)
    ReadFailed, // the file cannot be read (the message gives the error number)
};

// Where each value's number stands in the file, as the reader found it, so that a changed value can be written back
// in its place (app/parameter_edit.h) with every other byte kept.
struct ValueSpan {
    long offset; // of the number's first byte from the start of the file
    int length;  // bytes of the number's text; 0 when the line holds none (the value was read as 0)
};

// What a regular file held when it was read: its size and a hash of its bytes (FNV-1a, 64 bits). A later write into
// it refuses a file whose stamp has changed since, however quickly after the read it was saved.
struct FileStamp {
    long long size; // -1: not a regular file, or too large to be a parameter file
    unsigned long long hash;
};

struct ParameterFile {
    ParameterFileOutcome outcome;
    RunParameters parameters; // the values read; those after an early end stay 0
    ValueSpan spans[NumParameterValues]; // each value's in the order of the file; meaningful when outcome is Read
    FileStamp stamp;                     // of the file when it was opened
    ParameterSlips slips;                // the lines that look wrong, each warned about on the console's err
};

// The value's name as the echo and the messages write it ("k[16]", "DeltaSolve"), and its role in the checks for
// slips.
struct ValueName {
    char text[16];
    ValueRole role;
};
ValueName NameOfValue(int index);

// The stamp of the open file's whole content, read with pread, so that where the descriptor stands is not moved.
FileStamp StampOf(int descriptor);
// The stamp of a file whose whole content is text.
FileStamp StampOfText(const char *text, long long size);

struct ValueSteps;

// Reads the thirty values from file (opened by the caller; name is used in messages), echoes them and closes the
// file. An early end or a read error is reported with one line. Slips (parameter_slips.h) get their lines on the
// console's err as they are read, and their count one line at the end. With steps (app/value_steps.h), the echo
// gives the values stepped, as the run will use them; the result holds the file's values all the same.
ParameterFile ReadParameterFile(FILE *file, const char *name, const Console &console,
                                const ValueSteps *steps = nullptr);

enum class [[nodiscard]] RunCheck { Usable, Refused };

// Refuses parameters the simulation cannot run with (a BegRange or DeltaSolve that is negative or not finite, a
// tolerance that is not a finite positive number or lies below 1e-14, a number of points outside 1 to MaxNumPoints, an end time from
// MaxEndTime on): writes one line that names the value.
RunCheck CheckRunParameters(const RunParameters &parameters, const Console &console);
