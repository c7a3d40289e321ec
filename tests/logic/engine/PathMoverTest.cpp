/*
 * Sends walkers across a live landscape by a MoveToPosition event and checks the way they take
 * turn by turn. The fixture supplies the walker type, a wall of blocked cells and Walk, which
 * drives one walker to its target and records its positions. The tests compare two walks in the
 * same world, a saved and reloaded walker with an untouched twin, and a walk without the wall. The
 * wall has to stand before the move event is sent, and the comparisons are exact, so a change in
 * path search or movement arithmetic that makes runs differ shows here.
 */
#include "LiveWorldSupport.h"
#include "SavedWalkerSupport.h"

#include "logic/engine/Grid.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovingEntity.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "tests/logic/world/StandInBehaviors.h"

#include <cstring>

namespace EngineTest {

namespace {

using EGL::C2DVector;
using EGL::CGrid;
using EGL::CMovingEntity;

class PathMover : public LiveWorldTest {
protected:
    uint32_t WalkerType() {
        return AddType(WalkerProps(400.0f, 6.3f));
    }

    // A wall across x = 30 from y = 1 to y = 45 on the world's landscape.
    void BuildWall() {
        // The straight way meets x = 3000 at y = 2025, which is cell (30, 20), well inside the
        // blocked rows, so a walker has to go round.
        for (int32_t y = 1; y <= 45; ++y)
            m_world->GetLandscape()->SetCellBlocking(30, y, CGrid::Blocked);
    }

    // Walks from west of the wall to east of it; answers the positions turn by turn.
    std::vector<uint64_t> Walk(uint32_t type, bool& arrived) {
        auto& entity = dynamic_cast<CMovingEntity&>(Entity(Create(type, 1, -1, {2000.0f, 2000.0f})));
        EGL::CEventPosition move(EGL::EventId::MoveToPosition, {4000.0f, 2050.0f});
        entity.DispatchEvent(move);
        std::vector<uint64_t> track;
        const CGrid& grid = m_world->GetLandscape()->GetGrid();
        for (int turn = 0; turn < 400 && !entity.IsAtTarget(); ++turn) {
            Ticks(1);
            const C2DVector p = entity.GetPosition();
            // Adding half a cell before truncating picks the nearest cell, as cell centres lie at
            // multiples of 100: x from 2950 up to just below 3050 falls in the wall's column 30.
            const int32_t x = static_cast<int32_t>(p.x * 0.01f + 0.5f);
            const int32_t y = static_cast<int32_t>(p.y * 0.01f + 0.5f);
            EXPECT_FALSE(grid.TestFlags(x, y, CGrid::Blocked)) << "turn " << turn << " at " << p.x << "," << p.y;
            uint32_t bx = 0;
            uint32_t by = 0;
            // The position is kept as raw bits, x in the high half and y in the low, so comparing
            // two tracks allows no rounding difference at all.
            std::memcpy(&bx, &p.x, 4);
            std::memcpy(&by, &p.y, 4);
            track.push_back(static_cast<uint64_t>(bx) << 32 | by);
        }
        // Arrival and end position are read before Kill, after which the entity is not used again.
        arrived = entity.IsAtTarget();
        const C2DVector end = entity.GetPosition();
        EXPECT_EQ(end.x, 4000.0f);
        EXPECT_EQ(end.y, 2050.0f);
        entity.Kill(false);
        return track;
    }
};

TEST_F(PathMover, WalksRoundAWallTheSameWayEveryRun) {
    BuildWall();
    const uint32_t type = WalkerType();
    bool arrived = false;
    const std::vector<uint64_t> first = Walk(type, arrived);
    EXPECT_TRUE(arrived);
    // The way round the wall's end (over 5000 units) takes more than twice the
    // five turns of the straight 2000 units at 400 a turn.
    EXPECT_GT(first.size(), 12u);
    const std::vector<uint64_t> second = Walk(type, arrived);
    EXPECT_TRUE(arrived);
    EXPECT_EQ(first, second);
}

TEST_F(PathMover, AWalkerSavedOnItsWayRoundTheWallGoesOnAsTheOneNeverSaved) {
    BuildWall();
    const uint32_t type = WalkerType();
    CMovingEntity* walkers[2] = {};
    for (auto& walker : walkers) {
        walker = &dynamic_cast<CMovingEntity&>(Entity(Create(type, 1, -1, {2000.0f, 2000.0f})));
        EGL::CEventPosition move(EGL::EventId::MoveToPosition, {4000.0f, 2050.0f});
        walker->DispatchEvent(move);
    }
    // Four turns at 400 units cover at most 1600, less than even the straight 2000, so the save
    // falls on the way.
    Ticks(4);
    ASSERT_FALSE(walkers[1]->IsAtTarget());
    // The bytes are taken while the walker still lives. From the Kill on, only the loaded copy and
    // walkers[0], which was never saved, are compared.
    const std::vector<uint8_t> bytes = Save(*walkers[1]);
    walkers[1]->Kill(false);
    CMovingEntity* loaded = Load(bytes);
    ASSERT_NE(loaded, nullptr);
    const auto& kept = dynamic_cast<EGL::CStraightMovementBehavior&>(*walkers[0]->GetBehavior(0));
    const auto& read = dynamic_cast<EGL::CStraightMovementBehavior&>(*loaded->GetBehavior(0));
    // More than two waypoints shows that a real path came back, so the equal counts below cannot
    // just be two empty paths.
    EXPECT_GT(read.GetFinePath().GetWaypointCount(), 2u);
    EXPECT_EQ(read.GetFinePath().GetWaypointCount(), kept.GetFinePath().GetWaypointCount());
    EXPECT_EQ(read.GetCoarsePath().GetWaypointCount(), kept.GetCoarsePath().GetWaypointCount());
    for (int turn = 0; turn < 40 && !walkers[0]->IsAtTarget(); ++turn) {
        Ticks(1);
        EXPECT_EQ(loaded->GetPosition().x, walkers[0]->GetPosition().x) << turn;
        EXPECT_EQ(loaded->GetPosition().y, walkers[0]->GetPosition().y) << turn;
    }
    EXPECT_TRUE(loaded->IsAtTarget());
}

TEST_F(PathMover, TheStraightWayStaysStraight) {
    const uint32_t type = WalkerType();
    auto& entity = dynamic_cast<CMovingEntity&>(Entity(Create(type, 1, -1, {2000.0f, 2000.0f})));
    EGL::CEventPosition move(EGL::EventId::MoveToPosition, {4000.0f, 2050.0f});
    entity.DispatchEvent(move);
    const auto& mover = dynamic_cast<EGL::CStraightMovementBehavior&>(*entity.GetBehavior(0));
    Ticks(1);
    EXPECT_EQ(mover.GetCoarsePath().GetWaypointCount(), 0u);
    // The target lies 2000 along x and 50 along y, a slope of 1/40: a first turn of about 400
    // along x must give about 10 along y.
    EXPECT_NEAR(entity.GetPosition().y - 2000.0f, (entity.GetPosition().x - 2000.0f) / 40.0f, 0.01f);
}

}  // namespace

}  // namespace EngineTest
