/*
 * Exercises the pooled allocator of the render core through its calls and its list of blocks:
 * taking entries, giving them back, walking, purging and destroying. The main fixture initialises
 * the engine with CountingMemory, so allocations can be held against frees. A second fixture turns
 * pooling off, and there takes and returns go through the function pointers on g_rwEngineInstance.
 * The closing table initialises the engine twice and checks that the refused second call leaves
 * the first one's settings in force.
 */
#include "render/core/RwEngine.h"
#include "render/core/RwFreeList.h"

#include "CountingMemory.h"
#include "FakeDriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using RenderTest::Counts;
using RenderTest::CountingMemory;

// The links form a ring through the head embedded in the list, so the walk ends on coming back to
// that head. A list without blocks has a head that points to itself and counts 0.
int BlockCount(const RwFreeList* list) {
    int count = 0;
    for (const RwLLLink* link = list->blockList.link.next; link != &list->blockList.link; link = link->next)
        ++count;
    return count;
}

class FreeList : public testing::Test, public RenderTest::EngineFixture {
protected:
    void SetUp() override { ASSERT_TRUE(RwEngineInit(CountingMemory(), 0, 0)); }
};

TEST_F(FreeList, EleventhTakeAddsABlockInFrontAndAnswersItsFirstEntry) {
    // A size of 12 is already a multiple of the alignment 4 and stays as it is. Ten entries need
    // ten bits in the bitmap, which rounds up to 2 bytes.
    RwFreeList* list = RwFreeListCreate(12, 10, 4, 0x4000e);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->entrySize, 12u);
    EXPECT_EQ(list->bitmapSize, 2u);
    std::vector<char*> entries;
    for (int i = 0; i < 10; ++i)
        entries.push_back(static_cast<char*>(RwFreeListAlloc(list, 0)));
    // A fresh block hands out its entries from the lowest address up and without gaps, so entry 9
    // lies 108 bytes after entry 0.
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(entries[i], entries[0] + i * 12);
    EXPECT_EQ(BlockCount(list), 1);

    char* eleventh = static_cast<char*>(RwFreeListAlloc(list, 0));
    ASSERT_NE(eleventh, nullptr);
    EXPECT_EQ(BlockCount(list), 2);
    // The old block's first entry is free again, yet the next take comes from
    // the new block: it is walked first.
    ASSERT_EQ(RwFreeListFree(list, entries[0]), list);
    EXPECT_EQ(RwFreeListAlloc(list, 0), eleventh + 12);
    EXPECT_TRUE(RwFreeListDestroy(list));
}

TEST_F(FreeList, GivingBackTheOnlyUsedEntryReleasesItsBlock) {
    RwFreeList* list = RwFreeListCreate(8, 4, 0, 0);
    void* entry = RwFreeListAlloc(list, 0);
    EXPECT_EQ(BlockCount(list), 1);
    EXPECT_EQ(RwFreeListFree(list, entry), list);
    // The block goes with its last used entry, so the entry's address is dead from here on. The
    // list record itself stays until the destroy.
    EXPECT_EQ(BlockCount(list), 0);
    RwFreeListDestroy(list);
}

TEST_F(FreeList, AnAddressOfAnotherListIsRefused) {
    RwFreeList* one = RwFreeListCreate(8, 4, 4, 0);
    RwFreeList* other = RwFreeListCreate(8, 4, 4, 0);
    void* entry = RwFreeListAlloc(other, 0);
    // The list called one has taken nothing yet and so has no block that could hold this address.
    // The answer is null instead of the list.
    EXPECT_EQ(RwFreeListFree(one, entry), nullptr);
    // The entry is still in use: the next take answers another one.
    EXPECT_NE(RwFreeListAlloc(other, 0), entry);
    RwFreeListDestroy(one);
    RwFreeListDestroy(other);
}

TEST_F(FreeList, EntriesKeepTheirAlignment) {
    RwFreeList* list = RwFreeListCreate(20, 5, 16, 0);
    // 20 bytes round up to the next multiple of 16, which is 32.
    EXPECT_EQ(list->entrySize, 32u);
    // Twelve takes at five per block reach into a third block, so the start of a later block is
    // tested as well.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(reinterpret_cast<uintptr_t>(RwFreeListAlloc(list, 0)) % 16, 0u);
    RwFreeListDestroy(list);
}

// The callback gets a single data pointer, so the list travels as element 0 of the vector and must
// be there before the walk starts. Freeing inside the callback can release the very block being
// walked.
void GiveBackEvery(void* entry, void* data) {
    auto* seen = static_cast<std::vector<void*>*>(data);
    seen->push_back(entry);
    RwFreeListFree(static_cast<RwFreeList*>(seen->front()), entry);
}

TEST_F(FreeList, ForAllUsedVisitsInOrderWhileTheCallbackGivesEntriesBack) {
    RwFreeList* list = RwFreeListCreate(8, 4, 4, 0);
    std::vector<void*> taken;
    // Blocks hold four entries: taken[0..3] fill the first, and taken[4..6] leave one entry of the
    // second free.
    for (int i = 0; i < 7; ++i)
        taken.push_back(RwFreeListAlloc(list, 0));
    RwFreeListFree(list, taken[1]);
    // The second block (taken[4..6]) is in front of the first.
    std::vector<void*> seen = {list};
    ASSERT_EQ(RwFreeListForAllUsed(list, GiveBackEvery, &seen), list);
    const std::vector<void*> expected = {list, taken[4], taken[5], taken[6], taken[0], taken[2], taken[3]};
    EXPECT_EQ(seen, expected);
    // Both blocks lost their last used entry during the walk and were released on the way.
    EXPECT_EQ(BlockCount(list), 0);
    RwFreeListDestroy(list);
}

TEST_F(FreeList, PurgeReleasesOnlyEmptyBlocks) {
    RwFreeList* list = RwFreeListCreateAndPreallocate(8, 4, 4, 3, nullptr, 0);
    ASSERT_EQ(BlockCount(list), 3);
    RwFreeListAlloc(list, 0);
    // The answer counts released blocks: of the three preallocated ones, the take above keeps one
    // in use.
    EXPECT_EQ(RwFreeListPurgeAllFreeLists(), 2);
    EXPECT_EQ(BlockCount(list), 1);
    RwFreeListDestroy(list);
}

TEST_F(FreeList, RwEngineTermDestroysListsStillAlive) {
    RwFreeList* list = RwFreeListCreate(8, 4, 4, 0);
    // Nine entries at four per block leave three blocks in use when the engine ends.
    for (int i = 0; i < 9; ++i)
        RwFreeListAlloc(list, 0);
    // The difference is what is still held at this point, the list's memory included. RwEngineTerm
    // has to bring it to zero without a destroy from the test, and the list pointer is dead
    // afterwards.
    const int64_t before = Counts().allocations - Counts().frees;
    EXPECT_GT(before, 0);
    EXPECT_TRUE(RwEngineTerm());
    EXPECT_EQ(Counts().allocations, Counts().frees);
}

class FreeListWithoutPooling : public testing::Test, public RenderTest::EngineFixture {
protected:
    void SetUp() override { ASSERT_TRUE(RwEngineInit(CountingMemory(), RwEngineNoFreeLists, 0)); }
};

TEST_F(FreeListWithoutPooling, NothingIsPreallocatedAndEveryTakeIsAnAllocation) {
    const int64_t before = Counts().allocations;
    RwFreeList* list = RwFreeListCreateAndPreallocate(8, 4, 4, 3, nullptr, 0x40005);
    EXPECT_EQ(BlockCount(list), 0);
    EXPECT_EQ(Counts().allocations, before + 1);  // the record
    void* entries[3];
    // These takes use the engine's function pointers rather than RwFreeListAlloc, since the
    // pointers follow the flags given to RwEngineInit.
    for (void*& entry : entries)
        entry = g_rwEngineInstance->freeListAlloc(list, 0x30005);
    // One allocation for the record and three for the entries make four.
    EXPECT_EQ(Counts().allocations, before + 4);
    // The hint given with the take reaches the memory functions unchanged.
    EXPECT_EQ(Counts().hints.back(), 0x30005u);
    EXPECT_EQ(BlockCount(list), 0);
    for (void* entry : entries)
        EXPECT_EQ(g_rwEngineInstance->freeListFree(list, entry), list);
    RwFreeListDestroy(list);
    // This sets the allocations since the start of the test against all frees so far, so it holds
    // only if nothing was freed before that start.
    EXPECT_EQ(Counts().allocations - before, Counts().frees);
}

// A second RwEngineInit is refused before it changes anything, so entries
// keep being given back the way they were taken.
struct SecondInitCase {
    const char* name;
    // The two sets of flags differ in each row, so a second init that took effect would show up as
    // a changed allocator.
    uint32_t firstFlags;
    uint32_t secondFlags;
};

class SecondInit : public testing::TestWithParam<SecondInitCase>, public RenderTest::EngineFixture {};

TEST_P(SecondInit, IsRefusedAndChangesNothing) {
    const SecondInitCase& c = GetParam();
    ASSERT_TRUE(RwEngineInit(nullptr, c.firstFlags, 100));
    const RwFreeListAllocFunction take = g_rwEngineInstance->freeListAlloc;
    EXPECT_FALSE(RwEngineInit(nullptr, c.secondFlags, 200));
    EXPECT_EQ(g_rwEngineInstance->freeListAlloc, take);
    EXPECT_EQ(g_rwEngineInstance->resourceArenaSize, 100u);
    EXPECT_EQ(g_rwEngineInstance->state, RwEngineStateInitialised);
    RwFreeList* list = RwFreeListCreate(16, 4, 4, 0);
    void* entry = g_rwEngineInstance->freeListAlloc(list, 0);
    EXPECT_NE(entry, nullptr);
    EXPECT_EQ(g_rwEngineInstance->freeListFree(list, entry), list);
    // -1 is the answer of a failed registration. The engine is still in its initialised state
    // here, so a plugin can still be added.
    EXPECT_NE(RwEngineRegisterPlugin(8, 0x7001, nullptr, nullptr), -1);
    EXPECT_TRUE(RwEngineTerm());
}

INSTANTIATE_TEST_SUITE_P(Table, SecondInit,
                         testing::Values(SecondInitCase{"PooledThenDirect", 0, RwEngineNoFreeLists},
                                         SecondInitCase{"DirectThenPooled", RwEngineNoFreeLists, 0}),
                         [](const testing::TestParamInfo<SecondInitCase>& info) { return info.param.name; });

}  // namespace
