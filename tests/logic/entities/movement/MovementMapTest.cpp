/*
 * Runs units turn by turn over small maps drawn as text and checks where they go. A test draws a
 * world, creates units, gives them a target with Walk and lets turns pass with Ticks; then it
 * reads positions, way points or checksums. Covered are targets that cannot be reached, soldiers
 * in formation that meet a wall, equal results across runs and after loading, the bounds of the
 * search grid, and a building set down on a way point.
 */
#include "logic/interfaces/events/CommandIds.h"
#include "logic/world/AsciiWorld.h"
#include "logic/world/TestTypes.h"

#include "../DorvainTestSupport.h"

#include "logic/engine/Entity.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/PathFinder.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/movement/MovementKinds.h"
#include "logic/entities/movement/UnitPaths.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using LogicTest::CAsciiWorld;

// Sent with a CEventGetPosition, into which the unit writes the way point it is heading for.
constexpr uint32_t GetWayPoint = 0x1100E;

// The id must belong to an existing CMovingEntity, since the result of the cast is used directly.
EGL::CMovingEntity& Mover(CAsciiWorld& world, uint32_t id) {
    return *dynamic_cast<EGL::CMovingEntity*>(world.Entity(id));
}

// Returns the first behavior that is a default movement. If the entity or the behavior is missing,
// the test is marked as failed, and a shared dummy is returned so that the caller still has a
// valid reference.
GGL::CBehaviorDefaultMovement& Movement(CAsciiWorld& world, uint32_t id) {
    EGL::CGLEEntity* entity = world.Entity(id);
    for (size_t i = 0; entity && i < entity->GetBehaviorCount(); ++i) {
        if (auto* movement = dynamic_cast<GGL::CBehaviorDefaultMovement*>(entity->GetBehavior(i)))
            return *movement;
    }
    ADD_FAILURE() << "no movement on " << id;
    static GGL::CBehaviorDefaultMovement none;
    return none;
}

// Two islands parted by a channel.
const std::vector<std::string> Islands = {
    "############################################################",
    "#.A...........................C.........~~~~~.....B........#",
    "#.......................................~~~~~..............#",
    "#.......................................~~~~~..............#",
    "#.......................................~~~~~..............#",
    "#.......................................~~~~~..............#",
    "############################################################",
};

// Columns and rows become positions at 100 units per cell: 'Z' in column 1 of row 2 gives (100,
// 200). Water is both below the water line and blocked, and ground outside the drawing is blocked
// as well.
TEST(AsciiWorld, DrawsWallsWaterAndPlaces) {
    CAsciiWorld world({
        "#####",
        "#.#~#",
        "#Z..#",
        "#####",
    });
    EXPECT_EQ(world.Width(), 5);
    EXPECT_EQ(world.Height(), 4);
    const EGL::C2DVector z = world.Place('Z');
    EXPECT_FLOAT_EQ(z.x, 100.0f);
    EXPECT_FLOAT_EQ(z.y, 200.0f);
    // A letter that is not on the map is reported by an x of -1.
    EXPECT_FLOAT_EQ(world.Place('Y').x, -1.0f);
    EGL::CGLELandscape& land = world.Landscape();
    EXPECT_TRUE(land.IsPositionBlocked({200.0f, 100.0f}, 1));
    EXPECT_TRUE(land.IsBelowWater(3, 1));
    EXPECT_TRUE(land.IsPositionBlocked({300.0f, 100.0f}, 1));
    EXPECT_FALSE(land.IsBelowWater(2, 2));
    EXPECT_FALSE(land.IsPositionBlocked({200.0f, 200.0f}, 1));
    EXPECT_TRUE(land.IsPositionBlocked({1000.0f, 1000.0f}, 1));  // not drawn
    // Set once from player 1 to player 2 and read back from player 2's side: the helper makes the
    // hostility mutual.
    world.SetDiplomacy(1, 2, GGL::DiplomacyHostile);
    EXPECT_EQ(world.Player(2).GetDiplomacy().GetState(1), GGL::DiplomacyHostile);
    EXPECT_NE(world.Player(3).GetDiplomacy().GetState(1), GGL::DiplomacyHostile);
}

// The sectors must also differ from 0. Otherwise a place without a sector would differ from the
// other one and seem to prove the channel.
TEST(AsciiWorld, AChannelPartsTheIslands) {
    CAsciiWorld world(Islands);
    EGL::CGLELandscape& land = world.Landscape();
    EXPECT_NE(land.GetSectorAt(world.Place('A')), 0u);
    EXPECT_NE(land.GetSectorAt(world.Place('B')), 0u);
    EXPECT_NE(land.GetSectorAt(world.Place('A')), land.GetSectorAt(world.Place('B')));
    EXPECT_EQ(land.GetSectorAt(world.Place('A')), land.GetSectorAt(world.Place('C')));
}

// 'A' stands at x = 200, 'C' at 3000 and 'B' at 5000 beyond the water. So 5030 lies on the other
// island and 3030 on the unit's own.
TEST(MovementTargets, OutsideTheWorldOrOnAnotherIslandEndTheMoveInPlace) {
    const struct {
        const char* name;
        EGL::C2DVector target;
        bool arrives;
    } rows[] = {{"outside the world", {99999.0f, 150.0f}, false},
                {"below the world", {250.0f, -800.0f}, false},
                {"another island", {5030.0f, 180.0f}, false},
                {"the same island", {3030.0f, 180.0f}, true}};
    // A new world for each row, so no unit or order is left over from the row before.
    for (const auto& row : rows) {
        CAsciiWorld world(Islands);
        const EGL::C2DVector start = world.Place('A');
        const uint32_t id = world.Create(world.UnitType(GGL::CDorvainMovement::ClassId, 600.0f), start);
        world.Walk(id, row.target);
        // A refused move must be over within two turns; a real walk gets 80 to arrive.
        world.Ticks(row.arrives ? 80 : 2);
        const EGL::CMovingEntity& unit = Mover(world, id);
        // A refused move leaves the unit where it was and also sets its target back to the start,
        // so it does not keep trying to reach the old one.
        const EGL::C2DVector end = row.arrives ? row.target : start;
        EXPECT_FLOAT_EQ(unit.GetPosition().x, end.x) << row.name;
        EXPECT_FLOAT_EQ(unit.GetPosition().y, end.y) << row.name;
        EXPECT_FLOAT_EQ(unit.GetTargetPosition().x, end.x) << row.name;
        EXPECT_FLOAT_EQ(unit.GetTargetPosition().y, end.y) << row.name;
        if (!row.arrives) {
            EXPECT_EQ(unit.GetMovementState(), 2) << row.name;
            EGL::CEventGetPosition wayPoint(GetWayPoint);
            world.Entity(id)->DispatchEvent(wayPoint);
            EXPECT_FLOAT_EQ(wayPoint.GetPosition().x, start.x) << row.name;
        }
    }
}

// A soldier in "TL_FORMATION" heads straight for its place until a wall
// obstructs it; then it plans and walks its own fine path.
TEST(FormationMovement, AnObstructedSoldierWalksByItsOwnFinePath) {
    // The two maps differ only in column 6 of three rows, between 'S' in column 2 and 'P' in
    // column 11. The rows above and below stay open, so there is a way round the wall. The open
    // map shows that the fine path comes from the wall and not from the formation.
    const struct {
        const char* name;
        char wall;
    } rows[] = {{"open ground", '.'}, {"a wall in the way", '#'}};
    for (const auto& row : rows) {
        const std::string wall(1, row.wall);
        const std::vector<std::string> map = {
            "################",
            "#...............",
            "#....." + wall + ".........",
            "#.S..." + wall + "....P....",
            "#....." + wall + ".........",
            "#...............",
        };
        CAsciiWorld world(map, {"TL_FORMATION"});
        const EGL::C2DVector place = world.Place('P');
        const uint32_t id = world.Create(world.UnitType(GGL::CSoldierMovement::ClassId, 200.0f), world.Place('S'));
        EGL::CGLEEntity* soldier = world.Entity(id);
        // Counts how often the soldier asks for its formation place; the handler always answers
        // with 'P'.
        int asked = 0;
        soldier->AddEventHandler(GGL::MovementEvents::GetFormationPlace,
                                 new EntitiesTest::CFunctionHandler([&asked, place](QN::CEvent* event) {
                                     ++asked;
                                     static_cast<EGL::CEventGetPosition*>(event)->SetPosition(place);
                                 }));
        soldier->SetTaskListByID(world.Engine().GetTaskListMgr().GetTaskListID("TL_FORMATION"), false);
        world.Walk(id, place);
        bool obstructed = false;
        bool finePath = false;
        // Stays -1 until the first turn on which the soldier is obstructed.
        int askedWhenObstructed = -1;
        for (int turn = 0; turn < 200; ++turn) {
            world.Ticks(1);
            // Both states are looked at after each turn and remembered, because a fine path may
            // already be finished when the last turn ends. An index of 0 or more counts as having
            // one.
            const GGL::CBehaviorDefaultMovement& movement = Movement(world, id);
            if (movement.IsObstructed() && !obstructed) {
                obstructed = true;
                askedWhenObstructed = asked;
            }
            finePath = finePath || movement.GetFineWayPointIndex() >= 0;
        }
        EXPECT_GT(asked, 0) << row.name;
        EXPECT_EQ(obstructed, row.wall == '#') << row.name;
        EXPECT_EQ(finePath, row.wall == '#') << row.name;
        if (obstructed) {
            EXPECT_EQ(asked, askedWhenObstructed) << row.name;  // no more formation way points
        }
        EXPECT_NEAR(soldier->GetPosition().x, place.x, 1e-3f) << row.name;
        EXPECT_NEAR(soldier->GetPosition().y, place.y, 1e-3f) << row.name;
    }
}

}  // namespace

namespace {

// A maze of 64 x 64 cells: walls every sixth row with a gap at alternate ends.
std::vector<std::string> Maze() {
    // Wall rows are those with y % 6 == 4: 4, 10, 16 and so on to 58. When y / 6 is even, as for
    // row 4, the wall starts at column 8 and leaves columns 1 to 7 open. When it is odd, as for
    // row 10, it ends at 55 and leaves 56 to 62 open. Units therefore have to cross nearly the
    // whole width between two walls.
    std::vector<std::string> rows(64, std::string(64, '.'));
    for (int32_t y = 0; y < 64; ++y) {
        std::string& row = rows[static_cast<size_t>(y)];
        row[0] = row[63] = '#';
        if (y == 0 || y == 63)
            row.assign(64, '#');
        else if (y % 6 == 4)
            for (int32_t x = (y / 6) % 2 == 0 ? 8 : 1; x < ((y / 6) % 2 == 0 ? 63 : 56); ++x)
                row[static_cast<size_t>(x)] = '#';
    }
    return rows;
}

// 200 workers and soldiers of two hostile players, each bound for the far end.
std::vector<uint32_t> StartMazeWalk(CAsciiWorld& world) {
    world.SetDiplomacy(1, 2, GGL::DiplomacyHostile);
    const uint32_t workers = world.UnitType(GGL::CDorvainMovement::ClassId, 400.0f);
    const uint32_t soldiers = world.UnitType(GGL::CSoldierMovement::ClassId, 350.0f);
    std::vector<uint32_t> units;
    // These give y = 250, 350, 650 and 850. The first hundred units start above the wall in row 4,
    // the others between it and the wall in row 10, and none starts on a wall.
    const int32_t rows[] = {1, 2, 5, 7};
    for (int i = 0; i < 200; ++i) {
        const float x = 250.0f + 100.0f * static_cast<float>(i % 50);
        const float y = 150.0f + 100.0f * static_cast<float>(rows[i / 50]);
        // Every third unit is a soldier and the players alternate, so both players have units of
        // both kinds.
        units.push_back(world.Create(i % 3 == 0 ? soldiers : workers, {x, y}, 1 + i % 2));
        // Spreads the targets over 7 by 5 points, with y from 5990 to 6150, below the last wall in
        // row 58.
        world.Walk(units.back(), {5950.0f - 100.0f * static_cast<float>(i % 7),
                                  6150.0f - 40.0f * static_cast<float>(i % 5)});
    }
    return units;
}

// Checksums every ten turns up to `turns`; with `saveAt`, saved and loaded then.
std::vector<uint32_t> RunMaze(int turns, int saveAt, std::vector<float>& positions) {
    // Turns count from 1, so a `saveAt` of 0 never saves.
    CAsciiWorld world(Maze());
    const std::vector<uint32_t> units = StartMazeWalk(world);
    std::vector<uint32_t> checksums;
    for (int turn = 1; turn <= turns; ++turn) {
        world.Ticks(1);
        // The save comes before the checksum of the same turn, so with 150 the checksum of turn
        // 150 is already taken from the loaded world.
        if (turn == saveAt) {
            std::string log;
            EXPECT_TRUE(world.SaveAndLoad(&log)) << log;
        }
        if (turn % 10 == 0)
            checksums.push_back(world.Checksum());
    }
    positions = world.Positions(units);
    return checksums;
}

// Floats are compared exactly: the same input must give the same bits, and a small difference
// would grow in later turns.
TEST(MazeWalk, TwoRunsAndASaveAtTurn150GiveTheSameChecksums) {
    std::vector<float> straight;
    std::vector<float> again;
    std::vector<float> loaded;
    const std::vector<uint32_t> first = RunMaze(300, 0, straight);
    EXPECT_EQ(RunMaze(300, 0, again), first);
    EXPECT_EQ(again, straight);
    EXPECT_EQ(RunMaze(300, 150, loaded), first);
    EXPECT_EQ(loaded, straight);
    // Somebody made real progress through the maze.
    float best = 0.0f;
    // The positions alternate x and y, so the odd entries are the y values. Units start at 850 at
    // the most and the second wall is at 1000, so a y above 1500 means that somebody got through
    // its gap. Units that never moved would pass the comparisons above.
    for (size_t i = 1; i < straight.size(); i += 2)
        best = std::max(best, straight[i]);
    EXPECT_GT(best, 1500.0f);
}

}  // namespace

namespace {

// Free cells inside a ring of walls; `side` must be at least 2. OpenGround(4) gives "####",
// "#..#", "#..#", "####".
std::vector<std::string> OpenGround(int32_t side) {
    std::vector<std::string> rows(static_cast<size_t>(side), "#" + std::string(static_cast<size_t>(side - 2), '.') + "#");
    rows.front().assign(static_cast<size_t>(side), '#');
    rows.back().assign(static_cast<size_t>(side), '#');
    return rows;
}

// Units standing in the columns around the edges of the grid, which covers the search window.
TEST(UnitSearchGrid, OnlyCellsInsideTheGridAreRaised) {
    // The map is twice as wide as the grid, so the right edge of the grid lies on open ground and
    // not at the map's edge.
    CAsciiWorld world(OpenGround(128));
    const uint32_t type = world.UnitType(GGL::CDorvainMovement::ClassId);
    const uint32_t searcher = world.Create(type, CAsciiWorld::CellPoint(30, 30));
    GGL::CWorkerPath path;
    path.SetEntity(searcher);
    path.FindAgain(EGL::PackCell(30, 30), EGL::PackCell(40, 30));
    const GGL::SUnitSearchContext& grid = GGL::GetUnitSearchContext();
    // Copies, because `grid` refers to the shared context, which the second search fills again.
    // The first search only serves to learn the centre around which the units are placed.
    const int32_t x0 = grid.x0;
    const int32_t y0 = grid.y0;
    // The grid holds columns -32 to 31 from the centre, and a unit raises its own column and the
    // next. A unit at 31 also covers 32, which is outside, so 2 of its 4 cells remain. One at -33
    // reaches in with -32 alone, one at -34 not at all.
    const struct {
        int32_t column;  // of the unit's cell, from the centre
        int raised;      // grid cells raised by it
    } rows[] = {{31, 2}, {32, 0}, {-33, 2}, {-34, 0}, {0, 4}};
    // Units stand six rows apart, so the four rows probed for one never touch the cells of the
    // next.
    int32_t y = y0 - 12;
    for (const auto& row : rows) {
        world.Create(type, {static_cast<float>(x0 + row.column) * 100.0f + 50.0f, static_cast<float>(y) * 100.0f + 50.0f});
        y += 6;
    }
    path.FindAgain(EGL::PackCell(30, 30), EGL::PackCell(40, 30));
    // Had the centre moved, the columns in the table would no longer describe the units' places.
    ASSERT_EQ(grid.x0, x0);
    ASSERT_EQ(grid.y0, y0);
    y = y0 - 12;
    for (const auto& row : rows) {
        int raised = 0;
        // Probes one cell before the unit to two past it, which also catches a cell raised by
        // mistake next to its 2 by 2 block.
        for (int32_t dx = -1; dx <= 2; ++dx)
            for (int32_t dy = -1; dy <= 2; ++dy)
                raised += grid.Penalty(x0 + row.column + dx, y + dy) == 100 ? 1 : 0;
        EXPECT_EQ(raised, row.raised) << row.column;
        y += 6;
    }
}

}  // namespace

namespace {

TEST(BlockedWayPoint, ABuildingPlacedOnTheWayPointMakesTheUnitReplanOnTheNextStep) {
    // The unit is slow, so there is time to place the building while the way point still lies well
    // ahead.
    CAsciiWorld world(OpenGround(64));
    const uint32_t building = world.AddType("PB_TestBlock", EntitiesTest::TestBuildingProps());
    const uint32_t id = world.Create(world.UnitType(GGL::CDorvainMovement::ClassId, 60.0f), {1000.0f, 3000.0f});
    const EGL::C2DVector target{5000.0f, 3000.0f};
    world.Walk(id, target);
    const EGL::CMovingEntity& unit = Mover(world, id);
    EGL::C2DVector blocked;
    for (int turn = 0; turn < 200; ++turn) {
        world.Ticks(1);
        EGL::CEventGetPosition ask(GetWayPoint);
        world.Entity(id)->DispatchEvent(ask);
        blocked = ask.GetPosition();
        // Waits for a way point more than 90 units ahead of the unit, so that the building can
        // cover one without the other.
        if (blocked.Distance(unit.GetPosition()) > 90.0f && blocked.x > 1700.0f)
            break;
    }
    // The building's blocking (-200..200 around it) covers the way point, not the unit.
    ASSERT_GT(blocked.Distance(unit.GetPosition()), 90.0f);
    // With the centre 190 further on, the blocking starts at blocked.x - 10. The way point lies 10
    // units inside it, and the unit, more than 90 units behind, stays outside.
    ASSERT_NE(world.Create(building, {blocked.x + 190.0f, blocked.y}, 2), 0u);
    ASSERT_TRUE(world.Landscape().IsPositionBlocked(blocked, 1));
    ASSERT_FALSE(world.Landscape().IsPositionBlocked(unit.GetPosition(), 1));
    // One turn only: the unit has to notice the building on its very next step, not when it
    // arrives there.
    world.Ticks(1);
    EGL::CEventGetPosition again(GetWayPoint);
    world.Entity(id)->DispatchEvent(again);
    EXPECT_FALSE(world.Landscape().IsPositionBlocked(again.GetPosition(), 1));
    // An unblocked way point alone would not do; it must also be a different one.
    EXPECT_GT(again.GetPosition().Distance(blocked), 1.0f);
    // Enough turns to go round the building; the unit must still end exactly on its first target.
    world.Ticks(900);
    EXPECT_FLOAT_EQ(unit.GetPosition().x, target.x);
    EXPECT_FLOAT_EQ(unit.GetPosition().y, target.y);
}

}  // namespace
