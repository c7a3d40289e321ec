#include "../EntitiesTestSupport.h"

#include "logic/engine/Attachable.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/PathFinder.h"
#include "logic/engine/RegionLists.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/movement/MovementKinds.h"
#include "logic/entities/movement/UnitPaths.h"
#include "logic/interfaces/EngineEvents.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using EntitiesTest::EntitiesWorld;

constexpr uint32_t PathMove = 0x1100D;
constexpr uint32_t LeaderSoldier = 31;

class UnitSearches : public EntitiesWorld {
protected:
    uint32_t Type(uint32_t movementClass, float speed = 300.0f) {
        auto props = std::make_unique<GGL::CGLDorvainProps>();
        props->entityClass = GGL::CEvadingEntity::ClassId;
        props->accessCategory = 1;
        auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
        movement->behaviorClass = movementClass;
        movement->speed = speed;
        movement->rotationSpeed = 18.0f;
        props->AddBehaviorProps(std::move(movement));
        const uint32_t type = m_nextType++;
        m_props.SetProps(type, std::move(props));
        return type;
    }
    void MoveTo(uint32_t id, EGL::C2DVector target) {
        EGL::CEventPosition move(PathMove, target);
        EGL::GetEntityByID(id)->DispatchEvent(move);
    }
    EGL::CGLELandscape& Land() { return *m_world->GetLandscape(); }
    // Walls on rows y = 10 and y = 12 across the whole map: row 11 is a corridor.
    void Corridor() {
        for (int32_t x = 0; x < 64; ++x) {
            Land().SetCellBlocking(x, 10, EGL::CGrid::Blocked);
            Land().SetCellBlocking(x, 12, EGL::CGrid::Blocked);
        }
    }
    template <class TPath>
    std::vector<EGL::C2DVector> Search(uint32_t searcher, uint32_t from, uint32_t to) {
        TPath path;
        path.SetEntity(searcher);
        path.FindAgain(from, to);
        return path.wayPoints;
    }
    static bool Visits(const std::vector<EGL::C2DVector>& points, int32_t x, int32_t y) {
        for (const EGL::C2DVector& p : points) {
            if (std::lround(p.x / 100.0f) == x && std::lround(p.y / 100.0f) == y)
                return true;
        }
        return false;
    }
};

TEST_F(UnitSearches, StandingUnitsRaiseTheirTwoByTwoCellsMovingOnesNot) {
    const uint32_t type = Type(GGL::CDorvainMovement::ClassId);
    const uint32_t searcher = Create(type, {1000.0f, 1100.0f});
    const uint32_t standing = Create(type, {1550.0f, 1150.0f});
    const uint32_t walking = Create(type, {1550.0f, 2150.0f});
    MoveTo(walking, {3550.0f, 2150.0f});
    Ticks(1);
    const auto points = Search<GGL::CWorkerPath>(searcher, EGL::PackCell(10, 11), EGL::PackCell(22, 11));
    ASSERT_GE(points.size(), 2u);
    const GGL::SUnitSearchContext& grid = GGL::GetUnitSearchContext();
    for (int32_t x : {15, 16})
        for (int32_t y : {11, 12})
            EXPECT_EQ(grid.Penalty(x, y), 100) << x << "," << y;
    EXPECT_EQ(grid.Penalty(17, 11), 0);
    EXPECT_EQ(grid.Penalty(14, 11), 0);
    EXPECT_EQ(grid.Penalty(16, 21), 0);  // the walking unit counts for nothing
    EXPECT_EQ(grid.Penalty(10, 11), 0);  // the searcher itself
    EXPECT_FALSE(Visits(points, 15, 11));
    EXPECT_FALSE(Visits(points, 16, 11));
    (void)standing;
}

TEST_F(UnitSearches, OwnStandingWorkersInAOneCellCorridorCostButDoNotBlock) {
    Corridor();
    const uint32_t type = Type(GGL::CDorvainMovement::ClassId);
    const uint32_t searcher = Create(type, {600.0f, 1100.0f});
    Create(type, {1450.0f, 1120.0f});
    Create(type, {1850.0f, 1120.0f});
    const auto points = Search<GGL::CWorkerPath>(searcher, EGL::PackCell(6, 11), EGL::PackCell(28, 11));
    ASSERT_FALSE(points.empty());
    EXPECT_TRUE(Visits(points, 14, 11));
    EXPECT_TRUE(Visits(points, 18, 11));
    EXPECT_EQ(GGL::GetUnitSearchContext().Penalty(14, 11), 100);
    EXPECT_EQ(GGL::GetUnitSearchContext().Penalty(19, 11), 100);
}

// Units are filed in region lists of 32 x 32 cells: a unit on the last
// column of one region raises the first column of the next, which a search
// coming from that side reads first.
TEST_F(UnitSearches, AUnitAtARegionsEdgeRaisesTheCellsBeyondIt) {
    Corridor();
    const uint32_t type = Type(GGL::CDorvainMovement::ClassId);
    const uint32_t searcher = Create(type, {4000.0f, 1100.0f});
    Create(type, {3150.0f, 1120.0f});
    const auto points = Search<GGL::CWorkerPath>(searcher, EGL::PackCell(40, 11), EGL::PackCell(24, 11));
    ASSERT_FALSE(points.empty());
    const GGL::SUnitSearchContext& grid = GGL::GetUnitSearchContext();
    EXPECT_EQ(grid.Penalty(33, 11), 0);
    EXPECT_EQ(grid.Penalty(32, 11), 100);
    EXPECT_EQ(grid.Penalty(31, 11), 100);
    EXPECT_EQ(grid.Penalty(30, 11), 0);
}

TEST_F(UnitSearches, ASoldierIgnoresItsOwnGroupAndPaysForOthers) {
    const uint32_t type = Type(GGL::CSoldierMovement::ClassId);
    const uint32_t leader = Create(type, {500.0f, 500.0f});
    const uint32_t searcher = Create(type, {1000.0f, 1100.0f});
    const uint32_t mate = Create(type, {1350.0f, 1150.0f});
    const uint32_t other = Create(type, {1750.0f, 1150.0f});
    for (uint32_t soldier : {searcher, mate})
        EGL::AttachEntity(&EGL::GetEntityByID(leader)->GetAttachable(), LeaderSoldier, soldier, 0, 0);
    Search<GGL::CSoldierPath>(searcher, EGL::PackCell(10, 11), EGL::PackCell(22, 11));
    const GGL::SUnitSearchContext& grid = GGL::GetUnitSearchContext();
    EXPECT_EQ(grid.Penalty(13, 11), 0);
    EXPECT_EQ(grid.Penalty(17, 11), 100);
    EXPECT_EQ(grid.Penalty(5, 5), 100);  // the leader is not of its own group
    (void)other;
}

TEST_F(UnitSearches, AWayPointBlockedByANewBuildingReplansOnTheNextStep) {
    const uint32_t id = Create(Type(GGL::CDorvainMovement::ClassId, 60.0f), {1000.0f, 1000.0f});
    MoveTo(id, {4000.0f, 1000.0f});
    const auto* mover = dynamic_cast<EGL::CMovingEntity*>(EGL::GetEntityByID(id));
    EGL::C2DVector blocked;
    for (int turn = 0; turn < 100; ++turn) {
        Ticks(1);
        EGL::CEventGetPosition ask(0x1100E);
        EGL::GetEntityByID(id)->DispatchEvent(ask);
        blocked = ask.GetPosition();
        if (blocked.Distance(mover->GetPosition()) > 70.0f && blocked.x < 3500.0f)
            break;
    }
    Land().SetCellBlockingAt(blocked, EGL::CGrid::Blocked);
    Ticks(1);
    EGL::CEventGetPosition again(0x1100E);
    EGL::GetEntityByID(id)->DispatchEvent(again);
    EXPECT_FALSE(Land().IsPositionBlocked(again.GetPosition(), EGL::CGrid::Blocked));
    EXPECT_GT(again.GetPosition().Distance(blocked), 1.0f);
    Ticks(600);
    EXPECT_FLOAT_EQ(mover->GetPosition().x, 4000.0f);
    EXPECT_FLOAT_EQ(mover->GetPosition().y, 1000.0f);
}

// A line of standing workers across the whole map, the goal 40 cells beyond
// it: no way leads round, so the route crosses the line near the straight
// one. Penalties only in the middle of the search window once sent it to the
// penalties' edge, 16 cells aside, and back.
TEST_F(UnitSearches, PenaltiesCoverTheWholeSearchWindow) {
    const uint32_t type = Type(GGL::CDorvainMovement::ClassId);
    const uint32_t searcher = Create(type, {1000.0f, 3200.0f});
    for (int32_t y = 0; y < 64; y += 2)
        Create(type, {2050.0f, 100.0f * static_cast<float>(y) + 50.0f});
    const auto points = Search<GGL::CWorkerPath>(searcher, EGL::PackCell(10, 32), EGL::PackCell(50, 32));
    ASSERT_EQ(points.size(), 33u);
    for (const EGL::C2DVector& p : points)
        EXPECT_NEAR(p.y, 3200.0f, 200.0f) << p.x;
    const GGL::SUnitSearchContext& grid = GGL::GetUnitSearchContext();
    for (int32_t y : {1, 32, 62})
        EXPECT_EQ(grid.Penalty(20, y), 100) << y;
}

class SavedWalk : public UnitSearches {
protected:
    std::vector<float> Run(const std::vector<uint32_t>& units, int turns, uint32_t& checksum) {
        std::vector<float> out;
        for (int t = 0; t < turns; ++t)
            m_world->Tick(nullptr);
        for (uint32_t id : units) {
            const EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
            out.push_back(entity ? entity->GetPosition().x : -1.0f);
            out.push_back(entity ? entity->GetPosition().y : -1.0f);
        }
        m_world->ComputeChecksum(checksum);
        return out;
    }
    // Walls across the map with gaps at alternate ends; cell blocking is not
    // part of a saved landscape, so the loaded world gets them again.
    void Walls() {
        for (int32_t y = 4; y < 60; y += 6)
            for (int32_t x = (y / 6) % 2 == 0 ? 8 : 0; x < ((y / 6) % 2 == 0 ? 64 : 56); ++x)
                Land().SetCellBlocking(x, y, EGL::CGrid::Blocked);
        Land().BuildTiling();
    }
    // Replaces the world by a new empty one.
    void NewWorld() {
        EGL::IGLEGameLogic::Release(m_world);
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = &m_props;
        params.logicScriptState = m_script;
        m_world = EGL::CGLEGameLogic::Create(params);
    }
    // Loads a saved game into a new world; the walls are set again.
    void LoadFrom(const std::filesystem::path& folder) {
        NewWorld();
        EntitiesTest::CLogCapture capture;
        ASSERT_TRUE(m_world->Load(folder.string().c_str())) << capture.Text();
        m_world->GetEntityManager().AttachAllBehaviors();
        Walls();
    }
    // Saving and loading into a new world.
    void SaveAndLoad() {
        QNTest::TempDir dir;
        const std::filesystem::path folder = dir.Path() / "Save";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(m_world->Save(folder.string().c_str()));
        LoadFrom(folder);
    }
    std::vector<uint32_t> Start() {
        Walls();
        const uint32_t workers = Type(GGL::CDorvainMovement::ClassId, 400.0f);
        const uint32_t soldiers = Type(GGL::CSoldierMovement::ClassId, 350.0f);
        std::vector<uint32_t> units;
        // 200 units in four rows between the walls, each bound for the far end.
        const int32_t rows[] = {1, 2, 5, 7};
        for (int i = 0; i < 200; ++i) {
            const float x = 250.0f + 100.0f * static_cast<float>(i % 50);
            const float y = 150.0f + 100.0f * static_cast<float>(rows[i / 50]);
            units.push_back(Create(i % 3 == 0 ? soldiers : workers, {x, y}));
            MoveTo(units.back(), {5950.0f - 100.0f * static_cast<float>(i % 7), 6150.0f - 40.0f * static_cast<float>(i % 5)});
        }
        return units;
    }
};

TEST_F(SavedWalk, AMazeWalkLoadedMidwayGoesOnAsTheStraightRun) {
    const std::vector<uint32_t> units = Start();
    uint32_t checksum = 0;
    Run(units, 150, checksum);
    QNTest::TempDir dir;
    const std::filesystem::path folder = dir.Path() / "Save";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(m_world->Save(folder.string().c_str()));
    uint32_t straightChecksum = 0;
    const std::vector<float> straight = Run(units, 200, straightChecksum);

    LoadFrom(folder);
    if (HasFatalFailure())
        return;
    uint32_t loadedChecksum = 0;
    EXPECT_EQ(Run(units, 200, loadedChecksum), straight);
    EXPECT_EQ(loadedChecksum, straightChecksum);
    // Somebody made real progress through the maze.
    float best = 0.0f;
    for (size_t i = 1; i < straight.size(); i += 2)
        best = std::max(best, straight[i]);
    EXPECT_GT(best, 1500.0f);
}

}  // namespace

namespace {

TEST_F(SavedWalk, TwoRunsOfTheMazeWalkGiveTheSameChecksums) {
    std::vector<uint32_t> checksums[2];
    std::vector<float> positions[2];
    for (int run = 0; run < 2; ++run) {
        if (run == 1) {
            NewWorld();
            m_world->NewMap(64, 64);
        }
        const std::vector<uint32_t> units = Start();
        for (int part = 0; part < 4; ++part) {
            uint32_t checksum = 0;
            positions[run] = Run(units, 60, checksum);
            checksums[run].push_back(checksum);
        }
    }
    EXPECT_EQ(checksums[0], checksums[1]);
    EXPECT_EQ(positions[0], positions[1]);
}

}  // namespace

namespace {

// Id, cell column and row, region column and row.
using CellEntry = std::array<int32_t, 5>;

// The person units of the region lists, filed by cell from scratch.
std::vector<CellEntry> PersonCellsFromScratch() {
    const EGL::CRegionArray& regions = *EGL::GetRegionArray();
    std::vector<CellEntry> out;
    for (int32_t row = 0; row < regions.GetRows(); ++row) {
        for (int32_t column = 0; column < regions.GetRegionsPerRow(); ++column) {
            for (EGL::CGLEEntity* entity : regions.GetRegion(column, row)->GetList(1)) {
                const EGL::C2DVector& p = entity->GetPosition();
                out.push_back({static_cast<int32_t>(entity->GetID()), EGL::CGridCellLists::CellOf(p.x),
                               EGL::CGridCellLists::CellOf(p.y), column, row});
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<CellEntry> PersonCellsKept() {
    const EGL::CGridCellLists& cells = EGL::GetRegionArray()->GetPersonCells();
    std::vector<CellEntry> out;
    for (int32_t y = -1; y < cells.GetHeight(); ++y) {
        for (int32_t x = -1; x < cells.GetWidth(); ++x) {
            for (int32_t k = cells.First(x, y); k != EGL::CGridCellLists::None; k = cells.At(k).next) {
                const EGL::CGridCellLists::CEntry& e = cells.At(k);
                EXPECT_EQ(e.id, e.entity->GetID());
                EXPECT_EQ(e.player, e.entity->GetPlayer());
                EXPECT_EQ(e.hasLeft, e.entity->HasLeftStartPosition()) << e.id;
                // Moving units keep their entry, so that their steps need not look for it.
                if (const EGL::CMovingEntity* moving = e.entity->AsMovingEntity())
                    EXPECT_EQ(moving->GetCellEntry(), k) << e.id;
                out.push_back({static_cast<int32_t>(e.id), x, y, e.regionColumn, e.regionRow});
            }
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Where a cell's count of units that have not left their turn start differs
// from its list: "x, y" of the first such cell, empty when none.
std::string FirstStandingCountNotMatchingTheList(const EGL::CGridCellLists& cells) {
    const EGL::CGridCellLists::CBlock block = cells.Block(0, 0);
    for (int32_t y = -1; y < cells.GetHeight(); ++y) {
        for (int32_t x = -1; x < cells.GetWidth(); ++x) {
            int32_t standing = 0;
            for (int32_t k = cells.First(x, y); k != EGL::CGridCellLists::None; k = cells.At(k).next)
                standing += cells.At(k).hasLeft ? 0 : 1;
            if (block.Cell(x, y).standing != standing)
                return std::to_string(x) + ", " + std::to_string(y);
        }
    }
    return {};
}

// Whether the cell's list has an entry that has not left its turn start.
bool HasStandingEntry(const EGL::CGridCellLists& cells, int32_t x, int32_t y) {
    for (int32_t k = cells.First(x, y); k != EGL::CGridCellLists::None; k = cells.At(k).next) {
        if (!cells.At(k).hasLeft)
            return true;
    }
    return false;
}

// Where the occupied runs differ from the lists' standing entries: "x, y" of
// the first difference, empty when every run of every row from `starts` matches.
std::string FirstRunNotMatchingTheLists(const EGL::CGridCellLists& cells, const std::vector<int32_t>& starts) {
    for (int32_t y = -2; y <= cells.GetHeight(); ++y) {
        for (int32_t x : starts) {
            uint64_t expected = 0;
            for (int32_t i = 0; i < 64; ++i) {
                if (HasStandingEntry(cells, x + i, y))
                    expected |= uint64_t{1} << i;
            }
            if (cells.OccupiedRun(x, y) != expected)
                return std::to_string(x) + ", " + std::to_string(y);
        }
    }
    return {};
}

// A map wider than the search window, so that the window's edges and
// corners fall inside the map as well as on its edges.
class WideUnitSearches : public SavedWalk {
protected:
    void NewWideWorld() {
        NewWorld();
        m_world->NewMap(160, 160);
        m_world->GetTaskListMgr().LoadAll();
    }
    // Every cell of the last search's window against its penalty worked out
    // unit by unit: each standing unit the search does not ignore raises the
    // 2 x 2 cells from its own to 100. The first difference, or "".
    static std::string FirstCellOffTheRule(const std::vector<uint32_t>& units, const std::vector<uint32_t>& ignored) {
        const GGL::SUnitSearchContext& grid = GGL::GetUnitSearchContext();
        constexpr int32_t Size = GGL::SUnitSearchContext::Size;
        const int32_t left = grid.x0 - GGL::SUnitSearchContext::Half;
        const int32_t top = grid.y0 - GGL::SUnitSearchContext::Half;
        std::vector<int32_t> expected(Size * Size, 0);
        for (uint32_t id : units) {
            const EGL::CGLEEntity* unit = EGL::GetEntityByID(id);
            if (!unit || unit->HasLeftStartPosition() || std::find(ignored.begin(), ignored.end(), id) != ignored.end())
                continue;
            const int32_t ux = static_cast<int32_t>(std::floor(unit->GetPosition().x / 100.0f));
            const int32_t uy = static_cast<int32_t>(std::floor(unit->GetPosition().y / 100.0f));
            for (int32_t y = uy; y <= uy + 1; ++y)
                for (int32_t x = ux; x <= ux + 1; ++x)
                    if (x >= left && x < left + Size && y >= top && y < top + Size)
                        expected[(y - top) * Size + x - left] = 100;
        }
        for (int32_t row = 0; row < Size; ++row) {
            for (int32_t column = 0; column < Size; ++column) {
                const int32_t penalty = grid.Penalty(left + column, top + row);
                if (penalty != expected[row * Size + column])
                    return std::to_string(left + column) + "," + std::to_string(top + row) + ": " +
                           std::to_string(penalty) + " instead of " + std::to_string(expected[row * Size + column]);
            }
        }
        return "";
    }
};

// Crowds of standing and walking units, some of one group, over the window
// and just beyond its edges and corners; the window inside the map and at
// its corner. Each kind of search reads the cells' penalties in its own
// order, one after another over the same units: every cell of the window
// (read by the search or only afterwards) has the penalty of the units
// covering it.
TEST_F(WideUnitSearches, EveryWindowCellHasThePenaltyOfTheUnitsCoveringIt) {
    struct SLayout {
        int32_t startX, startY, goalX, goalY;
        int32_t count;  // units placed at random in and round the window
        uint32_t seed;
    };
    const SLayout layouts[] = {
        {70, 80, 90, 80, 300, 1}, {70, 80, 90, 80, 900, 2}, {80, 60, 80, 100, 600, 3},
        {3, 3, 20, 10, 400, 4},   {150, 150, 130, 140, 400, 5},
    };
    const uint32_t type = Type(GGL::CSoldierMovement::ClassId);
    for (const SLayout& layout : layouts) {
        NewWideWorld();
        uint32_t seed = layout.seed;
        const auto next = [&seed](int32_t n) {
            seed = seed * 1103515245u + 12345u;
            return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(n));
        };
        // The window of the searches, as they place it.
        const auto centre = [](int32_t a, int32_t b) {
            return std::max(std::max(std::min(a, b) + std::abs(b - a) / 2 - 32, 0), std::max(a, b) - 63) + 32;
        };
        const int32_t x0 = centre(layout.startX, layout.goalX);
        const int32_t y0 = centre(layout.startY, layout.goalY);
        const auto place = [](int32_t x, int32_t y, int32_t inX, int32_t inY) {
            return EGL::C2DVector{100.0f * static_cast<float>(x) + static_cast<float>(inX),
                                  100.0f * static_cast<float>(y) + static_cast<float>(inY)};
        };
        std::vector<uint32_t> units;
        const auto add = [&](int32_t x, int32_t y) {
            if (x >= 0 && y >= 0 && x < 160 && y < 160)
                units.push_back(Create(type, place(x, y, next(100), next(100))));
        };
        // Just before, on and just past each corner of the window.
        for (int32_t dy : {-34, -33, -32, 30, 31, 32})
            for (int32_t dx : {-34, -33, -32, 30, 31, 32})
                add(x0 + dx, y0 + dy);
        for (int32_t i = 0; i < layout.count; ++i)
            add(x0 - 36 + next(72), y0 - 36 + next(72));
        // A group: a leader and every fifth unit as its soldiers; every seventh unit walks off.
        const uint32_t leader = units[units.size() / 2];
        std::vector<uint32_t> soldiers;
        for (size_t i = 0; i < units.size(); i += 5) {
            if (units[i] == leader)
                continue;
            EGL::AttachEntity(&EGL::GetEntityByID(leader)->GetAttachable(), LeaderSoldier, units[i], 0, 0);
            soldiers.push_back(units[i]);
        }
        for (size_t i = 3; i < units.size(); i += 7)
            MoveTo(units[i], place(next(160), next(160), 50, 50));
        Ticks(1);
        const uint32_t start = EGL::PackCell(layout.startX, layout.startY);
        const uint32_t goal = EGL::PackCell(layout.goalX, layout.goalY);
        const uint32_t soldier = soldiers.front();
        Search<GGL::CWorkerPath>(soldier, start, goal);
        EXPECT_EQ(FirstCellOffTheRule(units, {soldier}), "") << "worker, seed " << layout.seed;
        Search<GGL::CSoldierPath>(soldier, start, goal);
        EXPECT_EQ(FirstCellOffTheRule(units, soldiers), "") << "soldier, seed " << layout.seed;
        std::vector<uint32_t> group = soldiers;
        group.push_back(leader);
        Search<GGL::CLeaderPath>(leader, start, goal);
        EXPECT_EQ(FirstCellOffTheRule(units, group), "") << "leader, seed " << layout.seed;
        EXPECT_EQ(GGL::GetUnitSearchContext().x0, x0);
        EXPECT_EQ(GGL::GetUnitSearchContext().y0, y0);
    }
}

// Runs from before the cells, across the words of a row, and past its end.
std::vector<int32_t> RunStarts(const EGL::CGridCellLists& cells) {
    std::vector<int32_t> starts = {-70, -64, -63, -2, -1, 0, 1, 31, 62, 63, 64};
    for (int32_t d = -3; d <= 1; ++d)
        starts.push_back(cells.GetWidth() + d);
    return starts;
}

// The bit runs a search reads follow the cells' lists of standing units at
// the words' and the map's edges, as units arrive, leave a cell and die.
TEST_F(UnitSearches, OccupiedRunsFollowTheCellListsAtWordAndMapEdges) {
    const uint32_t type = Type(GGL::CDorvainMovement::ClassId);
    std::vector<uint32_t> units;
    const float places[][2] = {{5.0f, 5.0f},       {6250.0f, 150.0f}, {6350.0f, 150.0f},  {6395.0f, 6395.0f},
                               {3150.0f, 3150.0f}, {3150.0f, 3180.0f}, {50.0f, 6350.0f}};
    for (const auto& p : places)
        units.push_back(Create(type, {p[0], p[1]}));
    const EGL::CGridCellLists& cells = EGL::GetRegionArray()->GetPersonCells();
    ASSERT_GT(cells.GetCount(), 6);
    EXPECT_EQ(FirstRunNotMatchingTheLists(cells, RunStarts(cells)), "");
    EXPECT_EQ(FirstStandingCountNotMatchingTheList(cells), "");
    EXPECT_EQ(cells.OccupiedRun(62, 1) & 3u, 3u);
    MoveTo(units[1], {3150.0f, 4150.0f});
    EGL::GetEntityByID(units[2])->Kill(false);
    EGL::GetEntityByID(units[4])->Kill(false);
    for (int t = 0; t < 20; ++t)
        m_world->Tick(nullptr);
    EXPECT_EQ(FirstRunNotMatchingTheLists(cells, RunStarts(cells)), "");
    EXPECT_EQ(FirstStandingCountNotMatchingTheList(cells), "");
    EXPECT_EQ(cells.OccupiedRun(62, 1) & 3u, 0u);
    EXPECT_NE(cells.OccupiedRun(0, 31) & (uint64_t{1} << 31), 0u);
}

// The kept answer to HasLeftStartPosition of the unit's entry (a failure when it is not filed).
bool KeptHasLeft(const EGL::CGLEEntity& unit) {
    const EGL::CGridCellLists& cells = EGL::GetRegionArray()->GetPersonCells();
    for (int32_t k = 0; k < cells.GetEntryLimit(); ++k) {
        if (cells.At(k).entity == &unit)
            return cells.At(k).hasLeft;
    }
    ADD_FAILURE() << "not filed";
    return false;
}

// A standing unit's entry, and its cell's count of standing units, follow
// whether it left its turn start as it walks, is suspended and resumed,
// stops, and is put elsewhere.
TEST_F(UnitSearches, CellListsKeepWhetherAUnitLeftItsTurnStart) {
    const uint32_t id = Create(Type(GGL::CDorvainMovement::ClassId), {1050.0f, 1050.0f});
    EGL::CGLEEntity& unit = *EGL::GetEntityByID(id);
    const auto expectKept = [&](const char* when) {
        EXPECT_EQ(KeptHasLeft(unit), unit.HasLeftStartPosition()) << when;
        const EGL::CGridCellLists& cells = EGL::GetRegionArray()->GetPersonCells();
        EXPECT_EQ(FirstStandingCountNotMatchingTheList(cells), "") << when;
        EXPECT_EQ(FirstRunNotMatchingTheLists(cells, RunStarts(cells)), "") << when;
        return unit.HasLeftStartPosition();
    };
    EXPECT_FALSE(expectKept("created"));
    MoveTo(id, {2050.0f, 1050.0f});
    m_world->Tick(nullptr);
    EXPECT_TRUE(expectKept("walking"));
    unit.Suspend();
    EXPECT_FALSE(expectKept("suspended"));
    unit.Resume();
    expectKept("resumed");
    for (int t = 0; t < 60; ++t)
        m_world->Tick(nullptr);
    expectKept("arrived");
    unit.SetPosition({1020.0f, 1050.0f});
    expectKept("put into another cell");
    unit.SetPosition({1030.0f, 1060.0f});
    expectKept("put within the cell");
    m_world->Tick(nullptr);
    expectKept("a turn later");
}

// The cell lists the searches read are kept in step with the units walking
// through the maze (across region borders), dying, appearing, and loading.
TEST_F(SavedWalk, PersonCellListsMatchAFreshFilingAfterMovesDeathsSpawnsAndLoading) {
    std::vector<uint32_t> units = Start();
    uint32_t checksum = 0;
    const auto expectInStep = [](const char* when) {
        const std::vector<CellEntry> fresh = PersonCellsFromScratch();
        EXPECT_EQ(PersonCellsKept(), fresh) << when;
        const EGL::CGridCellLists& cells = EGL::GetRegionArray()->GetPersonCells();
        EXPECT_EQ(cells.GetCount(), static_cast<int32_t>(fresh.size())) << when;
        EXPECT_EQ(FirstRunNotMatchingTheLists(cells, RunStarts(cells)), "") << when;
        EXPECT_EQ(FirstStandingCountNotMatchingTheList(cells), "") << when;
    };
    Run(units, 120, checksum);
    expectInStep("walking");
    int killed = 0;
    for (size_t i = 0; i < units.size(); i += 4) {
        if (EGL::CGLEEntity* unit = EGL::GetEntityByID(units[i])) {
            unit->Kill(false);
            ++killed;
        }
    }
    EXPECT_GT(killed, 20);
    Run(units, 2, checksum);
    expectInStep("after deaths");
    const uint32_t type = Type(GGL::CDorvainMovement::ClassId, 400.0f);
    for (int i = 0; i < 30; ++i) {
        units.push_back(Create(type, {250.0f + 150.0f * static_cast<float>(i), 350.0f}));
        MoveTo(units.back(), {5950.0f, 6150.0f});
    }
    Run(units, 60, checksum);
    expectInStep("after spawns");
    const std::vector<CellEntry> beforeSave = PersonCellsKept();
    SaveAndLoad();
    EXPECT_EQ(PersonCellsKept(), beforeSave);
    expectInStep("loaded");
    Run(units, 60, checksum);
    expectInStep("walking on after loading");
}

}  // namespace
