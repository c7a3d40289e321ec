/*
 * Checks the arena heap's layout, splitting, merging and search order inside a 640-byte buffer.
 * Each test lays out a fresh heap, allocates or frees, and compares the free payload sizes with
 * sums done by hand. Those sums rest on a 32-byte heap header, a 32-byte header before each block
 * and payloads rounded up to multiples of 32.
 */
#include "render/core/RwArenaHeap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// 640 bytes at a multiple of 32: one free block of 576 payload bytes.
struct alignas(32) Memory {
    char bytes[640];
};
// 640 bytes less 32 for the heap header and 32 for the first block's header.
constexpr uint32_t WholePayload = 576;

// Walks the whole block list from the first block, so the sizes come in list order and two free
// neighbours that were not joined show up as two entries.
std::vector<uint32_t> FreeSizes(RwArenaHeap* heap) {
    std::vector<uint32_t> sizes;
    for (RwArenaBlock* block = heap->first; block; block = block->next)
        if (!(block->flags & RwArenaBlockInUse))
            sizes.push_back(block->size);
    return sizes;
}

TEST(ArenaHeap, LaysOutOneFreeBlock) {
    Memory memory;
    RwArenaHeap* heap = RwArenaHeapLayout(memory.bytes, sizeof(memory.bytes));
    ASSERT_EQ(heap, static_cast<void*>(memory.bytes));
    EXPECT_EQ(reinterpret_cast<char*>(heap->first), memory.bytes + 32);
    EXPECT_EQ(heap->lowestFree, heap->first);
    EXPECT_EQ(FreeSizes(heap), std::vector<uint32_t>{WholePayload});
}

TEST(ArenaHeap, TooLittleMemoryFailsTheLayout) {
    Memory memory;
    // The least that works is 96 bytes: two headers of 32 and one payload of 32.
    EXPECT_EQ(RwArenaHeapLayout(memory.bytes, 95), nullptr);
    EXPECT_NE(RwArenaHeapLayout(memory.bytes, 96), nullptr);
}

struct SplitCase {
    const char* name;
    size_t wanted;
    uint32_t taken;                  // payload of the block answered
    std::vector<uint32_t> freeAfter;  // free payloads after it
};

// Googletest finds this by argument-dependent lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const SplitCase& c, std::ostream* out) {
    *out << c.name;
}

class ArenaHeapSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(ArenaHeapSplit, SplitsOnlyAboveSixtyFourSpareBytes) {
    const SplitCase& c = GetParam();
    Memory memory;
    RwArenaHeap* heap = RwArenaHeapLayout(memory.bytes, sizeof(memory.bytes));
    void* payload = RwArenaHeapAlloc(heap, c.wanted);
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(RwArenaHeapBlockOf(payload), heap->first);
    EXPECT_EQ(RwArenaHeapBlockOf(payload)->size, c.taken);
    EXPECT_EQ(FreeSizes(heap), c.freeAfter);
    // With no free block left, lowestFree must be null.
    EXPECT_EQ(heap->lowestFree == nullptr, c.freeAfter.empty());
}

// A spare of 64 bytes stays with the block. With 96 spare the block splits, and 32 go to the new
// header, leaving 64 free. One byte takes 32, so 576 - 32 - 32 = 512 stay free.
INSTANTIATE_TEST_SUITE_P(
    Table, ArenaHeapSplit,
    testing::Values(SplitCase{"ExactFit", WholePayload, WholePayload, {}},
                    SplitCase{"RoundsToTheWholeBlock", WholePayload - 20, WholePayload, {}},
                    SplitCase{"SixtyFourSpare", WholePayload - 64, WholePayload, {}},
                    SplitCase{"NinetySixSpare", WholePayload - 96, WholePayload - 96, {64}},
                    SplitCase{"OneByte", 1, 32, {WholePayload - 64}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

TEST(ArenaHeap, MoreThanTheFreeSpaceFails) {
    Memory memory;
    RwArenaHeap* heap = RwArenaHeapLayout(memory.bytes, sizeof(memory.bytes));
    EXPECT_EQ(RwArenaHeapAlloc(heap, WholePayload + 1), nullptr);
    EXPECT_EQ(FreeSizes(heap), std::vector<uint32_t>{WholePayload});
}

struct MergeCase {
    const char* name;
    std::vector<int> releaseOrder;  // of blocks A=0, B=1, C=2 (D stays in use)
    std::vector<uint32_t> freeAfter;
};

void PrintTo(const MergeCase& c, std::ostream* out) {
    *out << c.name;
}

class ArenaHeapMerge : public testing::TestWithParam<MergeCase> {};

TEST_P(ArenaHeapMerge, JoinsFreeNeighboursOnBothSides) {
    Memory memory;
    RwArenaHeap* heap = RwArenaHeapLayout(memory.bytes, sizeof(memory.bytes));
    void* blocks[4];
    // Each block takes 64 + 32 = 96 bytes. D stays in use between C and the tail of 192 bytes, so
    // the tail never joins the others.
    for (void*& block : blocks)
        block = RwArenaHeapAlloc(heap, 64);
    for (int index : GetParam().releaseOrder)
        RwArenaHeapFree(blocks[index]);
    std::vector<uint32_t> expected = GetParam().freeAfter;
    expected.push_back(WholePayload - 4 * 96);  // the tail behind D
    EXPECT_EQ(FreeSizes(heap), expected);
    // A is the lowest free block in every case but the one that frees C alone.
    EXPECT_EQ(heap->lowestFree, RwArenaHeapBlockOf(blocks[GetParam().releaseOrder.front() == 2 ? 2 : 0]));
}

// Joining turns the inner headers into payload: two blocks give 64 + 64 + 32 = 160, three give 3 *
// 64 + 2 * 32 = 256.
INSTANTIATE_TEST_SUITE_P(
    Table, ArenaHeapMerge,
    testing::Values(MergeCase{"FirstThenSecond", {0, 1}, {64 + 64 + 32}},
                    MergeCase{"SecondThenFirst", {1, 0}, {64 + 64 + 32}},
                    MergeCase{"BothSidesThenMiddle", {0, 2, 1}, {3 * 64 + 2 * 32}},
                    MergeCase{"OnlyTheThird", {2}, {64}}),
    [](const testing::TestParamInfo<MergeCase>& info) { return info.param.name; });

TEST(ArenaHeap, AllocationIsFirstFitFromTheLowestFreeBlock) {
    Memory memory;
    RwArenaHeap* heap = RwArenaHeapLayout(memory.bytes, sizeof(memory.bytes));
    void* a = RwArenaHeapAlloc(heap, 64);
    void* b = RwArenaHeapAlloc(heap, 64);
    // Stays in use, so the joined space of a and b cannot run on into the tail.
    RwArenaHeapAlloc(heap, 64);
    RwArenaHeapFree(b);
    RwArenaHeapFree(a);
    // The joined block of a and b takes the request before the tail does.
    EXPECT_EQ(RwArenaHeapAlloc(heap, 100), a);
    // 100 rounds up to 128. The 32 bytes left over are too few for a split, so the block keeps all
    // 160.
    EXPECT_EQ(RwArenaHeapBlockOf(a)->size, 160u);
}

}  // namespace
