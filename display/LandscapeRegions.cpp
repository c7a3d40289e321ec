/*
 * Decides which parts of the map a camera sees, creates the terrain and water parts of a region
 * when it is first seen, and passes the engine's terrain changes on to them. Every region has a
 * tree of bounding spheres, built from the ground heights at construction and rebuilt by
 * UpdateChanges where heights changed. ComputeVisibility descends those trees, so it culls by the
 * heights of the last update. Node normals come from the terrain parts, and are therefore plain
 * upward vectors until a part exists.
 */
#include "display/LandscapeRegions.h"

#include "core/Log.h"
#include "logic/interfaces/TerrainChangeRecord.h"
#include "logic/interfaces/TerrainDisplay.h"
#include "render/core/RwCamera.h"
#include "render/ext/Effect.h"

#include <algorithm>
#include <cmath>

namespace ED {

namespace {

constexpr float CellSize = 100.0f;
// A region splits into four quarters of 16 cells and each quarter into four blocks of 8, which
// gives the 16 blocks of the visibility mask.
constexpr int32_t BlockCells = 8;
constexpr int32_t QuarterCells = 16;
// Region (rx, ry) reads area (rx + 2, ry + 2) of the change records.
constexpr int32_t ChangeAreaOffset = 2;
constexpr float Up[3] = {0.0f, 0.0f, 1.0f};

// Shared by all instances, not kept per landscape.
bool g_calcVisibilityBits = false;

struct CHeightRange {
    float low;
    float high;
};

// Whole regions of the map, bounded by the tables.
int32_t RegionCount(uint32_t nodes) {
    // Cells that do not fill a region are left out: 290 nodes make 289 cells and, before the upper
    // bound, 9 regions. Zero nodes give zero regions.
    const int32_t cells = std::max(static_cast<int32_t>(nodes) - 1, 0);
    return std::min(cells / CLandscapeRegions::RegionCells, CLandscapeRegions::MaxRegions);
}

// The lowest and highest of the (cells + 1)^2 nodes of the square at cell (cx, cy).
CHeightRange NodeRange(const EGL::STerrainHeightsView& heights, int32_t cx, int32_t cy, int32_t cells) {
    // The limits start inverted, so the first node sets both. The loops include the far edge,
    // whose nodes are shared with the next square.
    uint16_t low = 0xFFFF;
    uint16_t high = 0;
    for (int32_t y = cy; y <= cy + cells; ++y) {
        for (int32_t x = cx; x <= cx + cells; ++x) {
            const uint16_t height = heights.GetHeight(x, y);
            low = std::min(low, height);
            high = std::max(high, height);
        }
    }
    return {static_cast<float>(low), static_cast<float>(high)};
}

CHeightRange Combine(const CHeightRange& a, const CHeightRange& b) {
    return {std::min(a.low, b.low), std::max(a.high, b.high)};
}

// The sphere encloses the box around the square's nodes: its radius is half the box's diagonal.
// For 8 cells with heights from 200 to 800, half is 400 and halfHeight 300, so the centre height
// is 500 and the radius about 640.
CRegionSphere SquareSphere(int32_t cx, int32_t cy, int32_t cells, const CHeightRange& range) {
    const float half = static_cast<float>(cells) * 50.0f;
    const float halfHeight = (range.high - range.low) / 2.0f;
    return {static_cast<float>(cx) * CellSize + half, static_cast<float>(cy) * CellSize + half,
            (range.low + range.high) / 2.0f, std::sqrt(2.0f * half * half + halfHeight * halfHeight)};
}

// Offsets of the four sub-squares of a square of side 2s, in sphere order.
constexpr int32_t SubX[4] = {0, 1, 0, 1};
constexpr int32_t SubY[4] = {0, 0, 1, 1};

// The mask bit of block (bx, by) of a region, 0-3 each.
uint32_t BlockBit(int32_t bx, int32_t by) {
    // Bits run down a column first: block (2, 1) is bit 9.
    return 1u << (4 * bx + by);
}

// The far bounds are exclusive: an 8-cell block at (8, 16) extends the rectangle to 16 and 24.
void Widen(CVisibleRegionGrid::SCellRect& rect, int32_t x, int32_t y, int32_t cells) {
    rect.x0 = std::min(rect.x0, x);
    rect.y0 = std::min(rect.y0, y);
    rect.x1 = std::max(rect.x1, x + cells);
    rect.y1 = std::max(rect.y1, y + cells);
}

// A missing record counts as no change.
bool AreaFlag(const EGL::CChangeRecord* record, int32_t rx, int32_t ry) {
    return record && record->IsAreaChanged(rx + ChangeAreaOffset, ry + ChangeAreaOffset);
}

bool AnyChange(const EGL::CChangeRecord* record) {
    return record && record->HasChanges();
}

}  // namespace

// The five change records of one pass of UpdateChanges.
struct CLandscapeRegions::SChangeFlags {
    const EGL::CChangeRecord* heights;
    const EGL::CChangeRecord* types;
    const EGL::CChangeRecord* waterHeights;
    const EGL::CChangeRecord* waterTypes;
    const EGL::CChangeRecord* colors;
    // Has no area of its own: when set, it applies to every region.
    bool textures;
};

// A negative value toggles the switch, zero turns it off and a positive value turns it on.
void SetCalcVisibilityBits(int32_t n) {
    g_calcVisibilityBits = n < 0 ? !g_calcVisibilityBits : n > 0;
}

bool GetCalcVisibilityBits() {
    return g_calcVisibilityBits;
}

// The tables have their full size whatever the map, but spheres are computed just for the regions
// the map has. No terrain or water part is made here.
CLandscapeRegions::CLandscapeRegions(EGL::ITerrainDisplay& terrain)
    : m_terrain(terrain),
      m_regionsAcross(RegionCount(terrain.GetHeights().sizeX)),
      m_regionsDown(RegionCount(terrain.GetHeights().sizeY)),
      m_regions(static_cast<size_t>(MaxRegions * MaxRegions)),
      m_spheres(static_cast<size_t>(MaxRegions * MaxRegions)),
      m_lightScale(std::make_unique<QNRw::CEffectFloatParam>(1.0f)) {
    const int32_t cellsAcross = static_cast<int32_t>(terrain.GetHeights().sizeX) - 1;
    const int32_t cellsDown = static_cast<int32_t>(terrain.GetHeights().sizeY) - 1;
    constexpr int32_t MaxCells = MaxRegions * RegionCells;
    // A larger map is still accepted; the region counts are already capped, and the rest is not
    // shown.
    if (cellsAcross > MaxCells || cellsDown > MaxCells) {
        QN::Log("The map has %d x %d cells; the display shows it up to %d x %d.\n", cellsAcross, cellsDown,
                MaxCells, MaxCells);
    }
    for (int32_t ry = 0; ry < m_regionsDown; ++ry) {
        for (int32_t rx = 0; rx < m_regionsAcross; ++rx)
            ComputeSphereTree(rx, ry);
    }
    m_shoreWaves.reserve(32);
}

CLandscapeRegions::~CLandscapeRegions() = default;

// The source's present number becomes the baseline, so attaching a source does not itself count as
// a texture change.
void CLandscapeRegions::SetTextureGenerationSource(std::function<uint32_t()> source) {
    m_textureGeneration = std::move(source);
    m_lastTextureGeneration = ReadTextureGeneration();
}

// The sphere trees stay, so visibility still works afterwards, and MakeRegionParts makes the parts
// again as regions come into view.
void CLandscapeRegions::ReleaseRegions() {
    for (int32_t ry = 0; ry < m_regionsDown; ++ry) {
        for (int32_t rx = 0; rx < m_regionsAcross; ++rx) {
            SRegion& region = m_regions[Index(rx, ry)];
            region.terrain.reset();
            region.water.reset();
        }
    }
}

// Works from the bottom up: only the blocks read nodes, and the quarters and the region merge
// their children's ranges. The sphere order must match TestRegion: in region (0, 0), quarter 1 and
// block 2 start at cell (16, 8) and use FirstBlockSphere + 6.
void CLandscapeRegions::ComputeSphereTree(int32_t rx, int32_t ry) {
    CSphereTree& tree = m_spheres[Index(rx, ry)];
    const EGL::STerrainHeightsView heights = m_terrain.GetHeights();
    const int32_t x0 = rx * RegionCells;
    const int32_t y0 = ry * RegionCells;
    // An inverted range is neutral to Combine, so the first child replaces it.
    CHeightRange region{0xFFFF, 0};
    for (int32_t q = 0; q < 4; ++q) {
        const int32_t qx = x0 + SubX[q] * QuarterCells;
        const int32_t qy = y0 + SubY[q] * QuarterCells;
        CHeightRange quarter{0xFFFF, 0};
        for (int32_t b = 0; b < 4; ++b) {
            const int32_t bx = qx + SubX[b] * BlockCells;
            const int32_t by = qy + SubY[b] * BlockCells;
            const CHeightRange block = NodeRange(heights, bx, by, BlockCells);
            tree[static_cast<size_t>(FirstBlockSphere + 4 * q + b)] = SquareSphere(bx, by, BlockCells, block);
            quarter = Combine(quarter, block);
        }
        tree[static_cast<size_t>(FirstQuarterSphere + q)] = SquareSphere(qx, qy, QuarterCells, quarter);
        region = Combine(region, quarter);
    }
    tree[RegionSphere] = SquareSphere(x0, y0, RegionCells, region);
}

int32_t CLandscapeRegions::TestSphere(const RwCamera& camera, int32_t rx, int32_t ry, int32_t index) {
    const CRegionSphere& s = GetSphere(rx, ry, index);
    const RwSphere sphere{{s.x, s.y, s.z}, s.radius};
    ++m_spheresTested;
    return RwCameraFrustumTestSphere(&camera, &sphere);
}

// The grid is reset before the camera test, so without a camera nothing stays visible from the
// previous pass.
void CLandscapeRegions::ComputeVisibility(CVisibleRegionGrid& visible, const RwCamera* camera) {
    visible.Reset();
    m_spheresTested = 0;
    if (camera == nullptr)
        return;
    for (int32_t ry = 0; ry < m_regionsDown; ++ry) {
        for (int32_t rx = 0; rx < m_regionsAcross; ++rx)
            TestRegion(visible, *camera, rx, ry);
    }
}

// Region, then quarters, then blocks: a part wholly inside is not split further.
void CLandscapeRegions::TestRegion(CVisibleRegionGrid& visible, const RwCamera& camera, int32_t rx, int32_t ry) {
    const int32_t test = TestSphere(camera, rx, ry, RegionSphere);
    if (test == RwFrustumOutside)
        return;
    // A region wholly inside keeps the full mask and rectangle after a single sphere test.
    uint32_t mask = WholeRegion;
    CVisibleRegionGrid::SCellRect rect{0, 0, RegionCells, RegionCells};
    if (test != RwFrustumInside) {
        mask = 0;
        // Starts inside out, so the first visible block sets all four bounds.
        rect = {RegionCells + 1, RegionCells + 1, -1, -1};
        for (int32_t q = 0; q < 4; ++q) {
            const int32_t quarterTest = TestSphere(camera, rx, ry, FirstQuarterSphere + q);
            if (quarterTest == RwFrustumOutside)
                continue;
            for (int32_t b = 0; b < 4; ++b) {
                // In a quarter wholly inside, the first condition fails and its blocks are taken
                // without tests of their own.
                if (quarterTest != RwFrustumInside &&
                    TestSphere(camera, rx, ry, FirstBlockSphere + 4 * q + b) == RwFrustumOutside)
                    continue;
                // Quarter 1 with block 2 gives block (2, 1): mask bit 9, and cells 16 to 24 across
                // and 8 to 16 down.
                const int32_t bx = 2 * SubX[q] + SubX[b];
                const int32_t by = 2 * SubY[q] + SubY[b];
                mask |= BlockBit(bx, by);
                Widen(rect, bx * BlockCells, by * BlockCells, BlockCells);
            }
        }
    }
    // The region's sphere is looser than those of its blocks, so it can touch the view while every
    // block is outside. Such a region is neither marked nor given parts.
    if (mask == 0)
        return;
    // Fills the mask of a region that is already visible; the rectangle keeps the tested extent,
    // and culled regions stay culled.
    if (g_calcVisibilityBits)
        mask |= WholeRegion;
    visible.Mark(rx, ry, rect, mask);
    MakeRegionParts(rx, ry);
}

// The terrain maker takes cell coordinates and the water maker region coordinates: region (2, 1)
// asks for terrain at cell (64, 32). If a maker returns null, it is asked again the next time the
// region is visible.
void CLandscapeRegions::MakeRegionParts(int32_t rx, int32_t ry) {
    SRegion& region = m_regions[Index(rx, ry)];
    if (!region.terrain && m_makers.terrain)
        region.terrain = m_makers.terrain(rx * RegionCells, ry * RegionCells, RegionCells);
    if (!region.water && m_makers.water)
        region.water = m_makers.water(rx, ry);
}

void CLandscapeRegions::UpdateChanges() {
    const uint32_t generation = ReadTextureGeneration();
    const bool textures = generation != m_lastTextureGeneration;
    // Stored before the early return, so one new generation is reported once.
    m_lastTextureGeneration = generation;
    SChangeFlags flags{m_terrain.GetHeightChanges(),   m_terrain.GetTerrainTypeChanges(),
                       m_terrain.GetWaterLevelChanges(), m_terrain.GetWaterTypeChanges(),
                       m_terrain.GetColorChanges(),    textures};
    const bool heights = AnyChange(flags.heights);
    const bool types = AnyChange(flags.types);
    const bool colors = AnyChange(flags.colors);
    if (!textures && !heights && !types && !colors && !AnyChange(flags.waterHeights) && !AnyChange(flags.waterTypes))
        return;
    for (int32_t ry = 0; ry < m_regionsDown; ++ry) {
        for (int32_t rx = 0; rx < m_regionsAcross; ++rx)
            ApplyChanges(rx, ry, flags);
    }
    // Changes to water alone do not raise the signal.
    if (textures || heights || types || colors)
        m_changedSignal.Raise();
    // Cleared last, because each region reads the same records, and they are still set while the
    // signal is raised.
    ClearChangeRecords();
}

void CLandscapeRegions::ApplyChanges(int32_t rx, int32_t ry, const SChangeFlags& flags) {
    const bool h = AreaFlag(flags.heights, rx, ry);
    const bool t = AreaFlag(flags.types, rx, ry);
    const bool w = AreaFlag(flags.waterHeights, rx, ry);
    const bool y = AreaFlag(flags.waterTypes, rx, ry);
    const bool v = AreaFlag(flags.colors, rx, ry);
    if (!(h || t || w || y || v || flags.textures))
        return;
    // Visibility tests use the stored spheres, so these must follow the new heights before the
    // next pass.
    if (h || w)
        ComputeSphereTree(rx, ry);
    SRegion& region = m_regions[Index(rx, ry)];
    // A new texture generation is passed on as a change of terrain type. A region without a
    // terrain part has nothing to mark.
    if (region.terrain)
        region.terrain->SetChanged(h, t || flags.textures, v, w, y);
    // A change of water type always invalidates the water part; changed ground or water heights do
    // so only where it has water.
    if (region.water && (y || (region.water->HasWater() && (h || w))))
        region.water->Invalidate();
}

void CLandscapeRegions::ClearChangeRecords() {
    for (EGL::CChangeRecord* record :
         {m_terrain.GetHeightChanges(), m_terrain.GetTerrainTypeChanges(), m_terrain.GetWaterLevelChanges(),
          m_terrain.GetWaterTypeChanges(), m_terrain.GetColorChanges()}) {
        if (record)
            record->Clear();
    }
}

const float* CLandscapeRegions::GetNodeNormal(int32_t x, int32_t y) const {
    // Unsigned, so that nodes left of or above the map fall outside.
    const uint32_t rx = (static_cast<uint32_t>(x) + RegionCells) / RegionCells - 1;
    // Adding a region before dividing and taking one off after sends small negatives out of range:
    // -1 becomes 31, then 0, then wraps to the largest value. Node 40 becomes 72, then 2, then
    // region 1.
    const uint32_t ry = (static_cast<uint32_t>(y) + RegionCells) / RegionCells - 1;
    if (rx >= static_cast<uint32_t>(m_regionsAcross) || ry >= static_cast<uint32_t>(m_regionsDown))
        return Up;
    const ITerrainRegion* terrain = m_regions[Index(static_cast<int32_t>(rx), static_cast<int32_t>(ry))].terrain.get();
    if (terrain == nullptr)
        return Up;
    // The part counts nodes from its own corner: map node 40 is its node 8.
    return terrain->GetNodeNormal(x - RegionCells * static_cast<int32_t>(rx), y - RegionCells * static_cast<int32_t>(ry));
}

}  // namespace ED
