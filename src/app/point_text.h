#pragma once
// The text of a point file, read in large blocks, and the number scanner over it: shared by the reader of groups
// of four numbers and the reader of columns.
#include <cstddef>
#include <cstdio>

#include "app/line_ends.h"

// The file is read a megabyte at a time into one fixed window and its numbers are scanned there, which is what
// makes the import several times faster than reading it number by number through the stream.
inline constexpr size_t WindowSize = 1 << 20;

struct PointFileText {
    FILE *file;
    char text[WindowSize + 1]; // the window, with a NUL after its last character
    size_t next;               // the first character not yet taken
    size_t end;                // the end of the text in the window
    bool atEnd;                // the file is at its end: nothing follows text[end], and the text there is whole
    int readError;             // the error number of a failed read, 0 when none; nothing follows text[end] then,
                               // and text[end] may lie inside a number
    long line;                 // the line of text[next], counted from 1
    bool begun;                // the first block has been read (and a byte order mark before it skipped)
    LineEnds ends;             // what ends the file's lines; with CR alone, each such CR reads as an LF
};

void BeginText(PointFileText &t, FILE *file);

// Whether more text may still come after text[end].
inline bool MoreToRead(const PointFileText &t) { return !t.atEnd && t.readError == 0; }

// Moves the untaken rest to the front of the window and fills it up from the file.
void Refill(PointFileText &t);

// Skips white space, counting lines; with lineEnds false, blanks only (a line feed stops it). Returns false at the
// end of the text (or a read error); otherwise text[next] begins a number (or what should be one) with at least
// a few thousand characters after it in the window, or the end of the file.
bool SkipSpace(PointFileText &t, bool lineEnds = true);

// Skips the rest of the line at text[next], its line feed included.
void SkipLine(PointFileText &t);

enum class [[nodiscard]] NumberTake {
    Taken,      // the number is in *value, next is after it
    NotANumber, // next is left on the text, which is not a number (or is longer than the whole window)
    ReadFailed, // the file could not be read on while the number might still go on: it is not taken
};

// Takes the number at text[next]; the value is converted only when convert is set.
NumberTake TakeNumber(PointFileText &t, bool convert, double *value);

// The text at text[next] up to the next white space (or, with commaEnds, comma), at most 40 characters, with
// anything but printable ASCII shown as "?", so that a message about a binary file stays readable.
struct ShownText {
    char text[41];
};
ShownText ShowText(const PointFileText &t, bool commaEnds);

// How the reading of one point ended: a point, or how the reading of the points ended.
enum ReadStop {
    PointRead,       // one more point
    StopTextEnded,   // the file ended after a whole point
    StopGroupCut,    // the file ended inside a group of four numbers
    StopNotANumber,  // text that is not a number (at text[next])
    StopFewFields,   // a line without the column asked for
    StopLineTooLong, // a line longer than the whole window
    StopReadFailed,  // the file could not be read to its end
    StopAtLimit,     // the buffer is full and the file goes on
};

// Where the last point was read, or where reading stopped, for the messages: the line of the point (of its first
// number), the numbers of a group cut short, the column and the fields of a line that lacked it.
struct StopPlace {
    long line;
    int numbers;
    int column;
    int fields;
};
