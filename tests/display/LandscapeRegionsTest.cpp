/*
 * Follows the landscape regions from the size of the map to the final draws: bounding spheres are
 * tested against a frustum, the blocks seen are entered in a visible-region grid, and the render
 * calls walk that grid. Many tests use the RegionChanges fixture, whose first visibility pass
 * makes fake terrain and water parts that record what they are told; a test then edits a grid,
 * calls UpdateChanges or a render call, and reads the records. The last fixture runs the same path
 * through the display logic itself.
 */
#include "DisplayEngine.h"
#include "display/CameraEx.h"
#include "display/DisplayLogic.h"
#include "display/GlobalsBase.h"
#include "display/GlobalsLogic.h"
#include "display/LandscapeRegions.h"
#include "display/RenderSettings.h"
#include "display/VisibleRegionGrid.h"
#include "display/fog/LandscapeFogOfWar.h"
#include "display/shadow/ShadowCoverage.h"
#include "display/shadow/ShadowMap.h"

#include "core/Log.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/TerrainDisplay.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/engine/TerrainVertexColors.h"
#include "logic/world/AsciiWorld.h"
#include "platform/devices/d3dx9/D3DX9.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct SizeCase {
    const char* name;
    uint32_t nodesX;
    uint32_t nodesY;
    int32_t regionsAcross;
    int32_t regionsDown;
    bool logged;
};

class LandscapeRegionSizes : public testing::TestWithParam<SizeCase> {};

// Regions are whole 32-cell squares, at most 24 a side; a larger map is
// shown up to 768 cells and says so once in the log.
TEST_P(LandscapeRegionSizes, AreWholeRegionsBoundedByTheTables) {
    const SizeCase& c = GetParam();
    EGL::CGLETerrainHiRes hiRes(c.nodesX, c.nodesY);
    QNTest::TempDir dir;
    // The log is open while the regions are constructed and closed before it is read, so the line
    // under test comes from construction and has reached the disk.
    QN::InitLog((dir.Path() / "regions.log").c_str(), 0);
    EGL::CTerrainDisplay terrain({.hiRes = &hiRes});
    const ED::CLandscapeRegions regions(terrain);
    QN::CloseLogFile();
    EXPECT_EQ(regions.GetRegionsAcross(), c.regionsAcross);
    EXPECT_EQ(regions.GetRegionsDown(), c.regionsDown);
    const std::string log = QNTest::ReadFile(dir.Path() / "regions.log");
    const std::string line = "the display shows it up to 768 x 768.";
    const size_t at = log.find(line);
    EXPECT_EQ(at != std::string::npos, c.logged) << log;
    if (at != std::string::npos)
        EXPECT_EQ(log.find(line, at + 1), std::string::npos) << "logged twice";
}

// Cells are nodes minus one, and a partial region is dropped: 97 x 80 nodes are 96 x 79 cells,
// giving 3 x 2 regions, while 32 nodes are 31 cells and give none. 769 nodes are exactly 24
// regions of 32 cells; 801 nodes would be 25, so the count is cut to 24 and logged.
INSTANTIATE_TEST_SUITE_P(
    Cases, LandscapeRegionSizes,
    testing::Values(SizeCase{"WholeRegionsOnly", 97, 80, 3, 2, false},
                    SizeCase{"SmallerThanARegionHasNone", 32, 32, 0, 0, false},
                    SizeCase{"TheLargestShownWhole", 769, 769, 24, 24, false},
                    SizeCase{"WiderIsCutAndLogged", 801, 65, 24, 2, true},
                    SizeCase{"BothAxesLoggedOnce", 801, 801, 24, 24, true}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

void ExpectSphere(const ED::CRegionSphere& sphere, float x, float y, float z, float radius) {
    EXPECT_NEAR(sphere.x, x, 0.01f);
    EXPECT_NEAR(sphere.y, y, 0.01f);
    EXPECT_NEAR(sphere.z, z, 0.01f);
    EXPECT_NEAR(sphere.radius, radius, 0.01f);
}

// Over 64 x 64 cells of ground 2000, region (1, 0) gets one node of 1000 at
// (41, 12), inside its first quarter's last block (cells 40-48 x 8-16), and
// one of 3000 at its far corner node (64, 32), which of its spheres only the
// last quarter's last block and the region share.
TEST(LandscapeRegions, SpheresCoverTheirSquaresAndNodeHeights) {
    EGL::CGLETerrainHiRes hiRes(65, 65);
    hiRes.SetHeight(41, 12, 1000);
    hiRes.SetHeight(64, 32, 3000);
    EGL::CTerrainDisplay terrain({.hiRes = &hiRes});
    ED::CLandscapeRegions regions(terrain);
    // A cell is 100 units wide, so a block of 8 cells has half sides of 400 and, on flat ground, a
    // radius of half its diagonal, about 566. Uneven ground puts the centre halfway between the
    // lowest and highest node and brings half the height range into the radius: heights 1000 and
    // 2000 give z 1500 and a block radius of sqrt(320000 + 250000), about 755.
    const float block = std::sqrt(2.0f * 400.0f * 400.0f);
    const float quarter = std::sqrt(2.0f * 800.0f * 800.0f);
    const float region = std::sqrt(2.0f * 1600.0f * 1600.0f);
    // Untouched region (0, 1): flat.
    ExpectSphere(regions.GetSphere(0, 1, ED::CLandscapeRegions::RegionSphere), 1600, 4800, 2000, region);
    // Quarters are numbered along x first, then y: 3 is the far one on both axes, centred at cell
    // (24, 56).
    ExpectSphere(regions.GetSphere(0, 1, ED::CLandscapeRegions::FirstQuarterSphere + 3), 2400, 5600, 2000, quarter);
    // Blocks are numbered quarter by quarter, four to a quarter, so 3 is the far block of quarter
    // 0 and 15 the far block of quarter 3. The visibility mask orders them differently: there this
    // same block is bit 5.
    ExpectSphere(regions.GetSphere(1, 0, ED::CLandscapeRegions::FirstBlockSphere + 3), 4400, 1200, 1500,
                 std::sqrt(block * block + 500.0f * 500.0f));
    ExpectSphere(regions.GetSphere(1, 0, ED::CLandscapeRegions::FirstBlockSphere + 0), 3600, 400, 2000, block);
    ExpectSphere(regions.GetSphere(1, 0, ED::CLandscapeRegions::FirstQuarterSphere + 0), 4000, 800, 1500,
                 std::sqrt(quarter * quarter + 500.0f * 500.0f));
    // The high node lies on the last block of the last quarter only.
    ExpectSphere(regions.GetSphere(1, 0, ED::CLandscapeRegions::FirstBlockSphere + 15), 6000, 2800, 2500,
                 std::sqrt(block * block + 500.0f * 500.0f));
    ExpectSphere(regions.GetSphere(1, 0, ED::CLandscapeRegions::FirstQuarterSphere + 1), 5600, 800, 2000, quarter);
    // The region holds both nodes: heights 1000 to 3000 put the centre back at 2000, and only the
    // radius shows the change, growing from about 2263 to 2474.
    ExpectSphere(regions.GetSphere(1, 0, ED::CLandscapeRegions::RegionSphere), 4800, 1600, 2000,
                 std::sqrt(region * region + 1000.0f * 1000.0f));
}

TEST(LandscapeRegions, ATreeIsTakenAgainAfterTheHeightsChanged) {
    EGL::CGLETerrainHiRes hiRes(33, 33);
    EGL::CTerrainDisplay terrain({.hiRes = &hiRes});
    ED::CLandscapeRegions regions(terrain);
    // The spheres were computed at construction, so writing a height leaves them as they were
    // until ComputeSphereTree is called for the region. Node (0, 0) then gives (0 + 2000) / 2 =
    // 1000 to the region and to block 0, while block 1 does not contain the node.
    hiRes.SetHeight(0, 0, 0);
    EXPECT_EQ(regions.GetSphere(0, 0, ED::CLandscapeRegions::RegionSphere).z, 2000.0f);
    regions.ComputeSphereTree(0, 0);
    EXPECT_EQ(regions.GetSphere(0, 0, ED::CLandscapeRegions::RegionSphere).z, 1000.0f);
    EXPECT_EQ(regions.GetSphere(0, 0, ED::CLandscapeRegions::FirstBlockSphere).z, 1000.0f);
    EXPECT_EQ(regions.GetSphere(0, 0, ED::CLandscapeRegions::FirstBlockSphere + 1).z, 2000.0f);
}

// A frustum that is a box in world units: outside x0..x1, y0..y1 (and far
// above or below the ground) is outside.
struct Box {
    float x0, y0, x1, y1;
};

// Each plane pairs an outward normal with a distance, and a point lies outside when its dot
// product with the normal exceeds the distance; the lower bound x0 therefore appears as normal -x
// with distance -x0. Only the frustum planes are filled, so the camera serves visibility tests and
// not drawing.
std::unique_ptr<RwCamera> BoxCamera(const Box& box) {
    auto camera = std::make_unique<RwCamera>();
    const RwPlane planes[6] = {{{1, 0, 0}, box.x1},  {{-1, 0, 0}, -box.x0}, {{0, 1, 0}, box.y1},
                               {{0, -1, 0}, -box.y0}, {{0, 0, 1}, 1.0e6f},  {{0, 0, -1}, 1.0e6f}};
    for (int i = 0; i < 6; ++i)
        camera->frustumPlanes[i].plane = planes[i];
    return camera;
}

constexpr float Far = 100000.0f;

// mask has one bit per block of 8 x 8 cells, at column * 4 + row, so a whole column is four
// neighbouring bits. spheresTested counts region, quarter and block tests together, which shows
// how early the descent stopped.
struct VisibilityCase {
    const char* name;
    Box box;
    bool debugBits;
    uint32_t mask;
    ED::CVisibleRegionGrid::SCellRect cells;  // absolute, end exclusive
    uint32_t spheresTested;
};

class RegionVisibility : public testing::TestWithParam<VisibilityCase> {
protected:
    // The switch is global and would otherwise leak from a debugBits case into later tests.
    void TearDown() override { ED::SetCalcVisibilityBits(0); }
};

// One flat region of 32 x 32 cells at height 2000: its sphere has radius
// 2263, its quarters' 1131 and its blocks' 566.
TEST_P(RegionVisibility, MasksOnlyTheBlocksSeen) {
    const VisibilityCase& c = GetParam();
    EGL::CGLETerrainHiRes hiRes(33, 33);
    EGL::CTerrainDisplay terrain({.hiRes = &hiRes});
    ED::CLandscapeRegions regions(terrain);
    ED::CVisibleRegionGrid grid;
    ED::SetCalcVisibilityBits(c.debugBits ? 1 : 0);
    regions.ComputeVisibility(grid, BoxCamera(c.box).get());
    ASSERT_EQ(grid.GetEntries().size(), 1u);
    const ED::CVisibleRegionGrid::SEntry& entry = grid.GetEntries()[0];
    EXPECT_EQ(entry.regionX, 0);
    EXPECT_EQ(entry.regionY, 0);
    EXPECT_EQ(entry.mask, c.mask);
    EXPECT_EQ(grid.GetMinCellX(), c.cells.x0);
    EXPECT_EQ(grid.GetMinCellY(), c.cells.y0);
    EXPECT_EQ(grid.GetEndCellX(), c.cells.x1);
    EXPECT_EQ(grid.GetEndCellY(), c.cells.y1);
    EXPECT_EQ(regions.GetSpheresTested(), c.spheresTested);
}

// A sphere wholly inside ends the descent, one wholly outside drops its part, and one crossing a
// side is split further. For x <= 630, the quarters centred at 2400 start at 1269 and drop out; in
// the others the blocks centred at 400 reach in, while those at 1200 start at 634 and do not. That
// makes 1 region, 4 quarters and 8 blocks tested, and leaves column 0, mask 0x000F.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegionVisibility,
    testing::Values(
        // Inside: no quarter is tested.
        VisibilityCase{"WhollyInside", {-Far, -Far, Far, Far}, false, 0xFFFF, {0, 0, 32, 32}, 1},
        // The region's sphere crosses the sides, its quarters' do not: no block is tested.
        VisibilityCase{"QuartersAllInside", {-400, -400, 3600, 3600}, false, 0xFFFF, {0, 0, 32, 32}, 5},
        // x <= 630: quarters 1 and 3 are outside; of the others' blocks only column 0 reaches in.
        VisibilityCase{"FirstBlockColumn", {-Far, -Far, 630, Far}, false, 0x000F, {0, 0, 8, 32}, 1 + 4 + 8},
        VisibilityCase{"FirstBlock", {-Far, -Far, 630, 630}, false, 0x0001, {0, 0, 8, 8}, 1 + 4 + 4},
        // x >= 2570: block column 3, bits 12-15.
        VisibilityCase{"LastBlockColumn", {2570, -Far, Far, Far}, false, 0xF000, {24, 0, 32, 32}, 1 + 4 + 8},
        // Rows: y <= 1200 + 500 keeps block rows 0-2 of every column.
        VisibilityCase{"FirstThreeBlockRows", {-Far, -Far, Far, 1700}, false, 0x7777, {0, 0, 32, 24}, 1 + 4 + 16},
        // The debug switch shows the whole region; the cells stay those seen.
        VisibilityCase{"DebugBitsShowAll", {-Far, -Far, 630, 630}, true, 0xFFFF, {0, 0, 8, 8}, 1 + 4 + 4}),
    [](const testing::TestParamInfo<VisibilityCase>& info) { return std::string(info.param.name); });

TEST(RegionVisibility, TheDebugSwitchTogglesBelowZero) {
    // A negative value flips the switch, a positive one turns it on and zero turns it off. The
    // test does without the fixture, so it has to leave the switch off itself.
    ED::SetCalcVisibilityBits(0);
    ED::SetCalcVisibilityBits(-1);
    EXPECT_TRUE(ED::GetCalcVisibilityBits());
    ED::SetCalcVisibilityBits(-1);
    EXPECT_FALSE(ED::GetCalcVisibilityBits());
    ED::SetCalcVisibilityBits(5);
    EXPECT_TRUE(ED::GetCalcVisibilityBits());
    ED::SetCalcVisibilityBits(0);
    EXPECT_FALSE(ED::GetCalcVisibilityBits());
}

// A fake terrain region that records what it is told.
class CFakeTerrain final : public ED::ITerrainRegion {
public:
    struct SChange {
        bool heights, types, colors, waterHeights, waterTypes;
    };
    // Ownership goes to the regions through the maker, so the fake enters itself in a list the
    // fixture can read; the pointers there dangle once the regions drop their parts.
    explicit CFakeTerrain(std::vector<CFakeTerrain*>* made) { made->push_back(this); }
    void SetChanged(bool h, bool t, bool v, bool w, bool y) override { changes.push_back({h, t, v, w, y}); }
    void Render(int32_t, float, uint32_t mask) override { masks.push_back(mask); }
    void DrawAll() override { ++drawnWhole; }
    // Whole or nothing, as the filter answers for the region's box.
    void DrawGround(const GroundFilter& keep) override {
        if (keep(box.min, box.max))
            ++drawnWhole;
    }
    void DrawGroundSplit(const GroundFilter& keep, const RunStart& start, const GroundFilter& rest) override {
        // keep wins over rest, so a region answering to both is drawn once, as kept. start runs
        // before the draw it announces and tells which filter took it; a region neither filter
        // accepts starts no run.
        const bool kept = keep(box.min, box.max);
        if (kept || rest(box.min, box.max)) {
            start(kept);
            ++drawnWhole;
        }
    }
    const float* GetNodeNormal(int32_t x, int32_t y) const override {
        normalAsked = {x, y};
        return normal;
    }

    std::vector<SChange> changes;
    std::vector<uint32_t> masks;
    int drawnWhole = 0;
    struct {
        float min[3];
        float max[3];
    } box{};
    mutable std::pair<int32_t, int32_t> normalAsked{-1, -1};
    float normal[3] = {0.6f, 0.0f, 0.8f};
};

class CFakeWater final : public ED::IWaterRegion {
public:
    explicit CFakeWater(bool water) : hasWater(water) {}
    bool HasWater() const override { return hasWater; }
    bool HasShoreWaves() const override { return true; }
    void Render() override {}
    void RenderShoreWaves() override {}
    void DrawAll() override { ++drawnWhole; }
    // Reporting a type whenever asked makes an empty set in a test prove that the water was not
    // asked.
    void CollectFrozenTypes(std::set<int32_t>& types) override { types.insert(7); }
    void RenderIce(int32_t type) override { ice.push_back(type); }
    void Invalidate() override { ++invalidated; }

    bool hasWater;
    int drawnWhole = 0;
    int invalidated = 0;
    std::vector<int32_t> ice;
};

// A map of 3 x 2 regions (96 x 64 cells) with both terrain grids and vertex
// colours, whose regions are all seen once so that each has its parts.
class RegionChanges : public testing::Test {
protected:
    // The makers are set before the first ComputeVisibility, since that pass makes the parts of
    // the regions it sees; this box is large enough to see all six. The changes are cleared last,
    // so that a test starts with no record but its own edits.
    void SetUp() override {
        m_regions.SetRegionMakers(
            {[this](int32_t x, int32_t y, int32_t cells) {
                 m_madeAt.push_back({x, y, cells});
                 return std::make_unique<CFakeTerrain>(&m_terrain);
             },
             [this](int32_t rx, int32_t ry) {
                 auto water = std::make_unique<CFakeWater>(rx == 1);
                 m_water[rx + ry * 3] = water.get();
                 return water;
             }});
        m_regions.SetTextureGenerationSource([this] { return m_generation; });
        m_regions.GetChangedSignal().Connect(this, &RegionChanges::OnChanged);
        m_regions.ComputeVisibility(m_grid, BoxCamera({-Far, -Far, Far, Far}).get());
        m_hiRes.ClearChanges();
        m_lowRes.ClearChanges();
        m_colors.GetChanges().Clear();
    }
    void OnChanged() { ++m_signals; }
    CFakeTerrain& Terrain(int32_t rx, int32_t ry) {
        // The cast holds because the maker creates nothing but CFakeTerrain. After ReleaseRegions
        // there is no region to refer to, so this must not be called then.
        return *static_cast<CFakeTerrain*>(m_regions.GetTerrainRegion(rx, ry));
    }
    // The regions told of a change, as rx + 3 ry.
    std::vector<int32_t> Told() {
        std::vector<int32_t> told;
        for (int32_t ry = 0; ry < 2; ++ry) {
            for (int32_t rx = 0; rx < 3; ++rx) {
                if (!Terrain(rx, ry).changes.empty())
                    told.push_back(rx + ry * 3);
            }
        }
        return told;
    }

    // The declaration order matters: m_grids points at the three grids and m_regions is built from
    // m_grids, so they have to be constructed first and destroyed last. 97 x 65 nodes are 96 x 64
    // cells; a low-resolution cell spans 4 of them along an axis, hence 25 x 17.
    EGL::CGLETerrainHiRes m_hiRes{97, 65};
    EGL::CGLETerrainLowRes m_lowRes{25, 17};
    EGL::CTerrainVertexColors m_colors{97};
    EGL::CTerrainDisplay m_grids{{.hiRes = &m_hiRes, .lowRes = &m_lowRes, .colors = &m_colors}};
    ED::CLandscapeRegions m_regions{m_grids};
    ED::CVisibleRegionGrid m_grid;
    std::vector<CFakeTerrain*> m_terrain;
    std::vector<std::array<int32_t, 3>> m_madeAt;
    CFakeWater* m_water[6] = {};
    uint32_t m_generation = 4;
    int m_signals = 0;
};

TEST_F(RegionChanges, RegionsGetTheirPartsWhenFirstSeenOnly) {
    ASSERT_EQ(m_madeAt.size(), 6u);
    // The maker gets the region's first cell, not its index: region (2, 1) starts at cell (64,
    // 32). Regions are made row by row, so it comes last.
    EXPECT_EQ(m_madeAt[0], (std::array<int32_t, 3>{0, 0, 32}));
    EXPECT_EQ(m_madeAt[5], (std::array<int32_t, 3>{64, 32, 32}));
    m_regions.ComputeVisibility(m_grid, BoxCamera({-Far, -Far, Far, Far}).get());
    EXPECT_EQ(m_madeAt.size(), 6u);
    EXPECT_EQ(Terrain(2, 1).masks.size(), 0u);
    m_regions.RenderTerrain(m_grid);  // no effect without an engine: nothing is drawn
    EXPECT_EQ(Terrain(2, 1).masks.size(), 0u);
    m_regions.ReleaseRegions();
    EXPECT_EQ(m_regions.GetTerrainRegion(0, 0), nullptr);
    EXPECT_EQ(m_regions.GetWaterRegion(1, 0), nullptr);
}

TEST_F(RegionChanges, ATextureSetChangeAloneTellsEveryRegionAndSignalsOnce) {
    m_regions.UpdateChanges();
    EXPECT_EQ(m_signals, 0) << "nothing changed";
    EXPECT_TRUE(Told().empty());
    // No grid is edited here, so the new generation is the sole trigger. It is passed on as a
    // change of types, which leaves the water alone.
    ++m_generation;
    m_regions.UpdateChanges();
    EXPECT_EQ(m_signals, 1);
    ASSERT_EQ(Told().size(), 6u);
    for (CFakeTerrain* terrain : m_terrain) {
        ASSERT_EQ(terrain->changes.size(), 1u);
        const CFakeTerrain::SChange& change = terrain->changes[0];
        EXPECT_FALSE(change.heights || change.colors || change.waterHeights || change.waterTypes);
        EXPECT_TRUE(change.types);
    }
    for (CFakeWater* water : m_water)
        EXPECT_EQ(water->invalidated, 0);
    m_regions.UpdateChanges();
    EXPECT_EQ(m_signals, 1) << "the generation was taken";
}

TEST_F(RegionChanges, HeightsChangedInOneRegionRebuildItsSpheresAndSignal) {
    const float before = m_regions.GetSphere(1, 0, ED::CLandscapeRegions::RegionSphere).z;
    // Node (40, 10) lies inside region (1, 0), whose nodes run from 32 to 64 across, so the
    // neighbours hear nothing. UpdateChanges retakes the sphere tree itself; no call to
    // ComputeSphereTree is needed.
    m_hiRes.SetHeight(40, 10, 1000);
    m_regions.UpdateChanges();
    EXPECT_EQ(m_signals, 1);
    EXPECT_EQ(Told(), std::vector<int32_t>{1});
    EXPECT_TRUE(Terrain(1, 0).changes[0].heights);
    EXPECT_FALSE(Terrain(1, 0).changes[0].types);
    EXPECT_EQ(m_regions.GetSphere(1, 0, ED::CLandscapeRegions::RegionSphere).z, (1000.0f + 2000.0f) / 2);
    EXPECT_NE(before, m_regions.GetSphere(1, 0, ED::CLandscapeRegions::RegionSphere).z);
    EXPECT_EQ(m_regions.GetSphere(0, 0, ED::CLandscapeRegions::RegionSphere).z, 2000.0f);
    EXPECT_EQ(m_water[1]->invalidated, 1) << "a region holding water is rebuilt with its ground";
    EXPECT_FALSE(m_hiRes.GetChanges().HasChanges()) << "the records are cleared";
    m_regions.UpdateChanges();
    EXPECT_EQ(m_signals, 1);
}

// A node on a region border belongs to both regions.
TEST_F(RegionChanges, ANodeOnABorderTellsBothRegions) {
    // Node 32 is the last node of region 0 and the first of region 1. Telling just one of them
    // would leave the other with spheres and ground at the old height.
    m_hiRes.SetHeight(32, 10, 1000);
    m_regions.UpdateChanges();
    EXPECT_EQ(Told(), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(m_regions.GetSphere(0, 0, ED::CLandscapeRegions::RegionSphere).z, 1500.0f);
}

// One kind of edit with its effects. Types and colours signal a change and leave the water alone;
// water edits invalidate the water of the region and raise no signal.
struct LowResCase {
    const char* name;
    int32_t which;  // 0 terrain type, 1 water level, 2 water type, 3 vertex colour
    bool signal;
    int invalidated;  // of region (1, 0), which holds water
};

class RegionLowResChanges : public RegionChanges, public testing::WithParamInterface<LowResCase> {};

// Low-resolution cell 10 is high-resolution cell 40, in region (1, 0).
TEST_P(RegionLowResChanges, ReachOnlyTheirRegion) {
    const LowResCase& c = GetParam();
    switch (c.which) {
    case 0: m_lowRes.SetTerrainType(10, 2, 3); break;
    case 1: m_lowRes.SetWaterLevel(10, 2, 2500); break;
    case 2: m_lowRes.SetWaterType(10, 2, 3); break;
    default: m_colors.SetColor(40, 10, 0x102030); break;
    }
    m_regions.UpdateChanges();
    EXPECT_EQ(m_signals, c.signal ? 1 : 0);
    ASSERT_EQ(Told(), std::vector<int32_t>{1});
    const CFakeTerrain::SChange& change = Terrain(1, 0).changes[0];
    EXPECT_EQ(change.types, c.which == 0);
    EXPECT_EQ(change.waterHeights, c.which == 1);
    EXPECT_EQ(change.waterTypes, c.which == 2);
    EXPECT_EQ(change.colors, c.which == 3);
    EXPECT_FALSE(change.heights);
    EXPECT_EQ(m_water[1]->invalidated, c.invalidated);
    EXPECT_FALSE(m_lowRes.GetWaterLevelChanges().HasChanges() || m_colors.GetChanges().HasChanges());
}

INSTANTIATE_TEST_SUITE_P(Cases, RegionLowResChanges,
                         testing::Values(LowResCase{"TerrainType", 0, true, 0},
                                         LowResCase{"WaterLevel", 1, false, 1},
                                         LowResCase{"WaterType", 2, false, 1},
                                         LowResCase{"VertexColor", 3, true, 0}),
                         [](const testing::TestParamInfo<LowResCase>& info) { return std::string(info.param.name); });

TEST_F(RegionChanges, AWaterTypeChangeRebuildsWaterWithoutWaterToo) {
    // Cell 2 becomes high-resolution cell 8. A type change invalidates the water there though
    // HasWater is false, whereas the later level change skips it, so the count stays at 1.
    m_lowRes.SetWaterType(2, 2, 3);  // region (0, 0), whose water holds none
    m_regions.UpdateChanges();
    EXPECT_EQ(m_water[0]->invalidated, 1);
    m_lowRes.SetWaterLevel(2, 2, 2500);
    m_regions.UpdateChanges();
    EXPECT_EQ(m_water[0]->invalidated, 1) << "a level change passes water that holds none";
}

TEST_F(RegionChanges, NodeNormalsComeFromTheRegionsTerrain) {
    // Map node (40, 33) is split into region (1, 1) and local node (8, 1), as 40 - 32 and 33 - 32.
    // The returned pointer is the region's own, so it is compared by address.
    const float* normal = m_regions.GetNodeNormal(40, 33);
    EXPECT_EQ(normal, Terrain(1, 1).normal);
    EXPECT_EQ(Terrain(1, 1).normalAsked, (std::pair<int32_t, int32_t>{8, 1}));
    EXPECT_EQ(m_regions.GetNodeNormal(32, 0), Terrain(1, 0).normal);
    // Nodes outside the regions get the straight-up normal. -1 is the telling one, as integer
    // division by 32 would round it to region 0; 96 and 64 are the map's last nodes, at which no
    // further region starts.
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{-1, 0}, {0, -40}, {96, 0}, {0, 64}}) {
        const float* up = m_regions.GetNodeNormal(x, y);
        EXPECT_EQ(up[0], 0.0f);
        EXPECT_EQ(up[2], 1.0f) << x << ", " << y;
    }
    m_regions.ReleaseRegions();
    EXPECT_EQ(m_regions.GetNodeNormal(40, 33)[2], 1.0f) << "no terrain: straight up";
}

TEST_F(RegionChanges, IceIsAskedOfVisibleWaterOnly) {
    m_regions.RenderIce(m_grid, -1);
    EXPECT_EQ(m_water[1]->ice, std::vector<int32_t>{-1});
    EXPECT_EQ(m_water[4]->ice, std::vector<int32_t>{-1});
    EXPECT_TRUE(m_water[0]->ice.empty()) << "no water in it";
    std::set<int32_t> frozen;
    m_regions.CollectFrozenWaterTypes(m_grid, frozen);
    EXPECT_TRUE(frozen.empty()) << "no render settings: no ice";
}

// A shadow map whose projection pass begins or not, counting its ends.
class CProjectingShadowMap final : public ED::IShadowMap {
public:
    explicit CProjectingShadowMap(bool begins) : m_begins(begins) {}
    void Destroy() override { delete this; }
    bool BeginGenerate(const ED::CVisibleRegionGrid&) override { return false; }
    void EndGenerate() override {}
    bool BeginProjection() override { return m_begins; }
    void EndProjection() override { ++ended; }
    void SetUseShadow(bool) override {}
    bool IsValid() const override { return true; }
    const RwBBox& GetLightBoundingBox() const override { return m_box; }
    bool Create() override { return true; }
    void Release() override {}
    ED::CShadowCoverage* GetCoverage() override { return coverage; }

    int ended = 0;
    // Not owned; the test keeps it alive while it draws. With null, the fog pass puts the terrain
    // of all visible regions under its shadow pass.
    ED::CShadowCoverage* coverage = nullptr;

private:
    bool m_begins;
    RwBBox m_box{};
};

// Puts a projecting map in place of the display's shadow map; the globals own it.
CProjectingShadowMap* InstallMap(ED::CGlobalsBaseEx& globals, bool begins) {
    auto* map = new CProjectingShadowMap(begins);
    if (globals.shadowMap)
        globals.shadowMap->Destroy();
    globals.shadowMap = map;
    return map;
}

// The projection draws each visible region's terrain whole, once, inside the
// shadow map's pass; a pass that does not begin draws nothing.
TEST_F(RegionChanges, TheShadowProjectionDrawsTheVisibleTerrainWholeInsideThePass) {
    m_regions.RenderShadowProjection(m_grid);
    EXPECT_EQ(Terrain(0, 0).drawnWhole, 0) << "no display globals: no shadow map";
    ED::CGlobalsBaseEx globals(ED::CGlobalsBase{});
    // The failing case comes first because drawnWhole adds up: after a successful pass the count
    // would no longer be 0 for the failing one. EndProjection belongs to a pass that began, so it
    // is expected 0 times, then once.
    for (const bool begins : {false, true}) {
        CProjectingShadowMap* map = InstallMap(globals, begins);
        m_regions.RenderShadowProjection(m_grid);
        EXPECT_EQ(map->ended, begins ? 1 : 0);
        for (int32_t ry = 0; ry < 2; ++ry)
            for (int32_t rx = 0; rx < 3; ++rx)
                EXPECT_EQ(Terrain(rx, ry).drawnWhole, begins ? 1 : 0) << rx << ", " << ry;
        EXPECT_TRUE(Terrain(1, 1).masks.empty()) << "not the terrain pass";
    }
}

// A fog of war that takes a shadow map along or not and notes what it is told.
class CShadowTakingFog final : public ED::ILandscapeFogOfWar {
public:
    CShadowTakingFog(bool takes, bool begins) : m_takes(takes), m_begins(begins) {}
    void Release() override {}
    void Update(const ED::CVisibleRegionGrid&) override {}
    bool Begin() override { return Note("Begin", true); }
    void End() override { Note("End", true); }
    bool CanTakeShadow() const override { return m_takes; }
    bool BeginWithShadow(ED::IShadowMap&) override { return Note("BeginWithShadow", m_begins); }
    void SelectShadowPass(bool shadowed) override { Note(shadowed ? "shadow pass" : "plain pass", true); }
    // Looks at the lower x alone, and strictly: at a limit of 3200 a region starting at 3200 is
    // not darkened. The infinite default darkens everywhere.
    bool Darkens(const float min[3], const float[3]) const override { return min[0] < darkBelowX; }

    std::vector<std::string> calls;
    float darkBelowX = std::numeric_limits<float>::infinity();

private:
    // Records the call even when the answer is no, so that a failed BeginWithShadow followed by
    // Begin shows in calls.
    bool Note(const char* call, bool answer) {
        calls.push_back(call);
        return answer;
    }
    bool m_takes;
    bool m_begins;
};

// The two projected counts are running totals of EndProjection: equal values mean the fog pass
// added none, and 0 then 1 means the projection was put off until RenderFogOfWar.
struct SShadowFogCase {
    const char* name;
    uint32_t switches;
    bool takes, begins;          // the fog's answers
    int projectedAtOnce;         // projection passes ended by RenderShadowProjection
    int projected;               // ... and after RenderFogOfWar
    std::vector<std::string> begun;  // the fog's calls before its draws
    bool inFogPass;              // the terrain under the fog's shadow pass
};

class ShadowInTheFogPass : public RegionChanges, public testing::WithParamInterface<SShadowFogCase> {};

// The fog-of-war pass, which follows the water, takes the shadow map along
// when it can: the terrain under its shadow pass, the water under the plain
// one. Otherwise the projection draws in its own pass, at once, or just
// before the fog pass when the fog's shadow pass does not begin.
TEST_P(ShadowInTheFogPass, TheFogPassMultipliesByTheShadowMapWhenItCan) {
    const SShadowFogCase& c = GetParam();
    ED::CGlobalsBaseEx globals(ED::CGlobalsBase{});
    ASSERT_NE(globals.renderSettings, nullptr);
    globals.renderSettings->SetSwitchBits(c.switches);
    CProjectingShadowMap* map = InstallMap(globals, true);
    CShadowTakingFog fog(c.takes, c.begins);
    m_regions.SetFogOfWar(&fog);

    m_regions.RenderShadowProjection(m_grid);
    EXPECT_EQ(map->ended, c.projectedAtOnce);
    m_regions.RenderFogOfWar(m_grid);
    EXPECT_EQ(map->ended, c.projected);
    std::vector<std::string> expected = c.begun;
    for (const ED::CVisibleRegionGrid::SEntry& entry : m_grid.GetEntries()) {
        if (c.inFogPass)
            expected.push_back("shadow pass");
        if (c.inFogPass && m_water[entry.regionX + 3 * entry.regionY]->hasWater)
            expected.push_back("plain pass");
    }
    expected.push_back("End");
    EXPECT_EQ(fog.calls, expected);
    EXPECT_EQ(Terrain(2, 1).drawnWhole, 1 + c.projected) << "the fog pass draws it whole once";
    EXPECT_EQ(m_water[4]->drawnWhole, 1);
    EXPECT_EQ(m_water[0]->drawnWhole, 0) << "no water in it";
    // The fog is a local while m_regions is a member that outlives it, so it is detached before it
    // goes.
    m_regions.SetFogOfWar(nullptr);
}

// With the map taken along, no projection pass runs. If the fog cannot take it, or fog of war is
// switched off, the projection draws at once and the fog starts with Begin. If BeginWithShadow
// fails, the projection runs within RenderFogOfWar before Begin, so the shadows are not lost.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShadowInTheFogPass,
    testing::Values(
        SShadowFogCase{"FogTakesTheMap", 0, true, true, 0, 0, {"BeginWithShadow"}, true},
        SShadowFogCase{"NothingUploaded", 0, false, true, 1, 1, {"Begin"}, false},
        SShadowFogCase{"ShadowPassDoesNotBegin", 0, true, false, 0, 1, {"BeginWithShadow", "Begin"}, false},
        SShadowFogCase{"FogOfWarSwitchedOff", ED::SwitchFogOfWarOff, true, true, 1, 1, {"Begin"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Where no caster darkens the map, the fog pass leaves its shadow stage out.
TEST_F(RegionChanges, AnEmptyCoverageKeepsTheTerrainInTheFogsPlainPass) {
    ED::CGlobalsBaseEx globals(ED::CGlobalsBase{});
    CProjectingShadowMap* map = InstallMap(globals, true);
    ED::CShadowCoverage empty;
    // A coverage with no caster added differs from a null one: the fog still takes the map, so no
    // projection pass runs, but the terrain is put under the plain pass.
    map->coverage = &empty;
    CShadowTakingFog fog(true, true);
    m_regions.SetFogOfWar(&fog);
    m_regions.RenderShadowProjection(m_grid);
    m_regions.RenderFogOfWar(m_grid);
    EXPECT_EQ(std::count(fog.calls.begin(), fog.calls.end(), "shadow pass"), 0);
    std::ptrdiff_t plain = 0;
    // One plain pass for the terrain of each region and one more where there is water: 6 + 2 = 8.
    for (const ED::CVisibleRegionGrid::SEntry& entry : m_grid.GetEntries())
        plain += 1 + (m_water[entry.regionX + 3 * entry.regionY]->hasWater ? 1 : 0);
    EXPECT_EQ(std::count(fog.calls.begin(), fog.calls.end(), "plain pass"), plain);
    EXPECT_EQ(Terrain(2, 1).drawnWhole, 1);
    EXPECT_EQ(map->ended, 0);
    m_regions.SetFogOfWar(nullptr);
}

// Where the fog is fully bright its pass would change nothing: the ground
// there is left out, unless the shadow map darkens it.
TEST_F(RegionChanges, TheFogPassLeavesOutTheGroundItWouldNotDarken) {
    for (int32_t ry = 0; ry < 2; ++ry)
        for (int32_t rx = 0; rx < 3; ++rx)
            Terrain(rx, ry).box = {{rx * 3200.0f, ry * 3200.0f, 0.0f}, {(rx + 1) * 3200.0f, (ry + 1) * 3200.0f, 0.0f}};
    // Reads the draw counts in region order and zeroes them, so the second half of the test starts
    // afresh.
    const auto drawn = [this]() {
        std::vector<int> counts;
        for (int32_t ry = 0; ry < 2; ++ry)
            for (int32_t rx = 0; rx < 3; ++rx)
                counts.push_back(std::exchange(Terrain(rx, ry).drawnWhole, 0));
        return counts;
    };
    CShadowTakingFog fog(false, false);
    fog.darkBelowX = 3200.0f;  // the first column of regions
    m_regions.SetFogOfWar(&fog);
    m_regions.RenderFogOfWar(m_grid);
    EXPECT_EQ(drawn(), (std::vector<int>{1, 0, 0, 1, 0, 0}));

    // With the map: the fog's shadow pass where casters fall, the plain one where the fog darkens.
    ED::CGlobalsBaseEx globals(ED::CGlobalsBase{});
    CProjectingShadowMap* map = InstallMap(globals, true);
    ED::CShadowCoverage coverage;
    D3DX9::D3DXMATRIX world{};
    // The matrix scales the map's width of 9600 units to 1. The sphere then added spans 7900 to
    // 8100 by 1500 to 1700, well inside region (2, 0), so that region alone gains a draw for its
    // shadow, beside regions 0 and 3, which the fog darkens.
    world.m[0][0] = world.m[1][1] = 1.0f / 9600.0f;
    world.m[2][2] = world.m[3][3] = 1.0f;
    coverage.Reset(world, 1024);
    coverage.AddSphere(8000.0f, 1600.0f, 0.0f, 100.0f);  // over region (2, 0)
    map->coverage = &coverage;
    CShadowTakingFog shadowed(true, true);
    shadowed.darkBelowX = 3200.0f;
    m_regions.SetFogOfWar(&shadowed);
    m_regions.RenderShadowProjection(m_grid);
    m_regions.RenderFogOfWar(m_grid);
    EXPECT_EQ(drawn(), (std::vector<int>{1, 0, 1, 1, 0, 0}));
    EXPECT_EQ(std::count(shadowed.calls.begin(), shadowed.calls.end(), "shadow pass"), 1);
    m_regions.SetFogOfWar(nullptr);
}

TEST(LandscapeRegions, WithoutACameraNothingIsSeen) {
    EGL::CGLETerrainHiRes hiRes(65, 65);
    EGL::CTerrainDisplay terrain({.hiRes = &hiRes});
    ED::CLandscapeRegions regions(terrain);
    ED::CVisibleRegionGrid grid;
    regions.ComputeVisibility(grid, BoxCamera({-Far, -Far, Far, Far}).get());
    EXPECT_EQ(grid.GetEntries().size(), 4u);
    // The stamp advances even without a camera, so the marks of the pass before no longer count
    // and a region seen earlier reads as not visible.
    const uint32_t stamp = grid.GetFrameStamp();
    regions.ComputeVisibility(grid, nullptr);
    EXPECT_EQ(grid.GetFrameStamp(), stamp + 1);
    EXPECT_TRUE(grid.GetEntries().empty());
    EXPECT_FALSE(grid.IsVisible(0, 0));
}

// Over 3 x 3 regions a camera seeing x <= 3830 sees the first column whole
// (its quarters all inside) and the second column's first block column.
TEST(LandscapeRegions, TheCellBoundsFollowTheMarkedRegions) {
    EGL::CGLETerrainHiRes hiRes(97, 97);
    EGL::CTerrainDisplay terrain({.hiRes = &hiRes});
    ED::CLandscapeRegions regions(terrain);
    ED::CVisibleRegionGrid grid;
    // In the second column the blocks centred at x 3600 start at 3034 and reach in; those at 4400
    // start at 3834 and miss the limit by 4 units. The cells thus end at 32 + 8 = 40. The third
    // column's region spheres start at 5737, so it is not entered at all.
    regions.ComputeVisibility(grid, BoxCamera({-Far, -Far, 3830, Far}).get());
    ASSERT_EQ(grid.GetEntries().size(), 6u);
    for (const ED::CVisibleRegionGrid::SEntry& entry : grid.GetEntries())
        EXPECT_EQ(entry.mask, entry.regionX == 0 ? 0xFFFFu : 0x000Fu) << entry.regionX << ", " << entry.regionY;
    EXPECT_EQ(grid.GetMinRegionX(), 0);
    EXPECT_EQ(grid.GetMaxRegionX(), 1);
    EXPECT_EQ(grid.GetMaxRegionY(), 2);
    EXPECT_EQ(grid.GetMinCellX(), 0);
    EXPECT_EQ(grid.GetEndCellX(), 40);
    EXPECT_EQ(grid.GetEndCellY(), 96);
    EXPECT_TRUE(grid.IsVisible(1, 2));
    EXPECT_FALSE(grid.IsVisible(2, 0));
    // The last column only, from its second block column on.
    regions.ComputeVisibility(grid, BoxCamera({7400, 3600, Far, 6000}).get());
    EXPECT_EQ(grid.GetMinRegionX(), 2);
    // The region spheres of rows 0 and 2 also cross the box, reaching up to 3863 and down to 5737,
    // but their nearest quarters end at 3531 and begin at 6069, outside 3600 to 6000. A region
    // with no block seen is not entered.
    EXPECT_EQ(grid.GetMinRegionY(), 1);
    EXPECT_EQ(grid.GetMaxRegionY(), 1);
    EXPECT_EQ(grid.GetMinCellX(), 64 + 8);
    EXPECT_EQ(grid.GetEndCellX(), 96);
    EXPECT_FALSE(grid.IsVisible(1, 2));
}

}  // namespace

namespace {

// The display logic over a started engine (recording back end) attached to a
// world of at least one region: its update takes the terrain changes, then fills the
// display globals' grid from the display camera.
class RegionsInTheDisplayLogic : public testing::Test {
protected:
    // The order is engine, globals, world, logic: the globals take the engine, and the logic is
    // created from the game logic that is current once the world exists.
    void SetUp() override {
        ASSERT_TRUE(m_engine.Start());
        ED::CGlobalsBase values;
        values.engine = m_engine.Engine();
        m_globals = std::make_unique<ED::CGlobalsBaseEx>(values);
        ASSERT_NE(m_globals->visibleRegionGrid, nullptr);
        // 40 cells across make a map of 64 cells.
        m_world = std::make_unique<LogicTest::CAsciiWorld>(
            std::vector<std::string>{std::string(40, '#'), "#" + std::string(38, '.') + "#", std::string(40, '#')});
        m_logic = ED::CreateDisplayLogic({nullptr, EGL::CGLEGameLogic::GetCurrent()});
        ED::CLandscapeRegions* regions = static_cast<ED::CDisplayLogic*>(m_logic)->GetLogicGlobals()->landscapeRegions;
        ASSERT_NE(regions, nullptr);
        ASSERT_GE(regions->GetRegionsAcross(), 1);
        regions->GetChangedSignal().Connect(this, &RegionsInTheDisplayLogic::OnChanged);
    }
    void TearDown() override {
        // Takes things down in the reverse order. m_logic is still null when an assertion ended
        // SetUp early, and Release is skipped then.
        if (m_logic)
            m_logic->Release();
        m_world.reset();
        m_globals.reset();
    }
    void OnChanged() { ++m_signals; }
    // The camera looks straight down from 12000 over (x, y).
    void LookDownAt(float x, float y) {
        RwCamera* camera = m_globals->cameraEx->GetEngineCamera();
        RwFrame* frame = RwCameraGetFrame(camera);
        const RwV3d axis{1.0f, 0.0f, 0.0f};
        const RwV3d position{x, y, 12000.0f};
        // Turning 180 degrees about x points the camera's +z view direction at the ground. Replace
        // drops what an earlier call set, and the translation is concatenated after the rotation
        // so that the position stays in world axes.
        RwFrameRotate(frame, &axis, 180.0f, RwCombineReplace);
        RwFrameTranslate(frame, &position, RwCombinePostConcat);
        // A window of 0.5 opens the view by half the distance to each side, about 6000 units from
        // 12000 up.
        const RwV2d window{0.5f, 0.5f};
        RwCameraSetViewWindow(camera, &window);
    }

    DisplayTest::CDisplayEngine m_engine{D3D9::BackEnd::Recording, 64, 48};
    std::unique_ptr<ED::CGlobalsBaseEx> m_globals;
    std::unique_ptr<LogicTest::CAsciiWorld> m_world;
    ED::IDisplayLogic* m_logic = nullptr;
    int m_signals = 0;
};

TEST_F(RegionsInTheDisplayLogic, TheUpdateTakesTheChangesAndFillsTheGrid) {
    const ED::CVisibleRegionGrid& grid = *m_globals->visibleRegionGrid;
    LookDownAt(1600.0f, 1600.0f);
    m_logic->Update(1, 0.1f, 0.1f);
    ASSERT_EQ(grid.GetEntries().size(), 1u);
    EXPECT_TRUE(grid.IsVisible(0, 0));
    EXPECT_EQ(m_signals, 0);

    EGL::CGLETerrainHiRes* hiRes = EGL::CGLEGameLogic::GetCurrent()->GetTerrainHiRes();
    hiRes->SetHeight(5, 5, static_cast<uint16_t>(hiRes->GetHeight(5, 5) + 100));
    // The view now centres on cell 500, so the change is taken although the region it belongs to
    // is not in sight.
    LookDownAt(50000.0f, 50000.0f);
    m_logic->Update(2, 0.2f, 0.2f);
    EXPECT_EQ(m_signals, 1);
    EXPECT_FALSE(hiRes->GetChanges().HasChanges());
    EXPECT_TRUE(grid.GetEntries().empty()) << "the camera looks past the map";
    m_logic->Render(0.3f, nullptr);
}

}  // namespace
