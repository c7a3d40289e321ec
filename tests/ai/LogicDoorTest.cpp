/*
 * Tests the queries and commands through which the computer players read and change the game
 * logic: cells, sectors, paths, entities, goods, buildings and formations. The GAI calls take
 * cells while the entities hold world units, 100 to the cell, so the checks often pass from one to
 * the other. A wall at x 16 splits the map into two sectors, which the path and free-cell tests
 * rely on. Where an effect takes time, the world is ticked before the result is read.
 */
#include "AIWorld.h"

#include "ai/LogicCommands.h"
#include "ai/LogicQueries.h"
#include "ai/PathRecord.h"
#include "logic/behaviours/leaders/LeaderBehaviorProps.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/NetEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

// The computer players' queries and commands on a small world of two sectors.
namespace AITest {
namespace {

// Notes the leader of every 0x11013 the game logic carries out.
class CCommandRecorder : public EGL::IEventHandler {
public:
    // Only a reference is kept, so the vector has to live for as long as events can reach the
    // handler.
    explicit CCommandRecorder(std::vector<uint32_t>& leaders) : m_leaders(leaders) {}
    void Handle(QN::CEvent* event) override {
        // An event of another class gives a null pointer here and is passed over without an entry.
        if (auto* command = dynamic_cast<EGL::CNetEventEntityID*>(event))
            m_leaders.push_back(command->entityId);
    }

private:
    std::vector<uint32_t>& m_leaders;
};

class AILogicDoor : public testing::Test {
protected:
    // A reference has no way to say "none", so a missing entity is reported with its id and the
    // run is aborted.
    EGL::CGLEEntity& Entity(uint32_t id) {
        EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
        if (!entity) {
            ADD_FAILURE() << "no entity " << id;
            std::abort();
        }
        return *entity;
    }
    // Resource 1 of the player's status is what the GAI calls address as good slot 0.
    float Gold(int player) { return w.world.Player(player).resources.GetAmount(1, true); }

    CAIWorld w;
};

TEST_F(AILogicDoor, CellsSectorsAndPaths) {
    float width = 0.0f;
    float height = 0.0f;
    GAI::GetMapSizeInCells(width, height);
    EXPECT_EQ(width, 31.0f);
    EXPECT_EQ(height, 31.0f);
    EXPECT_TRUE(GAI::IsCellInsideMap(30.9f, 0.0f));
    EXPECT_FALSE(GAI::IsCellInsideMap(31.0f, 0.0f));
    // The grid reaches one cell further than the map: x 31.9 is outside the map, whose limit is
    // 31, but inside the grid, whose limit is 32.
    EXPECT_TRUE(GAI::IsCellInGrid(31.9f, 0.0f));
    EXPECT_FALSE(GAI::IsCellInGrid(32.0f, 0.0f));
    EXPECT_FALSE(GAI::IsCellInGrid(-1.5f, 3.0f));
    EXPECT_TRUE(GAI::IsCellBlocked(16.0f, 10.0f));
    EXPECT_TRUE(GAI::IsCellFree(3.0f, 3.0f));
    EXPECT_FALSE(GAI::IsCellFree(16.0f, 10.0f));

    const int32_t left = GAI::GetSectorOfCell(5, 10);
    const int32_t right = GAI::GetSectorOfCell(20, 10);
    EXPECT_NE(left, 0);
    EXPECT_NE(right, 0);
    EXPECT_NE(left, right);
    // Sector 0 stands for no sector, which is why both halves are first checked to be non-zero.
    EXPECT_EQ(GAI::GetSectorOfCell(-1, 10), 0);
    const uint32_t unit = w.Create(w.workerType, CAIWorld::Cell(20, 10));
    EXPECT_EQ(GAI::GetSectorOfEntity(unit), right);

    // The wall lies between these cells, so there is no path and the result is 0. The next search
    // stays on the left side and gives 1.
    EXPECT_EQ(GAI::FindTilePath(5, 10, 20, 10), 0);
    EXPECT_EQ(GAI::FindTilePath(2, 2, 14, 28), 1);
    EXPECT_GE(GAI::GetPathLength(), 1);
    float x = -1.0f;
    float y = -1.0f;
    // The length and the first cell describe the path of the latest FindTilePath call, so they
    // must be read before another search.
    GAI::GetPathFirstCell(x, y);
    EXPECT_TRUE(GAI::IsCellFree(x, y));

    float freeX = 16.0f;
    float freeY = 10.0f;
    // The coordinates are changed in place. The wall is one cell thick here, so the nearest free
    // cell is at x 15 or 17, which is the distance of 1 checked below.
    GAI::FindFreeCell(freeX, freeY);
    EXPECT_TRUE(GAI::IsCellFree(freeX, freeY));
    EXPECT_EQ(std::abs(freeX - 16.0f), 1.0f);
}

TEST_F(AILogicDoor, NearestEntityWithin200UnitsAndEntityTests) {
    const uint32_t worker = w.Create(w.workerType, CAIWorld::Cell(3, 3));
    const uint32_t leader = w.Leader(CAIWorld::Cell(10, 3));
    struct Row {
        int32_t player;
        int32_t type;
        float x;
        float y;
        uint32_t found;
    };
    // 200 units are 2 cells, and the limit is inclusive: from x 5 the worker at x 3 is still
    // found, from x 6 it is not. Type -1 accepts whatever type is there. The leader type at x 4
    // finds nobody, since the leader is 6 cells away.
    const Row rows[] = {
        {1, -1, 4, 3, worker}, {1, static_cast<int32_t>(w.workerType), 5, 3, worker}, {1, -1, 6, 3, 0},
        {2, -1, 3, 3, 0},      {1, static_cast<int32_t>(w.leaderType), 4, 3, 0},    {1, -1, 11, 4, leader},
    };
    for (const Row& row : rows)
        EXPECT_EQ(GAI::FindNearestEntityOfPlayer(row.player, row.type, row.x, row.y), row.found)
            << row.player << " " << row.type << " " << row.x;

    float x = 0.0f;
    float y = 0.0f;
    GAI::GetEntityGridPosition(leader, x, y);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(y, 3.0f);
    EXPECT_EQ(GAI::GetEntityType(leader), w.leaderType);
    EXPECT_EQ(GAI::GetSoldierLimit(leader), 3);
    // An entity that leads no soldiers answers -1, which keeps it apart from a leader whose limit
    // is 0.
    EXPECT_EQ(GAI::GetSoldierLimit(worker), -1);
    EXPECT_TRUE(GAI::IsSerfNotInBuilding(worker));
    EXPECT_FALSE(GAI::IsDamaged(leader));
    Entity(leader).SetHealth(10);
    EXPECT_TRUE(GAI::IsDamaged(leader));

    EXPECT_TRUE(GAI::IsEntityUnusable(0));
    EXPECT_FALSE(GAI::IsEntityUnusable(worker));
    EXPECT_TRUE(GAI::IsEntityValid(worker));
    Entity(worker).Kill(false);
    w.Ticks(1);
    EXPECT_FALSE(GAI::IsEntityValid(worker));
    EXPECT_TRUE(GAI::IsEntityUnusable(worker));
}

TEST_F(AILogicDoor, HostilityNeedsTwoPlayers) {
    struct Row {
        int32_t a;
        int32_t b;
        bool hostile;
    };
    // Player 0 is hostile to nobody, on either side of the pair. The last row shows that two
    // different players are not hostile just by being different.
    const Row rows[] = {{1, 2, true}, {2, 1, true}, {0, 2, false}, {1, 0, false}, {0, 0, false}, {1, 3, false}};
    for (const Row& row : rows)
        EXPECT_EQ(GAI::AreHostile(row.a, row.b), row.hostile) << row.a << " " << row.b;
}

TEST_F(AILogicDoor, RandomFractionsAdvanceTheLogicsSeed) {
    EGL::CGLEGameLogic& engine = w.world.Engine();
    engine.SetRandomSeed(12345);
    // Two draws are noted and the seed is set back, so the fractions below must walk through the
    // same two numbers.
    const uint32_t first = engine.RandomDraw();
    const uint32_t second = engine.RandomDraw();
    engine.SetRandomSeed(12345);
    // The fraction comes from the bits above the lowest 16, modulo 1000, in steps of 0.001. A draw
    // of 0x00050000 gives 5 and so 0.005; the largest result is 0.999.
    EXPECT_FLOAT_EQ(GAI::GetRandomFraction(), static_cast<float>((first >> 16) % 1000) * 0.001f);
    // The number drawn is also the new seed. A call that drew twice would pass over the second
    // number and fail here.
    EXPECT_EQ(engine.GetRandomSeed(), first);
    EXPECT_FLOAT_EQ(GAI::GetRandomFraction(), static_cast<float>((second >> 16) % 1000) * 0.001f);
    EXPECT_EQ(engine.GetRandomSeed(), second);
}

TEST_F(AILogicDoor, GoodsBySlot) {
    GAI::AddGood(1, 0, 250.0f);
    // Slot 9 holds no good: adding to it is ignored and reading it gives 0, as reading for player
    // 0 does.
    GAI::AddGood(1, 9, 1000.0f);
    EXPECT_EQ(GAI::GetGoodAmount(1, 0), 250);
    EXPECT_EQ(Gold(1), 250.0f);
    EXPECT_EQ(GAI::GetGoodAmount(1, 9), 0);
    EXPECT_EQ(GAI::GetGoodAmount(0, 0), 0);
}

TEST_F(AILogicDoor, PlaceBuildingPaysOnlyForWhatItMakes) {
    float x = 8.0f;
    float y = 10.0f;
    // Without gold nothing is made: the id is 0, the cell is left as it was and no entity appears.
    EXPECT_EQ(GAI::PlaceBuilding(1, x, y, w.residenceType), 0u);
    EXPECT_EQ(x, 8.0f);
    EXPECT_TRUE(w.Near(1, 8, 10, 1000.0f).empty());
    EXPECT_EQ(Gold(1), 0.0f);

    GAI::AddGood(1, 0, 150.0f);
    // The residence costs 100, so 150 leaves 50. What stands there is the site type and not the
    // finished building.
    const uint32_t site = GAI::PlaceBuilding(1, x, y, w.residenceType);
    ASSERT_NE(site, 0u);
    EXPECT_EQ(Entity(site).GetType(), w.residenceSiteType);
    EXPECT_EQ(Entity(site).GetPlayer(), 1);
    // The cell is an in and out value. The building may be set somewhere near the wish, and x and
    // y then hold the cell really used.
    EXPECT_EQ(GAI::WorldToGrid(Entity(site).GetPosition().x), x);
    EXPECT_EQ(GAI::WorldToGrid(Entity(site).GetPosition().y), y);
    EXPECT_LE(std::abs(x - 8.0f) + std::abs(y - 10.0f), 20.0f);
    EXPECT_EQ(Gold(1), 50.0f);

    // Not enough left for a second one.
    float x2 = 8.0f;
    float y2 = 20.0f;
    EXPECT_EQ(GAI::PlaceBuilding(1, x2, y2, w.residenceType), 0u);
    EXPECT_EQ(Gold(1), 50.0f);
}

TEST_F(AILogicDoor, AFormationFacesItsLookAtPointWithItsSoldiersBehind) {
    std::vector<uint32_t> commands;
    w.world.Logic().AddEventHandler(0x11013, new CCommandRecorder(commands));
    // Five soldiers are asked for, but the leader type allows three, so the group is four entities
    // with its leader.
    const uint32_t leader = GAI::CreateFormation(w.leaderType, 0, 1, 5, 8.0f, 10.0f, 8.0f, 20.0f);
    ASSERT_NE(leader, 0u);
    EXPECT_EQ(Entity(leader).GetPosition().x, 800.0f);
    EXPECT_EQ(Entity(leader).GetPosition().y, 1000.0f);
    // The look-at cell is compared in world units: straight up the y axis.
    EXPECT_NEAR(Entity(leader).GetOrientation(), std::numbers::pi_v<float> / 2.0f, 1e-5f);
    // The limit of three soldiers, 20 units behind, one command each.
    EXPECT_EQ(commands, (std::vector<uint32_t>{leader, leader, leader}));
    const std::vector<uint32_t> near = w.Near(1, 8, 10);
    ASSERT_EQ(near.size(), 4u);
    for (uint32_t id : near) {
        if (id == leader)
            continue;
        EXPECT_EQ(Entity(id).GetType(), w.soldierType);
        EXPECT_EQ(Entity(id).GetPlayer(), 1);
        EXPECT_EQ(Entity(id).GetPosition().x, 800.0f);
        // The group looks up the y axis from y 1000, so 20 units behind it is y 980.
        EXPECT_NEAR(Entity(id).GetPosition().y, 980.0f, 1e-3f);
        EXPECT_NEAR(Entity(id).GetOrientation(), std::numbers::pi_v<float> / 2.0f, 1e-5f);
    }
    EXPECT_FALSE(w.Soldiers(leader).empty());
}

TEST_F(AILogicDoor, AFormationWithoutSoldierTypeIsItsLeaderAlone) {
    // The evil leaders of this world get no soldier type.
    for (const auto& behavior : EGL::GetEntityTypeProps(w.evilType)->GetBehaviorProps())
        if (auto* props = dynamic_cast<GGL::CLeaderBehaviorProps*>(behavior.get()))
            props->soldierType = 0;
    // Three soldiers are asked for and none come, because the leader type names no soldier type.
    const uint32_t leader = GAI::CreateFormation(w.evilType, 0, 2, 3, 20.0f, 10.0f, 20.0f, 5.0f);
    ASSERT_NE(leader, 0u);
    EXPECT_EQ(Entity(leader).GetPlayer(), 2);
    // The look-at cell lies straight below, from y 10 to y 5. The angle is given as 1.5 pi and not
    // as -0.5 pi.
    EXPECT_NEAR(Entity(leader).GetOrientation(), 1.5f * std::numbers::pi_v<float>, 1e-5f);
    EXPECT_EQ(w.Near(2, 20, 10), std::vector<uint32_t>{leader});
    EXPECT_TRUE(w.Soldiers(leader).empty());
}

TEST_F(AILogicDoor, AFormationOnAWallStandsOnTheNearestFreeCell) {
    const uint32_t leader = GAI::CreateFormation(w.leaderType, 0, 1, 0, 16.0f, 10.0f, 16.0f, 20.0f);
    ASSERT_NE(leader, 0u);
    const float x = GAI::WorldToGrid(Entity(leader).GetPosition().x);
    // Both sides of the wall are one cell away, so either one is accepted.
    EXPECT_TRUE(x == 15.0f || x == 17.0f) << x;
    EXPECT_TRUE(w.Soldiers(leader).empty());
}

TEST_F(AILogicDoor, EntityCommandsReachTheirEntities) {
    const uint32_t leader = w.Leader(CAIWorld::Cell(4, 10));
    GAI::MoveEntity(leader, 10.0f, 10.0f, false);
    // The move is carried out turn by turn. A hundred turns are ample for six cells.
    w.Ticks(100);
    float x = 0.0f;
    float y = 0.0f;
    GAI::GetEntityGridPosition(leader, x, y);
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(y, 10.0f);

    const uint32_t worker = w.Create(w.workerType, CAIWorld::Cell(4, 4));
    // Neither id 0 nor a leader is a building, so the worker is refused both times.
    EXPECT_FALSE(GAI::SendSerfToBuildingSlot(worker, 0));
    EXPECT_FALSE(GAI::SendSerfToBuildingSlot(worker, leader));
    GAI::TurnTowards(leader, 0.0f, -1.0f);
    // Player commands for no player change nothing.
    GAI::PostBuySerfCommand(0);
    GAI::PostLeaderValueCommand(0, 4);
}

}  // namespace
}  // namespace AITest
