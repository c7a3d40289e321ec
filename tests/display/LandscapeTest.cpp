/*
 * Checks the heights and the picking that ED::CLandscape answers over small hand-made terrains
 * with known values at chosen nodes. LandscapeWorld builds the grids, a second water layer and a
 * terrain that points at them, and the two parameterised fixtures lay a landscape over it. One
 * table feeds positions to the three height queries. The other turns a segment into a RayCamera,
 * so that PickSurface runs along a path known in advance. Separate tests cover sizes, absent
 * inputs and the terrain taken from the logic engine.
 */
#include "display/Landscape.h"

#include "display/GlobalsLogic.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/TerrainDisplay.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/world/AsciiWorld.h"
#include "render/core/RwCamera.h"
#include "render/core/RwRaster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// A map of 8 x 8 cells (9 x 9 nodes, 800 x 800 world units), ground 2000:
// - cell (1, 1) has the corners h00 1000, h10 1200, h01 1400, h11 1800;
// - node (0, 0) is 300 and node (8, 1) 2500, to tell the edges apart;
// - a ridge of 3000 on node columns 2 and 3, rows 3 to 5;
// - water 1500, but 900 on low-resolution node (1, 0) and 2500 on (0, 0);
// - cell (6, 2) has blocking bit 2, and the second layer holds 700 under
//   low-resolution node (1, 0) and 3000 under (0, 0).
class LandscapeWorld {
public:
    // Three low-resolution nodes span the same 800 units as nine high-resolution ones, so one
    // low-resolution step covers 400 units, or four cells.
    LandscapeWorld() : hiRes(9, 9), lowRes(3, 3), blocking(9) {
        hiRes.SetHeight(1, 1, 1000);
        hiRes.SetHeight(2, 1, 1200);
        hiRes.SetHeight(1, 2, 1400);
        hiRes.SetHeight(2, 2, 1800);
        hiRes.SetHeight(0, 0, 300);
        hiRes.SetHeight(8, 1, 2500);
        for (int32_t y = 3; y <= 5; ++y) {
            hiRes.SetHeight(2, y, 3000);
            hiRes.SetHeight(3, y, 3000);
        }
        lowRes.SetWaterLevel(1, 0, 900);
        lowRes.SetWaterLevel(0, 0, 2500);
        blocking.SetFlags(6, 2, 2);
        // Sized by the total dimensions because SecondLayerIndex uses GetTotalSizeX as its row
        // length; if the two disagreed, the values below would land on other nodes.
        secondLayer.assign(static_cast<size_t>(lowRes.GetTotalSizeX()) * lowRes.GetTotalSizeY(), 0);
        secondLayer[SecondLayerIndex(1, 0)] = 700;
        secondLayer[SecondLayerIndex(0, 0)] = 3000;
    }

    // A border node precedes the first row and column, so node (1, 0) is in row 1, column 2, at
    // index GetTotalSizeX() + 2.
    size_t SecondLayerIndex(int32_t nx, int32_t ny) const {
        return static_cast<size_t>(ny + 1) * lowRes.GetTotalSizeX() + static_cast<size_t>(nx + 1);
    }

    EGL::CGLETerrainHiRes hiRes;
    EGL::CGLETerrainLowRes lowRes;
    EGL::CGrid blocking;
    std::vector<int32_t> secondLayer;
    // Holds the addresses of the three grids above. A copied LandscapeWorld would therefore still
    // point at the grids of its source.
    EGL::CTerrainDisplay terrain{{.hiRes = &hiRes, .lowRes = &lowRes, .blocking = &blocking}};
};

enum class Height { Terrain, Water, Surface };

struct HeightCase {
    const char* name;
    Height kind;
    float x;
    float y;
    float expected;
};

class LandscapeHeights : public testing::TestWithParam<HeightCase> {
protected:
    LandscapeWorld world;
    // Built after world, whose constructor has by then filled the heights and the second layer.
    ED::CLandscape landscape{world.terrain, world.secondLayer};
};

TEST_P(LandscapeHeights, AnswerTheHeightAtThePosition) {
    const HeightCase& c = GetParam();
    float height = 0.0f;
    switch (c.kind) {
    case Height::Terrain: height = landscape.GetTerrainHeight(c.x, c.y); break;
    case Height::Water: height = landscape.GetWaterHeight(c.x, c.y); break;
    case Height::Surface: height = landscape.GetSurfaceHeight(c.x, c.y); break;
    }
    EXPECT_NEAR(height, c.expected, 0.01f);
}

// As a position it ends on node (0, 0), so its case expects that node's 300; the zero in the
// case's name is the position, not the height.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// In cell (1, 1), offsets adding up to at most 100 start from h00: (130, 120) gives 1000 + 0.3 *
// 200 + 0.2 * 400 = 1140. Larger sums start from h11: (180, 170) gives 1800 - 0.2 * 400 - 0.3 *
// 600 = 1540. On the diagonal both give 1280. Water rounds down to its low-resolution node, 600 /
// 400 to 1, but the blocking cell is the nearest: (540, 140) reads cell (5, 1), (560, 160) reads
// cell (6, 2).
INSTANTIATE_TEST_SUITE_P(
    Cases, LandscapeHeights,
    testing::Values(
        HeightCase{"OnANodeItsHeight", Height::Terrain, 100, 100, 1000},
        HeightCase{"OnTheNextNodeItsHeight", Height::Terrain, 200, 100, 1200},
        HeightCase{"InsideTheFirstTriangle", Height::Terrain, 130, 120, 1140},
        HeightCase{"OffsetsAreWholeUnits", Height::Terrain, 130.9f, 120.9f, 1140},
        HeightCase{"OnTheDiagonalTheFirstFormula", Height::Terrain, 160, 140, 1280},
        HeightCase{"InsideTheSecondTriangle", Height::Terrain, 180, 170, 1540},
        HeightCase{"BeyondTheFarEdgeTheEdgeHeight", Height::Terrain, 900, 100, 2500},
        HeightCase{"BelowZeroTheFirstNode", Height::Terrain, -50, -50, 300},
        HeightCase{"UnorderedIsZero", Height::Terrain, NaN, NaN, 300},
        HeightCase{"FarBeyondTheCornerTheCornerNode", Height::Terrain, 1e9f, 1e9f, 2000},
        HeightCase{"WaterOfTheLowResolutionNode", Height::Water, 100, 100, 2500},
        HeightCase{"WaterOfTheNextLowResolutionNode", Height::Water, 540, 140, 900},
        HeightCase{"BlockingBit2GivesTheLowerSecondLayer", Height::Water, 600, 200, 700},
        HeightCase{"TheBlockingCellIsTheNearest", Height::Water, 560, 160, 700},
        HeightCase{"WaterBeyondTheEdgeClamped", Height::Water, 5000, -10, 1500},
        HeightCase{"SurfaceWaterAboveGround", Height::Surface, 100, 100, 2500},
        HeightCase{"SurfaceGroundAboveWater", Height::Surface, 150, 700, 2000}),
    [](const testing::TestParamInfo<HeightCase>& info) { return std::string(info.param.name); });

// The 700 that LandscapeHeights expects at (600, 200) needs both the second layer and the blocking
// grid; leaving out either one gives the 900 of the water grid.
TEST(Landscape, WithoutASecondLayerBlockingBit2KeepsTheWaterLevel) {
    LandscapeWorld world;
    ED::CLandscape landscape(world.terrain);
    EXPECT_EQ(landscape.GetWaterHeight(600, 200), 900.0f);
    const EGL::CTerrainDisplay noBlockingTerrain({.hiRes = &world.hiRes, .lowRes = &world.lowRes});
    ED::CLandscape noBlocking(noBlockingTerrain, world.secondLayer);
    EXPECT_EQ(noBlocking.GetWaterHeight(600, 200), 900.0f);
}

// Nodes are one more than cells: 97 nodes make 96 cells, 96 / 32 = 3 regions and 96 * 100 = 9600
// world units.
TEST(Landscape, SizesComeFromTheHighResolutionGridAndTheSixthSlotAnswersZero) {
    EGL::CGLETerrainHiRes hiRes(97, 65);
    EGL::CGLETerrainLowRes lowRes(25, 17);
    const EGL::CTerrainDisplay terrain({.hiRes = &hiRes, .lowRes = &lowRes});
    ED::CLandscape landscape(terrain);
    EXPECT_EQ(landscape.GetCellsAcross(), 96);
    EXPECT_EQ(landscape.GetCellsDown(), 64);
    EXPECT_EQ(landscape.GetRegionsAcross(), 3);
    EXPECT_EQ(landscape.GetRegionsDown(), 2);
    EXPECT_EQ(landscape.GetWorldWidth(), 9600.0f);
    EXPECT_EQ(landscape.GetWorldDepth(), 6400.0f);
    EXPECT_EQ(landscape.Reserved(100.0f, 200.0f), 0.0f);
}

// Clamping a position needs at least one node, so grids without nodes fall back to 0.
TEST(Landscape, EmptyGridsAnswerZero) {
    EGL::CGLETerrainHiRes hiRes;
    EGL::CGLETerrainLowRes lowRes;
    const EGL::CTerrainDisplay terrain({.hiRes = &hiRes, .lowRes = &lowRes});
    ED::CLandscape landscape(terrain);
    EXPECT_EQ(landscape.GetTerrainHeight(100, 100), 0.0f);
    EXPECT_EQ(landscape.GetWaterHeight(100, 100), 0.0f);
}

// A camera whose every pixel sees the same segment: all near corners at the
// ray's start, all far corners at its end.
struct RayCamera {
    // The zeroing has to come first, or it would wipe the raster link and the corners. frameBuffer
    // points into this same object, so a copy would refer to the raster of its source.
    RayCamera(const RwV3d& start, const RwV3d& end) {
        std::memset(&camera, 0, sizeof camera);
        std::memset(&raster, 0, sizeof raster);
        raster.width = 640;
        raster.height = 480;
        camera.frameBuffer = &raster;
        for (int i = 0; i < 4; ++i) {
            camera.frustumCorners[i] = start;
            camera.frustumCorners[4 + i] = end;
        }
    }
    RwCamera camera;
    RwRaster raster;
};

struct PickCase {
    const char* name;
    RwV3d start;
    RwV3d end;
    // Chooses what the ray is tested against: 0 the ground, 4 the water, 2 or 8 the higher of
    // both. With several set, 2 wins over 4 and 4 over 8. Value 1 clamps the reported x and y to
    // the world but does not turn a miss into a hit.
    uint32_t flags;
    bool answers;
    // Compared on a miss too, since PickSurface writes the position whatever it returns.
    RwV3d expected;
};

class LandscapePick : public testing::TestWithParam<PickCase> {
protected:
    LandscapeWorld world;
    ED::CLandscape landscape{world.terrain, world.secondLayer};
};

// A hit needs a sample above the surface and a later one strictly below it; the samples here lie
// 100 units apart in x. In the first case the ray is at 2500, 2300, 2100 and 1900 for x 250, 350,
// 450 and 550, over ground at 3000, 2500, 2000 and 2000, so it hits at 550. The answer is that
// sample with the surface's height, not the exact crossing at x 500.
TEST_P(LandscapePick, FindsTheFirstCrossingFromAboveToBelow) {
    const PickCase& c = GetParam();
    RayCamera ray(c.start, c.end);
    const RwV2d pixel{320, 240};
    // Starts at values that no case expects, so an output left unwritten fails the comparison.
    RwV3d position{-1, -1, -1};
    EXPECT_EQ(landscape.PickSurface(&ray.camera, pixel, position, c.flags), c.answers);
    EXPECT_NEAR(position.x, c.expected.x, 0.01f);
    EXPECT_NEAR(position.y, c.expected.y, 0.01f);
    EXPECT_NEAR(position.z, c.expected.z, 0.01f);
}

// Along y = 400 the ridge (x 200 to 300) stands at 3000 and falls to 2000 at
// x = 400; along y = 700 the ground is 2000 over water at 1500; along y = 100
// the ground is 2000 under water at 2500 (x below 400).
INSTANTIATE_TEST_SUITE_P(
    Cases, LandscapePick,
    testing::Values(
        PickCase{"StartingUnderTheRidgeHitsWhereItComesDownAgain", {250, 400, 2500}, {750, 400, 1500}, 0, true,
                 {550, 400, 2000}},
        PickCase{"NeverAboveIsAMissWithTheLastSample", {250, 400, 2500}, {350, 400, 2300}, 0, false,
                 {350, 400, 2500}},
        PickCase{"TouchingIsNotBelow", {100, 100, 3000}, {300, 100, 2000}, 0, false, {300, 100, 2000}},
        PickCase{"Flag4SamplesTheWater", {100, 100, 3000}, {300, 100, 2000}, 4, true, {300, 100, 2500}},
        PickCase{"GroundAboveWater", {100, 700, 2600}, {300, 700, 1400}, 0, true, {300, 700, 2000}},
        PickCase{"Flag4Water", {100, 700, 2600}, {300, 700, 1400}, 4, true, {300, 700, 1500}},
        PickCase{"Flag8Surface", {100, 700, 2600}, {300, 700, 1400}, 8, true, {300, 700, 2000}},
        PickCase{"Flag2Surface", {100, 700, 2600}, {300, 700, 1400}, 2, true, {300, 700, 2000}},
        PickCase{"Flag4WinsOver8", {100, 700, 2600}, {300, 700, 1400}, 12, true, {300, 700, 1500}},
        PickCase{"Flag2WinsOver4", {100, 700, 2600}, {300, 700, 1400}, 6, true, {300, 700, 2000}},
        PickCase{"AHitOutsideTheWorldIsAMiss", {-500, 400, 2600}, {-100, 400, 1800}, 0, false, {-100, 400, 2000}},
        PickCase{"Flag1ClampsXAndY", {-500, 400, 2600}, {-100, 400, 1800}, 1, false, {0, 400, 2000}},
        PickCase{"Flag1ClampsBothAxes", {900, 900, 2600}, {1300, 1300, 1000}, 1, false, {800, 800, 2000}},
        PickCase{"WhollyBelowTheFloorIsNothing", {100, 100, -200}, {200, 200, -300}, 0, false, {0, 0, 0}}),
    [](const testing::TestParamInfo<PickCase>& info) { return std::string(info.param.name); });

TEST(Landscape, PickingWithoutACameraAnswersFalseAtTheOrigin) {
    LandscapeWorld world;
    ED::CLandscape landscape(world.terrain);
    // Non-zero at first, to show that the position is reset even with no camera to cast from.
    RwV3d position{5, 5, 5};
    EXPECT_FALSE(landscape.PickSurface(nullptr, RwV2d{0, 0}, position, 0));
    EXPECT_EQ(position.x, 0.0f);
    EXPECT_EQ(position.y, 0.0f);
    EXPECT_EQ(position.z, 0.0f);
}

TEST(Landscape, TheLogicGlobalsMakeItOverTheLogicsTerrain) {
    LogicTest::CAsciiWorld world({"#####", "#...#", "#####"});
    EGL::CGLETerrainHiRes* hiRes = world.Engine().GetTerrainHiRes();
    ASSERT_NE(hiRes, nullptr);
    // Set before the globals are built; node (2, 1) is world position (200, 100), where the
    // landscape must give the same height back.
    hiRes->SetHeight(2, 1, 1234);
    ED::CGlobalsLogicEx globals(world.Engine());
    ASSERT_NE(globals.landscapeDisplay, nullptr);
    EXPECT_EQ(globals.landscapeDisplay->GetTerrainHeight(200, 100), 1234.0f);
    EXPECT_EQ(globals.landscapeDisplay->GetCellsAcross(), static_cast<int32_t>(hiRes->GetSizeX()) - 1);
}

}  // namespace
