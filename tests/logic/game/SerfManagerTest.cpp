/*
 * Checks how a serf manager counts a player's serfs and which one it names for removal, using real
 * entities in a small engine world. The fixture registers a serf type and a second unit type, and
 * its Create helper places units with a chosen task state for a chosen player. Managers are then
 * made for a player and asked about those units. The last test makes the class through the class
 * factory and looks at its field table instead.
 */
#include "logic/game/SerfManager.h"

#include "core/ClassFactory.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/StaticEntry.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/StaticCategoryIDs.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using GGL::CSerfManager;

// An engine world with the entity types "PU_Serf" and "PU_BattleSerf".
class SerfManager : public testing::Test {
protected:
    void SetUp() override {
        m_serf = m_types->AddID("PU_Serf", 0);
        m_other = m_types->AddID("PU_BattleSerf", 0);
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types.get());
        EGL::SetIDTable(EGL::EIDTable::EntityCategories, m_categories.get());
        m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types.get(), m_categories.get());
        m_props->SetProps(m_serf, std::make_unique<EGL::CGLEEntityProps>());
        m_props->SetProps(m_other, std::make_unique<EGL::CGLEEntityProps>());
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = m_props.get();
        m_world = EGL::CGLEGameLogic::Create(params);
        ASSERT_NE(m_world, nullptr);
        // Has to follow the setting of the ID tables: it binds the static serf entry to the type
        // added above, which the next assertion confirms.
        EGL::ResolveStaticIDs();
        ASSERT_EQ(GGL::EntityTypeSerf.GetID(), m_serf);
        m_world->NewMap(64, 64);
    }

    void TearDown() override {
        if (m_world)
            EGL::IGLEGameLogic::Release(m_world);
        m_world = nullptr;
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
        EGL::SetIDTable(EGL::EIDTable::EntityCategories, nullptr);
        // Resolved again after the tables are cleared, so the static entries are not left bound to
        // this fixture's IDs.
        EGL::ResolveStaticIDs();
    }

    uint32_t Create(uint32_t type, int player, int state) {
        EGL::CGLEEntityCreator creator;
        creator.type = type;
        creator.playerId = player;
        creator.position = {1000.0f, 1000.0f};
        const uint32_t id = m_world->CreateEntity(creator, true);
        EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
        // The state is set after creation, so it replaces whatever state the new entity began
        // with.
        if (entity)
            entity->SetTaskState(state);
        return id;
    }

    QN::TReleasePtr<QN::CIDManagerEx> m_types{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_categories{QN::CIDManagerEx::Create()};
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    EGL::CGLEGameLogic* m_world = nullptr;
    uint32_t m_serf = 0;
    uint32_t m_other = 0;
};

TEST_F(SerfManager, PicksTheFirstIdleSerfElseTheFirstSerf) {
    // State 0 counts as idle and chosen is an index into states. {5, 0, 0} gives 1, the first idle
    // serf; {5, 7, 9} has none idle and falls back to 0; {0, 3, 0} gives 0, not the later idle
    // one.
    const struct {
        int states[3];
        int chosen;
    } rows[] = {{{5, 0, 0}, 1}, {{5, 7, 9}, 0}, {{0, 3, 0}, 0}};
    int player = 1;
    for (const auto& row : rows) {
        std::vector<uint32_t> ids;
        // A unit of another type in front counts for nothing.
        Create(m_other, player, 0);
        for (int state : row.states)
            ids.push_back(Create(m_serf, player, state));
        ASSERT_NE(ids[0], 0u);
        const CSerfManager manager(player);
        EXPECT_EQ(manager.GetNumberOfSerfs(), 3) << player;
        EXPECT_EQ(manager.GetSerfToRemove(), ids[static_cast<size_t>(row.chosen)]) << player;
        // The rows share one world, so each takes a new player to keep the serfs of earlier rows
        // out of its count.
        ++player;
    }
}

TEST_F(SerfManager, PlayerWithoutSerfsHasNoneToRemove) {
    // Player 2 owns only the other type, and the serf belongs to player 3, so neither unit may
    // count for player 2.
    Create(m_other, 2, 0);
    Create(m_serf, 3, 0);
    const CSerfManager manager(2);
    EXPECT_EQ(manager.GetNumberOfSerfs(), 0);
    EXPECT_EQ(manager.GetSerfToRemove(), 0u);
    EXPECT_EQ(CSerfManager(9).GetNumberOfSerfs(), 0);
}

TEST_F(SerfManager, FactoryMakesItForPlayerZeroWithItsTable) {
    QN::IObject* object = QN::GetClassFactory()->CreateObject(CSerfManager::ClassId);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(static_cast<CSerfManager*>(object)->GetPlayerID(), 0);
    // The test owns the object the factory made and deletes it through the base pointer.
    delete object;
    const QN::CFieldInfo* table = QN::GetClassFactory()->GetMemberDescription(CSerfManager::ClassId);
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table[0].name, "PlayerID");
    EXPECT_TRUE(table[1].IsEnd());
}

}  // namespace
