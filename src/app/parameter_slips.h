#pragma once
// Slips in a hand-edited parameter file: value lines that the reader takes otherwise than they look (a blank line,
// a comment after blanks, "0,05", "O.1"), and values that cannot be meant (a negative rate constant, no time
// between samples). The values read stay exactly as they are, since the format keeps its rules; each slip gets one
// line on the console's err that names the file's line, and the end of the echo one line that counts them.
#include "app/console.h"

// What a value is, for the checks that depend on it.
enum class ValueRole {
    Transient, // BegRange
    Count,     // NumPoints, read as a whole number
    Spacing,   // DeltaSolve, the time between two samples
    Tolerance, // Precision
    Amount,    // a rate constant or an initial concentration, never negative
};

// One value line as the reader took it.
struct ValueLine {
    const char *text; // the line as read (at most 79 characters), its line end included when it has one
    long line;        // the line of the file it is on, counted from 1
    const char *name; // the value's name, as the echo writes it: "DeltaSolve", "k[16]"
    ValueRole role;
    double value; // the value read from it
};

// A slip's line without "kinovex: " and the line end, cut to the buffer.
struct SlipText {
    char text[320];
};

struct ParameterSlips {
    int count;      // the lines warned about
    SlipText first; // the first warning; "" while there is none
};

// Warns about the line's slip, when it has one: at most one line for each value line.
void CheckValueLine(ParameterSlips &slips, const char *file, const ValueLine &line, const Console &console);

// Warns about a slip that the reader found itself (a line longer than one read): format and its arguments give
// the line's text.
void WarnSlip(ParameterSlips &slips, const Console &console, const char *format, ...)
    __attribute__((format(printf, 3, 4)));

// The closing line, when any slip was found: "kinovex: 3 lines of run.dat look wrong; see above".
void WarnSlipCount(const ParameterSlips &slips, const char *file, const Console &console);
