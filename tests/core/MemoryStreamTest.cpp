/*
 * Exercises a growing byte buffer with a read and write position. Size, capacity and position are
 * separate: writing moves all three as needed, seeking stays within the content, and growth
 * follows a floor, then doubling, then the exact size. Read-only mode, appending from another
 * stream and handing the buffer over are covered too. The position after a write is at the end, so
 * sources are rewound before they are read.
 */
#include "core/Exception.h"
#include "core/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

void WriteBytes(QN::CMemoryStream& stream, uint32_t count, uint8_t value = 0xAB) {
    std::string bytes(count, char(value));
    stream.Write(bytes.data(), count);
}

// 10 bytes hit the floor of 1024. With 1035 bytes needed the capacity doubles to 2048. 5000 is
// more than double that, so it is taken exactly. The bytes SetSize adds must read as zero.
TEST(MemoryStream, GrowsGeometricallyWithFloor) {
    QN::CMemoryStream stream;
    EXPECT_EQ(stream.GetCapacity(), 0u);
    WriteBytes(stream, 10);
    EXPECT_EQ(stream.GetCapacity(), 1024u);
    WriteBytes(stream, 1025);
    EXPECT_EQ(stream.GetCapacity(), 2048u);
    EXPECT_EQ(stream.GetSize(), 1035u);
    stream.SetSize(5000);
    EXPECT_EQ(stream.GetCapacity(), 5000u);
    for (uint32_t i = 1035; i < 5000; ++i)
        ASSERT_EQ(stream.GetBuffer()[i], 0) << i;
}

TEST(MemoryStream, WriteFarBeyondCapacityTakesExactEnd) {
    QN::CMemoryStream stream;
    WriteBytes(stream, 5000);
    EXPECT_EQ(stream.GetCapacity(), 5000u);
}

struct SeekCase {
    uint32_t start;
    int32_t offset;
    uint32_t origin;
    uint32_t expected;
};

// With 10 bytes, origin 0 counts from the start, 1 from the position and 2 from the end: -3 from
// the end gives 7. Results are held between 0 and 10. An unknown origin such as 7 leaves the
// position at 4.
TEST(MemoryStream, SeekClampsToContent) {
    const SeekCase cases[] = {
        {4, -3, 2, 7},  {4, -20, 1, 0}, {4, 5, 7, 4},  {4, 3, 2, 10},
        {4, 100, 0, 10}, {4, -1, 0, 0}, {4, 3, 1, 7},  {4, -20, 2, 0},
    };
    for (const SeekCase& c : cases) {
        QN::CMemoryStream stream;
        WriteBytes(stream, 10);
        stream.SetPosition(c.start);
        EXPECT_EQ(stream.Seek(c.offset, c.origin), c.expected)
            << c.offset << " from " << c.origin;
        EXPECT_EQ(stream.GetPosition(), c.expected);
    }
}

TEST(MemoryStream, ReadsWhatIsThere) {
    QN::CMemoryStream stream;
    stream.Write("hello", 5);
    stream.SetPosition(2);
    char buffer[8] = {};
    EXPECT_EQ(stream.Read(buffer, 8), 3u);
    EXPECT_STREQ(buffer, "llo");
    EXPECT_EQ(stream.Read(buffer, 8), 0u);
    // At the end there is nothing to copy, so the null buffer is not touched.
    EXPECT_EQ(stream.Read(nullptr, 8), 0u);
    stream.SetPosition(99);
    EXPECT_EQ(stream.GetPosition(), 5u);

    QN::CMemoryStream empty;
    EXPECT_EQ(empty.Read(buffer, 8), 0u);
}

// Each call that would change the stream is ignored without an error. CanWrite is the way to find
// out beforehand.
TEST(MemoryStream, ReadOnlyIgnoresChanges) {
    QN::CMemoryStream stream;
    stream.Write("abc", 3);
    stream.SetReadOnly();
    EXPECT_FALSE(stream.CanWrite());
    stream.Write("def", 3);
    stream.SetSize(100);
    stream.Reserve(4096);
    stream.Resize(0, false);
    QN::CMemoryStream source;
    source.Write("xyz", 3);
    source.SetPosition(0);
    stream.AppendFromStream(source, 3);
    EXPECT_EQ(stream.GetSize(), 3u);
    EXPECT_EQ(std::memcmp(stream.GetBuffer(), "abc", 3), 0);
}

TEST(MemoryStream, AppendKeepsOnlyBytesThatCame) {
    QN::CMemoryStream source;
    source.Write("12345", 5);
    source.SetPosition(0);
    QN::CMemoryStream stream;
    stream.Write("ab", 2);
    // 100 bytes are asked for and 5 arrive, so the size ends at 2 + 5 = 7 and not at 102. The
    // position stays at 2, where a Write would have moved it.
    stream.AppendFromStream(source, 100);
    EXPECT_EQ(stream.GetSize(), 7u);
    EXPECT_EQ(std::memcmp(stream.GetBuffer(), "ab12345", 7), 0);
    EXPECT_EQ(stream.GetPosition(), 2u);
}

// A source whose reads fail as a file stream's do.
class CFailingStream : public QN::CMemoryStream {
public:
    uint32_t Read(void*, uint32_t) override { throw QN::CFileException(QN::CFileException::KindSystem, "x"); }
};

// The exception reaches the caller, but the stream must not keep space it made for bytes that
// never came.
TEST(MemoryStream, AppendFromFailingStreamAddsNothing) {
    QN::CMemoryStream stream;
    stream.Write("ab", 2);
    CFailingStream source;
    EXPECT_THROW(stream.AppendFromStream(source, 100), QN::CFileException);
    EXPECT_EQ(stream.GetSize(), 2u);
    EXPECT_EQ(stream.GetPosition(), 2u);
}

TEST(MemoryStream, ResizeAndReserve) {
    QN::CMemoryStream stream;
    stream.Write("abcdef", 6);
    // Shrinking pulls the position back from 6 to 3, so it does not point past the content.
    stream.Resize(3, false);
    EXPECT_EQ(stream.GetPosition(), 3u);
    stream.Reserve(0);
    EXPECT_EQ(stream.GetCapacity(), 3u);  // never below the size
    stream.Resize(0, false);
    // Only with size 0 can the capacity drop to 0, and then the buffer itself is released.
    stream.Reserve(0);
    EXPECT_EQ(stream.GetCapacity(), 0u);
    EXPECT_EQ(stream.GetBuffer(), nullptr);
}

TEST(MemoryStream, DetachLeavesEmptyStream) {
    QN::CMemoryStream stream;
    stream.Write("abc", 3);
    // The caller now owns the memory, and the stream starts again from nothing, without a buffer.
    std::unique_ptr<uint8_t[]> buffer = stream.DetachBuffer();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer[1], 'b');
    EXPECT_EQ(stream.GetSize(), 0u);
    EXPECT_EQ(stream.GetCapacity(), 0u);
    EXPECT_EQ(stream.GetBuffer(), nullptr);
}

}  // namespace
