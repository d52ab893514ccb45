#include "app/parameter_edit.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "app/file_replace.h"

namespace {

// The reader takes 79 characters at a time: a longer line would be cut into two value lines.
const long MaxLineLength = 78;
// Larger than any parameter file the reader stamps.
const long long MaxFileSize = 1 << 24;


// The shortest text that reads back to the value (std::to_chars without a precision), or a whole number for
// NumPoints.
struct ValueText {
    char text[40];
    int length;
};
ValueText TextOf(const RunParameters &p, int index) {
    ValueText t;
    const std::to_chars_result end = index == 1 ? std::to_chars(t.text, t.text + sizeof t.text, p.NumPoints)
                                                : std::to_chars(t.text, t.text + sizeof t.text, DoubleValueOf(p, index));
    t.length = static_cast<int>(end.ptr - t.text);
    return t;
}

bool SameValue(const RunParameters &a, const RunParameters &b, int index) {
    if (index == 1) return a.NumPoints == b.NumPoints;
    const double x = DoubleValueOf(a, index), y = DoubleValueOf(b, index);
    return std::memcmp(&x, &y, sizeof x) == 0;
}

// The whole file as it is now, read from the descriptor: its bytes and its stamp.
struct FileText {
    std::unique_ptr<char[]> bytes;
    long long size;
    FileStamp stamp;
    int error;
};
FileText ReadWhole(const char *path) {
    FileText t = {nullptr, 0, {}, 0};
    const int file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        t.error = errno;
        return t;
    }
    struct stat status;
    if (fstat(file, &status) != 0) t.error = errno;
    else if (!S_ISREG(status.st_mode)) t.error = EINVAL;
    else if (status.st_size > MaxFileSize) t.error = EFBIG;
    if (t.error != 0) {
        close(file);
        return t;
    }
    t.bytes.reset(new (std::nothrow) char[static_cast<size_t>(status.st_size) + 1]);
    if (t.bytes == nullptr) t.error = ENOMEM;
    while (t.error == 0 && t.size < status.st_size) {
        const ssize_t got = read(file, t.bytes.get() + t.size, static_cast<size_t>(status.st_size - t.size));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) t.error = got < 0 ? errno : EIO; // shorter than its stat: it is being written
        else t.size += got;
    }
    close(file);
    if (t.error == 0) t.stamp = StampOfText(t.bytes.get(), t.size);
    return t;
}

bool SameStamp(const FileStamp &a, const FileStamp &b) { return a.size >= 0 && a.size == b.size && a.hash == b.hash; }

// The length of the line that holds byte offset, without its line end (LF, or CR LF).
long LineLengthAround(const FileText &t, long offset) {
    long start = offset, end = offset;
    while (start > 0 && t.bytes[start - 1] != '\n') start--;
    while (end < t.size && t.bytes[end] != '\n') end++;
    if (end > start && end < t.size && t.bytes[end - 1] == '\r') end--;
    return end - start;
}

} // namespace

WriteBack WriteValuesBack(const char *path, ParameterFile &read, const RunParameters &edited) {
    int changed[NumParameterValues];
    int count = 0;
    for (int i = 0; i < NumParameterValues; i++)
        if (!SameValue(read.parameters, edited, i)) changed[count++] = i;
    if (count == 0) return {WriteBackOutcome::Unchanged};

    // The file the path names now, through any symbolic link; it is replaced there, so the link stays a link.
    char target[PATH_MAX];
    if (realpath(path, target) == nullptr) return {WriteBackOutcome::FileChanged, errno};
    const FileText now = ReadWhole(target);
    if (now.error != 0) return {WriteBackOutcome::NotWritten, now.error};
    if (!SameStamp(now.stamp, read.stamp)) return {WriteBackOutcome::FileChanged};

    ValueText texts[NumParameterValues];
    for (int c = 0; c < count; c++) {
        const int i = changed[c];
        const ValueSpan span = read.spans[i];
        if (span.offset + span.length > now.size) return {WriteBackOutcome::FileChanged};
        texts[i] = TextOf(edited, i);
        // A value's line must still be one line for the reader: no longer than 78 characters before or after.
        const long before = LineLengthAround(now, span.offset);
        if (before > MaxLineLength || before - span.length + texts[i].length > MaxLineLength)
            return {WriteBackOutcome::LineTooLong, 0, i};
    }

    // The spans lie in the order of the file: the text between them goes out as it is.
    FileReplacement replacement;
    BeginReplacement(replacement, target);
    long from = 0, shift = 0;
    ValueSpan spans[NumParameterValues];
    std::memcpy(spans, read.spans, sizeof spans);
    for (int i = 0; i < NumParameterValues; i++) {
        spans[i].offset += shift;
        if (SameValue(read.parameters, edited, i)) continue;
        const ValueSpan span = read.spans[i];
        WriteReplacement(replacement, now.bytes.get() + from, static_cast<size_t>(span.offset - from));
        WriteReplacement(replacement, texts[i].text, static_cast<size_t>(texts[i].length));
        from = span.offset + span.length;
        shift += texts[i].length - span.length;
        spans[i].length = texts[i].length;
    }
    WriteReplacement(replacement, now.bytes.get() + from, static_cast<size_t>(now.size - from));
    const int error = FinishReplacement(replacement);
    if (error != 0) return {WriteBackOutcome::NotWritten, error};

    const int written = open(target, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    read.stamp = written >= 0 ? StampOf(written) : FileStamp{};
    if (written >= 0) close(written);
    read.parameters = edited;
    std::memcpy(read.spans, spans, sizeof spans);
    return {WriteBackOutcome::Written, 0, -1, count};
}
