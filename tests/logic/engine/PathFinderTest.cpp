#include "core/FieldTable.h"
#include "logic/engine/AStar64.h"
#include "logic/engine/AStar64Search.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/Path.h"
#include "logic/engine/PathFinder.h"
#include "logic/engine/Tiling.h"

#include "TilingSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <deque>
#include <random>
#include <vector>

namespace {

using EGL::C2DVector;
using EGL::CCoarsePath;
using EGL::CGLELandscape;
using EGL::CGrid;
using EGL::CMoveRing;
using EGL::CPath;
using EGL::PackCell;
using namespace TilingTest;

C2DVector World(int32_t x, int32_t y) {
    return {100.0f * static_cast<float>(x), 100.0f * static_cast<float>(y)};
}

// Blocks column x from y0 to y1 (inclusive) before the tiling is built.
void Wall(CGLELandscape& l, int32_t x, int32_t y0, int32_t y1) {
    for (int32_t y = y0; y <= y1; ++y)
        l.GetGrid().SetFlags(x, y, CGrid::Blocked);
}

// Blocks about `percent` of the cells from (first, first) to (last, last), drawn row by row.
void BlockAtRandom(CGLELandscape& l, std::mt19937& random, int32_t first, int32_t last, uint32_t percent) {
    for (int32_t y = first; y <= last; ++y)
        for (int32_t x = first; x <= last; ++x)
            if (random() % 100 < percent)
                l.GetGrid().SetFlags(x, y, CGrid::Blocked);
}

bool Same(const std::vector<C2DVector>& a, const std::vector<C2DVector>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const C2DVector& p, const C2DVector& q) {
               return p.x == q.x && p.y == q.y;
           });
}

bool Reachable(CGLELandscape& l, int32_t sx, int32_t sy, int32_t gx, int32_t gy) {
    const int32_t size = static_cast<int32_t>(l.GetGrid().GetSize());
    std::vector<uint8_t> seen(static_cast<size_t>(size * size), 0);
    std::deque<std::pair<int32_t, int32_t>> open{{sx, sy}};
    seen[static_cast<size_t>(sy * size + sx)] = 1;
    while (!open.empty()) {
        const auto [x, y] = open.front();
        open.pop_front();
        if (x == gx && y == gy)
            return true;
        for (int d = 0; d < 8; ++d) {
            const int32_t nx = x + EGL::MoveDX[d];
            const int32_t ny = y + EGL::MoveDY[d];
            if (l.GetGrid().TestFlags(nx, ny, CGrid::Blocked) || seen[static_cast<size_t>(ny * size + nx)])
                continue;
            seen[static_cast<size_t>(ny * size + nx)] = 1;
            open.emplace_back(nx, ny);
        }
    }
    return false;
}

TEST(Distance, SixStraightEightDiagonal) {
    EXPECT_EQ(EGL::Distance(0, 0), 0u);
    EXPECT_EQ(EGL::Distance(3, 0), 18u);
    EXPECT_EQ(EGL::Distance(-2, 2), 16u);
    EXPECT_EQ(EGL::Distance(5, -1), 32u);
    EXPECT_EQ(EGL::PackedDistance(PackCell(1, 10), PackCell(4, 8)), 22u);
}

TEST(CoarsePathRing, KeepsTheNewest32AndCopiesNewestFirst) {
    CCoarsePath ring;
    ring.Clear();
    ring.ResetWithEnd(100, 7);
    for (uint32_t p = 1; p <= 40; ++p)
        ring.Push(100 + p);
    EXPECT_EQ(ring.end, 100u);
    EXPECT_EQ(ring.pushed, 41u);
    EXPECT_EQ(ring.count, 32u);
    EXPECT_EQ(ring.complete, 0);
    uint32_t out[4] = {};
    EXPECT_EQ(ring.Copy(4, out), 4u);
    EXPECT_EQ(out[0], 140u);
    EXPECT_EQ(out[3], 137u);
    uint32_t p = 0;
    ASSERT_TRUE(ring.Pop(p));
    EXPECT_EQ(p, 140u);
    EGL::ClearCoarsePath(ring);
    EXPECT_EQ(ring.count, 0u);
    EXPECT_FALSE(ring.Pop(p));
}

TEST(CoarseSearch, SameTileIsTheGoalAlone) {
    auto l = MakeLandscape(64);
    CCoarsePath ring;
    EXPECT_EQ(EGL::FindTilePath(PackCell(17, 17), PackCell(30, 30), ring, 0), 1);
    EXPECT_EQ(ring.count, 1u);
    EXPECT_EQ(ring.points[ring.index], PackCell(30, 30));
    EXPECT_EQ(ring.end, 0xFFFFFFFFu);
    EXPECT_EQ(EGL::FindTilePath(PackCell(0, 0), PackCell(30, 30), ring, 0), 0);
}

TEST(CoarseSearch, UnreachableGoalGivesThePartialRouteOnlyWhenAsked) {
    auto l = MakeLandscape(96);
    Wall(*l, 50, 1, 94);
    l->BuildTiling();
    CCoarsePath ring;
    const uint32_t start = PackCell(5, 40);
    const uint32_t goal = PackCell(80, 40);
    EXPECT_EQ(EGL::FindTilePath(start, goal, ring, 0), 0);
    EXPECT_EQ(EGL::FindTilePath(start, goal, ring, EGL::PathPartial), -1);
    // The tile nearest the goal is the one left of the wall at the goal's height.
    const uint16_t nearest = TileOf(*l, 49, 40);
    EXPECT_EQ(ring.end, EGL::CTiling::GetTile(nearest).centre);
    EXPECT_EQ(ring.cost, 0u);
    EXPECT_EQ(EGL::GetReachableGoal(start, goal), ring.end);
    EXPECT_EQ(EGL::GetReachableGoal(start, PackCell(20, 80)), PackCell(20, 80));
    // A goal on no tile: only a partial route.
    EXPECT_EQ(EGL::FindTilePath(start, PackCell(50, 40), ring, 0), 0);
    EXPECT_EQ(EGL::FindTilePath(start, PackCell(50, 40), ring, EGL::PathPartial), -1);
}

TEST(CoarseSearch, RoutesFollowLinkedTilesAndSparseRoutesDropPoints) {
    auto l = MakeLandscape(128);
    Wall(*l, 40, 1, 100);
    Wall(*l, 80, 27, 126);
    l->BuildTiling();
    CCoarsePath dense;
    CCoarsePath sparse;
    const uint32_t start = PackCell(10, 60);
    const uint32_t goal = PackCell(120, 60);
    ASSERT_EQ(EGL::FindTilePath(start, goal, dense, 0), 1);
    ASSERT_EQ(EGL::FindTilePath(start, goal, sparse, EGL::PathSparse), 1);
    EXPECT_EQ(dense.end, goal);
    EXPECT_GT(dense.cost, EGL::PackedDistance(start, goal));
    EXPECT_LT(sparse.count, dense.count);
    // Walking from the start, each point's tile is linked to the next one's.
    uint16_t previous = TileOf(*l, 10, 60);
    uint32_t p = 0;
    while (dense.Pop(p)) {
        const uint16_t tile = TileOf(*l, static_cast<int32_t>(p & 0xFFFF), static_cast<int32_t>(p >> 16));
        ASSERT_NE(tile, 0);
        EXPECT_TRUE(tile == previous || AreLinked(previous, tile)) << (p & 0xFFFF) << "," << (p >> 16);
        previous = tile;
    }
    EXPECT_EQ(previous, TileOf(*l, 120, 60));
}

TEST(CoarseSearch, BarredStartTileFindsNothing) {
    auto l = MakeLandscape(64);
    const uint16_t tile = TileOf(*l, 20, 20);
    auto& record = const_cast<EGL::CTileRecord&>(EGL::CTiling::GetTile(tile));
    record.flags |= 1u << 27;
    CCoarsePath ring;
    EXPECT_EQ(EGL::FindTilePath(PackCell(20, 20), PackCell(50, 50), ring, 0), 0);
    // A barred tile is never entered, not even as the goal; routes go round it.
    EXPECT_EQ(EGL::FindTilePath(PackCell(50, 50), PackCell(20, 20), ring, 0), 0);
    ASSERT_EQ(EGL::FindTilePath(PackCell(5, 20), PackCell(40, 20), ring, 0), 1);
    uint32_t p = 0;
    while (ring.Pop(p))
        EXPECT_NE(TileOf(*l, static_cast<int32_t>(p & 0xFFFF), static_cast<int32_t>(p >> 16)), tile);
}

TEST(CoarseSearch, UnreachableExactlyWhenNoWayOverTheCells) {
    for (uint32_t seed : {5u, 6u, 7u}) {
        auto l = MakeLandscape(64);
        std::mt19937 random(seed);
        std::uniform_int_distribution<int32_t> coordinate(1, 62);
        std::uniform_int_distribution<int32_t> percent(0, 99);
        for (int32_t y = 1; y < 63; ++y)
            for (int32_t x = 1; x < 63; ++x)
                if (percent(random) < 42)
                    l->GetGrid().SetFlags(x, y, CGrid::Blocked);
        l->BuildTiling();
        int reachable = 0;
        for (int pair = 0; pair < 150; ++pair) {
            const int32_t sx = coordinate(random), sy = coordinate(random);
            const int32_t gx = coordinate(random), gy = coordinate(random);
            if (TileOf(*l, sx, sy) == 0 || TileOf(*l, gx, gy) == 0)
                continue;
            CCoarsePath ring;
            const bool way = Reachable(*l, sx, sy, gx, gy);
            reachable += way ? 1 : 0;
            EXPECT_EQ(EGL::FindTilePath(PackCell(sx, sy), PackCell(gx, gy), ring, 0), way ? 1 : 0)
                << sx << "," << sy << " to " << gx << "," << gy;
            EXPECT_EQ(SectorOf(*l, sx, sy) == SectorOf(*l, gx, gy), way);
        }
        EXPECT_GT(reachable, 0);
    }
}

TEST(CoarseSearch, TheSameSearchGivesTheSameRoute) {
    auto l = MakeLandscape(128);
    Wall(*l, 60, 10, 120);
    l->BuildTiling();
    CCoarsePath a;
    CCoarsePath b;
    ASSERT_EQ(EGL::FindTilePath(PackCell(5, 100), PackCell(120, 100), a, 0), 1);
    ASSERT_EQ(EGL::FindTilePath(PackCell(5, 100), PackCell(120, 100), b, 0), 1);
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.cost, b.cost);
    EXPECT_TRUE(std::equal(a.points, a.points + 32, b.points));
}

struct FineCase {
    int32_t sx, sy, gx, gy;
    bool found;
};

class FineReach : public testing::TestWithParam<FineCase> {};

TEST_P(FineReach, Within63CellsOnBothAxes) {
    auto l = MakeLandscape(160);
    const FineCase& c = GetParam();
    CMoveRing moves;
    EXPECT_EQ(EGL::GetAStar64Normal().Search(PackCell(c.sx, c.sy), PackCell(c.gx, c.gy), moves), c.found);
    if (c.found) {
        EXPECT_EQ(moves.count, std::min<uint32_t>(32, static_cast<uint32_t>(std::max(std::abs(c.gx - c.sx), std::abs(c.gy - c.sy)))));
    } else {
        EXPECT_EQ(moves.count, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Distances, FineReach,
                         testing::Values(FineCase{10, 10, 73, 10, true}, FineCase{10, 10, 74, 10, false},
                                         FineCase{80, 80, 17, 17, true}, FineCase{80, 80, 16, 80, false},
                                         FineCase{1, 1, 64, 64, true}, FineCase{90, 20, 90, 83, true},
                                         FineCase{90, 20, 90, 84, false}, FineCase{50, 50, 51, 51, true}));

TEST(FineSearch, LongPathsGiveTheFirst32StraightMoves) {
    auto l = MakeLandscape(96);
    CMoveRing moves;
    ASSERT_TRUE(EGL::GetAStar64Normal().Search(PackCell(10, 40), PackCell(60, 40), moves));
    ASSERT_EQ(moves.count, 32);
    for (uint32_t i = 0; i < moves.count; ++i)
        EXPECT_EQ(moves.Move(i), 3) << i;
}

TEST(FineSearch, ABlockedGoalIsReached) {
    auto l = MakeLandscape(64);
    l->SetCellBlocking(30, 30, CGrid::Blocked);
    CMoveRing moves;
    ASSERT_TRUE(EGL::GetAStar64Normal().Search(PackCell(25, 30), PackCell(30, 30), moves));
    EXPECT_EQ(moves.count, 5);
    // A blocked cell in the way is walked round.
    ASSERT_TRUE(EGL::GetAStar64Normal().Search(PackCell(25, 30), PackCell(35, 30), moves));
    EXPECT_EQ(moves.count, 10);
}

TEST(FineSearch, StepsJoinWalkableNeighboursAndRepeat) {
    for (uint32_t seed : {11u, 12u, 13u, 14u}) {
        auto l = MakeLandscape(64);
        std::mt19937 random(seed);
        std::uniform_int_distribution<int32_t> coordinate(1, 62);
        std::uniform_int_distribution<int32_t> percent(0, 99);
        for (int32_t y = 1; y < 63; ++y)
            for (int32_t x = 1; x < 63; ++x)
                if (percent(random) < 30)
                    l->GetGrid().SetFlags(x, y, CGrid::Blocked);
        for (int pair = 0; pair < 60; ++pair) {
            const int32_t sx = coordinate(random), sy = coordinate(random);
            const int32_t gx = coordinate(random), gy = coordinate(random);
            if (l->GetGrid().TestFlags(sx, sy, CGrid::Blocked) || (sx == gx && sy == gy))
                continue;
            CMoveRing moves;
            const bool found = EGL::GetAStar64Normal().Search(PackCell(sx, sy), PackCell(gx, gy), moves);
            EXPECT_EQ(found, Reachable(*l, sx, sy, gx, gy) || std::max(std::abs(gx - sx), std::abs(gy - sy)) == 1 ||
                                 [&] {
                                     // A blocked goal counts when one of its neighbours is reachable.
                                     for (int d = 0; d < 8; ++d)
                                         if (!l->GetGrid().TestFlags(gx + EGL::MoveDX[d], gy + EGL::MoveDY[d],
                                                                     CGrid::Blocked) &&
                                             Reachable(*l, sx, sy, gx + EGL::MoveDX[d], gy + EGL::MoveDY[d]))
                                             return true;
                                     return false;
                                 }());
            if (!found)
                continue;
            CMoveRing again;
            EGL::GetAStar64Normal().Search(PackCell(sx, sy), PackCell(gx, gy), again);
            ASSERT_EQ(again.count, moves.count);
            int32_t x = sx;
            int32_t y = sy;
            for (uint32_t i = 0; i < moves.count; ++i) {
                EXPECT_EQ(again.Move(i), moves.Move(i));
                x += EGL::MoveDX[moves.Move(i)];
                y += EGL::MoveDY[moves.Move(i)];
                if (x != gx || y != gy) {
                    ASSERT_FALSE(l->GetGrid().TestFlags(x, y, CGrid::Blocked)) << "step " << i;
                }
            }
            if (moves.count < 32) {
                EXPECT_EQ(x, gx);
                EXPECT_EQ(y, gy);
            }
        }
    }
}

TEST(Path, FineComputeWalksRoundAWallAndEndsAtTheGoal) {
    auto l = MakeLandscape(64);
    for (int32_t y = 20; y <= 40; ++y)
        l->SetCellBlocking(30, y, CGrid::Blocked);
    CPath path;
    path.Compute(World(25, 30), {3520.0f, 3010.0f}, CPath::Fine);
    ASSERT_GE(path.GetWaypointCount(), 3u);
    EXPECT_EQ(path.wayPoints.front().x, 2500.0f);
    EXPECT_EQ(path.wayPoints.back().x, 3520.0f);
    EXPECT_EQ(path.wayPoints.back().y, 3010.0f);
    for (size_t i = 2; i + 1 < path.wayPoints.size(); ++i) {
        const C2DVector step = path.wayPoints[i] - path.wayPoints[i - 1];
        EXPECT_LE(std::abs(step.x), 100.0f);
        EXPECT_LE(std::abs(step.y), 100.0f);
        EXPECT_FALSE(l->IsPositionBlocked(path.wayPoints[i], CGrid::Blocked));
    }
    CPath again;
    again.Compute(World(25, 30), {3520.0f, 3010.0f}, CPath::Fine);
    EXPECT_TRUE(Same(again.wayPoints, path.wayPoints));
    // Start and goal in one cell: start and goal.
    path.Compute({1000.0f, 1000.0f}, {1020.0f, 990.0f}, CPath::Fine);
    EXPECT_TRUE(Same(path.wayPoints, {{1000.0f, 1000.0f}, {1020.0f, 990.0f}}));
}

TEST(Path, UnreachableFineGoalLeavesAnEmptyPath) {
    auto l = MakeLandscape(64);
    for (int32_t y = 1; y < 63; ++y)
        l->SetCellBlocking(30, y, CGrid::Blocked);
    CPath path;
    path.Compute(World(20, 30), World(40, 30), CPath::Fine);
    EXPECT_EQ(path.GetWaypointCount(), 0u);
    path.wayPoints.push_back(World(1, 1));
    path.FindAgain(PackCell(20, 30), PackCell(25, 30));
    EXPECT_EQ(path.GetWaypointCount(), 6u);
}

TEST(Path, CoarseInsideA3000BoxIsStartAndGoal) {
    auto l = MakeLandscape(96);
    Wall(*l, 20, 1, 15);
    l->BuildTiling();
    CPath path;
    path.wayPoints.push_back({510.0f, 500.0f});
    EXPECT_EQ(path.FindCoarse({510.0f, 500.0f}, {2820.0f, 600.0f}), 2);
    EXPECT_TRUE(Same(path.wayPoints, {{510.0f, 500.0f}, {2820.0f, 600.0f}}));
    path.Compute({510.0f, 500.0f}, {9010.0f, 9000.0f}, CPath::Coarse);
    ASSERT_GE(path.GetWaypointCount(), 3u);
    EXPECT_EQ(path.wayPoints.front().x, 510.0f);
    EXPECT_EQ(path.wayPoints.back().x, 9010.0f);
    EXPECT_EQ(path.wayPoints[path.wayPoints.size() - 2].x, 9000.0f);
}

TEST(Path, LengthFollowsTheCoarseRoute) {
    auto l = MakeLandscape(96);
    Wall(*l, 48, 1, 94);
    l->BuildTiling();
    EXPECT_EQ(EGL::GetPathLength({500.0f, 500.0f}, {500.0f, 500.0f}).length, 0.0f);
    const EGL::CPathLength none = EGL::GetPathLength({500.0f, 500.0f}, {8000.0f, 500.0f});
    EXPECT_EQ(none.found, 0);
    EXPECT_EQ(none.length, FLT_MAX);
    const EGL::CPathLength some = EGL::GetPathLength({500.0f, 500.0f}, {4000.0f, 8000.0f});
    EXPECT_EQ(some.found, 1);
    const float straight = C2DVector{3500.0f, 7500.0f}.Length();
    EXPECT_GE(some.length, straight);
    EXPECT_LT(some.length, 1.5f * straight);
}

TEST(Path, SavedWayPointsAreBounded) {
    const QN::CFieldInfo* table = CPath::GetFieldTable();
    ASSERT_STREQ(table[0].name, "WayPoints");
    CPath path;
    for (size_t i = 0; i < CPath::MaxWayPoints; ++i)
        ASSERT_NE(table[0].listHandler->AddElement(&path.wayPoints), nullptr);
    EXPECT_EQ(table[0].listHandler->AddElement(&path.wayPoints), nullptr);
    EXPECT_EQ(path.GetWaypointCount(), CPath::MaxWayPoints);
    EXPECT_EQ(path.CastToIdentifier(CPath::ClassId), nullptr);
    EXPECT_EQ(path.GetClassIdentifier(), 0xA46A8293u);
}

// A search sets back every node it wrote, the goal's and those of searches
// that found nothing included: the next search starts on a clean window.
TEST(FineSearch, ASearchLeavesNoVisitedNodeBehind) {
    using EGL::AStar64Window::s_state;
    auto l = MakeLandscape(64);
    std::mt19937 random(5);
    std::uniform_int_distribution<int32_t> coordinate(1, 62);
    BlockAtRandom(*l, random, 1, 62, 45);
    l->BuildTiling();
    int found = 0;
    for (int pair = 0; pair < 80; ++pair) {
        const int32_t sx = coordinate(random), sy = coordinate(random);
        CMoveRing moves;
        found += EGL::GetAStar64Normal().Search(PackCell(sx, sy), PackCell(coordinate(random), coordinate(random)),
                                                moves);
        EGL::AStar64Window::ForgetVisited();
        for (uint32_t n = 0; n < EGL::AStar64Window::Indices; ++n)
            ASSERT_EQ(s_state.nodes[n], EGL::AStar64Window::Unvisited) << "search " << pair << ", index " << n;
    }
    EXPECT_GT(found, 10);
    EXPECT_LT(found, 80);
}

// The search's heuristics are 8 x the step distance to the goal, for every index
// and goals in the corners and inside, each filled over the last.
TEST(FineSearch, TheHeuristicIsEightTimesTheDistanceToTheGoal) {
    using EGL::AStar64Window::s_state;
    const uint32_t saved = s_state.goal;
    for (const uint32_t goal : {0u, 63u, 17u * 64 + 40, 63u * 64, 63u * 64 + 63}) {
        EGL::AStar64Window::SetGoal(goal);
        EGL::AStar64Window::FillHeuristics();
        for (uint32_t i = 0; i < EGL::AStar64Window::Indices; ++i) {
            const int32_t dx = static_cast<int32_t>(i & 63) - static_cast<int32_t>(goal & 63);
            const int32_t dy = static_cast<int32_t>(i >> 6) - static_cast<int32_t>(goal >> 6);
            ASSERT_EQ(EGL::AStar64Window::Heuristic(i), 8 * EGL::Distance(dx, dy))
                << "goal " << goal << ", index " << i;
            ASSERT_EQ(EGL::AStar64Window::HeuristicUnfilled(i), EGL::AStar64Window::Heuristic(i)) << i;
        }
    }
    EGL::AStar64Window::SetGoal(saved);
    EGL::AStar64Window::FillHeuristics();
}

}  // namespace

namespace {

// Costs that vary by cell and by the steps so far: many ties and many re-opened nodes.
class CVaryingCosts : public EGL::CAStar64 {
public:
    bool GetCallbacks(PassableFunction& passable, StepCostFunction& stepCost) override {
        passable = [](uint32_t cell) { return (EGL::CTiling::GetBlockingGrid()[cell] & CGrid::Blocked) == 0; };
        stepCost = [](uint32_t cell, uint32_t steps) {
            return static_cast<int>(8 + (cell * 2654435761u >> 29) * steps);
        };
        return true;
    }
};

// The moves of many searches on a fixed map, folded into one number: the
// order in which a search expands its nodes decides between routes of equal
// cost, and no change to the search's tables may alter it.
TEST(FineSearch, RoutesBetweenEqualCostsStayAsTheyWere) {
    auto l = MakeLandscape(96);
    std::mt19937 random(68);
    std::uniform_int_distribution<int32_t> coordinate(0, 95);
    BlockAtRandom(*l, random, 0, 95, 42);
    l->BuildTiling();
    CVaryingCosts varying;
    uint32_t hash = 2166136261u;
    int found = 0;
    for (int pair = 0; pair < 400; ++pair) {
        const int32_t sx = coordinate(random), sy = coordinate(random);
        const int32_t gx = std::clamp(sx + coordinate(random) % 127 - 63, 0, 95);
        const int32_t gy = std::clamp(sy + coordinate(random) % 127 - 63, 0, 95);
        CMoveRing moves;
        EGL::CAStar64& search = pair % 2 == 0 ? static_cast<EGL::CAStar64&>(EGL::GetAStar64Normal()) : varying;
        const bool ok = search.Search(PackCell(sx, sy), PackCell(gx, gy), moves);
        found += ok ? 1 : 0;
        hash = (hash ^ (ok ? 1u : 0u) ^ (static_cast<uint32_t>(moves.count) << 1)) * 16777619u;
        for (uint32_t i = 0; i < moves.count; ++i)
            hash = (hash ^ moves.Move(i)) * 16777619u;
    }
    EXPECT_EQ(found, 377);
    EXPECT_EQ(hash, 1662907206u);
}

// Costs by map cell alone: 8 on most cells; on "covered" ones (about a
// third) a cell-made cost or closed.
bool Covered(uint32_t cell) {
    return (cell * 2246822519u >> 28) % 3 == 0;
}

// With steep costs, covered cells cost up to the greatest weight the search
// keeps (8 x 8191) or more.
bool s_steepCosts = false;

bool CostOf(uint32_t cell, int& cost) {
    if ((EGL::CTiling::GetBlockingGrid()[cell] & CGrid::Blocked) != 0)
        return false;
    cost = 8;
    if (!Covered(cell))
        return true;
    const uint32_t mix = cell * 2654435761u >> 27;
    constexpr int Steep[5] = {0, 8183, 8184, 9000, 40};
    cost += s_steepCosts ? Steep[mix % 5] : static_cast<int>(mix % 5) * 40;
    return mix % 7 != 0;
}

class CCoveredCosts : public EGL::CAStar64 {
public:
    bool GetCallbacks(PassableFunction& passable, StepCostFunction& stepCost) override {
        passable = [](uint32_t cell) {
            int cost = 0;
            return CostOf(cell, cost);
        };
        stepCost = [](uint32_t cell, uint32_t) {
            int cost = 0;
            CostOf(cell, cost);
            return cost;
        };
        return true;
    }
};

// The same costs for the window's weights: cost-8 cells filled, covered ones
// left for their first read. Counts the cells asked and the rows filled.
// With `whole`, the first band the search asks for fills the whole window
// (Goal marked as the search marks it) and later ones nothing.
class CFilledCells {
public:
    static constexpr bool CostByCellOnly = true;

    explicit CFilledCells(bool whole = false) : m_whole(whole) {}
    bool Begin() {
        asked.assign(EGL::AStar64Window::Indices, 0);
        m_filledAll = false;
        return true;
    }
    void FillWeights(const EGL::AStar64Window::CWindowGrid& grid, uint32_t firstRow, uint32_t endRow) {
        if (m_filledAll)
            return;
        if (m_whole) {
            firstRow = 0;
            endRow = 64;
            m_filledAll = true;
        }
        const uint32_t origin = EGL::AStar64Window::s_state.originIndex;
        uint64_t covered[64] = {};
        for (uint32_t row = firstRow; row < std::min(grid.rows, endRow); ++row)
            for (uint32_t column = 0; column < std::min(grid.columns, 64u); ++column)
                if (Covered(origin + row * grid.width + column))
                    covered[row] |= uint64_t{1} << column;
        EGL::AStar64Window::FillWeights(EGL::CTiling::GetBlockingGrid(), grid, 64, covered, firstRow, endRow);
        if (m_whole)
            EGL::AStar64Window::s_state.weights.entries[EGL::AStar64Window::s_state.goal] =
                EGL::AStar64Window::CCellWeights::Goal;
        rowsFilled += static_cast<int>(endRow - firstRow);
    }
    uint32_t CoveredWeight(uint32_t n, const EGL::AStar64Window::CWindowGrid& grid) {
        ++asked[n];
        askedInOrder.push_back(n);
        uint32_t cell = 0;
        int cost = 0;
        if (!grid.CellOf(n, cell) || (EGL::CTiling::GetBlockingGrid()[cell] & EGL::CGrid::Blocked) != 0) {
            ++offGridOrBlockedAsked;
            return EGL::AStar64Window::CCellWeights::Closed;
        }
        uncoveredAsked += Covered(cell) ? 0 : 1;
        return CostOf(cell, cost) ? 8 * static_cast<uint32_t>(std::max(cost, 0))
                                  : EGL::AStar64Window::CCellWeights::Closed;
    }

    std::vector<int> asked;
    std::vector<uint32_t> askedInOrder;  // over all searches
    int uncoveredAsked = 0;
    int offGridOrBlockedAsked = 0;
    int rowsFilled = 0;

private:
    bool m_whole;
    bool m_filledAll = false;
};

// Searches between random pairs on a 96 x 96 map, a third of it blocked, by
// the callbacks and by weights filled by bands (`filled`); the two give the
// same routes, and the search asks the cells, in the same order, that it asks
// with the whole window filled as it sets up, filling fewer rows. With
// eachCellAskedOnce, no cell's weight is asked twice in one search. Counts the
// pairs with a route in found.
void CompareRandomRoutes(unsigned seed, int pairs, CFilledCells& filled, bool eachCellAskedOnce, int& found) {
    CFilledCells whole(true);
    auto l = MakeLandscape(96);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int32_t> coordinate(0, 95);
    BlockAtRandom(*l, random, 0, 95, 30);
    l->BuildTiling();
    CCoveredCosts byCallbacks;
    for (int pair = 0; pair < pairs; ++pair) {
        const int32_t sx = coordinate(random), sy = coordinate(random);
        const uint32_t start = PackCell(sx, sy);
        const uint32_t goal = PackCell(std::clamp(sx + coordinate(random) % 127 - 63, 0, 95),
                                       std::clamp(sy + coordinate(random) % 127 - 63, 0, 95));
        CMoveRing expected;
        CMoveRing moves;
        const bool ok = byCallbacks.Search(start, goal, expected);
        for (CFilledCells* cells : {&whole, &filled}) {
            ASSERT_EQ(EGL::AStar64Window::Search(start, goal, moves, *cells), ok) << pair;
            ASSERT_EQ(moves.count, expected.count) << pair;
            for (uint32_t i = 0; i < moves.count; ++i)
                ASSERT_EQ(moves.Move(i), expected.Move(i)) << pair << ", move " << i;
        }
        ASSERT_EQ(filled.askedInOrder, whole.askedInOrder) << pair;
        if (eachCellAskedOnce) {
            ASSERT_LE(*std::max_element(filled.asked.begin(), filled.asked.end()), 1) << pair;
        }
        found += ok ? 1 : 0;
    }
    EXPECT_LT(filled.rowsFilled, whole.rowsFilled);
}

// A search whose cells fill the weights as it sets up asks each covered cell
// once and no other, and finds the routes their callbacks give.
TEST(FineSearch, FilledWeightsGiveTheRoutesOfTheCallbacks) {
    CFilledCells filled;
    int found = 0;
    CompareRandomRoutes(41, 200, filled, true, found);
    EXPECT_EQ(filled.uncoveredAsked, 0);
    EXPECT_EQ(filled.offGridOrBlockedAsked, 0);
    EXPECT_GT(found, 100);
    EXPECT_LT(found, 200);
}

// Weights at the top of the kept range, and those above it that are asked
// again on each read, are steps like any other.
TEST(FineSearch, FilledWeightsAtAndAboveTheKeptOnesGiveTheRoutesOfTheCallbacks) {
    struct CSteep {
        CSteep() { s_steepCosts = true; }
        ~CSteep() { s_steepCosts = false; }
    } steep;
    CFilledCells filled;
    int found = 0;
    CompareRandomRoutes(43, 100, filled, false, found);
    EXPECT_GT(found, 50);
}

}  // namespace

namespace {

// The filled search marks its goal in the weights: a goal that is blocked,
// covered (left Unknown) or the start itself gives what the callbacks give,
// and is never asked for its weight. The start is never stepped back onto.
TEST(FineSearch, FilledWeightsReachBlockedCoveredAndStartGoals) {
    auto l = MakeLandscape(64);
    Wall(*l, 30, 10, 50);
    l->BuildTiling();
    uint32_t covered = 0;
    while (!Covered(20 * 64 + 40 + covered))
        ++covered;
    const struct {
        int32_t sx, sy, gx, gy;
        bool found;
    } cases[] = {
        {20, 30, 30, 30, true},  // blocked, on the start's side of the wall
        {40, 30, 30, 20, true},  // blocked, from the other side
        {20, 20, 40 + static_cast<int32_t>(covered), 20, true},  // covered
        {25, 25, 25, 25, false},  // the start
        {0, 0, 1, 1, true},  // next to the start, in the corner
    };
    CCoveredCosts byCallbacks;
    CFilledCells filled;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sx << "," << c.sy << " to " << c.gx << "," << c.gy);
        CMoveRing expected;
        CMoveRing moves;
        const bool ok = byCallbacks.Search(PackCell(c.sx, c.sy), PackCell(c.gx, c.gy), expected);
        ASSERT_EQ(EGL::AStar64Window::Search(PackCell(c.sx, c.sy), PackCell(c.gx, c.gy), moves, filled), ok);
        EXPECT_EQ(ok, c.found);
        ASSERT_EQ(moves.count, expected.count);
        for (uint32_t i = 0; i < moves.count; ++i)
            EXPECT_EQ(moves.Move(i), expected.Move(i)) << "move " << i;
        const uint32_t goal = EGL::AStar64Window::s_state.goal;
        EXPECT_EQ(filled.asked[goal], 0);
    }
}

// Counts the cells a search asks about; every cell is open at no cost.
class CCountingCells {
public:
    bool Begin() { return true; }
    bool Enter(uint32_t, uint32_t, uint32_t, int& cost) {
        ++asked;
        cost = 0;
        return true;
    }
    int asked = 0;
};

TEST(FineSearch, AStartThatIsItsGoalFindsNothingWithoutLooking) {
    auto l = MakeLandscape(64);
    CCountingCells cells;
    CMoveRing moves;
    EXPECT_FALSE(EGL::AStar64Window::Search(PackCell(25, 25), PackCell(25, 25), moves, cells));
    EXPECT_EQ(moves.count, 0u);
    EXPECT_EQ(cells.asked, 0);
    // A neighbour is one step away and asks a few cells only.
    EXPECT_TRUE(EGL::AStar64Window::Search(PackCell(25, 25), PackCell(26, 25), moves, cells));
    EXPECT_EQ(moves.count, 1u);
    EXPECT_LT(cells.asked, 9);
}

}  // namespace
