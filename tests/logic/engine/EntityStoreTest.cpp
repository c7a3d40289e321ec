/*
 * Checks the slot store that hands out 32-bit item ids, first with a light item type and no world,
 * then through the entity manager of a test world. An id carries its slot in the low 16 bits and a
 * serial above them, so an id kept after its slot was freed stops resolving. The first group
 * drives one store directly through adding, removing, ticking and loading. The second group
 * creates entities in the world and finds them again by script name, by distance and by player.
 * The searches and iterators take no store argument, so these tests rely on the world that the
 * fixture has set up.
 */
#include "EngineTestSupport.h"

#include "core/FieldTable.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/ItemManagerImpl.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityPredicate.h"
#include "logic/engine/NearestEntities.h"
#include "logic/engine/PlayerEntityIterator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace EngineTest {

// A light item, so that the store's rules can be run over all 65535 slots.
struct Item {
    int ticks = 0;
    void Tick() { ++ticks; }
};

}  // namespace EngineTest

// Instantiates every ordinary member of the template for Item, so members that no test calls must
// compile with this type too.
template class EGL::TGLEItemManager<EngineTest::Item, 65535>;

namespace {

using EngineTest::Item;
using Store = EGL::TGLEItemManager<Item, 65535>;

class ItemStore : public testing::Test {
protected:
    // Each test gets its own fixture object and thus a fresh store, which is why the expected
    // serials start at one again.
    std::unique_ptr<Store> m_store = std::make_unique<Store>();
    // The tests tell items apart by address. They are members of the fixture and not heap objects,
    // so the store must not delete what it is given.
    Item m_items[8];
};

TEST_F(ItemStore, FirstIdsCountSerialOneFromSlotOne) {
    // The id is the serial shifted left by 16, or'ed with the slot: 0x00010001 is serial 1 in slot
    // 1, and 0x00010002 is serial 1 in slot 2.
    EXPECT_EQ(m_store->Add(&m_items[0]), 0x00010001u);
    EXPECT_EQ(m_store->Add(&m_items[1]), 0x00010002u);
    EXPECT_EQ(m_store->GetNumberOfItems(), 2);
    EXPECT_EQ(m_store->GetHighestUsedSlot(), 2);
    EXPECT_EQ(m_store->GetFreeSlot(), 3);
    EXPECT_EQ(m_store->Get(0x00010002), &m_items[1]);
}

TEST_F(ItemStore, FreedSlotIsTakenAgainWithTheNextSerial) {
    m_store->Add(&m_items[0]);
    m_store->Add(&m_items[1]);
    // Slot 1 becomes the free slot again although slot 3 was next. Taking it anew raises its
    // serial from 1 to 2, so the old id 0x00010001 no longer matches the slot.
    m_store->Remove(0x00010001);
    EXPECT_EQ(m_store->GetFreeSlot(), 1);
    EXPECT_EQ(m_store->Add(&m_items[2]), 0x00020001u);
    EXPECT_FALSE(m_store->IsIDValid(0x00010001));
    EXPECT_EQ(m_store->Get(0x00010001), nullptr);
    EXPECT_EQ(m_store->Get(0x00020001), &m_items[2]);
}

TEST_F(ItemStore, StaleZeroAndForeignIdsResolveToNothing) {
    const uint32_t id = m_store->Add(&m_items[0]);
    // The good id is 0x00010001. The list tries zero, the same slot with serial 2, the same id
    // with bit 30 or bit 31 set, all bits set, and 5, which is serial 0 in the empty slot 5.
    for (uint32_t bad : {0u, id + 0x10000, id | 0x40000000u, id | 0x80000000u, 0xFFFFFFFFu, 5u}) {
        EXPECT_FALSE(m_store->IsIDValid(bad)) << std::hex << bad;
        EXPECT_EQ(m_store->Get(bad), nullptr) << std::hex << bad;
        // Removing an id that does not resolve must change nothing; the count of 1 after the loop
        // shows that slot 1 was not emptied.
        m_store->Remove(bad);
    }
    EXPECT_EQ(m_store->GetNumberOfItems(), 1);
    EXPECT_EQ(m_store->Get(id), &m_items[0]);
}

TEST_F(ItemStore, SixteenThousandThreeHundredEightyFourthTakingGivesTheSlotAlone) {
    uint32_t id = 0;
    // The serial wraps after 14 bits. Taking 16383 gives 0x3FFF0001, and taking 16384 gives 16384
    // % 16384 = 0, so the id is just the slot number 1.
    for (int taking = 1; taking <= 16384; ++taking) {
        id = m_store->Add(&m_items[0]);
        ASSERT_EQ(id, (static_cast<uint32_t>(taking % 16384) << 16) | 1u) << taking;
        // The last taking keeps its item, so that the id with serial 0 can be looked up after the
        // loop.
        if (taking < 16384)
            m_store->Remove(id);
    }
    EXPECT_EQ(id, 1u);
    EXPECT_EQ(m_store->Get(1), &m_items[0]);
}

TEST_F(ItemStore, RemovingTheHighestLowersPastEmptySlots) {
    uint32_t ids[5];
    for (int i = 0; i < 5; ++i)
        ids[i] = m_store->Add(&m_items[i]);
    m_store->Remove(ids[1]);
    m_store->Remove(ids[2]);
    m_store->Remove(ids[3]);
    // Slots 2 to 4 are empty by now, but slot 5 is still taken and holds the mark up.
    EXPECT_EQ(m_store->GetHighestUsedSlot(), 5);
    // Emptying slot 5 has to step down past 4, 3 and 2 to slot 1, not merely to slot 4. The free
    // slot is then 2, the lowest empty one.
    m_store->Remove(ids[4]);
    EXPECT_EQ(m_store->GetHighestUsedSlot(), 1);
    EXPECT_EQ(m_store->GetFreeSlot(), 2);
    m_store->Remove(ids[0]);
    EXPECT_EQ(m_store->GetHighestUsedSlot(), 0);
    EXPECT_EQ(m_store->GetNumberOfItems(), 0);
}

TEST_F(ItemStore, HoldsAtMost65535AndThenAnswersZero) {
    for (int i = 1; i <= 65535; ++i)
        ASSERT_NE(m_store->Add(&m_items[0]), 0u) << i;
    // One past the last slot, 65535, marks a full store. Add then answers 0, which is no id, and
    // leaves the count alone.
    EXPECT_EQ(m_store->GetFreeSlot(), 65536);
    EXPECT_EQ(m_store->Add(&m_items[1]), 0u);
    EXPECT_EQ(m_store->GetNumberOfItems(), 65535);
    // Slot 0 never holds an item.
    EXPECT_EQ(m_store->GetSlot(0).item, nullptr);
    // Slot 300 is 0x12C. It was taken once with serial 1, so the next Add finds it as the only
    // free slot and returns serial 2 there: 0x0002012C.
    m_store->Remove(0x00010000 | 300);
    EXPECT_EQ(m_store->Add(&m_items[1]), 0x0002012Cu);
}

TEST_F(ItemStore, UpdateTicksUpToTheHighestSlotButNotTheNoTickOnes) {
    const uint32_t a = m_store->Add(&m_items[0]);
    const uint32_t b = m_store->Add(&m_items[1]);
    m_store->Add(&m_items[2]);
    // The fourth item enters slot 4 and leaves it at once, so the update must not reach it through
    // a leftover pointer.
    m_store->Remove(m_store->Add(&m_items[3]));
    m_store->SetNoTick(b);
    m_store->Update();
    EXPECT_EQ(m_items[0].ticks, 1);
    EXPECT_EQ(m_items[1].ticks, 0);
    EXPECT_EQ(m_items[2].ticks, 1);
    EXPECT_EQ(m_items[3].ticks, 0);
    // A never-ticked item is still found by id.
    EXPECT_EQ(m_store->Get(b), &m_items[1]);
    EXPECT_TRUE(m_store->IsIDValid(a));
}

TEST_F(ItemStore, LoadingHandsOutTheSavedIdOfTheSlotBeingRead) {
    const QN::CFieldInfo* itemSlot = QN::FindFieldInfo(Store::GetFieldTable(), "ItemSlot");
    ASSERT_NE(itemSlot, nullptr);
    // The list handler works on the raw address of the slot table, which is the store's address
    // plus the offset from the field table.
    void* array = reinterpret_cast<char*>(m_store.get()) + itemSlot->offset;
    m_store->BeginLoading();
    // The reader fills slots 0..2; slot 2 carries a saved id with serial 7.
    for (uint32_t slot = 0; slot < 3; ++slot) {
        auto* element = static_cast<EGL::TGLEItemSlot<Item>*>(itemSlot->listHandler->AddElement(array));
        // The saved value has bit 31 set beside serial 7 and slot 2. The id handed out is
        // 0x00070002, without that bit.
        element->id = slot == 2 ? 0x80070002 : 0;
        if (slot == 2) {
            element->item = &m_items[0];
            // Add has to come between AddElement and AfterAdd, while slot 2 is the one being read.
            // In loading mode it returns the saved id instead of choosing a free slot.
            EXPECT_EQ(m_store->Add(&m_items[0]), 0x00070002u);
        }
        itemSlot->listHandler->AfterAdd(array);
    }
    // Highest slot, free slot and count are checked only after this call. With slot 2 alone filled
    // they are 2, 1 and 1, and slot 1, saved with id 0, then starts at serial 1.
    m_store->FinishLoading();
    EXPECT_EQ(m_store->GetHighestUsedSlot(), 2);
    EXPECT_EQ(m_store->GetFreeSlot(), 1);
    EXPECT_EQ(m_store->GetNumberOfItems(), 1);
    EXPECT_FALSE(m_store->IsLoading());
    EXPECT_EQ(m_store->Add(&m_items[1]), 0x00010001u);
}

TEST(EntityStoreFieldTable, AllSlotsThenScriptName) {
    const QN::CFieldInfo* table = EGL::CGLEEntityManager::GetFieldTable();
    // A row without a name stands for a nested table. Its rows are collected first, followed by
    // the manager's own ScriptName row.
    ASSERT_EQ(table[0].name, nullptr);
    std::vector<std::string> names;
    for (const QN::CFieldInfo* row = table[0].subTable; !row->IsEnd(); ++row)
        names.push_back(row->name);
    names.push_back(table[1].name);
    EXPECT_TRUE(table[2].IsEnd());
    EXPECT_EQ(names, (std::vector<std::string>{"HighestUsedSlot", "FreeSlot", "NumberOfItems", "ItemSlot", "ScriptName"}));
    const QN::CFieldInfo* slots = QN::FindFieldInfo(table, "ItemSlot");
    // The size is asked without an object, so it must be a fixed number: slot 0 plus the 65535
    // usable slots.
    EXPECT_EQ(slots->listHandler->Size(nullptr), 65536u);
    EXPECT_STREQ(slots->subTable[0].name, "ID");
    EXPECT_STREQ(slots->subTable[1].name, "Item");
}

// Script names and the nearest searches over entities of a world's store.
class EntityStore : public EngineTest::WorldTest {
protected:
    // Within this fixture and its tests the method hides the alias Store declared above, so
    // Store() here means the world's entity manager.
    EGL::CGLEEntityManager& Store() { return m_world->GetEntityManager(); }
};

TEST_F(EntityStore, ScriptNamesMoveAndAreReleasedOnlyByTheirHolder) {
    EXPECT_EQ(Store().GetEntityIDByName(""), 0u);
    EXPECT_EQ(Store().GetEntityIDByName(nullptr), 0u);
    EXPECT_EQ(Store().GetEntityIDByName("Nobody"), 0u);
    auto* first = new EGL::CGLEEntity();
    auto* second = new EGL::CGLEEntity();
    first->SetName("Hero");
    EXPECT_EQ(Store().GetEntityIDByName("Hero"), first->GetID());
    // A name belongs to the entity that took it last. When the first holder is killed afterwards,
    // the name must stay with the second one.
    second->SetName("Hero");
    EXPECT_EQ(Store().GetEntityIDByName("Hero"), second->GetID());
    first->Kill(false);
    EXPECT_EQ(Store().GetEntityIDByName("Hero"), second->GetID());
    // Renaming the holder releases its old name, so "Hero" then resolves to 0 rather than falling
    // back to an earlier holder.
    second->SetName("Villain");
    EXPECT_EQ(Store().GetEntityIDByName("Hero"), 0u);
    EXPECT_EQ(Store().GetEntityIDByName("Villain"), second->GetID());
    second->Kill(false);
    EXPECT_EQ(Store().GetEntityIDByName("Villain"), 0u);
}

TEST_F(EntityStore, EqualDistancesKeepTheirOrderAndTheFarthestFallsOff) {
    // Created first but at distance 3, while the other two are at distance 2. A search for two
    // must drop it despite its age, and the tie keeps the order of creation.
    const uint32_t far = Create(1, 0, {3.0f, 0.0f});
    const uint32_t second = Create(1, 0, {2.0f, 0.0f});
    const uint32_t third = Create(1, 0, {0.0f, -2.0f});
    ASSERT_NE(far, 0u);
    uint32_t ids[3] = {};
    // A maximum of 0 means no distance limit, and type 0 means any type. The empty braces put the
    // centre at the origin.
    ASSERT_EQ(EGL::FindNearestEntitiesOfType(ids, {}, 0.0f, 0, 2, nullptr, false), 2);
    EXPECT_EQ(ids[0], second);
    EXPECT_EQ(ids[1], third);
    EXPECT_EQ(ids[2], 0u) << "no room is written past N";
    ASSERT_EQ(EGL::FindNearestEntitiesOfType(ids, {}, 0.0f, 0, 3, nullptr, false), 3);
    EXPECT_EQ(ids[2], far);
}

TEST_F(EntityStore, NearestSearchFilters) {
    Create(1, 0, {10.0f, 0.0f});
    const uint32_t other = Create(2, 0, {1.0f, 0.0f});
    EGL::CGLEEntityCreator creator;
    creator.type = 1;
    creator.flags = EGL::CGLEEntityCreator::FlagNoValidPosition;
    const uint32_t hidden = m_world->CreateEntity(creator, true);
    // The value 7 marks elements as untouched, which is how the two cases without room show that
    // nothing was written.
    uint32_t ids[4] = {7, 7, 7, 7};
    struct Case {
        float maxDistanceSquared;
        uint32_t type;
        int count;
        bool includeInvalid;
        int found;
        // A value of 0 skips the check of the first result.
        uint32_t first;
    };
    // The visible entities lie at squared distances 100 and 1, so a limit of 50 leaves only the
    // second.
    const Case cases[] = {
        {0.0f, 0, 0, false, 0, 7},         // no room: nothing written
        {0.0f, 0, -1, false, 0, 7},        //
        {0.0f, 0, 4, false, 2, other},     // the hidden one is left out
        {0.0f, 0, 4, true, 3, hidden},     // at the origin, nearest
        {50.0f, 0, 4, false, 1, other},    // within sqrt(50)
        {0.0f, 1, 4, false, 1, 0},         // one type
    };
    // The array is not reset between cases, so the rows that expect the 7 have to stay in front.
    for (const Case& c : cases) {
        const int found =
            EGL::FindNearestEntitiesOfType(ids, {}, c.maxDistanceSquared, c.type, c.count, nullptr, c.includeInvalid);
        EXPECT_EQ(found, c.found) << c.count << " " << c.type;
        if (c.first != 0) {
            EXPECT_EQ(ids[0], c.first) << c.count << " " << c.includeInvalid;
        }
    }
    EXPECT_NE(ids[0], other);
    const EGL::CGLEEntityTypePredicate onlyType2(2);
    EXPECT_EQ(EGL::FindNearestEntitiesOfType(ids, {}, 0.0f, 0, 4, &onlyType2, false), 1);
    EXPECT_EQ(ids[0], other);
}

TEST_F(EntityStore, PlayerSearchesWalkThatPlayersEntities) {
    m_world->NewMap(64, 64);
    const uint32_t a = Create(5, 2, {5.0f, 0.0f});
    const uint32_t b = Create(3, 2, {1.0f, 0.0f});
    const uint32_t c = Create(5, 2, {2.0f, 0.0f});
    // This entity of player 3 sits right at the centre, so it would come first if the search did
    // not keep to player 2.
    Create(5, 3, {0.0f, 0.0f});
    uint32_t ids[4] = {};
    ASSERT_EQ(EGL::FindNearestEntitiesOfPlayer(2, ids, {}, 0.0f, 0, 4, nullptr, false), 3);
    // The squared distances are 1 for b, 4 for c and 25 for a, so the result follows distance and
    // not type or creation.
    EXPECT_EQ((std::vector<uint32_t>{ids[0], ids[1], ids[2]}), (std::vector<uint32_t>{b, c, a}));
    ASSERT_EQ(EGL::FindNearestEntitiesOfPlayer(2, ids, {}, 0.0f, 5, 4, nullptr, false), 2);
    EXPECT_EQ(ids[0], c);
    ASSERT_EQ(EGL::FindNearestEntitiesOfPlayerTypes(2, ids, {}, 0.0f, {3}, 4, nullptr, false), 1);
    EXPECT_EQ(ids[0], b);
    EXPECT_EQ(EGL::FindNearestEntitiesOfPlayer(9, ids, {}, 0.0f, 0, 4, nullptr, false), 0);
    EXPECT_EQ(EGL::FindNearestEntitiesOfPlayer(2, ids, {}, 0.0f, 0, 0, nullptr, false), 0);
}

TEST_F(EntityStore, PlayerIteratorGoesByTypeThenByArrival) {
    m_world->NewMap(64, 64);
    const uint32_t a = Create(5, 1);
    const uint32_t b = Create(3, 1);
    const uint32_t c = Create(5, 1);
    // Walks to the end and consumes the iterator, so each one can be used for a single walk. After
    // Next has answered false, Current must be null.
    const auto walk = [](EGL::CPlayerEntityIterator& it) {
        std::vector<uint32_t> ids;
        while (it.Next())
            ids.push_back(it.Current()->GetID());
        EXPECT_EQ(it.Current(), nullptr);
        return ids;
    };
    EGL::CPlayerEntityIterator all(1, 0u);
    // Types come in rising order and entities of one type in the order they were created: type 3
    // gives b, then type 5 gives a and c.
    EXPECT_EQ(walk(all), (std::vector<uint32_t>{b, a, c}));
    // With a list of types, the order of the list decides. Type 4 has no entities and is passed
    // over.
    EGL::CPlayerEntityIterator listed(1, std::vector<uint32_t>{5, 4, 3});
    EXPECT_EQ(walk(listed), (std::vector<uint32_t>{a, c, b}));
    // A killed entity leaves its player's entities at once.
    EGL::GetEntityByID(a)->Kill(false);
    const EGL::CGLEEntityTypePredicate type5(5);
    EGL::CPlayerEntityIterator filtered(1, 0u, &type5);
    EXPECT_EQ(walk(filtered), (std::vector<uint32_t>{c}));
    EGL::CPlayerEntityIterator absent(4, 0u);
    EXPECT_EQ(walk(absent), (std::vector<uint32_t>{}));
}

// The walk reads the player's entities as they are at each step, also when
// the vector of the type it stands in goes and a new one comes.
TEST_F(EntityStore, PlayerIteratorFollowsTheTypeItStandsInThroughChanges) {
    m_world->NewMap(64, 64);
    const uint32_t a = Create(5, 1);
    const uint32_t b = Create(3, 1);
    const uint32_t c = Create(5, 1);
    EGL::CPlayerEntityIterator it(1, 0u);
    ASSERT_TRUE(it.Next());
    EXPECT_EQ(it.Current()->GetID(), b);
    EGL::GetEntityByID(b)->Kill(false);  // the type's only entity: its vector goes
    // The walk has already used the first place of type 3. The new d takes that place and is
    // skipped, while e lands in the second place and is the next one returned.
    const uint32_t d = Create(3, 1);
    const uint32_t e = Create(3, 1);
    std::vector<uint32_t> ids;
    while (it.Next())
        ids.push_back(it.Current()->GetID());
    // The walk stood at the first of type 3 and goes on from the second.
    EXPECT_NE(d, 0u);
    EXPECT_EQ(ids, (std::vector<uint32_t>{e, a, c}));
}

}  // namespace
