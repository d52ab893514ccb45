#include "app/point_text.h"

#include <cerrno>
#include <cstring>

#include "app/number_scan.h"

// A number is scanned only with at least this much text after its start, or at the end of the file, so that it
// lies whole in the window; a longer one gets a second try after a refill.
static const size_t Lookahead = 4096;

void BeginText(PointFileText &t, FILE *file) {
    t.file = file;
    t.next = t.end = 0;
    t.atEnd = false;
    t.readError = 0;
    t.line = 1;
    t.text[0] = '\0';
    t.begun = false;
    t.ends = {};
}

// Whether the CR at text[at] is one that no LF follows; at the end of the window, the file's next byte tells.
static bool LoneCR(PointFileText &t, size_t at) {
    if (at + 1 < t.end) return t.text[at + 1] != '\n';
    if (!MoreToRead(t)) return true;
    const int next = std::getc(t.file);
    if (next != EOF) std::ungetc(next, t.file);
    return next != '\n';
}

// The first block decides what ends the file's lines (a first line longer than the window: LF); in a file whose
// lines end in CR alone, every lone CR of the window becomes an LF, for the readers of numbers and of lines alike.
static void TakeLineEnds(PointFileText &t) {
    size_t from = 0; // the CRs before the one that decides come before any text: they stay white space
    if (!t.begun) {
        t.begun = true;
        if (t.end >= ByteOrderMarkLength && IsByteOrderMark(t.text)) t.next = ByteOrderMarkLength;
        for (from = t.next; from < t.end; from++)
            if (NoteLineEnd(t.ends, t.text[from], t.text[from] == '\r' && LoneCR(t, from)) || t.ends.decided) break;
        t.ends.decided = true;
    }
    if (!t.ends.crAlone) return;
    for (char *cr = t.text + from; (cr = static_cast<char *>(std::memchr(cr, '\r', t.text + t.end - cr))) != nullptr;
         cr++)
        if (LoneCR(t, static_cast<size_t>(cr - t.text))) *cr = '\n';
}

// A failed read ends the text as the end of the file does, but the text before it is not whole: a number that
// reaches text[end] may have been cut, so it is not the file's end that the scanner is told.
void Refill(PointFileText &t) {
    size_t kept = t.end - t.next;
    std::memmove(t.text, t.text + t.next, kept);
    t.next = 0;
    t.end = kept;
    while (MoreToRead(t) && t.end < WindowSize) {
        size_t wanted = WindowSize - t.end;
        size_t got = std::fread(t.text + t.end, 1, wanted, t.file);
        t.end += got;
        if (got < wanted) {
            if (std::ferror(t.file))
                t.readError = errno != 0 ? errno : EIO;
            else
                t.atEnd = true;
        }
    }
    t.text[t.end] = '\0';
    TakeLineEnds(t);
}

bool SkipSpace(PointFileText &t, bool lineEnds) {
    for (;;) {
        while (t.next < t.end && IsScanSpace(t.text[t.next]) && (lineEnds || t.text[t.next] != '\n')) {
            if (t.text[t.next] == '\n') t.line++;
            t.next++;
        }
        if (t.next < t.end) {
            if (t.end - t.next < Lookahead && MoreToRead(t)) Refill(t);
            return true;
        }
        if (!MoreToRead(t)) return false;
        Refill(t);
    }
}

void SkipLine(PointFileText &t) {
    for (;;) {
        const void *found = std::memchr(t.text + t.next, '\n', t.end - t.next);
        if (found != nullptr) {
            t.next = static_cast<size_t>(static_cast<const char *>(found) - t.text) + 1;
            t.line++;
            return;
        }
        t.next = t.end;
        if (!MoreToRead(t)) return;
        Refill(t);
    }
}

NumberTake TakeNumber(PointFileText &t, bool convert, double *value) {
    NumberScan scan = ScanNumber(t.text + t.next, t.text + t.end, t.atEnd, convert);
    if (scan.result == NumberCutOff) {
        Refill(t);
        scan = ScanNumber(t.text + t.next, t.text + t.end, t.atEnd, convert);
    }
    if (scan.result == NumberCutOff && t.readError != 0) return NumberTake::ReadFailed;
    if (scan.result != NumberScanned) return NumberTake::NotANumber;
    *value = scan.value;
    t.next = static_cast<size_t>(scan.next - t.text);
    return NumberTake::Taken;
}

ShownText ShowText(const PointFileText &t, bool commaEnds) {
    ShownText shown;
    int length = 0;
    for (size_t i = t.next; i < t.end && length < 40 && !IsScanSpace(t.text[i]) && !(commaEnds && t.text[i] == ',');
         i++) {
        unsigned char c = static_cast<unsigned char>(t.text[i]);
        shown.text[length++] = (c < 32 || c >= 127) ? '?' : static_cast<char>(c);
    }
    shown.text[length] = '\0';
    return shown;
}
