/*
 * Checks for a byte order mark and lets the first line end settle what lone CRs mean.
 */
#include "app/line_ends.h"

#include <cstring>

bool IsByteOrderMark(const char *text) { return std::memcmp(text, "\xEF\xBB\xBF", ByteOrderMarkLength) == 0; }

bool NoteLineEnd(LineEnds &ends, char c, bool loneCR) {
    if (!ends.decided) {
        // In CR, a, CR only the second CR decides.
        if (c == '\n' || (loneCR && ends.text)) {
            ends.decided = true;
            ends.crAlone = loneCR;
        } else if (c > ' ' && c < 127) {
            ends.text = true;
        }
    }
    return loneCR && ends.crAlone;
}
