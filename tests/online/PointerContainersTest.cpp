/*
 * Checks when the owning pointer containers destroy the objects they hold, and in what order. A
 * tracked object writes its id to a log vector as it dies, so a test compares the log with the
 * exact ids it expects. The log is declared before the container because locals die in reverse
 * order, and a container with entries left still writes to it. The last two tests turn to the
 * allocation hooks, counting live blocks or forcing a failure.
 */
#include "online/PointerList.h"
#include "online/PointerMap.h"

#include "CountingHooks.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An object that records its destruction in a shared log.
class Tracked : public clExtalloc_Override_Baseclass {
public:
    Tracked(std::vector<int>& log, int id) : m_log(log), m_id(id) {}
    ~Tracked() override { m_log.push_back(m_id); }

private:
    std::vector<int>& m_log;
    int m_id;
};

using TrackedList = clPointerList<Tracked*>;
using TrackedMap = clPointerMap<int, Tracked*>;

TEST(PointerList, EraseRangeOverNullsDestroysOnlyTheObjects) {
    std::vector<int> log;
    TrackedList list;
    list.push_back(new Tracked(log, 1));
    list.push_back(nullptr);
    list.push_back(new Tracked(log, 3));
    list.push_back(nullptr);
    list.push_back(new Tracked(log, 5));
    // The range is half open: ids 1 and 3 and both nulls go, id 5 stays, and the answer is the
    // iterator to it.
    auto last = std::prev(list.end());
    auto answer = list.EraseRange(list.begin(), last);
    EXPECT_EQ(answer, last);
    EXPECT_EQ(log, (std::vector<int>{1, 3}));
    ASSERT_EQ(list.size(), 1u);
    list.Clear();
    EXPECT_EQ(log, (std::vector<int>{1, 3, 5}));
    EXPECT_TRUE(list.empty());
}

TEST(PointerList, PopAndEraseDestroyTheirEntryAndEmptyPopsDoNothing) {
    std::vector<int> log;
    TrackedList list;
    list.PopFront();
    list.PopBack();
    for (int id = 1; id <= 4; ++id)
        list.push_back(new Tracked(log, id));
    list.PopFront();
    list.PopBack();
    // Of 1 to 4 the pops took 1 and 4, so this destroys 2 and answers the iterator to 3.
    auto next = list.Erase(list.begin());
    EXPECT_EQ(*next, list.front());
    EXPECT_EQ(log, (std::vector<int>{1, 4, 2}));
    EXPECT_EQ(list.size(), 1u);
}

TEST(PointerList, UnlinkedEntriesBelongToTheCallerAndTheRestDieWithTheList) {
    std::vector<int> log;
    Tracked* kept = nullptr;
    {
        TrackedList list;
        list.push_back(new Tracked(log, 1));
        list.push_back(new Tracked(log, 2));
        // Fetched before the unlink, since afterwards front() is entry 2.
        kept = list.front();
        list.pop_front();  // the base's unlink: ownership comes back
    }
    EXPECT_EQ(log, (std::vector<int>{2}));
    delete kept;
    EXPECT_EQ(log, (std::vector<int>{2, 1}));
}

TEST(PointerMap, ADestroyedMapDestroysEachValueOnce) {
    std::vector<int> log;
    {
        TrackedMap map;
        // Keys go in out of order, but the map walks them sorted, so the log reads 1, 3, 4; the
        // null under 2 adds nothing.
        map[3] = new Tracked(log, 3);
        map[1] = new Tracked(log, 1);
        map[2] = nullptr;
        map[4] = new Tracked(log, 4);
    }
    EXPECT_EQ(log, (std::vector<int>{1, 3, 4}));
}

TEST(PointerMap, EraseKeyOfAMissingKeyChangesNothing) {
    std::vector<int> log;
    TrackedMap map;
    map[1] = new Tracked(log, 1);
    map[3] = new Tracked(log, 3);
    EXPECT_EQ(map.EraseKey(2), map.end());
    EXPECT_EQ(map.size(), 2u);
    EXPECT_TRUE(log.empty());
    auto next = map.EraseKey(1);
    ASSERT_NE(next, map.end());
    EXPECT_EQ(next->first, 3);
    EXPECT_EQ(log, (std::vector<int>{1}));
}

TEST(PointerMap, EraseRangeCountsTheVisitedEntriesAndEraseAtTheEndDoesNothing) {
    std::vector<int> log;
    TrackedMap map;
    for (int key = 1; key <= 5; ++key)
        map[key] = key == 2 ? nullptr : new Tracked(log, key);
    EXPECT_EQ(map.Erase(map.end()), map.end());
    // Visits keys 2 and 3 and stops before 4. The null under 2 counts as an entry but logs
    // nothing, hence 2 counted and one id logged.
    EXPECT_EQ(map.EraseRange(map.find(2), map.find(4)), 2u);
    EXPECT_EQ(log, (std::vector<int>{3}));
    EXPECT_EQ(map.size(), 3u);
    EXPECT_EQ(map.EraseRange(map.begin(), map.end()), 3u);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(log, (std::vector<int>{3, 1, 4, 5}));
}

TEST(PointerMap, NodesAndObjectsComeFromTheHooks) {
    int64_t before = OnlineTest::LiveBlocks();
    std::vector<int> log;
    TrackedMap* map = new TrackedMap();
    ASSERT_NE(map, nullptr);
    (*map)[1] = new Tracked(log, 1);
    EXPECT_EQ(OnlineTest::LiveBlocks(), before + 3);  // the map, its node, the object
    delete map;
    EXPECT_EQ(OnlineTest::LiveBlocks(), before);
}

TEST(ExtAlloc, AFailedObjectAllocationAnswersNull) {
    std::vector<int> log;
    // With 0 the very next hooked allocation fails. A null from a non-throwing operator new skips
    // the constructor, so the expression itself yields null.
    OnlineTest::FailAllocationsAfter(0);
    Tracked* object = new Tracked(log, 1);
    OnlineTest::StopFailingAllocations();
    EXPECT_EQ(object, nullptr);
}

}  // namespace
