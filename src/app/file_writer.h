#pragma once
// The one buffered writer that the program's text files go through (the trajectory, the plot, the SVG picture,
// the scan's table): text collects in a buffer, which goes to a sink, a callback with its context, whenever it is
// nearly full and at the end. A format either puts whole texts, or asks for room at the end of the buffer, writes
// its characters there itself and says where they end; so numbers are formatted straight into the buffer.
//
// OutputFile puts the writer on top of the file replacement (app/file_replace.h): the file under its name is the
// old one, or the whole new one, never a part. It owns the file: unless Finish succeeded, its end removes the
// temporary file and leaves the earlier one as it was.
#include <cstddef>
#include <memory>
#include <string_view>

#include "app/console.h"
#include "app/file_replace.h"

// Where the writer's bytes go. write takes count bytes and returns 0, or the errno of a failure; after a failure
// the writer hands it nothing more.
struct WriteSink {
    int (*write)(void *context, const char *bytes, size_t count);
    void *context;
};

class BufferedWriter {
  public:
    // The buffer's size: large writes (a run of the default model writes about 6 MB).
    static constexpr size_t Capacity = size_t{1} << 18;
    // The most room that one Room call can ask for: a line of any format the program writes.
    static constexpr size_t MaxRoom = 1024;

    // The buffer is had here; without the memory, Error() is ENOMEM and nothing reaches the sink.
    explicit BufferedWriter(WriteSink sink);
    BufferedWriter(const BufferedWriter &) = delete;
    BufferedWriter &operator=(const BufferedWriter &) = delete;

    void Put(std::string_view text);
    // At least bytes (up to MaxRoom) free at the end of the buffer, flushed first when there are not: the caller
    // writes its characters from the pointer given and then calls Advance with where they end. After a failure
    // the room is still there, but what is written into it goes nowhere.
    char *Room(size_t bytes);
    void Advance(const char *end);
    // Hands what the buffer holds to the sink.
    void Flush();
    // The first failure (the sink's errno, or ENOMEM), 0 while all is well.
    int Error() const { return error; }

  private:
    WriteSink sink;
    std::unique_ptr<char[]> buffer;
    size_t used = 0;
    int error = 0;
    char discarded[MaxRoom]; // the room given when there is no buffer
};

// A file written through the buffered writer and put in place by the file replacement.
class OutputFile {
  public:
    OutputFile();
    // Removes the temporary file unless Finish succeeded.
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Begins the file path (a temporary beside it); returns 0, or the errno of the failure.
    [[nodiscard]] int Open(const char *path);
    // The file's text goes here, once Open succeeded.
    BufferedWriter &Writer() { return writer; }
    // Writes what is left and puts the file in place; returns 0, or the first error of the whole file, after
    // which the earlier file is as it was and no temporary is left.
    [[nodiscard]] int Finish();
    // Removes the temporary file now, as the end does when Finish has not succeeded.
    void Abandon();
    // The first error so far, 0 while all is well.
    int Error() const { return replacement.error != 0 ? replacement.error : writer.Error(); }
    // Whether a failure leaves an earlier file of the name as it was: false for a new name, and for a stream,
    // which has taken what was written.
    bool LeavesEarlierFile() const { return replacement.earlierFile; }

  private:
    FileReplacement replacement;
    BufferedWriter writer;
};

// A file the user asked for, written under the console's line "Creating KIND file NAME" and, once it is in place,
// "Creating KIND file NAME - all done", or the error line (ReportWriteFailure) instead. Each line is flushed at
// once: the viewer may be in its event loop, and on a pipe the lines would otherwise wait until the program ends.
// write makes the file at path and returns 0 or the errno of its failure, which is returned.
template <class Write> int WriteAnnouncedFile(const char *kind, const char *path, const Console &console, Write write) {
    const ShownName name = ShowName(path);
    Print(console, "Creating %s file %s\n", kind, name.text);
    Flush(console);
    const int error = write(path);
    if (error != 0) {
        ReportWriteFailure(path, error, console);
        return error;
    }
    Print(console, "Creating %s file %s - all done\n", kind, name.text);
    Flush(console);
    return 0;
}
