// The buffered writer on a sink that keeps what it is given: the bytes arrive whole and in order, in large writes,
// and nothing more reaches a sink after it failed.
#include "app/file_writer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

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

} // namespace
