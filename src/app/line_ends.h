#pragma once
// What other tools leave at the start and the line ends of a text file: a UTF-8 byte order mark, which the readers
// skip, and lines that end in CR alone (as old Macintosh programs and some instruments write them), which the
// readers read as lines. A file's lines end in CR alone when its first line end is a CR that no LF follows and
// that ends some text: a CR at the very start of a line stays white space, as it always was.
#include <cstddef>

inline constexpr size_t ByteOrderMarkLength = 3;

// Whether text begins with the UTF-8 byte order mark, EF BB BF (text holds at least ByteOrderMarkLength bytes).
bool IsByteOrderMark(const char *text);

struct LineEnds {
    bool crAlone = false; // a CR that no LF follows ends a line
    bool decided = false; // the first line end has been seen: crAlone holds for the rest of the file
    bool text = false;    // the first line has text (an ASCII character other than white space) so far
};

// Notes the file's next character c, CR LF taken as one LF already (loneCR: c is a CR that no LF follows).
// Returns whether c ends a line that the character alone does not end: a lone CR of a file whose lines end so.
bool NoteLineEnd(LineEnds &ends, char c, bool loneCR);
