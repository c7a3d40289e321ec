/*
 * Exercises a growable array of fixed-size entries: how capacity grows, what emptying and removing
 * keep, how the storage is handed over and what a failed allocation leaves behind. Most tests
 * store values derived from the index, so reading them back shows that a move to a larger block
 * kept the contents. Failures are injected through the test engine's counters, which are reset
 * just before the call that must fail.
 */
#include "TestEngine.h"

#include "render/core/RwError.h"
#include "render/core/RwMemory.h"
#include "render/world/fs/SList.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using WorldTest::Faults;
using WorldTest::TakeError;

constexpr uint32_t Hint = 0x4001BF;

class SListTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(engine.Start()); }
    WorldTest::TestEngine engine;
};

// One growth step: a list filled to `count` asks for `add` more entries
// (one by one when `single`) and ends with `capacity`.
struct GrowthCase {
    const char* name;
    int32_t count;
    int32_t add;
    bool single;
    int32_t capacity;
};

class SListGrowth : public SListTest, public testing::WithParamInterface<GrowthCase> {};

// A single entry grows a full list by a quarter, rounded down: 20 + 5 = 25, then 25 + 6 = 31. A
// block adds its own size as well: 5 more at capacity 20 give 20 + 5 + 5 = 30. A block that would
// exactly fill the array grows it too, so 16 + 4 gives 29, whereas twenty single entries stay at
// 20.
TEST_P(SListGrowth, CapacityGrowsByAQuarterPlusWhatIsAskedFor) {
    const GrowthCase& c = GetParam();
    SList* list = SListCreate(sizeof(int32_t), Hint);
    ASSERT_NE(list, nullptr);
    for (int32_t i = 0; i < c.count; ++i)
        *static_cast<int32_t*>(SListGetNewEntry(list, Hint)) = i;
    if (c.single) {
        for (int32_t i = 0; i < c.add; ++i)
            *static_cast<int32_t*>(SListGetNewEntry(list, Hint)) = c.count + i;
    } else {
        auto* first = static_cast<int32_t*>(SListGetNewEntries(list, c.add, Hint));
        ASSERT_NE(first, nullptr);
        // The address is compared after the call because growth may move the array, which makes
        // earlier entry pointers stale.
        EXPECT_EQ(first, SListGetEntry(list, c.count));
        for (int32_t i = 0; i < c.add; ++i)
            first[i] = c.count + i;
    }
    EXPECT_EQ(list->capacity, c.capacity);
    EXPECT_EQ(list->count, c.count + c.add);
    EXPECT_EQ(SListGetEnd(list), SListGetEntry(list, list->count));
    for (int32_t i = 0; i < list->count; ++i)
        EXPECT_EQ(*static_cast<int32_t*>(SListGetEntry(list, i)), i) << "entry " << i;
    EXPECT_TRUE(SListDestroy(list));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SListGrowth,
    testing::Values(GrowthCase{"TwentyFitWithoutGrowing", 0, 20, true, 20},
                    GrowthCase{"TheTwentyFirstGrowsTo25", 0, 21, true, 25},
                    GrowthCase{"TheTwentySixthGrowsTo31", 0, 26, true, 31},
                    GrowthCase{"FiveMoreAtSixteenOfTwentyGrowTo30", 16, 5, false, 30},
                    GrowthCase{"FourMoreFillingTheArrayGrowTo29", 16, 4, false, 29},
                    GrowthCase{"ThreeMoreAtTenFitWithoutGrowing", 10, 3, false, 20}),
    [](const testing::TestParamInfo<GrowthCase>& info) { return info.param.name; });

// The array query goes by the count, not by the storage: it answers null at count 0 even while the
// list still owns a block.
TEST_F(SListTest, AnEmptiedListAnswersANullArrayButKeepsItsStorage) {
    SList* list = SListCreate(8, Hint);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(SListGetArray(list), nullptr);
    SListGetNewEntries(list, 3, Hint);
    EXPECT_EQ(SListGetArray(list), list->array);
    uint8_t* storage = list->array;
    SListEmpty(list);
    EXPECT_EQ(SListGetArray(list), nullptr);
    EXPECT_EQ(list->array, storage);
    EXPECT_EQ(list->capacity, 20);
    // The first entry after emptying lands in the old block's first slot, so nothing was
    // reallocated.
    EXPECT_EQ(SListGetNewEntry(list, Hint), storage);
    SListDestroy(list);
}

TEST_F(SListTest, RemovingDropsTheLastEntriesAndNeverGoesBelowEmpty) {
    SList* list = SListCreate(4, Hint);
    ASSERT_NE(list, nullptr);
    SListGetNewEntries(list, 5, Hint);
    SListRemoveEntries(list, 2);
    EXPECT_EQ(list->count, 3);
    // Asking for 7 of the remaining 3 clamps the count to 0 instead of turning it negative.
    SListRemoveEntries(list, 7);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(SListGetNewEntry(list, Hint), list->array);
    SListDestroy(list);
}

// Handing over consumes the list, so no destroy follows, and the caller releases the array with
// RwFree. Thirty entries pass two growths, 20 to 25 to 31.
TEST_F(SListTest, ToArrayHandsTheEntriesOverAndFreesAnEmptyArray) {
    SList* list = SListCreate(sizeof(int32_t), Hint);
    ASSERT_NE(list, nullptr);
    for (int32_t i = 0; i < 30; ++i)
        *static_cast<int32_t*>(SListGetNewEntry(list, Hint)) = i * 3;
    auto* array = static_cast<int32_t*>(SListToArray(list));
    ASSERT_NE(array, nullptr);
    for (int32_t i = 0; i < 30; ++i)
        EXPECT_EQ(array[i], i * 3);
    RwFree(array);

    SList* empty = SListCreate(sizeof(int32_t), Hint);
    ASSERT_NE(empty, nullptr);
    // Adding and then emptying gives a list with storage but no entries, the case where null must
    // not hide a kept block.
    SListGetNewEntry(empty, Hint);
    SListEmpty(empty);
    EXPECT_EQ(SListToArray(empty), nullptr);  // ASan reports the array if it leaked
}

// The allocation that fails: 1 the record, 2 the array.
class SListCreateFailure : public SListTest, public testing::WithParamInterface<int64_t> {};

TEST_P(SListCreateFailure, RecordsNoMemoryAndLeavesNothingBehind) {
    // The counter has been running since the engine was set up; resetting it makes failAt count
    // from this call.
    Faults().attempts = 0;
    Faults().failAt = GetParam();
    EXPECT_EQ(SListCreate(16, Hint), nullptr);
    const WorldTest::PendingError error = TakeError();
    EXPECT_EQ(error.code, RwErrNoMemory);
}

INSTANTIATE_TEST_SUITE_P(Table, SListCreateFailure, testing::Values(1, 2));

// Twenty entries fill the first capacity, so one more must reallocate. A failed reallocation
// leaves the old block valid, and the list must go on using it with count and capacity unchanged.
TEST_F(SListTest, AFailedGrowthLeavesTheListAsItWas) {
    SList* list = SListCreate(sizeof(int32_t), Hint);
    ASSERT_NE(list, nullptr);
    for (int32_t i = 0; i < 20; ++i)
        *static_cast<int32_t*>(SListGetNewEntry(list, Hint)) = i;
    Faults().attempts = 0;
    Faults().failAt = 1;
    EXPECT_EQ(SListGetNewEntry(list, Hint), nullptr);
    EXPECT_EQ(TakeError().code, RwErrNoMemory);
    // Back to zero so that the next reallocation is attempt 1 again and fails as well.
    Faults().attempts = 0;
    EXPECT_EQ(SListGetNewEntries(list, 4, Hint), nullptr);
    EXPECT_EQ(TakeError().code, RwErrNoMemory);
    Faults().failAt = 0;
    EXPECT_EQ(list->count, 20);
    EXPECT_EQ(list->capacity, 20);
    for (int32_t i = 0; i < 20; ++i)
        EXPECT_EQ(*static_cast<int32_t*>(SListGetEntry(list, i)), i);
    SListDestroy(list);
}

}  // namespace
