#include "LiveWorldSupport.h"

#include "logic/engine/EntityLandscape.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/LandscapeEntities.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/MovingTargetCache.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/EngineFeedbackIds.h"

#include <algorithm>
#include <vector>

namespace EngineTest {

namespace {

using EGL::C2DVector;
using EGL::CGrid;

struct CFeedback : QN::IPostEvent {
    std::vector<uint32_t> eventIds;
    std::vector<uint32_t> reasons;
    void PostEvent(const QN::CEvent& event) override {
        eventIds.push_back(event.GetEventType());
        if (const auto* simple = dynamic_cast<const EGL::CFeedbackEventSimple*>(&event))
            reasons.push_back(simple->value1);
    }
};

struct CSeen {
    int count = 0;
    void OnEvent(QN::CEvent*) { ++count; }
};

// Walkers scattered around a centre for the free-place and moving-target tests.
struct CWalkerLayout {
    const char* name;
    C2DVector centre;
    int walkers;
    float standSpread;   // walkers stand this far each way from the centre
    float targetSpread;  // and head this far each way from it
    int standing = 0;    // walkers whose target is where they stand
    int still = 0;       // entities that do not move, besides the walkers
};

// Repeatable offsets in -spread .. spread.
class CSpreadDraw {
public:
    explicit CSpreadDraw(uint32_t seed) : m_seed(seed) {}
    float operator()(float spread) {
        m_seed = m_seed * 1664525u + 1013904223u;
        return (static_cast<float>(m_seed >> 8) / 16777216.0f * 2.0f - 1.0f) * spread;
    }

private:
    uint32_t m_seed;
};

// A world on a 64 x 64 map whose entities block its landscape.
class LandscapeLink : public LiveWorldTest {
protected:
    EGL::CGLELandscape& Land() { return *m_world->GetLandscape(); }
    bool Blocked(float x, float y) { return Land().IsPositionBlocked({x, y}, CGrid::Blocked); }

    // A type blocking the rectangle (-150, -150) .. (150, 150) around the entity: 3 x 3 cells.
    uint32_t BuildingType(int32_t accessCategory = 3) {
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->maxHealth = 100;
        props->accessCategory = accessCategory;
        props->blockingArea = {{{-150.0f, -150.0f}, {150.0f, 150.0f}}};
        return AddType(std::move(props));
    }
    uint32_t PointsType(int32_t points, float snapTolerance) {
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->maxHealth = 100;
        props->numBlockedPoints = points;
        props->snapTolerance = snapTolerance;
        return AddType(std::move(props));
    }
    uint32_t WalkerType(bool canDrown) {
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->entityClass = EGL::CMovingEntity::ClassId;
        props->maxHealth = 100;
        props->canDrown = canDrown;
        return AddType(std::move(props));
    }
    // Puts low-resolution cell (5, 5) (cells 20..23) under water and blocks it.
    void Flood() {
        m_world->GetTerrainLowRes()->SetWaterLevel(5, 5, 2500);
        Land().UpdateTerrainBlocking(20, 20, 24, 24, false);
    }
};

TEST_F(LandscapeLink, TheWorldInstallsTheLandscapeForEntitiesUntilItGoes) {
    EGL::IEntityLandscape& land = EGL::GetEntityLandscape();
    // The map's border is blocked; the flat stand-in blocks nothing.
    EXPECT_TRUE(land.IsBlockedForWalking({0.0f, 3000.0f}));
    EXPECT_FALSE(land.IsBlockedForWalking({3000.0f, 3000.0f}));
    EXPECT_EQ(land.GetSector({3000.0f, 3000.0f}), static_cast<int32_t>(Land().GetSectorAt({3000.0f, 3000.0f})));
    m_world->GetTerrainHiRes()->SetHeight(12, 7, 1234);
    EXPECT_EQ(land.GetTerrainHeight(12, 7), 1234.0f);
    EXPECT_EQ(land.GetTerrainHeight(13, 7), 2000.0f);
    EXPECT_EQ(land.GetTerrainHeight(-50, 7000), land.GetTerrainHeight(-1, 64));  // border nodes
    // A new map takes over.
    m_world->NewMap(32, 32);
    EXPECT_TRUE(EGL::GetEntityLandscape().IsBlockedForWalking({4000.0f, 1000.0f}));  // off the new map
    EGL::IGLEGameLogic::Release(m_world);
    m_world = nullptr;
    EXPECT_FALSE(EGL::GetEntityLandscape().IsBlockedForWalking({0.0f, 3000.0f}));
}

TEST_F(LandscapeLink, ABlockingAreaGoesWithTheEntityAndLeavesNothingBehind) {
    EGL::CGLEEntity& building = Entity(Create(BuildingType(), 1, -1, {3000.0f, 3000.0f}));
    EXPECT_TRUE(Blocked(2900.0f, 2900.0f));
    EXPECT_TRUE(Blocked(3100.0f, 3100.0f));
    EXPECT_FALSE(Blocked(3300.0f, 3000.0f));
    EXPECT_FALSE(Land().IsEntityTypePlaceable(building.GetType(), {3100.0f, 3000.0f}, 0.0f, CGrid::Blocked));
    // Moving removes the old blocking (the world's re-application around it skips the entity).
    building.SetPosition({1500.0f, 1500.0f});
    EXPECT_FALSE(Blocked(2900.0f, 2900.0f));
    EXPECT_FALSE(Blocked(3000.0f, 3000.0f));
    EXPECT_TRUE(Blocked(1400.0f, 1600.0f));
    building.SetOrientation(0.5f);
    EXPECT_TRUE(Blocked(1500.0f, 1500.0f));
    building.Kill(false);
    EXPECT_FALSE(Blocked(1500.0f, 1500.0f));
    EXPECT_FALSE(Blocked(1400.0f, 1600.0f));
}

TEST_F(LandscapeLink, BlockedPointsAreSnappedAndBlockedCellByCell) {
    struct Row {
        int32_t points;
        float tolerance;
        C2DVector position;
        C2DVector snapped;
        std::vector<C2DVector> cells;
    };
    const Row rows[] = {
        {1, 0.0f, {1020.0f, 980.0f}, {1000.0f, 1000.0f}, {{1000.0f, 1000.0f}}},
        {1, 30.0f, {1020.0f, 980.0f}, {1020.0f, 980.0f}, {{1000.0f, 1000.0f}}},
        {2, 0.0f, {1020.0f, 1020.0f}, {1050.0f, 1050.0f},
         {{1000.0f, 1000.0f}, {1100.0f, 1000.0f}, {1000.0f, 1100.0f}, {1100.0f, 1100.0f}}},
        {3, 10.0f, {1030.0f, 1000.0f}, {1010.0f, 1000.0f},
         {{900.0f, 900.0f}, {1100.0f, 900.0f}, {1000.0f, 1000.0f}, {900.0f, 1100.0f}, {1100.0f, 1100.0f}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.points);
        EGL::CGLEEntity& entity = Entity(Create(PointsType(row.points, row.tolerance), 1, -1, row.position));
        EXPECT_FLOAT_EQ(entity.GetPosition().x, row.snapped.x);
        EXPECT_FLOAT_EQ(entity.GetPosition().y, row.snapped.y);
        for (const C2DVector& cell : row.cells)
            EXPECT_TRUE(Blocked(cell.x, cell.y)) << cell.x << " " << cell.y;
        EXPECT_FALSE(Blocked(1300.0f, 1000.0f));
        entity.Kill(false);
        for (const C2DVector& cell : row.cells)
            EXPECT_FALSE(Blocked(cell.x, cell.y)) << cell.x << " " << cell.y;
    }
}

TEST_F(LandscapeLink, RebuildsReapplyTheBlockingOfTheEntitiesAround) {
    Entity(Create(BuildingType(3), 1, -1, {2000.0f, 2000.0f}));       // region (0, 0)
    Entity(Create(BuildingType(0), 1, -1, {2500.0f, 2500.0f}));       // region (0, 0), no access category
    Entity(Create(BuildingType(3), 1, -1, {5000.0f, 5000.0f}));       // region (1, 1)
    Entity(Create(BuildingType(6), 1, -1, {3400.0f, 1000.0f}));       // region (1, 0)
    Land().RebuildBlocking(true);
    for (float p : {2000.0f, 2500.0f, 5000.0f})
        EXPECT_TRUE(Blocked(p, p)) << p;
    EXPECT_TRUE(Blocked(3400.0f, 1000.0f));
    // Terrain only, then an area in region (0, 0): only that region's entities come back.
    Land().ResetTerrainBlocking(true);
    Land().ResetAreaBlocking({4, 4}, {8, 8});
    EXPECT_TRUE(Blocked(2000.0f, 2000.0f));
    EXPECT_FALSE(Blocked(2500.0f, 2500.0f));
    EXPECT_FALSE(Blocked(5000.0f, 5000.0f));
    EXPECT_FALSE(Blocked(3400.0f, 1000.0f));
    Land().ResetTerrainBlocking(true);
    // Cells 40..43 reach region columns 0 and 1 of row 0.
    Land().ResetAreaBlocking({40, 4}, {44, 8});
    EXPECT_TRUE(Blocked(2000.0f, 2000.0f));
    EXPECT_TRUE(Blocked(3400.0f, 1000.0f));
    EXPECT_FALSE(Blocked(5000.0f, 5000.0f));
    // Around a point: within the radius only.
    Land().ResetTerrainBlocking(true);
    Land().UpdateBlockingAround({4800.0f, 4800.0f}, 500.0f);
    EXPECT_TRUE(Blocked(5000.0f, 5000.0f));
    EXPECT_FALSE(Blocked(2000.0f, 2000.0f));
}

TEST_F(LandscapeLink, FreePositionsKeepClearOfOtherWalkersTargets) {
    auto& walker = dynamic_cast<EGL::CMovingEntity&>(Entity(Create(WalkerType(false), 1, -1, {1500.0f, 1000.0f})));
    walker.SetTargetPosition({1000.0f, 1000.0f});
    const C2DVector next = Land().FindFreePosition({1000.0f, 1000.0f}, CGrid::Blocked, nullptr);
    // The first cell of the first ring.
    EXPECT_EQ(next.x, 900.0f);
    EXPECT_EQ(next.y, 1100.0f);
    // The walker itself may take its target.
    const C2DVector own = Land().FindFreePosition({1000.0f, 1000.0f}, CGrid::Blocked, &walker);
    EXPECT_EQ(own.x, 1000.0f);
    EXPECT_EQ(own.y, 1000.0f);
    // Walkers farther than 4000 from the cell are not asked.
    walker.SetPosition({5800.0f, 5800.0f});
    const C2DVector far = Land().FindFreePosition({1000.0f, 1000.0f}, CGrid::Blocked, nullptr);
    EXPECT_EQ(far.x, 1000.0f);
    EXPECT_EQ(far.y, 1000.0f);
}

// Walkers just within and just beyond 4000 of the cell in eight directions,
// from a cell near a region corner, so that they stand in several regions.
TEST_F(LandscapeLink, FreePositionsSeeWalkersUpTo4000AwayInEveryRegionAround) {
    m_world->NewMap(320, 320);
    const C2DVector cell{9700.0f, 9700.0f};
    const uint32_t type = WalkerType(false);
    const float diagonal = 0.70710678f;
    const C2DVector directions[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {diagonal, diagonal}, {-diagonal, diagonal},
                                    {diagonal, -diagonal}, {-diagonal, -diagonal}};
    for (const C2DVector& direction : directions) {
        for (const float distance : {3990.0f, 4010.0f}) {
            const C2DVector at{cell.x + distance * direction.x, cell.y + distance * direction.y};
            auto& walker = dynamic_cast<EGL::CMovingEntity&>(Entity(Create(type, 1, -1, at)));
            walker.SetTargetPosition(cell);
            const C2DVector found = Land().FindFreePosition(cell, CGrid::Blocked, nullptr);
            const bool taken = found.x != cell.x || found.y != cell.y;
            EXPECT_EQ(taken, distance < 4000.0f) << "walker at (" << at.x << ", " << at.y << ")";
            walker.Kill(false);
            Ticks(1);
        }
    }
}

// A search gathers the walkers once around its first cell; every later cell,
// near or beyond the gathered reach, must get the answer it gets alone.
TEST_F(LandscapeLink, FreePositionSearchesAnswerEveryCellAsAskedAlone) {
    m_world->NewMap(320, 320);
    // A region corner, a region's middle, the map's edge, more walkers than a search gathers,
    // and walkers whose targets are near but who stand far.
    const CWalkerLayout layouts[] = {
        {"corner", {9600.0f, 9600.0f}, 60, 4600.0f, 700.0f},
        {"middle", {11200.0f, 4800.0f}, 40, 4200.0f, 500.0f},
        {"edge", {200.0f, 16000.0f}, 40, 4600.0f, 700.0f},
        {"crowd", {9600.0f, 9600.0f}, EGL::CMovingTargetCache::Capacity + 40, 600.0f, 250.0f},
        // Heading here from near and far: most stand beyond any cell's range.
        {"from afar", {9600.0f, 9600.0f}, 80, 9000.0f, 500.0f},
    };
    const auto& link = dynamic_cast<const EGL::ILandscapeEntities&>(EGL::GetEntityLandscape());
    CSpreadDraw draw(12345u);
    const uint32_t type = WalkerType(false);
    for (const CWalkerLayout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        std::vector<uint32_t> walkers;
        for (int i = 0; i < layout.walkers; ++i) {
            // On the map: a walker off it is not filed.
            const C2DVector at{std::clamp(layout.centre.x + draw(layout.standSpread), 100.0f, 31900.0f),
                               std::clamp(layout.centre.y + draw(layout.standSpread), 100.0f, 31900.0f)};
            walkers.push_back(Create(type, 1, -1, at));
            auto& walker = dynamic_cast<EGL::CMovingEntity&>(Entity(walkers.back()));
            walker.SetTargetPosition({layout.centre.x + draw(layout.targetSpread),
                                      layout.centre.y + draw(layout.targetSpread)});
        }
        // The centre first, as a search asks, then the cells up to 800 away each way.
        std::vector<C2DVector> cells{layout.centre};
        for (int dy = -8; dy <= 8; ++dy)
            for (int dx = -8; dx <= 8; ++dx)
                if (dx != 0 || dy != 0)
                    cells.push_back({layout.centre.x + 100.0f * static_cast<float>(dx),
                                     layout.centre.y + 100.0f * static_cast<float>(dy)});
        int near = 0;
        const EGL::CGLEEntity* const excepts[] = {nullptr, &Entity(walkers[0])};
        for (const EGL::CGLEEntity* except : excepts) {
            EGL::CMovingTargetCache cache;
            for (const C2DVector& cell : cells) {
                const bool alone = link.IsMovingTargetNear(cell, 10000.0f, except);
                EXPECT_EQ(link.IsMovingTargetNearCached(cell, 10000.0f, except, cache), alone)
                    << "cell (" << cell.x << ", " << cell.y << ")";
                near += alone ? 1 : 0;
            }
        }
        // Both answers occur.
        EXPECT_GT(near, 0);
        EXPECT_LT(near, 2 * static_cast<int>(cells.size()));
        for (uint32_t id : walkers)
            Entity(id).Kill(false);
        Ticks(1);
    }
}

// Both moving-target tests against a count over every walker of the layout:
// walkers heading near and far, walkers standing on their target, entities
// that do not move, region corners and the map's edge, with and without the
// entity the search leaves out; asked again after the walkers moved across
// regions and took new targets.
TEST_F(LandscapeLink, MovingTargetTestsMatchACountOverEveryWalker) {
    m_world->NewMap(320, 320);
    const CWalkerLayout layouts[] = {
        {"region corner", {9600.0f, 9600.0f}, 120, 5000.0f, 900.0f, 20, 30},
        {"region middle", {11200.0f, 4800.0f}, 80, 4500.0f, 600.0f, 10, 10},
        {"region edge", {6400.0f, 17000.0f}, 80, 4500.0f, 1500.0f, 30, 0},
        {"map edge", {150.0f, 150.0f}, 60, 4400.0f, 400.0f, 10, 10},
        {"far targets", {16000.0f, 16000.0f}, 80, 4200.0f, 6000.0f, 0, 20},
    };
    const float radii[] = {1.0f, 100.0f, 350.0f};
    const auto& link = dynamic_cast<const EGL::ILandscapeEntities&>(EGL::GetEntityLandscape());
    CSpreadDraw draw(2024u);
    const auto onMap = [](float v) { return std::clamp(v, 50.0f, 31950.0f); };
    const uint32_t walkerType = WalkerType(false);
    const uint32_t stillType = AddType();
    int leftOutDecides = 0;
    for (const CWalkerLayout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        std::vector<uint32_t> ids;
        std::vector<EGL::CMovingEntity*> walkers;
        for (int i = 0; i < layout.walkers + layout.still; ++i) {
            const C2DVector at{onMap(layout.centre.x + draw(layout.standSpread)),
                               onMap(layout.centre.y + draw(layout.standSpread))};
            ids.push_back(Create(i < layout.walkers ? walkerType : stillType, 1, -1, at));
            if (i < layout.walkers)
                walkers.push_back(&dynamic_cast<EGL::CMovingEntity&>(Entity(ids.back())));
        }
        const EGL::CMovingEntity* leftOut = walkers[static_cast<size_t>(layout.standing)];
        int near = 0;
        int asked = 0;
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round == 0 ? "placed" : "moved");
            for (int i = layout.standing; i < layout.walkers; ++i) {
                if (round == 1 && i % 2 == 0)
                    continue;
                walkers[static_cast<size_t>(i)]->SetTargetPosition(
                    {layout.centre.x + draw(layout.targetSpread), layout.centre.y + draw(layout.targetSpread)});
            }
            // Random points, the walkers' targets and the left-out walker's own.
            std::vector<C2DVector> points{leftOut->GetTargetPosition()};
            for (int i = 0; i < 120; ++i)
                points.push_back({onMap(layout.centre.x + draw(1200.0f)), onMap(layout.centre.y + draw(1200.0f))});
            for (size_t i = 0; i < walkers.size(); i += 7)
                points.push_back(walkers[i]->GetTargetPosition());
            for (const float radius : radii) {
                const float radiusSquared = radius * radius;
                const auto count = [&](const C2DVector& point, const EGL::CGLEEntity* except) {
                    return std::any_of(walkers.begin(), walkers.end(), [&](const EGL::CMovingEntity* walker) {
                        return walker != except &&
                               walker->GetPosition().DistanceSquared(point) <= 4000.0f * 4000.0f &&
                               walker->GetTargetPosition().DistanceSquared(point) < radiusSquared;
                    });
                };
                for (const EGL::CGLEEntity* except : {static_cast<const EGL::CGLEEntity*>(nullptr),
                                                      static_cast<const EGL::CGLEEntity*>(leftOut)}) {
                    EGL::CMovingTargetCache cache;
                    for (const C2DVector& point : points) {
                        const bool counted = count(point, except);
                        EXPECT_EQ(link.IsMovingTargetNear(point, radiusSquared, except), counted)
                            << "point (" << point.x << ", " << point.y << "), radius " << radius;
                        EXPECT_EQ(link.IsMovingTargetNearCached(point, radiusSquared, except, cache), counted)
                            << "point (" << point.x << ", " << point.y << "), radius " << radius;
                        near += counted ? 1 : 0;
                        ++asked;
                        leftOutDecides += except && counted != count(point, nullptr) ? 1 : 0;
                    }
                }
            }
            // Across regions and back onto the map.
            for (EGL::CMovingEntity* walker : walkers)
                walker->SetPosition({onMap(walker->GetPosition().x + draw(3200.0f)),
                                     onMap(walker->GetPosition().y + draw(3200.0f))});
        }
        // Both answers occur.
        EXPECT_GT(near, 0);
        EXPECT_LT(near, asked);
        for (uint32_t id : ids)
            Entity(id).Kill(false);
        Ticks(1);
    }
    // Leaving the entity out changed some answer.
    EXPECT_GT(leftOutDecides, 0);
}

TEST_F(LandscapeLink, AWalkerThatCanDrownDrownsOnABlockedCellUnderWater) {
    Flood();
    ASSERT_TRUE(Land().IsBlockedUnderWater({2100.0f, 2100.0f}));
    CFeedback feedback;
    EGL::CGlobalEventPoster::GetInstance().AddListener(&feedback);
    EGL::CGLEEntity& swimmer = Entity(Create(WalkerType(true), 2, -1, {2100.0f, 2100.0f}));
    EGL::CGLEEntity& dying = Entity(Create(WalkerType(true), 2, -1, {2200.0f, 2100.0f}));
    EGL::CGLEEntity& floater = Entity(Create(WalkerType(false), 2, -1, {2100.0f, 2200.0f}));
    EGL::CGLEEntity& dry = Entity(Create(WalkerType(true), 2, -1, {3000.0f, 3000.0f}));
    dying.SetEntityState(EGL::CGLEEntity::StateDying);
    CSeen seen;
    swimmer.AddEventHandler(EGL::EventId::HealthReachedZero,
                            new EGL::TEventHandler<0, QN::CEvent, CSeen>(&seen, &CSeen::OnEvent));
    Ticks(1);
    EGL::CGlobalEventPoster::GetInstance().RemoveListener(&feedback);
    EXPECT_EQ(swimmer.GetHealth(), 0);
    EXPECT_EQ(seen.count, 1);
    EXPECT_EQ(feedback.eventIds, std::vector<uint32_t>{EGL::FeedbackEvents::Simple});
    EXPECT_EQ(feedback.reasons, std::vector<uint32_t>{4});
    for (EGL::CGLEEntity* alive : {&dying, &floater, &dry})
        EXPECT_EQ(alive->GetHealth(), 100);
    EXPECT_TRUE(swimmer.IsInWater());
    EXPECT_FALSE(dry.IsInWater());
}

TEST_F(LandscapeLink, PushingAwayFromBlockedCellsKillsOnlyTheStuckOnDryLand) {
    Flood();
    struct Row {
        C2DVector position;
        bool pushed;
        bool killed;
    };
    // The flooded cells 20..23 are blocked, and the building's cells 39..41.
    Create(BuildingType(), 1, -1, {4000.0f, 4000.0f});
    const Row rows[] = {
        {{2130.0f, 2130.0f}, false, false},  // stuck in water: kept
        {{2340.0f, 2170.0f}, true, false},   // to (2355, 2170): free
        {{4010.0f, 4010.0f}, false, true},   // stuck in the building
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.position.x);
        const uint32_t id = Create(WalkerType(false), 1, -1, row.position);
        EXPECT_EQ(Entity(id).PushAwayFromBlockedCells(true), row.pushed);
        EXPECT_EQ(EGL::GetEntityByID(id) == nullptr, row.killed);
    }
}

}  // namespace

}  // namespace EngineTest
