// The buffered writer on a sink that keeps what it is given: the bytes arrive whole and in order, in large writes,
// and nothing more reaches a sink after it failed. The output file under names as long as the system allows, and
// through a symbolic link.
#include "app/file_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"
#include "support/scratch_cwd.h"

namespace {

// Keeps every write; fails with failWith from write number failAt (counted from 0) on, when it is set.
struct KeptWrites {
    std::vector<std::string> writes;
    int failAt = -1;
    int failWith = 0;
    int calls = 0;

    static int Take(void *context, const char *bytes, size_t count) {
        KeptWrites &kept = *static_cast<KeptWrites *>(context);
        if (kept.failAt >= 0 && kept.calls++ >= kept.failAt) return kept.failWith;
        kept.writes.emplace_back(bytes, count);
        return 0;
    }
    WriteSink Sink() { return {Take, this}; }
    std::string All() const {
        std::string all;
        for (const std::string &write : writes) all += write;
        return all;
    }
};

// Lines of every length from 0 to 300 characters, a different letter each, put whole or through Room, well beyond
// two buffers: the sink gets exactly the text, in writes of a nearly full buffer.
TEST(BufferedWriter, HandsTheTextOnWholeInLargeWrites) {
    for (const bool throughRoom : {false, true}) {
        KeptWrites kept;
        BufferedWriter writer(kept.Sink());
        std::string expected;
        for (int line = 0; expected.size() < 3 * BufferedWriter::Capacity; line++) {
            const std::string text = std::string(line % 301, static_cast<char>('a' + line % 26)) + "\n";
            expected += text;
            if (throughRoom) {
                char *room = writer.Room(text.size());
                std::memcpy(room, text.data(), text.size());
                writer.Advance(room + text.size());
            } else {
                writer.Put(text);
            }
        }
        writer.Put(std::string(2 * BufferedWriter::Capacity + 5, 'z')); // longer than the buffer
        expected += std::string(2 * BufferedWriter::Capacity + 5, 'z');
        writer.Flush();
        EXPECT_EQ(writer.Error(), 0);
        EXPECT_TRUE(kept.All() == expected) << "the text differs, through Room: " << throughRoom;
        for (size_t i = 0; i + 1 < kept.writes.size(); i++) {
            EXPECT_LE(kept.writes[i].size(), BufferedWriter::Capacity);
            EXPECT_GE(kept.writes[i].size(), BufferedWriter::Capacity - 301) << "write " << i;
        }
        writer.Flush(); // nothing left: no empty write
        EXPECT_FALSE(kept.writes.back().empty());
    }
}

// The first failure is kept; the sink is asked nothing more, whether the text comes by Put, Room or Flush.
TEST(BufferedWriter, KeepsTheFirstFailureAndWritesNothingAfterIt) {
    KeptWrites kept;
    kept.failAt = 1;
    kept.failWith = ENOSPC;
    BufferedWriter writer(kept.Sink());
    const std::string block(BufferedWriter::Capacity, 'x');
    writer.Put(block);
    writer.Put(block); // the first write, of a full buffer, succeeds
    writer.Put(block); // the second fails
    EXPECT_EQ(writer.Error(), ENOSPC);
    kept.failWith = EIO;
    for (int i = 0; i < 4; i++) {
        writer.Put(block);
        char *room = writer.Room(100);
        std::memset(room, 'y', 100);
        writer.Advance(room + 100);
    }
    writer.Flush();
    EXPECT_EQ(writer.Error(), ENOSPC);
    EXPECT_EQ(kept.calls, 2);
    ASSERT_EQ(kept.writes.size(), 1u);
    EXPECT_EQ(kept.writes[0], block);
}

// Writes text to path through an output file; returns its error.
int WriteFile(const char *path, const std::string &text) {
    OutputFile file;
    if (const int error = file.Open(path)) return error;
    file.Writer().Put(text);
    return file.Finish();
}

// A name of the longest length a name may have, in letters or in two-byte UTF-8 characters, and a path of nearly
// the longest length a path may have: each is written and then replaced, though the temporary's name and path
// could not be the target's with a suffix. A name longer than the system allows is still refused.
TEST(OutputFile, WritesAndReplacesUnderTheLongestNames) {
    ScratchCurrentDir here;
    std::string deep;
    for (int level = 0; level < 16; level++) {
        deep += std::string(250, static_cast<char>('a' + level)) + "/";
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0) << deep.size();
    }
    std::string accented;
    while (accented.size() + 2 <= NAME_MAX) accented += "\xc3\xa9"; // é
    accented += "x";
    const struct {
        const char *what;
        std::string path;
    } cases[] = {
        {"a name of NAME_MAX letters", std::string(NAME_MAX, 'n')},
        {"a name of NAME_MAX bytes in UTF-8", accented},
        {"a path of PATH_MAX - 4 bytes", deep + std::string(PATH_MAX - 4 - 1 - deep.size(), 'p')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(WriteFile(c.path.c_str(), "the first text\n"), 0);
        ASSERT_EQ(WriteFile(c.path.c_str(), "the second text\n"), 0);
        EXPECT_EQ(ReadWholeFile(c.path), "the second text\n");
        const std::string folder = c.path.find('/') == std::string::npos ? "." : deep;
        const std::string name = c.path.substr(c.path.rfind('/') + 1);
        int others = 0;
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            others += entry.is_regular_file() && entry.path().filename() != name;
        // No temporary left; the earlier cases' files lie beside those in the current folder.
        EXPECT_EQ(others, c.path.find('/') == std::string::npos ? &c - cases : 0);
    }
    EXPECT_EQ(WriteFile(std::string(NAME_MAX + 1, 'n').c_str(), "text\n"), ENAMETOOLONG);
}

// A symbolic link leads to the file that is replaced: the link stays a link, and the file it names gets the text.
TEST(OutputFile, ReplacesTheFileASymbolicLinkLeadsTo) {
    ScratchDir dir;
    ASSERT_EQ(mkdir((dir.path + "/data").c_str(), 0755), 0);
    dir.Write("data/run.txt", "an earlier trajectory\n");
    const std::string link = dir.path + "/run.txt";
    ASSERT_EQ(symlink("data/run.txt", link.c_str()), 0);
    ASSERT_EQ(WriteFile(link.c_str(), "the new text\n"), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), "data/run.txt");
    EXPECT_EQ(ReadWholeFile(dir.path + "/data/run.txt"), "the new text\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path), {}), 2); // the link and the folder
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path + "/data"), {}), 1);
}

} // namespace
