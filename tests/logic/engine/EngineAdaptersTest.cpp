/*
 * Checks the adapters through which a live world shows itself to the outside: GUI queries, entity
 * and effect displays, region info, sound and editing access. A test registers entity types, has
 * the world create entities or effects, runs turns where state must settle, and then asks an
 * adapter about the result by id, area, region or player. Ids, not pointers, link the two sides,
 * so much of the checking is about what an adapter answers once an id, a cell or a player number
 * no longer means anything.
 */
#include "LiveWorldSupport.h"
#include "logic/engine/EditingInterfaces.h"
#include "logic/engine/Effect.h"
#include "logic/engine/EntitiesSound.h"
#include "logic/engine/EntityCreatorEnumerator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GLEEffectsDisplay.h"
#include "logic/engine/GLEEntitiesDisplay.h"
#include "logic/engine/RegionInfo.h"
#include "logic/interfaces/GLEGUIInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace {

using EGL::C2DVector;

class EngineAdapters : public EngineTest::LiveWorldTest {
protected:
    // Builds the props by hand and gives them up to AddType, whose return value is the type id
    // that Create expects. The maximum health is fixed at 100, so an entity created with health -1
    // starts alive.
    uint32_t AddTypeWith(bool visible, bool mapFileDontSave = false, int32_t accessCategory = 0) {
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->maxHealth = 100;
        props->visible = visible;
        props->mapFileDontSave = mapFileDontSave;
        props->accessCategory = accessCategory;
        return AddType(std::move(props));
    }

    EGL::IGLEGUIInterface& Gui() { return *m_world->GetGUIInterface(); }
};

TEST_F(EngineAdapters, TheGUIGivesNeutralAnswersForAStaleId) {
    const uint32_t type = AddType();
    const uint32_t id = Create(type, 2, 40, {300.0f, 400.0f});
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;
    EXPECT_TRUE(Gui().GetEntityPosition(id, x, y, angle));
    EXPECT_FLOAT_EQ(x, 300.0f);
    // The offset from the origin is (300, 400), so the distance is the square root of 90000 +
    // 160000, which is 500.
    EXPECT_FLOAT_EQ(Gui().GetEntityDistance(id, 0.0f, 0.0f), 500.0f);
    EXPECT_EQ(Gui().GetEntityPlayer(id), 2);
    EXPECT_EQ(Gui().GetEntityType(id), type);
    EXPECT_EQ(Gui().GetEntityHealth(id), 40);
    EXPECT_TRUE(Gui().IsEntityIDValid(id));
    EXPECT_FALSE(Gui().IsEntityDeadOrMissing(id));

    // Kill takes the id out of the lookup at once and the following turn deletes the object, so
    // from here on the id is stale.
    Entity(id).Kill(false);
    Ticks(1);
    EXPECT_FALSE(Gui().GetEntityPosition(id, x, y, angle));
    // Zero is also a possible real answer for distance, player or health. A caller that has to
    // tell the two apart must ask IsEntityIDValid or use the bool from GetEntityPosition.
    EXPECT_EQ(Gui().GetEntityDistance(id, 0.0f, 0.0f), 0.0f);
    EXPECT_EQ(Gui().GetEntityPlayer(id), 0);
    EXPECT_EQ(Gui().GetEntityType(id), 0u);
    EXPECT_EQ(Gui().GetEntityHealth(id), 0);
    EXPECT_FALSE(Gui().IsEntityIDValid(id));
    EXPECT_TRUE(Gui().IsEntityDeadOrMissing(id));
    EXPECT_FALSE(Gui().IsEntityInCategory(id, 1));
    EXPECT_TRUE(Gui().IsEntityDeadOrMissing(0));
    EXPECT_EQ(m_world->GetEntitiesDisplay()->GetEntityDisplay(id), nullptr);
}

TEST_F(EngineAdapters, TheGUISeesDyingEntitiesTypesPlayersAndTheTurn) {
    const uint32_t id = Create(AddType(), 1);
    // The entity stays registered throughout, so the answers here come from its state and not from
    // a failed lookup: StateDying counts as dead or missing, while StateDead set afterwards turns
    // the answer back to false.
    Entity(id).SetEntityState(EGL::CGLEEntity::StateDying);
    EXPECT_TRUE(Gui().IsEntityDeadOrMissing(id));
    Entity(id).SetEntityState(EGL::CGLEEntity::StateDead);
    EXPECT_FALSE(Gui().IsEntityDeadOrMissing(id));

    // Type ids start at 1 and the count includes the unused 0, so count - 1 is the last valid id
    // and count itself is the first one past the end.
    const uint32_t count = m_data.EntityTypes().GetCount();
    EXPECT_EQ(Gui().GetEntityTypeName(count), nullptr);
    EXPECT_STREQ(Gui().GetEntityTypeName(count - 1), m_data.EntityTypes().GetNameByID(count - 1));
    EXPECT_EQ(Gui().GetEntityTypeByName("XS_Ambient"), m_data.EntityTypes().GetIDByName("XS_Ambient"));
    EXPECT_EQ(Gui().GetEntityTypeByName("XS_Nothing"), 0u);

    // The edges of the player range: 8 is still present, while 9 and the neutral player 0 are not.
    EXPECT_TRUE(Gui().IsPlayerPresent(8));
    EXPECT_FALSE(Gui().IsPlayerPresent(9));
    EXPECT_FALSE(Gui().IsPlayerPresent(0));
    Ticks(3);
    EXPECT_EQ(Gui().GetCurrentTurn(), 3u);
}

TEST_F(EngineAdapters, DisplayFlagsChooseVisibleAndInvisibleEntities) {
    const uint32_t visible = Create(AddTypeWith(true, false, 1), 1, -1, {500.0f, 500.0f});
    const uint32_t hidden = Create(AddTypeWith(false, false, 1), 1, -1, {600.0f, 600.0f});
    Create(AddTypeWith(true, false, 1), 1, -1, {5000.0f, 5000.0f});  // outside the area and region
    struct Row {
        uint32_t flags;
        std::set<uint32_t> expected;
    };
    // Bit 0 lets invisible entities in and bit 1 takes visible ones out. So 0 gives the visible
    // one, 1 gives both, 3 gives the hidden one and 2 gives nothing.
    const Row rows[] = {{0, {visible}}, {1, {visible, hidden}}, {3, {hidden}}, {2, {}}};
    for (const Row& row : rows) {
        std::set<uint32_t> inArea;
        // The same expectations hold for both iterators, but the area iterator yields ids while
        // the region iterator yields display objects that must be asked for their identity.
        // Collecting into sets keeps the test independent of the order of iteration.
        std::unique_ptr<EGL::IGLEEntityIDIterator> area =
            m_world->GetEntitiesDisplay()->CreateAreaIterator(0.0f, 0.0f, 1000.0f, 1000.0f, row.flags);
        // Next has to succeed before Current is read, for the first element too.
        while (area->Next())
            inArea.insert(area->Current());
        EXPECT_EQ(inArea, row.expected) << row.flags;

        std::set<uint32_t> inRegion;
        std::unique_ptr<EGL::IEntityDisplayIterator> region =
            m_world->GetEntitiesDisplay()->CreateRegionIterator(0, 0, 0x7E, row.flags);
        while (region->Next()) {
            EGL::CEntityDisplayIdentity identity;
            region->Current()->GetDisplayIdentity(identity);
            inRegion.insert(identity.id);
        }
        EXPECT_EQ(inRegion, row.expected) << row.flags;
    }
}

TEST_F(EngineAdapters, TheRegionInfoFollowsOrnamentalChanges) {
    EGL::IRegionInfo& info = *m_world->GetRegionInfo();
    // The counter is compared with a value taken beforehand, so the test does not depend on what
    // building the world has already counted.
    const uint32_t before = info.GetChangeCounter();
    const uint32_t ornament = AddTypeWith(true, false, 6);
    Create(ornament, 0, -1, {4000.0f, 500.0f});  // cell (40, 5): region (1, 0)
    EXPECT_GT(info.GetChangeCounter(), before);
    // The query takes cells, not world positions: 4000 / 100 = 40 and 500 / 100 = 5. Cell (5, 5)
    // lies in a different region, whose counter must stay at 0.
    EXPECT_GT(info.GetRegionChangeCounter(40, 5), 0u);
    EXPECT_EQ(info.GetRegionChangeCounter(5, 5), 0u);
    // Cells off either side of the map answer 0, so callers need not clip their coordinates first.
    EXPECT_EQ(info.GetRegionChangeCounter(-1, 5), 0u);
    EXPECT_EQ(info.GetRegionChangeCounter(5000, 5), 0u);
}

TEST_F(EngineAdapters, TheEffectsDisplayFindsEffectsInAnArea) {
    EGL::CGLEEffectCreator creator;
    creator.effectType = 1;
    creator.position = {700.0f, 800.0f};
    const uint32_t id = m_world->CreateEffect(creator);
    ASSERT_NE(id, 0u);
    EGL::IGLEEffectsDisplay& display = *m_world->GetEffectsDisplay();
    EXPECT_NE(display.GetEffectDisplay(id), nullptr);
    // The next id has not been handed out, so the display answers null for it.
    EXPECT_EQ(display.GetEffectDisplay(id + 1), nullptr);
    std::unique_ptr<EGL::IGLEEffectIDIterator> inside = display.CreateAreaIterator(0.0f, 0.0f, 1000.0f, 1000.0f);
    ASSERT_TRUE(inside->Next());
    EXPECT_EQ(inside->Current(), id);
    // The second Next fails because the one effect in the area has already been reported.
    EXPECT_FALSE(inside->Next());
    // The y of 800 fits this area, but the x of 700 lies left of its edge at 800, so the effect
    // must be left out on x alone.
    std::unique_ptr<EGL::IGLEEffectIDIterator> outside =
        display.CreateAreaIteratorFromCorners({800.0f, 0.0f}, {1000.0f, 1000.0f});
    EXPECT_FALSE(outside->Next());
}

TEST_F(EngineAdapters, ExplorationIsAskedOfPresentPlayersOnTheMap) {
    EGL::IEntitiesSound& sound = *m_world->GetEntitiesSound();
    EXPECT_FALSE(sound.IsExplored({500.0f, 500.0f}, 1));
    auto props = std::make_unique<EGL::CGLEEntityProps>();
    props->exploration = 5;
    Create(AddType(std::move(props)), 1, -1, {500.0f, 500.0f});
    // The turns give the world time to work the entity's exploration range into what its player
    // has explored.
    Ticks(12);
    EXPECT_TRUE(sound.IsExplored({500.0f, 500.0f}, 1));
    // The rest must all be refused: a spot on the map that nobody has reached, positions off the
    // map on the negative side and far beyond the other, and player numbers that are not present.
    EXPECT_FALSE(sound.IsExplored({5000.0f, 5000.0f}, 1));
    EXPECT_FALSE(sound.IsExplored({-100.0f, 500.0f}, 1));
    EXPECT_FALSE(sound.IsExplored({1e9f, 1e9f}, 1));
    EXPECT_FALSE(sound.IsExplored({500.0f, 500.0f}, 9));
    EXPECT_FALSE(sound.IsExplored({500.0f, 500.0f}, 0));
}

TEST_F(EngineAdapters, TheCreatorEnumeratorSkipsWhatMapsDoNotKeepAndEndsAfterTheLastSlot) {
    const uint32_t kept = AddTypeWith(true);
    const uint32_t dropped = AddTypeWith(true, true);
    Create(kept, 1, -1, {100.0f, 100.0f});
    Create(dropped, 1);
    const uint32_t gone = Create(kept, 2);
    Create(kept, 3, -1, {300.0f, 300.0f});
    // The last slot in use holds an entity that is skipped, so the enumerator must run on past it
    // and end, not stop on it.
    Create(dropped, 4);
    // Leaves an empty slot between the entities of players 1 and 3, which the enumerator has to
    // step over.
    Entity(gone).Kill(false);
    Ticks(1);

    // Made with new but given back through Release at the end, not with delete.
    auto* enumerator = new EGL::CGLEntityCreatorPtrEnumerator;
    // Before the first Next, and again after the last, the pointer to the creator can be read but
    // the creator it points to is null.
    EXPECT_EQ(*enumerator->GetCreatorPtr(), nullptr);
    std::vector<int32_t> players;
    while (enumerator->Next()) {
        ASSERT_NE(*enumerator->GetCreatorPtr(), nullptr);
        EXPECT_EQ(enumerator->GetCreator().type, kept);
        players.push_back(enumerator->GetCreator().playerId);
    }
    EXPECT_EQ(players, (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(*enumerator->GetCreatorPtr(), nullptr);
    // Asking again after the end keeps answering false and does not start over.
    EXPECT_FALSE(enumerator->Next());
    enumerator->Release();
}

TEST_F(EngineAdapters, TheWorldKeepsOneOfEachAdapter) {
    EXPECT_NE(m_world->GetGUIInterface(), nullptr);
    EXPECT_NE(m_world->GetEntitiesDisplay(), nullptr);
    EXPECT_NE(m_world->GetEffectsDisplay(), nullptr);
    EXPECT_NE(m_world->GetEntitiesSound(), nullptr);
    EXPECT_NE(m_world->GetRegionInfo(), nullptr);
    EGL::IGLEEditingInterfaces* editing = m_world->GetEditingInterfaces();
    ASSERT_NE(editing, nullptr);
    // Asking twice must give the same object, and the entity editor reached through it must be the
    // one the world gives directly, so callers may mix both ways.
    EXPECT_EQ(m_world->GetEditingInterfaces(), editing);
    EXPECT_EQ(m_world->GetEntitiesEditing(), editing->GetEntitiesEditing());
}

}  // namespace
