#include "app/point_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/number_scan.h"
#include "app/point_buffer.h"
#include "app/console.h"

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
static PointFileText Text;

static void BeginText(FILE *file) {
    Text.file = file;
    Text.next = Text.end = 0;
    Text.atEnd = false;
    Text.readError = 0;
    Text.line = 1;
    Text.text[0] = '\0';
}

// Moves the untaken rest to the front of the window and fills it up from the file.
static void Refill() {
    size_t kept = Text.end - Text.next;
    std::memmove(Text.text, Text.text + Text.next, kept);
    Text.next = 0;
    Text.end = kept;
    while (!Text.atEnd && Text.end < WindowSize) {
        size_t wanted = WindowSize - Text.end;
        size_t got = std::fread(Text.text + Text.end, 1, wanted, Text.file);
        Text.end += got;
        if (got < wanted) {
            if (std::ferror(Text.file)) Text.readError = errno != 0 ? errno : EIO;
            Text.atEnd = true;
        }
    }
    Text.text[Text.end] = '\0';
}

// Skips white space, counting lines. Returns false at the end of the text; otherwise text[next] begins a number
// (or what should be one) with at least Lookahead characters after it in the window or the end of the file.
static bool SkipSpace() {
    for (;;) {
        while (Text.next < Text.end && IsScanSpace(Text.text[Text.next])) {
            if (Text.text[Text.next] == '\n') Text.line++;
            Text.next++;
        }
        if (Text.next < Text.end) {
            if (Text.end - Text.next < Lookahead && !Text.atEnd) Refill();
            return true;
        }
        if (Text.atEnd) return false;
        Refill();
    }
}

// Takes the number at text[next]. Returns false, leaving next on it, when it is not a number (or is longer than
// the whole window, which no program writes).
static bool TakeNumber(bool convert, double *value) {
    NumberScan scan = ScanNumber(Text.text + Text.next, Text.text + Text.end, Text.atEnd, convert);
    if (scan.result == NumberCutOff) {
        Refill();
        scan = ScanNumber(Text.text + Text.next, Text.text + Text.end, Text.atEnd, convert);
    }
    if (scan.result != NumberScanned) return false;
    *value = scan.value;
    Text.next = static_cast<size_t>(scan.next - Text.text);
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
static ReadStop ReadGroup(PointRecord *record, int *numbers) {
    double values[4];
    for (*numbers = 0; *numbers < 4; ++*numbers) {
        if (!SkipSpace()) {
            if (Text.readError != 0) return StopReadFailed;
            return *numbers == 0 ? StopTextEnded : StopGroupCut;
        }
        if (!TakeNumber(*numbers != 0, &values[*numbers])) return StopNotANumber;
    }
    for (int f = 0; f < 3; f++) record->v[f] = static_cast<float>(values[f + 1]);
    return GroupRead;
}

// One line on why reading ended early; nothing when the file was read to its end.
static void WriteReadStop(ReadStop stop, int numbers) {
    if (stop == StopNotANumber) {
        // The offending text up to the next white space, at most 40 characters; anything but printable ASCII is
        // shown as "?", so a binary file gives a readable line.
        char shown[41];
        int length = 0;
        for (size_t i = Text.next; i < Text.end && length < 40 && !IsScanSpace(Text.text[i]); i++) {
            unsigned char c = static_cast<unsigned char>(Text.text[i]);
            shown[length++] = (c < 32 || c >= 127) ? '?' : static_cast<char>(c);
        }
        shown[length] = '\0';
        std::printf("Line %ld: '%s' is not a number; the rest of the file is not read\n", Text.line, shown);
    } else if (stop == StopGroupCut) {
        std::printf("The file ends inside a point: %d of its four numbers are given; that point is left out\n",
                    numbers);
    } else if (stop == StopReadFailed) {
        std::printf("Line %ld: the file cannot be read further (error #%d); the rest of the file is not read\n",
                    Text.line, Text.readError);
    } else if (stop == StopAtLimit) {
        std::printf("Only the first %d points are read; the rest of the file is not read\n", MaxPointRecords);
    }
}

// ---------------------------------------------------------------------------------------------------------------
// The import
// ---------------------------------------------------------------------------------------------------------------

// Every complete group of the file becomes one record, up to the 1,000,000 the buffer holds; a final group cut
// short is not counted. Field 3, which the file does not give, is the record's index, so the colour runs along
// the trajectory once the records are stretched. Reading ends early, after the groups before that point, at text
// that is not a number or at a read error; a line then says where.
int ReadPointFile(const char *path) {
    WriteLine("Opening file");
    FILE *file = std::fopen(path, "r");
    if (file == nullptr) {
        std::printf("Error opening file '%s' #%d", path, errno);
        return PointFileNotOpened;
    }
    if (ObtainPointBuffer(MaxPointRecords) != 0) {
        std::fclose(file);
        return PointFileNoMemory;
    }
    WriteLine("Reading file");
    std::fflush(stdout);

    BeginText(file);
    PointRecord *records = Points.PointBuffer;
    // The range search starts from record 0 even when the file gives no point; it then finds zeros, not whatever
    // the fresh memory holds.
    records[0] = {};
    int count = 0, numbers = 0;
    ReadStop stop = StopTextEnded;
    while (count < MaxPointRecords) {
        stop = ReadGroup(&records[count], &numbers);
        if (stop != GroupRead) break;
        records[count].v[3] = static_cast<float>(count);
        count++;
        // Standard output is flushed with each count; between the counts nothing is written.
        if (count % 100 == 0) {
            std::printf("\r %d", count);
            std::fflush(stdout);
        }
    }
    if (stop == GroupRead) {
        stop = StopTextEnded;
        if (SkipSpace())
            stop = StopAtLimit;
        else if (Text.readError != 0)
            stop = StopReadFailed;
    }
    std::fclose(file);

    Points.PointCount = count;
    std::printf("\n%d points is readout\n", count);
    WriteReadStop(stop, numbers);
    return count;
}
