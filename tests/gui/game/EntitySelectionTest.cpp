/*
 * Exercises an ordered list of entity ids, in which an entry can be flagged as a visual marker,
 * and the iterator that walks it with or without the markers. Make turns a table row into a
 * selection and Walk reads it back, so the parameterised cases compare whole walks. The single
 * tests cover what a row cannot show: a selection that changes under an iterator, a missing
 * selection, and removal among duplicate ids.
 */
#include "gui/game/EntitySelection.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using GGUI::CEntitySelection;
using Entry = CEntitySelection::SEntry;

CEntitySelection Make(const std::vector<Entry>& entries) {
    CEntitySelection selection;
    for (const Entry& entry : entries) {
        if (entry.IsVisualMarker)
            selection.AddFlagged(entry.EntityID);
        else
            selection.Add(entry.EntityID);
    }
    return selection;
}

std::vector<uint32_t> Walk(const CEntitySelection& selection, bool skipMarkers) {
    CEntitySelection::Iterator it;
    it.Init(&selection, skipMarkers);
    std::vector<uint32_t> ids;
    // The limit of 100 ids turns an iterator that never ends into a failed test instead of a hang.
    while (it.Next() && ids.size() < 100)
        ids.push_back(it.GetEntityID());
    EXPECT_FALSE(it.Next());  // stays past the end
    return ids;
}

// lastUnflagged is 0 where a row has no unflagged entry, as with markers only or no entries.
struct WalkCase {
    const char* name;
    std::vector<Entry> entries;
    bool skipMarkers;
    std::vector<uint32_t> walked;
    uint32_t lastUnflagged;
};

// googletest prints a failing row through this operator, so the name appears instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const WalkCase& c) {
    return out << c.name;
}

class EntitySelectionWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(EntitySelectionWalk, YieldsTheEntriesInOrder) {
    const WalkCase& c = GetParam();
    const CEntitySelection selection = Make(c.entries);
    EXPECT_EQ(Walk(selection, c.skipMarkers), c.walked);
    EXPECT_EQ(selection.GetLastUnflaggedId(), c.lastUnflagged);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EntitySelectionWalk,
    testing::Values(WalkCase{"MarkersSkipped", {{5, false}, {7, true}, {9, false}}, true, {5, 9}, 9},
                    WalkCase{"MarkersShown", {{5, false}, {7, true}, {9, false}}, false, {5, 7, 9}, 9},
                    WalkCase{"LeadingAndTrailingMarkersSkipped", {{4, true}, {5, false}, {6, true}}, true, {5}, 5},
                    WalkCase{"OnlyMarkersSkipped", {{3, true}, {4, true}}, true, {}, 0},
                    WalkCase{"OnlyMarkersShown", {{3, true}, {4, true}}, false, {3, 4}, 0},
                    WalkCase{"Empty", {}, false, {}, 0},
                    WalkCase{"SameIdTwice", {{8, false}, {8, false}}, true, {8, 8}, 8}),
    [](const testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });

TEST(EntitySelection, AFirstNextOverOnlyMarkersStartsOverOnTheNextCall) {
    CEntitySelection selection = Make({{3, true}});
    CEntitySelection::Iterator it;
    it.Init(&selection, true);
    EXPECT_FALSE(it.Next());
    // A first call that found nothing does not put the iterator past the end, so the 6 added now
    // is still reached.
    selection.Add(6);
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.GetEntityID(), 6u);
}

TEST(EntitySelection, AnIteratorWithoutSelectionYieldsNothing) {
    CEntitySelection::Iterator it;
    it.Init(nullptr, false);
    EXPECT_FALSE(it.Next());
}

TEST(EntitySelection, AddedTwiceAndRemovedOnceLeavesOneEntry) {
    CEntitySelection selection;
    selection.Add(5);
    selection.Add(5);
    // Duplicates are separate entries: each Remove takes one, and returns false once none is left.
    EXPECT_TRUE(selection.Remove(5));
    ASSERT_EQ(selection.GetCount(), 1u);
    EXPECT_EQ(selection.GetEntries()[0].EntityID, 5u);
    EXPECT_TRUE(selection.Contains(5));
    EXPECT_TRUE(selection.Remove(5));
    EXPECT_FALSE(selection.Remove(5));
    EXPECT_FALSE(selection.Contains(5));
    EXPECT_TRUE(selection.IsEmpty());
}

TEST(EntitySelection, RemoveTakesTheFirstMatchAndKeepsTheOrderOfTheRest) {
    CEntitySelection selection = Make({{1, false}, {2, true}, {3, false}, {2, false}});
    // The match is by id alone: the marker at index 1 goes, and the unflagged 2 moves from index 3
    // to 2.
    EXPECT_TRUE(selection.Remove(2));
    ASSERT_EQ(selection.GetCount(), 3u);
    const std::vector<Entry>& entries = selection.GetEntries();
    EXPECT_EQ(entries[0].EntityID, 1u);
    EXPECT_EQ(entries[1].EntityID, 3u);
    EXPECT_EQ(entries[2].EntityID, 2u);
    EXPECT_FALSE(entries[2].IsVisualMarker);
    EXPECT_FALSE(selection.Contains(7));
}

TEST(EntitySelection, ADefaultEntryHasNoEntityAndIsNoMarker) {
    const Entry entry;
    // The default id has all bits set; it is not the 0 that GetLastUnflaggedId returns for no
    // entry.
    EXPECT_EQ(entry.EntityID, 0xFFFFFFFFu);
    EXPECT_FALSE(entry.IsVisualMarker);
}

}  // namespace
