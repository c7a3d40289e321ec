/*
 * Checks how a game world builds its landscape from the terrain and water tables, passes blocking
 * on to it and clears the landscape extents at its end. The fixture creates a world without a map,
 * so the landscape is null until a test calls NewMap. GetLandscapeExtents is asked without naming
 * a world, which is why its value after Release matters.
 */
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"

#include "LandscapeTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using EGL::CGrid;

class WorldLandscape : public testing::Test {
protected:
    void SetUp() override {
        // Type 5 is the one terrain type given walk blocking here; the tests paint it to make
        // blocked ground.
        m_terrainTypes[5].blocksWalking = 1;
        EGL::CGLEGameLogicParams params;
        params.terrainTypeProps = m_terrainTypes.data();
        params.waterTypeProps = m_waterTypes.data();
        m_world = EGL::CGLEGameLogic::Create(params);
        ASSERT_NE(m_world, nullptr);
    }
    void TearDown() override { EGL::IGLEGameLogic::Release(m_world); }

    std::array<EGL::CTerrainTypeLogicProps, EGL::TerrainTypeCount> m_terrainTypes{};
    std::array<uint8_t, EGL::WaterTypeCount> m_waterTypes{};
    EGL::CGLEGameLogic* m_world = nullptr;
};

TEST_F(WorldLandscape, NewMapMakesTheLandscapeWithItsTerrains) {
    EXPECT_EQ(m_world->GetLandscape(), nullptr);
    EXPECT_EQ(m_world->GetTerrainHiRes(), nullptr);
    m_world->NewMap(129, 97);
    EGL::CGLELandscape* landscape = m_world->GetLandscape();
    ASSERT_NE(landscape, nullptr);
    EXPECT_EQ(m_world->GetTerrainHiRes()->GetSizeX(), 129u);
    // One low-res step spans four hi-res cells: (97 - 1) / 4 + 1 = 25.
    EXPECT_EQ(m_world->GetTerrainLowRes()->GetSizeY(), 25u);
    EXPECT_EQ(EGL::GetLandscapeExtents().cellsY, 97);
    // The reset and the tiling's build leave the grid's border blocked.
    EXPECT_TRUE(landscape->IsPositionBlocked({0.0f, 5000.0f}, CGrid::Blocked));
    EXPECT_FALSE(landscape->IsPositionBlocked({5000.0f, 5000.0f}, CGrid::Blocked));
    EXPECT_TRUE(landscape->IsPositionBlocked({5000.0f, 11000.0f}, CGrid::Blocked));  // below the map
    // The world's terrain-type table reaches the landscape.
    m_world->GetTerrainLowRes()->SetTerrainType(10, 10, 5);
    // Low-res node 10 begins at hi-res cell 40, or 4000 at 100 units a cell, so 4100 lies on the
    // painted terrain.
    EXPECT_TRUE(landscape->IsPositionBlocked({4100.0f, 4100.0f}, CGrid::Blocked));
    m_world->NewMap(832, 64);
    EXPECT_EQ(m_world->GetLandscape(), landscape);
    m_world->NewMap(0, 64);
    EXPECT_EQ(m_world->GetLandscape(), landscape);
}

TEST_F(WorldLandscape, RemovedBlockingUpdatesTheBlockingAroundIt) {
    m_world->NewMap(129, 129);
    EGL::CGLELandscape* landscape = m_world->GetLandscape();
    LandscapeTest::CFakeEntities entities;
    landscape->SetEntities(&entities);
    m_world->GetTerrainLowRes()->SetTerrainType(10, 10, 5);
    // Painting the terrain may have written entries of its own; only those of the set and clear
    // below are to be compared.
    entities.journal.clear();
    const std::vector<EGL::CLandscapeRect> rects = {{{-300.0f, -300.0f}, {300.0f, 300.0f}}};
    // An entity's blocking over the blocked terrain goes: the terrain's blocking comes back.
    landscape->SetBlockingRects({4000.0f, 4000.0f}, rects, 0.0f, CGrid::Blocked);
    landscape->ClearBlockingRects({4000.0f, 4000.0f}, rects, 0.0f, CGrid::Blocked);
    EXPECT_TRUE(landscape->IsPositionBlocked({4100.0f, 4100.0f}, CGrid::Blocked));
    // 3800 is inside the removed rectangle (3700 to 4300) but short of the painted terrain at
    // 4000, so nothing blocks it any more.
    EXPECT_FALSE(landscape->IsPositionBlocked({3800.0f, 3800.0f}, CGrid::Blocked));
    EXPECT_EQ(entities.journal, (std::vector<std::string>{"around 4000 4000 3000"}));
    // The fake is a local and dies before TearDown releases the world, so the landscape must let
    // go of it here.
    landscape->SetEntities(nullptr);
}

TEST_F(WorldLandscape, TheWorldsEndClearsTheExtents) {
    m_world->NewMap(65, 65);
    EGL::IGLEGameLogic::Release(m_world);
    // TearDown still runs Release on this pointer; left set, it would release the same world
    // twice.
    m_world = nullptr;
    EXPECT_EQ(EGL::GetLandscapeExtents().cellsX, -1);
}

}  // namespace
