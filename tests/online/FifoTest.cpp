/*
 * Exercises clFifo, a byte queue kept as a list of clMemoryElement blocks that hold up to 2048
 * bytes each. The tests push patterned bytes, look at how they spread over the blocks, and get
 * them back with Pop, which removes them, or Peek, which does not. m_byteCount has to match the
 * bytes held after each step, including refused ones.
 */
#include "online/Fifo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pattern(size_t length, uint8_t seed = 0) {
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<uint8_t>(i * 13 + seed);
    return bytes;
}

std::vector<uint32_t> BlockContents(const clFifo& fifo) {
    std::vector<uint32_t> contents;
    for (const clMemoryElement* block : fifo)
        contents.push_back(block->Content());
    return contents;
}

TEST(Fifo, BlocksFillAndEmptyInOrder) {
    clFifo fifo;
    const Bytes bytes = Pattern(5000);
    ASSERT_TRUE(fifo.Push(bytes.data(), 5000));
    EXPECT_EQ(BlockContents(fifo), (std::vector<uint32_t>{2048, 2048, 904}));
    EXPECT_EQ(fifo.m_byteCount, 5000);

    Bytes out(5000);
    ASSERT_TRUE(fifo.Pop(2048, out.data()));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 2048), Bytes(bytes.begin(), bytes.begin() + 2048));
    EXPECT_EQ(BlockContents(fifo), (std::vector<uint32_t>{2048, 904})) << "the first block is freed";

    // Only 5000 - 2048 = 2952 bytes are left, so 3000 cannot be served.
    EXPECT_FALSE(fifo.Pop(3000, out.data()));
    EXPECT_EQ(fifo.m_byteCount, 2952) << "a failed pop takes nothing";

    ASSERT_TRUE(fifo.Pop(2952, out.data()));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 2952), Bytes(bytes.begin() + 2048, bytes.end()));
    EXPECT_TRUE(fifo.empty());
}

TEST(Fifo, PushFillsTheLastBlockFirst) {
    clFifo fifo;
    const Bytes first = Pattern(1000, 1);
    const Bytes second = Pattern(3000, 2);
    ASSERT_TRUE(fifo.Push(first.data(), 1000));
    ASSERT_TRUE(fifo.Push(second.data(), 3000));
    // The second push first puts 1048 bytes into the room left in the first block, then the other
    // 1952 into a new one.
    EXPECT_EQ(BlockContents(fifo), (std::vector<uint32_t>{2048, 1952}));
    // A push of zero bytes succeeds and adds nothing, as the pop of exactly 4000 below confirms.
    EXPECT_TRUE(fifo.Push(second.data(), 0));
    Bytes out(4000);
    ASSERT_TRUE(fifo.Pop(4000, out.data()));
    Bytes expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(out, expected);
}

TEST(Fifo, PeekCopiesWithoutTaking) {
    clFifo fifo;
    const Bytes bytes = Pattern(3000);
    ASSERT_TRUE(fifo.Push(bytes.data(), 3000));
    // 0xEE marks the bytes Peek has not written, so out[3000] below shows that copying stops at
    // the end of the data.
    Bytes out(4000, 0xEE);
    EXPECT_TRUE(fifo.Peek(2500, out.data()));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 2500), Bytes(bytes.begin(), bytes.begin() + 2500));
    std::fill(out.begin(), out.end(), 0xEE);
    EXPECT_FALSE(fifo.Peek(4000, out.data())) << "more than is held";
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 3000), bytes) << "what is there is copied";
    EXPECT_EQ(out[3000], 0xEE);
    EXPECT_EQ(fifo.m_byteCount, 3000);
    fifo.Clear();
    EXPECT_EQ(fifo.m_byteCount, 0);
    EXPECT_TRUE(fifo.empty());
}

TEST(Fifo, PushBeyondTheMaximumIsRefused) {
    clFifo fifo;
    EXPECT_EQ(fifo.m_maxSize, 0x7FFFFFFF);
    fifo.m_maxSize = 100;  // stands for the 0x7FFFFFFF bytes a test cannot hold
    const Bytes bytes = Pattern(101);
    EXPECT_TRUE(fifo.Push(bytes.data(), 60));
    // 60 + 41 is one byte above the limit of 100, while the later 60 + 40 reaches it exactly and
    // is accepted.
    EXPECT_FALSE(fifo.Push(bytes.data(), 41));
    EXPECT_EQ(fifo.m_byteCount, 60) << "nothing of a refused push is kept";
    EXPECT_TRUE(fifo.Push(bytes.data(), 40));
}

}  // namespace
