#include "app/point_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <new>

#include "app/number_scan.h"

// The buffer of an import holds this many records (16,000,000 bytes), whatever the size of the file.
static const int MaxPointRecords = 1000000;

// ---------------------------------------------------------------------------------------------------------------
// The file's text, read in large blocks
// ---------------------------------------------------------------------------------------------------------------

// The file is read a megabyte at a time into one fixed window and its numbers are scanned there, which is what
// makes the import several times faster than reading it number by number through the stream.
static const size_t WindowSize = 1 << 20;
// A number is scanned only with at least this much text after its start, or at the end of the file, so that it
// lies whole in the window; a longer one gets a second try after a refill.
static const size_t Lookahead = 4096;

struct PointFileText {
    FILE *file;
    char text[WindowSize + 1]; // the window, with a NUL after its last character
    size_t next;               // the first character not yet taken
    size_t end;                // the end of the text in the window
    bool atEnd;                // nothing follows text[end]: end of file, or a read error
    int readError;             // the error number of a failed read, 0 when none
    long line;                 // the line of text[next], counted from 1
};

static void BeginText(PointFileText &t, FILE *file) {
    t.file = file;
    t.next = t.end = 0;
    t.atEnd = false;
    t.readError = 0;
    t.line = 1;
    t.text[0] = '\0';
}

// Moves the untaken rest to the front of the window and fills it up from the file.
static void Refill(PointFileText &t) {
    size_t kept = t.end - t.next;
    std::memmove(t.text, t.text + t.next, kept);
    t.next = 0;
    t.end = kept;
    while (!t.atEnd && t.end < WindowSize) {
        size_t wanted = WindowSize - t.end;
        size_t got = std::fread(t.text + t.end, 1, wanted, t.file);
        t.end += got;
        if (got < wanted) {
            if (std::ferror(t.file)) t.readError = errno != 0 ? errno : EIO;
            t.atEnd = true;
        }
    }
    t.text[t.end] = '\0';
}

// Skips white space, counting lines. Returns false at the end of the text; otherwise text[next] begins a number
// (or what should be one) with at least Lookahead characters after it in the window or the end of the file.
static bool SkipSpace(PointFileText &t) {
    for (;;) {
        while (t.next < t.end && IsScanSpace(t.text[t.next])) {
            if (t.text[t.next] == '\n') t.line++;
            t.next++;
        }
        if (t.next < t.end) {
            if (t.end - t.next < Lookahead && !t.atEnd) Refill(t);
            return true;
        }
        if (t.atEnd) return false;
        Refill(t);
    }
}

// Takes the number at text[next]. Returns false, leaving next on it, when it is not a number (or is longer than
// the whole window, which no program writes).
static bool TakeNumber(PointFileText &t, bool convert, double *value) {
    NumberScan scan = ScanNumber(t.text + t.next, t.text + t.end, t.atEnd, convert);
    if (scan.result == NumberCutOff) {
        Refill(t);
        scan = ScanNumber(t.text + t.next, t.text + t.end, t.atEnd, convert);
    }
    if (scan.result != NumberScanned) return false;
    *value = scan.value;
    t.next = static_cast<size_t>(scan.next - t.text);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Groups of four numbers
// ---------------------------------------------------------------------------------------------------------------

// The outcome of one group read: a point, or how the reading of the points ended.
enum ReadStop {
    GroupRead,       // a whole group, so one more point
    StopTextEnded,   // the file ended after a whole group
    StopGroupCut,    // the file ended inside a group
    StopNotANumber,  // text that is not a number
    StopReadFailed,  // the file could not be read to its end
    StopAtLimit,     // the buffer is full and the file goes on
};

// Reads the time (recognised, not used) and the three coordinates of one point into record; sets *numbers to how
// many of the four were read.
static ReadStop ReadGroup(PointFileText &t, PointRecord *record, int *numbers) {
    double values[4];
    for (*numbers = 0; *numbers < 4; ++*numbers) {
        if (!SkipSpace(t)) {
            if (t.readError != 0) return StopReadFailed;
            return *numbers == 0 ? StopTextEnded : StopGroupCut;
        }
        if (!TakeNumber(t, *numbers != 0, &values[*numbers])) return StopNotANumber;
    }
    for (int f = 0; f < 3; f++) record->v[f] = static_cast<float>(values[f + 1]);
    return GroupRead;
}

// One line on why reading ended early; nothing when the file was read to its end.
static void WriteReadStop(const PointFileText &t, ReadStop stop, int numbers, const Console &console) {
    if (stop == StopNotANumber) {
        // The offending text up to the next white space, at most 40 characters; anything but printable ASCII is
        // shown as "?", so a binary file gives a readable line.
        char shown[41];
        int length = 0;
        for (size_t i = t.next; i < t.end && length < 40 && !IsScanSpace(t.text[i]); i++) {
            unsigned char c = static_cast<unsigned char>(t.text[i]);
            shown[length++] = (c < 32 || c >= 127) ? '?' : static_cast<char>(c);
        }
        shown[length] = '\0';
        Print(console, "Line %ld: '%s' is not a number; the rest of the file is not read\n", t.line, shown);
    } else if (stop == StopGroupCut) {
        Print(console, "The file ends inside a point: %d of its four numbers are given; that point is left out\n",
                    numbers);
    } else if (stop == StopReadFailed) {
        Print(console, "Line %ld: the file cannot be read further (error #%d); the rest of the file is not read\n",
                    t.line, t.readError);
    } else if (stop == StopAtLimit) {
        Print(console, "Only the first %d points are read; the rest of the file is not read\n", MaxPointRecords);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The import
// ---------------------------------------------------------------------------------------------------------------

// Every complete group of the file becomes one record, up to the 1,000,000 the buffer holds; a final group cut
// short is not counted. Field 3, which the file does not give, is the record's index, so the colour runs along
// the trajectory once the records are stretched. Reading ends early, after the groups before that point, at text
// that is not a number or at a read error; a line then says where.
PointFileRead ReadPointFile(const char *path, PointSet &points, const Console &console) {
    WriteLine(console, "Opening file");
    FILE *file = std::fopen(path, "r");
    if (file == nullptr) return {PointFileOutcome::NotOpened, errno};
    std::unique_ptr<PointFileText> text(new (std::nothrow) PointFileText);
    if (text == nullptr || !ObtainPointBuffer(points, MaxPointRecords)) {
        std::fclose(file);
        return {PointFileOutcome::NoMemory, 0};
    }
    WriteLine(console, "Reading file");
    Flush(console);

    PointFileText &t = *text;
    BeginText(t, file);
    PointRecord *records = points.PointBuffer.get();
    // The range search starts from record 0 even when the file gives no point; it then finds zeros, not whatever
    // the fresh memory holds.
    records[0] = {};
    int count = 0, numbers = 0;
    ReadStop stop = StopTextEnded;
    while (count < MaxPointRecords) {
        stop = ReadGroup(t, &records[count], &numbers);
        if (stop != GroupRead) break;
        records[count].v[3] = static_cast<float>(count);
        count++;
        // Standard output is flushed with each count; between the counts nothing is written.
        if (count % 100 == 0) {
            Print(console, "\r %d", count);
            Flush(console);
        }
    }
    if (stop == GroupRead) {
        stop = StopTextEnded;
        if (SkipSpace(t))
            stop = StopAtLimit;
        else if (t.readError != 0)
            stop = StopReadFailed;
    }
    std::fclose(file);

    points.PointCount = count;
    Print(console, "\n%d points is readout\n", count);
    WriteReadStop(t, stop, numbers, console);
    return {PointFileOutcome::Read, 0};
}
