/*
 * Checks the resource arena, a fixed block from which entries are handed out and evicted when room
 * runs short. The Resources fixture starts the engine with room for three entries; an entry's
 * owner is an int holding its id, so the destroy callback can log ids in g_destroyed in the order
 * they go. The tests compare that log with the references in m_refs, set on allocation and cleared
 * on release, and with the usage counters. Two more fixtures leave the start to the test, to try
 * an empty arena, counted memory and starts that fail.
 */
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwResources.h"

#include "CountingMemory.h"
#include "FakeDriver.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using RenderTest::Counts;
using RenderTest::CountingMemory;

// 80 payload bytes and the entry record fill 128 arena bytes: the arena
// below holds three entries and no fourth, whatever the memory's alignment.
constexpr int32_t EntrySize = 80;
// Three entries take 3 * 128 = 384 bytes and four take 512, so the limit of three holds while the
// arena's own overhead is more than 64 and at most 192 bytes.
constexpr uint32_t ThreeEntryArena = 576;

std::vector<int> g_destroyed;

// The owner must point at a live int here; tests that allocate with a null owner pass no callback.
void LogDestroy(RwResEntry* entry) {
    g_destroyed.push_back(*static_cast<int*>(entry->owner));
}

// Returns a copy, so the caller holds no pointer to the local record.
RwError Pending() {
    RwError error;
    return *RwErrorGet(&error);
}

class Resources : public testing::Test, public RenderTest::EngineFixture {
protected:
    void SetUp() override {
        g_destroyed.clear();
        ASSERT_TRUE(StartEngine(ThreeEntryArena));
    }

    // Allocates the entry of owner `id` (0-7), kept in m_refs[id].
    RwResEntry* Allocate(int id) {
        return RwResourcesAllocateEntry(&m_ids[id], &m_refs[id], EntrySize, LogDestroy);
    }

    int m_ids[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    RwResEntry* m_refs[8] = {};
};

TEST_F(Resources, AnEntryIsStoredThroughItsOwnerReference) {
    RwResEntry* entry = Allocate(0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(m_refs[0], entry);
    EXPECT_EQ(entry->size, EntrySize);
    EXPECT_EQ(entry->owner, &m_ids[0]);
    // The counter covers the 80 payload bytes, without the entry record.
    EXPECT_EQ(RwResourcesGetUsage().bytesInUse, uint32_t(EntrySize));
    EXPECT_TRUE(RwResourcesFreeEntry(entry));
    EXPECT_EQ(m_refs[0], nullptr);
    EXPECT_EQ(g_destroyed, std::vector<int>{0});
    EXPECT_EQ(RwResourcesGetUsage().bytesInUse, 0u);
}

TEST_F(Resources, EarlierFramesAreEvictedFirstLeastRecentlyUsedFirst) {
    for (int id = 0; id < 3; ++id)
        ASSERT_NE(Allocate(id), nullptr);
    RwResourcesNewFrame();
    // Moves 1 into the new frame and leaves 0 and 2 in the older list. Allocating 3 then evicts 0,
    // allocating 4 evicts 2, and allocating 5 has to take 1, which was used before 3 and 4.
    RwResourcesUseEntry(m_refs[1]);
    ASSERT_NE(Allocate(3), nullptr);
    EXPECT_EQ(g_destroyed, std::vector<int>{0});
    ASSERT_NE(Allocate(4), nullptr);
    EXPECT_EQ(g_destroyed, (std::vector<int>{0, 2}));
    // Losses from earlier frames don't count. The counter measures what the current frame had to
    // give up, and a new frame sets it back to 0.
    EXPECT_EQ(RwResourcesGetUsage().bytesEvicted, 0u);
    // The older list is empty now: the current frame's least recently used goes.
    ASSERT_NE(Allocate(5), nullptr);
    EXPECT_EQ(g_destroyed, (std::vector<int>{0, 2, 1}));
    EXPECT_EQ(RwResourcesGetUsage().bytesEvicted, uint32_t(EntrySize));
    for (int id : {0, 1, 2})
        EXPECT_EQ(m_refs[id], nullptr) << id;
    for (int id : {3, 4, 5})
        EXPECT_NE(m_refs[id], nullptr) << id;
    EXPECT_EQ(RwResourcesGetUsage().bytesInUse, 3u * EntrySize);
    RwResourcesNewFrame();
    EXPECT_EQ(RwResourcesGetUsage().bytesEvicted, 0u);
}

TEST_F(Resources, WithinTheOlderListTheLeastRecentlyUsedGoesFirst) {
    for (int id = 0; id < 3; ++id)
        Allocate(id);
    // Without this use 0 would be the first to go. It puts 0 ahead of 2 and 1, so allocating 3 and
    // 4 pushes out 1 and then 2.
    RwResourcesUseEntry(m_refs[0]);
    RwResourcesNewFrame();
    // Frame order, most recent first: 0, 2, 1.
    Allocate(3);
    Allocate(4);
    EXPECT_EQ(g_destroyed, (std::vector<int>{1, 2}));
}

TEST_F(Resources, AnEntryLargerThanTheArenaFailsWithError12AfterEvictingAll) {
    Allocate(0);
    // A non-null value that is no real entry, so the null check below proves that the failed call
    // cleared the reference.
    m_refs[1] = reinterpret_cast<RwResEntry*>(&m_ids[1]);
    // The payload alone is as large as the whole arena, so no eviction can make room, yet entry 0
    // is given up before the call fails.
    EXPECT_EQ(RwResourcesAllocateEntry(&m_ids[1], &m_refs[1], int32_t(ThreeEntryArena), LogDestroy), nullptr);
    EXPECT_EQ(m_refs[1], nullptr);
    EXPECT_EQ(g_destroyed, std::vector<int>{0});
    const RwError error = Pending();
    EXPECT_EQ(error.pluginID, 1u);
    EXPECT_EQ(error.errorCode, RwErrResourceArena);
}

TEST_F(Resources, EmptyingTheArenaFreesEveryEntry) {
    Allocate(0);
    // Puts 0 in the older list and 1 in the current one, so the test covers both, the older being
    // emptied first.
    RwResourcesNewFrame();
    Allocate(1);
    EXPECT_TRUE(RwResourcesEmptyArena());
    EXPECT_EQ(g_destroyed, (std::vector<int>{0, 1}));
    EXPECT_EQ(m_refs[0], nullptr);
    EXPECT_EQ(RwResourcesGetUsage().bytesInUse, 0u);
}

TEST_F(Resources, StoppingTheEngineFreesTheArenasEntries) {
    Allocate(0);
    Allocate(1);
    ASSERT_TRUE(RwEngineStop());
    EXPECT_EQ(g_destroyed.size(), 2u);
    EXPECT_EQ(m_refs[0], nullptr);
}

TEST_F(Resources, AnEntryOutsideTheArenaIsFreedWithTheEnginesFreeFunction) {
    // Taken from RwMalloc because the engine's free function has to accept it. Null links and size
    // 0 keep it out of the arena's lists, but the callback and the clearing of the reference still
    // apply.
    auto* entry = static_cast<RwResEntry*>(RwMalloc(sizeof(RwResEntry), 0));
    *entry = RwResEntry{{nullptr, nullptr}, 0, &m_ids[6], &m_refs[6], LogDestroy};
    m_refs[6] = entry;
    EXPECT_TRUE(RwResourcesFreeEntry(entry));
    EXPECT_EQ(m_refs[6], nullptr);
    EXPECT_EQ(g_destroyed, std::vector<int>{6});
}

class ResourcesStart : public testing::Test, public RenderTest::EngineFixture {};

TEST_F(ResourcesStart, AnArenaOfSizeZeroAnswersError12) {
    ASSERT_TRUE(StartEngine(0));
    // Points at itself merely to be non-null before the call.
    RwResEntry* ref = reinterpret_cast<RwResEntry*>(&ref);
    EXPECT_EQ(RwResourcesAllocateEntry(nullptr, &ref, 16, nullptr), nullptr);
    EXPECT_EQ(ref, nullptr);
    EXPECT_EQ(Pending().errorCode, RwErrResourceArena);
    EXPECT_TRUE(RwEngineStop());
}

TEST_F(ResourcesStart, NoAllocationGoesToTheEngineOnceTheArenaExists) {
    ASSERT_TRUE(StartEngine(1 << 16, 0, CountingMemory()));
    // Read after the start, because the arena itself is allocated during it.
    const int64_t before = Counts().allocations;
    RwResEntry* refs[64] = {};
    // One round asks for 64 * 1000 = 64000 payload bytes of the arena's 65536, and the entry
    // records come on top, so the later rounds can't be served without evicting.
    for (int round = 0; round < 4; ++round) {
        for (RwResEntry*& ref : refs)
            RwResourcesAllocateEntry(nullptr, &ref, 1000, nullptr);
        RwResourcesNewFrame();
    }
    EXPECT_EQ(Counts().allocations, before);
    EXPECT_TRUE(RwEngineStop());  // clears the references while they exist
}

struct StartFailureCase {
    const char* name;
    uint32_t arenaSize;
    // Passed to the counting memory as the size to refuse. NoMemory sets it to the arena size, so
    // the arena's own allocation fails.
    size_t failSize;
    uint32_t error;
};

class ResourcesStartFailure : public testing::TestWithParam<StartFailureCase>, public RenderTest::EngineFixture {};

TEST_P(ResourcesStartFailure, FailsTheStart) {
    const StartFailureCase& c = GetParam();
    const RwMemoryFunctions* memory = CountingMemory();
    Counts().failSize = c.failSize;
    EXPECT_FALSE(StartEngine(c.arenaSize, 0, memory));
    // A failed start leaves the engine opened but not started.
    EXPECT_EQ(g_rwEngineInstance->state, RwEngineStateOpened);
    EXPECT_EQ(Pending().errorCode, c.error);
}

// TooSmall gets its 64 bytes but can't set up an arena in them, hence the arena error rather than
// the memory one.
INSTANTIATE_TEST_SUITE_P(Table, ResourcesStartFailure,
                         testing::Values(StartFailureCase{"NoMemory", 4096, 4096, RwErrNoMemory},
                                         StartFailureCase{"TooSmall", 64, 0, RwErrResourceArena}),
                         [](const testing::TestParamInfo<StartFailureCase>& info) { return info.param.name; });

}  // namespace
