/*
 * Checks that the terrain display gives read access to the landscape's grids through views of
 * heights, low-resolution cells, vertex colours and blocking flags, and passes on the grids'
 * change records. Values are written through the grids and read back through the views, with the
 * grids' own getters as the measure, also for nodes off the map. The display is reached through a
 * world that has a map, or built directly over loose grids, some of which may be absent.
 */
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TerrainDisplay.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/engine/TerrainVertexColors.h"
#include "logic/interfaces/TerrainChangeRecord.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Nodes on the border, inside and at the far edges of a 33 x 17 map.
constexpr int32_t Nodes[][2] = {{-1, -1}, {0, 0}, {5, 3}, {32, 16}, {33, 17}, {-1, 17}, {33, -1}};

// The world starts without a map, so a test has to call NewMap before it asks for the landscape or
// the display.
class TerrainDisplay : public testing::Test {
protected:
    void SetUp() override {
        m_world = EGL::CGLEGameLogic::Create({});
        ASSERT_NE(m_world, nullptr);
    }
    void TearDown() override { EGL::IGLEGameLogic::Release(m_world); }

    EGL::CGLEGameLogic* m_world = nullptr;
};

TEST_F(TerrainDisplay, ViewsReadWhatTheLandscapesGridsHold) {
    EXPECT_EQ(m_world->GetTerrainDisplay(), nullptr);
    m_world->NewMap(33, 17);
    EGL::ITerrainDisplay* terrain = m_world->GetTerrainDisplay();
    ASSERT_NE(terrain, nullptr);
    EGL::CGLELandscape& landscape = *m_world->GetLandscape();
    EGL::CGLETerrainHiRes& hiRes = landscape.GetTerrainHiRes();
    EGL::CGLETerrainLowRes& lowRes = landscape.GetTerrainLowRes();
    EGL::CTerrainVertexColors& colors = landscape.GetVertexColors();
    int32_t n = 0;
    for (const auto& [x, y] : Nodes) {
        // The counter goes up here and is used again for the colour, so the first node gets height
        // 3007 and colour 0x00102031. Distinct values make a view that reads the wrong node fail.
        hiRes.SetHeight(x, y, static_cast<uint16_t>(3000 + 7 * ++n));
        colors.SetColor(x, y, 0x00102030u + static_cast<uint32_t>(n));
    }
    lowRes.SetTerrainType(2, 1, 9);
    lowRes.SetWaterType(2, 1, 0x2A);
    // 40000 does not fit a signed 16-bit number, so a view that treated the level as signed would
    // fail.
    lowRes.SetWaterLevel(2, 1, 40000);
    landscape.GetGrid().SetFlags(4, 6, EGL::CGrid::ForcedWalkable | EGL::CGrid::Steep);

    const EGL::STerrainHeightsView heights = terrain->GetHeights();
    const EGL::STerrainLowResView cells = terrain->GetLowRes();
    const EGL::SVertexColorsView colorView = terrain->GetVertexColors();
    const EGL::SBlockingView blocking = terrain->GetBlocking();
    ASSERT_FALSE(heights.IsEmpty() || cells.IsEmpty() || colorView.IsEmpty() || blocking.IsEmpty());
    EXPECT_EQ(heights.sizeX, 33u);
    EXPECT_EQ(heights.sizeY, 17u);
    for (const auto& [x, y] : Nodes) {
        SCOPED_TRACE(testing::Message() << x << ", " << y);
        // Compared with the grid and not with the written number, so the view must agree also
        // where a node lies off the map.
        EXPECT_EQ(heights.GetHeight(x, y), hiRes.GetHeight(x, y));
        EXPECT_EQ(heights.IsOnHiRes(x, y), hiRes.IsOnHiRes(x, y));
        EXPECT_EQ(colorView.GetColor(x, y), colors.GetColor(x, y));
        EXPECT_EQ(blocking.Get(x, y), landscape.GetGrid().Get(x, y));
        // A cell is four nodes wide, and integer division rounds toward zero: node -1 falls into
        // cell 0 and node 33 into cell 8.
        const int32_t cx = x / 4, cy = y / 4;
        EXPECT_EQ(cells.GetCell(cx, cy), lowRes.GetCell(cx, cy));
        EXPECT_EQ(cells.IsOnLowRes(cx, cy), lowRes.IsOnLowRes(cx, cy));
    }
    EXPECT_EQ(cells.GetTerrainType(2, 1), 9);
    EXPECT_EQ(cells.GetWaterType(2, 1), 0x2A);
    EXPECT_EQ(cells.GetWaterLevel(2, 1), 40000);
    // Written with the grid's flags and read with the view's own, so the two sets of constants
    // must keep the same values.
    EXPECT_EQ(blocking.Get(4, 6), EGL::SBlockingView::ForcedWalkable | EGL::SBlockingView::Steep);
    EXPECT_EQ(blocking.Get(-1, 0), 0);
    // Outside the grid a colour reads as Neutral, while blocking reads as 0.
    EXPECT_EQ(colorView.GetColor(34, 0), EGL::SVertexColorsView::Neutral);

    // The addresses are compared because the display must pass on the grids' own records and not
    // copies of them.
    EXPECT_EQ(terrain->GetHeightChanges(), &hiRes.GetChanges());
    EXPECT_EQ(terrain->GetTerrainTypeChanges(), &lowRes.GetTerrainTypeChanges());
    EXPECT_EQ(terrain->GetWaterLevelChanges(), &lowRes.GetWaterLevelChanges());
    EXPECT_EQ(terrain->GetWaterTypeChanges(), &lowRes.GetWaterTypeChanges());
    EXPECT_EQ(terrain->GetColorChanges(), &colors.GetChanges());
}

TEST_F(TerrainDisplay, FollowsTheGridsTheLandscapeIsGiven) {
    m_world->NewMap(33, 17);
    EGL::ITerrainDisplay* terrain = m_world->GetTerrainDisplay();
    EGL::CGLELandscape& landscape = *m_world->GetLandscape();
    auto hiRes = std::make_unique<EGL::CGLETerrainHiRes>(65u, 65u);
    hiRes->SetHeight(10, 20, 1234);
    // The two sizes go together: 65 nodes in steps of four give 64 / 4 + 1 = 17 cells. Both grids
    // move into the landscape, so from here on they are reached through it.
    ASSERT_TRUE(landscape.SetTerrain(std::move(hiRes), std::make_unique<EGL::CGLETerrainLowRes>(17u, 17u)));
    // The display object stays the same when the grids change, so its pointer can be kept. The
    // views are fetched anew and show the width going from 33 to 65.
    ASSERT_EQ(m_world->GetTerrainDisplay(), terrain);
    EXPECT_EQ(terrain->GetHeights().sizeX, 65u);
    EXPECT_EQ(terrain->GetHeights().GetHeight(10, 20), 1234);
    EXPECT_EQ(terrain->GetLowRes().sizeY, 17u);
    EXPECT_EQ(terrain->GetBlocking().size, landscape.GetGrid().GetSize());
    EXPECT_EQ(terrain->GetHeightChanges(), &landscape.GetTerrainHiRes().GetChanges());
}

TEST(TerrainDisplayOverLooseGrids, AbsentGridsGiveEmptyViewsAndNoRecords) {
    EGL::CGLETerrainHiRes hiRes(5, 5);
    // Only one grid is named in the initializer, so the remaining pointers are null.
    EGL::CTerrainDisplay terrain({.hiRes = &hiRes});
    EXPECT_FALSE(terrain.GetHeights().IsEmpty());
    EXPECT_TRUE(terrain.GetLowRes().IsEmpty());
    EXPECT_TRUE(terrain.GetBlocking().IsEmpty());
    const EGL::SVertexColorsView colors = terrain.GetVertexColors();
    EXPECT_TRUE(colors.IsEmpty());
    // Even an empty view answers a read, with Neutral, so a caller need not test it first.
    EXPECT_EQ(colors.GetColor(0, 0), EGL::SVertexColorsView::Neutral);
    EXPECT_EQ(terrain.GetHeightChanges(), &hiRes.GetChanges());
    EXPECT_EQ(terrain.GetTerrainTypeChanges(), nullptr);
    EXPECT_EQ(terrain.GetWaterLevelChanges(), nullptr);
    EXPECT_EQ(terrain.GetWaterTypeChanges(), nullptr);
    EXPECT_EQ(terrain.GetColorChanges(), nullptr);

    // A grid without nodes gives an empty view too.
    EGL::CGLETerrainHiRes none;
    EXPECT_TRUE(EGL::CTerrainDisplay({.hiRes = &none}).GetHeights().IsEmpty());
}

}  // namespace
