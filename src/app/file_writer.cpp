/*
 * Collects text in one memory block and passes it on in large pieces, here to a replacement file.
 * OutputFile joins the two through a callback, and the first error on either side is kept and
 * stops further writing. Open must succeed before text is put, and Finish must follow, or the
 * destructor abandons the file.
 */
#include "app/file_writer.h"

#include <cerrno>
#include <cstring>
#include <new>

// ---------------------------------------------------------------------------------------------------------------
// The buffered writer
// ---------------------------------------------------------------------------------------------------------------

BufferedWriter::BufferedWriter(WriteSink sink) : sink(sink), buffer(new (std::nothrow) char[Capacity]) {
    if (buffer == nullptr) error = ENOMEM;
}

void BufferedWriter::Flush() {
    if (used > 0 && error == 0) error = sink.write(sink.context, buffer.get(), used);
    // Emptied after a failure too, so Room always has space to give.
    used = 0;
}

void BufferedWriter::Put(std::string_view text) {
    while (!text.empty() && error == 0) {
        if (used == Capacity) Flush();
        // With 4 bytes free, a text of 10 goes in as 4, a flush, then 6.
        const size_t part = text.size() < Capacity - used ? text.size() : Capacity - used;
        std::memcpy(buffer.get() + used, text.data(), part);
        used += part;
        text.remove_prefix(part);
    }
}

char *BufferedWriter::Room(size_t bytes) {
    if (Capacity - used < bytes) Flush();
    return buffer != nullptr ? buffer.get() + used : discarded;
}

// end must lie in the room last given, with no Put or Flush in between.
void BufferedWriter::Advance(const char *end) {
    if (buffer != nullptr) used = static_cast<size_t>(end - buffer.get());
}

// ---------------------------------------------------------------------------------------------------------------
// The file
// ---------------------------------------------------------------------------------------------------------------

namespace {

int WriteToReplacement(void *context, const char *bytes, size_t count) {
    FileReplacement &replacement = *static_cast<FileReplacement *>(context);
    WriteReplacement(replacement, bytes, count);
    return replacement.error;
}

} // namespace

OutputFile::OutputFile() : writer(WriteSink{WriteToReplacement, &replacement}) {}

OutputFile::~OutputFile() { Abandon(); }

void OutputFile::Abandon() { AbandonReplacement(replacement); }

int OutputFile::Open(const char *path) {
    // A missing buffer is reported before any temporary file is begun.
    if (writer.Error() != 0) {
        replacement.error = writer.Error();
        return replacement.error;
    }
    BeginReplacement(replacement, path);
    if (replacement.error != 0) Abandon();
    return replacement.error;
}

int OutputFile::Finish() {
    writer.Flush();
    // FinishReplacement must see the writer's error too.
    if (replacement.error == 0) replacement.error = writer.Error();
    return FinishReplacement(replacement);
}
