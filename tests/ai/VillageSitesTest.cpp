/*
 * Plays a village turn by turn and watches construction requests become sites. SetUp adds the
 * tower types and resolves ids before it enters their upgrade category, in the rules and with the
 * player, and switches the player's AI on last. Turn() then moves the clock and updates the
 * player, whose village works on the front request: it waits, steps the search for a cell, or
 * places a site, pays and drops the request. One test withholds the conditions in turn, the other
 * follows the queue when the front request has no place on the map.
 */
#include "ArmyWorld.h"

#include "ai/LogicQueries.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "ai/Village.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/BuildingProps.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/LogicUtilities.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/UpgradeManager.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/world/TestTypes.h"

#include <gtest/gtest.h>

#include <cmath>

// The village places its construction sites: one request at a time, with
// goods, serfs and no enemy near; requests without a place take turns.
namespace AITest {
namespace {

constexpr uint32_t Category = 7;

float Distance(const GAI::CVector& a, const GAI::CVector& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

class VillageSites : public testing::Test {
protected:
    void SetUp() override {
        // "PB_Tower1" (100 of good 1, built on the residence's site) and its upgrade "PB_Tower2".
        for (int level = 1; level >= 0; --level) {
            auto props = EntitiesTest::TestBuildingProps();
            props->constructionInfo.constructionSite = w.residenceSiteType;
            props->upgrade.category = Category;
            // The upgrade is added first, in the round for level 1, so its type is known when
            // level 0 names it.
            props->upgrade.type = level == 0 ? m_tower[1] : 0;
            if (level == 0)
                props->constructionInfo.cost.Set(1, 100.0f);
            m_tower[level] = w.world.AddType(level == 0 ? "PB_Tower1" : "PB_Tower2", std::move(props));
        }
        EGL::ResolveStaticIDs();
        GGL::CLogicProperties::SBuildingUpgradeCategory record;
        record.category = Category;
        record.firstBuilding = m_tower[0];
        ASSERT_NE(GGL::GetLogicProperties(), nullptr);
        GGL::GetLogicProperties()->buildingUpgrades.push_back(record);
        // The player knows the category, as a game's player does from the rules.
        auto* upgrades = dynamic_cast<GGL::CUpgradeManager*>(w.world.Player(1).buildingUpgradeManager);
        ASSERT_NE(upgrades, nullptr);
        upgrades->AddCategory(Category, m_tower[0]);
        m_player = GAI::CManager::GetInstance().CreatePlayer({1, {3.0f, 3.0f}});
        m_player->GetRebuild().SetDelay(0.0f, 0.0f);
        m_player->SetAiEnabled(true);
    }

    GAI::CVillageComponentExpansion& Expansion() { return m_player->GetVillage().GetExpansion(); }
    uint32_t Serf(float x, float y) {
        const uint32_t id = w.Create(w.serfType, CAIWorld::Cell(x, y), 1);
        // A record may exist already from the creation, so one is made only where none is found.
        if (!GAI::CManager::GetInstance().FindDynamicEntityRecord(id))
            GAI::CManager::GetInstance().CreateDynamicEntityRecord(id, 1);
        return id;
    }
    size_t Serfs() { return m_player->GetEntityLists().Get(GAI::CPlayerComponentEntityLists::Serfs).size(); }
    float Gold() { return w.world.Player(1).resources.GetAmount(1, true); }
    // The player's turn: its anchor's sector, then its village.
    void Turn() {
        // m_turn holds the turn last played, so m_turn + 1 is the one the next call will play.
        w.world.Engine().GetGameTime().currentTurn = ++m_turn;
        m_player->Update();
    }

    CArmyWorld w;
    uint32_t m_tower[2] = {};
    GAI::CPlayer* m_player = nullptr;
    uint32_t m_turn = 0;
};

TEST_F(VillageSites, ASiteIsPlacedOnlyWithGoodsSerfsAndNoEnemyNear) {
    // A level-1 tower is asked for: the first building of its category is placed, then upgraded.
    Expansion().AddConstruction(m_tower[1], {8.0f, 10.0f}, 1);
    struct Stage {
        const char* name;
        float gold;
        bool serf;
        bool enemy;
    };
    // Each stage lacks one condition and meets the others; the serf made for the second stage is
    // still there for the third.
    const Stage waits[] = {
        {"no serfs", 100.0f, false, false},
        {"no goods", 99.0f, true, false},
        {"an enemy within 50 cells", 100.0f, true, true},
    };
    uint32_t enemy = 0;
    for (const Stage& stage : waits) {
        w.world.Player(1).resources.Set(1, stage.gold);
        if (stage.serf && Serfs() == 0)
            Serf(3.0f, 5.0f);
        if (stage.enemy)
            enemy = w.LeaderOf(CArmyWorld::Sword, 12.0f, 25.0f, 2);
        for (int i = 0; i < 5; ++i)
            Turn();
        EXPECT_EQ(Expansion().GetPendingSite(), 0u) << stage.name;
        ASSERT_EQ(Expansion().GetConstructions().size(), 1u) << stage.name;
        // Only the enemy lets the search step on: the others stop before it.
        EXPECT_EQ(Expansion().GetConstructions().front().GetSteps() > 0.0f, stage.enemy) << stage.name;
    }
    EXPECT_EQ(Gold(), 100.0f);

    // The enemy stays where it stands but no longer counts, so the last obstacle is gone.
    w.world.SetDiplomacy(1, 2, GGL::DiplomacyNeutral);
    // A copy, so the village's own search stays put. Stepped once at the time of the coming turn,
    // it gives the candidate that Turn() will try.
    GAI::CAgentSearch next = Expansion().GetConstructions().front();
    w.world.Engine().GetGameTime().currentTurn = m_turn + 1;
    ASSERT_TRUE(next.Step());
    const GAI::CVector candidate = next.GetCursor();
    Turn();
    const uint32_t site = Expansion().GetPendingSite();
    ASSERT_NE(site, 0u);
    EGL::CGLEEntity* placed = EGL::GetEntityByID(site);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetType(), w.residenceSiteType);
    EXPECT_EQ(placed->GetPlayer(), 1);
    // World units back to cells, as the candidate is in cells.
    const GAI::CVector at{GAI::WorldToGrid(placed->GetPosition().x), GAI::WorldToGrid(placed->GetPosition().y)};
    EXPECT_TRUE(GAI::IsCellInsideMap(at.x, at.y));
    EXPECT_LE(Distance(at, candidate), 20.0f) << "the free place nearest the candidate";
    EXPECT_EQ(Gold(), 0.0f) << "paid once";
    EXPECT_FALSE(Expansion().HasConstructions());
    EXPECT_EQ(Expansion().GetLastConstruction().x, candidate.x);
    EXPECT_EQ(Expansion().GetLastConstruction().y, candidate.y);
    ASSERT_EQ(Expansion().GetUpgrades().size(), 1u);
    EXPECT_EQ(Expansion().GetUpgrades().front().GetType(), m_tower[0]);
    // Asked for as m_tower[1], built as m_tower[0]: the one level between them waits here as an
    // upgrade.
    EXPECT_EQ(Expansion().GetUpgrades().front().GetLevels(), 1);
    EXPECT_NE(enemy, 0u);
}

TEST_F(VillageSites, ARequestWithoutAPlaceGoesToTheBackAfterAFullPass) {
    // Enough goods and a serf for both requests, so only the missing place can hold one up.
    w.world.Player(1).resources.Set(1, 1000.0f);
    Serf(3.0f, 5.0f);
    // Keeps a pass short: candidates at 4 and 9 cells, then it starts over.
    Expansion().SetRadiusLimit(6);
    // Every candidate round (50, 50) lies beyond the map.
    Expansion().AddConstruction(m_tower[0], {50.0f, 50.0f}, 0);
    Expansion().AddConstruction(m_tower[0], {8.0f, 10.0f}, 0);
    int turns = 0;
    // The centre tells which request is in front; the limit of 100 turns ends the loop if it never
    // changes.
    while (Expansion().GetConstructions().front().GetCentre().x == 50.0f && turns < 100) {
        Turn();
        ++turns;
        ASSERT_EQ(Expansion().GetPendingSite(), 0u) << turns;
    }
    // Ten candidates at 4 cells, fifteen at 9, the restart, then the move.
    EXPECT_EQ(turns, 28);
    ASSERT_EQ(Expansion().GetConstructions().size(), 2u);
    EXPECT_EQ(Expansion().GetConstructions().back().GetCentre().x, 50.0f);
    // A request sent to the back starts with no passes counted, so it gets a full pass again.
    EXPECT_EQ(Expansion().GetConstructions().back().GetPasses(), 0);
    Turn();
    EXPECT_NE(Expansion().GetPendingSite(), 0u) << "the next request is placed at once";
    // The placed request is gone; the one without a place stays in the queue and is not given up.
    ASSERT_EQ(Expansion().GetConstructions().size(), 1u);
    EXPECT_EQ(Expansion().GetConstructions().front().GetCentre().x, 50.0f);
}

}  // namespace
}  // namespace AITest
