/*
 * Places decals on a small terrain map, follows their pieces through the region lists and checks
 * the draws that come out. A decal's rectangle is cut into one piece per 32-cell region, and each
 * piece is linked into the list of its region and kind, which rendering walks between beginning
 * and ending that kind's effect. Most tests use a fake device that records each draw with the
 * vertices written for it. The last two run a whole display logic, once against a call log and
 * once on OpenGL against a golden image. Decals are released by their user, not by the set.
 */
#include "DisplayEngine.h"
#include "TerrainFixture.h"
#include "display/CameraEx.h"
#include "display/DisplayLogic.h"
#include "display/GlobalsBase.h"
#include "display/GlobalsLogic.h"
#include "display/Model.h"
#include "display/RenderOptions.h"
#include "display/SelectionDecalList.h"
#include "display/VisibleRegionGrid.h"
#include "display/decals/Players.h"
#include "display/decals/SelectionDecalLayer.h"
#include "display/decals/TerrainDecals.h"
#include "display/terrain/TerrainRegion.h"
#include "display/water/WaterRegion.h"
#include "logic/engine/Grid.h"
#include "logic/engine/TerrainDisplay.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/TerrainLowRes.h"
#include "logic/glue/TerrainWaterPropsMgr.h"
#include "logic/world/AsciiWorld.h"
#include "platform/devices/d3d9/recording/CallLog.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "support/Image.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using ED::CTerrainDecals;
using ED::STerrainDecalPiece;

// Makes a distinct address for each number, for example 0x3000 for 3. It is only stored and
// compared, as no texture lies behind it.
RwTexture* FakeTexture(uintptr_t n) {
    return reinterpret_cast<RwTexture*>(0x1000 * n);
}

// One draw as the decal set asked for it, with the vertices it wrote.
struct SDecalDraw {
    int32_t kind;
    uint32_t format;
    uint32_t vertices;
    uint32_t triangles;
    RwTexture* texture;
    // The last matrix set before the draw, four rows of four floats.
    std::array<float, 16> transform;
    // All vertices as plain floats, so a vertex's values are found by its stride: five floats for
    // a decal, nine for a doodad.
    std::vector<float> data;
};

// Records what the decal set asks for and can be told to refuse an effect, the index buffer or a
// number of locks. The texture and the transform are kept as state, and Draw copies them into its
// record.
class CFakeDecalsDevice final : public ED::ITerrainDecalsDevice {
public:
    bool BeginEffect(int32_t kind) override {
        // A refused effect is not noted as begun, so the begun and ended lists show whether every
        // end had its start.
        if (missing.count(kind))
            return false;
        begun.push_back(kind);
        return true;
    }
    void EndEffect(int32_t kind) override { ended.push_back(kind); }
    void SetTexture(int32_t, RwTexture* value) override { texture = value; }
    void SetTextureTransform(int32_t, const std::array<float, 16>& matrix) override { transform = matrix; }
    void ResetTextureTransform() override { ++resets; }
    bool HasIndexBuffer() const override { return indexBuffer; }
    bool Lock(uint32_t stride, uint32_t vertices, uint32_t indices, void** vertexData,
              uint16_t** indexData) override {
        // Each refused lock uses up one of the failures. At 0 the first test stops the decrement,
        // so the count never goes negative.
        if (failLocks > 0 && failLocks--)
            return false;
        // The stride is in bytes and the buffer in floats, hence the division by 4. Both buffers
        // are cleared for each lock, so no values remain from the batch before.
        m_vertexData.assign(stride / 4 * vertices, 0.0f);
        m_indexData.assign(indices, 0);
        *vertexData = m_vertexData.data();
        *indexData = m_indexData.data();
        return true;
    }
    void Draw(int32_t kind, uint32_t format, uint32_t vertices, uint32_t triangles) override {
        // The vertices are copied because the next lock reuses the buffer.
        draws.push_back({kind, format, vertices, triangles, texture, transform, m_vertexData});
        // Every index lies inside the batch.
        for (uint16_t index : m_indexData)
            EXPECT_LT(index, vertices);
    }

    std::set<int32_t> missing;
    // Cleared by a test to act as a device without an index buffer.
    bool indexBuffer = true;
    int32_t failLocks = 0;
    std::vector<int32_t> begun;
    std::vector<int32_t> ended;
    RwTexture* texture = nullptr;
    std::array<float, 16> transform{};
    // Resets are only counted; the last matrix stays in place, so a draw record shows what was set
    // explicitly.
    int32_t resets = 0;
    std::vector<SDecalDraw> draws;

private:
    std::vector<float> m_vertexData;
    std::vector<uint16_t> m_indexData;
};

// A map of 96 x 96 cells (3 x 3 regions) with a terrain and a water region
// in every region; the water lies at 1800, its second layer at 2345.
class TerrainDecals : public testing::Test {
protected:
    // Three regions of 32 cells. At 100 units a cell, the map is 9600 units wide and a region
    // 3200.
    static constexpr int32_t Cells = 96;

    // The second layer takes its size from the low resolution terrain, so that member must be
    // declared, and so built, before this one.
    TerrainDecals() : m_secondLayer(m_lowRes.GetNodes().size(), 2345) {
        // The low resolution terrain has a node every four cells, 0 to 24 on this map. The loop
        // also writes one node beyond each side.
        for (int32_t y = -1; y <= 25; ++y) {
            for (int32_t x = -1; x <= 25; ++x) {
                m_lowRes.SetWaterType(x, y, 1);
                m_lowRes.SetWaterLevel(x, y, 1800);
            }
        }
        for (int32_t ry = 0; ry < 3; ++ry) {
            for (int32_t rx = 0; rx < 3; ++rx) {
                ED::STerrainRegionSources terrain;
                terrain.terrain = &m_grids;
                // The terrain region takes its first cell, the water region below its region
                // number: the middle one is (32, 32) here and (1, 1) there.
                m_terrain.push_back(std::make_unique<ED::CTerrainRegion>(terrain, 32 * rx, 32 * ry));
                ED::SWaterRegionSources water;
                water.terrain = &m_grids;
                water.secondLayer = m_secondLayer;
                m_water.push_back(std::make_unique<ED::CWaterRegion>(water, rx, ry));
            }
        }
        Make();
    }

    // Builds a new decal set in place of the current one. Decals of the old set are released by
    // the tests before they call this. Without water, a piece gives a single terrain draw, which
    // keeps the draw counts simple.
    void Make(bool withWater = false) {
        ED::STerrainDecalsSources sources;
        sources.cellsAcross = Cells;
        sources.cellsDown = Cells;
        sources.terrainGrids = &m_grids;
        sources.options = &m_options;
        sources.device = &m_device;
        // Doodads share this one texture, while other decals bring their own when they are
        // created.
        sources.doodadTexture = FakeTexture(9);
        // The regions were stored row by row, so (1, 2) is found at 1 + 3 * 2 = 7. The index is
        // not checked: the decal set must ask only for regions 0 to 2 each way.
        sources.terrain = [this](int32_t rx, int32_t ry) -> const ED::CTerrainRegion* {
            return m_terrain[static_cast<size_t>(rx + 3 * ry)].get();
        };
        if (withWater)
            sources.water = [this](int32_t rx, int32_t ry) -> const ED::CWaterRegion* {
                return m_water[static_cast<size_t>(rx + 3 * ry)].get();
            };
        m_decals = std::make_unique<CTerrainDecals>(std::move(sources));
    }

    // The regions holding the decal's pieces.
    static std::set<std::pair<int32_t, int32_t>> Regions(const ED::CTerrainDecalBase& decal) {
        // A set hides two pieces in the same region, so a test that needs exactly one piece per
        // region must also count the lists. Unused piece slots are null and are skipped.
        std::set<std::pair<int32_t, int32_t>> regions;
        for (int32_t i = 0; i < ED::CTerrainDecalBase::MaxPieces; ++i)
            if (const STerrainDecalPiece* piece = decal.GetPiece(i))
                regions.emplace(piece->regionX, piece->regionY);
        return regions;
    }
    // The number of pieces in the region's list for the kind.
    int32_t Listed(int32_t kind, int32_t rx, int32_t ry) const {
        // Follows the links between the pieces, so a piece left linked by mistake is counted even
        // when its decal no longer knows it.
        int32_t n = 0;
        for (const STerrainDecalPiece* piece = m_decals->GetFirstPiece(kind, rx, ry); piece; piece = piece->next)
            ++n;
        return n;
    }
    void RenderAll(int32_t kind) {
        // Beginning the kind must succeed for a caller to use this helper. A failed assertion
        // leaves only this function, not the test that called it.
        ASSERT_TRUE(m_decals->BeginKind(kind));
        for (int32_t ry = 0; ry < 3; ++ry)
            for (int32_t rx = 0; rx < 3; ++rx)
                m_decals->RenderRegion(kind, rx, ry);
        m_decals->EndKind(kind);
    }
    ED::CVisibleRegionGrid AllVisible() const {
        ED::CVisibleRegionGrid visible;
        visible.Reset();
        for (int32_t ry = 0; ry < 3; ++ry)
            for (int32_t rx = 0; rx < 3; ++rx)
                visible.Mark(rx, ry, {0, 0, 32, 32}, 0xFFFF);
        return visible;
    }
    // Aligned decals are placed by their centre, so the corner cell is turned into one. Two cells
    // from (40, 40) are centred on 4100, and seven cells from column 0 on 350, the middle of a
    // cell.
    ED::CTerrainDecalAligned* Doodad(int32_t column, int32_t row, uint32_t cells) {
        const ED::SDoodadDecalDescription description{cells, cells, 0.0f, 1.0f, 1.0f, 0.0f};
        // The centre of the cells from (column, row).
        const float x = 100.0f * (static_cast<float>(column) + static_cast<float>(cells) / 2.0f);
        const float y = 100.0f * (static_cast<float>(row) + static_cast<float>(cells) / 2.0f);
        return m_decals->CreateAlignedDecal(ED::DecalKindDoodad, x, y, description);
    }

    // Heights are stored at nodes, so each direction needs one more than the number of cells.
    EGL::CGLETerrainHiRes m_hiRes{Cells + 1, Cells + 1};
    EGL::CGLETerrainLowRes m_lowRes{Cells / 4 + 1, Cells / 4 + 1};
    std::vector<int32_t> m_secondLayer;
    EGL::CGrid m_blocking{Cells};
    // Holds the addresses of the three grids above and therefore follows them in the class.
    EGL::CTerrainDisplay m_grids{{.hiRes = &m_hiRes, .lowRes = &m_lowRes, .blocking = &m_blocking}};
    ED::CRenderOptions m_options;
    CFakeDecalsDevice m_device;
    std::vector<std::unique_ptr<ED::CTerrainRegion>> m_terrain;
    std::vector<std::unique_ptr<ED::CWaterRegion>> m_water;
    // Declared last, so the set is destroyed first, while the grids, options, device and regions
    // it was given still exist.
    std::unique_ptr<CTerrainDecals> m_decals;
};

struct SPlaceCase {
    const char* name;
    // Opposite corners in world units, not a centre and a size.
    float x0, y0, x1, y1;
    // The regions expected to hold a piece; empty when nothing may be shown.
    std::set<std::pair<int32_t, int32_t>> regions;
};

class TerrainDecalPlacement : public TerrainDecals, public testing::WithParamInterface<SPlaceCase> {};

TEST_P(TerrainDecalPlacement, CutsTheRectangleIntoOnePiecePerRegionInsideTheMap) {
    const SPlaceCase& row = GetParam();
    // The decal starts as one unit at the map's corner and is then given the row's rectangle, so
    // rows that expect no pieces also prove that the old ones are dropped.
    ED::CTerrainDecal* decal = m_decals->CreateDecal(ED::DecalKindShadow, FakeTexture(1), 0.0f, 0.0f, 1.0f, 1.0f);
    ASSERT_NE(decal, nullptr);
    m_decals->SetDecalRect(*decal, row.x0, row.y0, row.x1, row.y1, false);
    EXPECT_EQ(Regions(*decal), row.regions);
    int32_t listed = 0;
    for (int32_t ry = 0; ry < 3; ++ry)
        for (int32_t rx = 0; rx < 3; ++rx)
            listed += Listed(ED::DecalKindShadow, rx, ry);
    // Together with the comparison above, the equal count means one piece per region, with none
    // linked twice or left over from the first position.
    EXPECT_EQ(listed, static_cast<int32_t>(row.regions.size()));
    decal->Release();
    EXPECT_EQ(Listed(ED::DecalKindShadow, 0, 0), 0);
}

const float NaN = std::nanf("");

// Region borders lie at 3200 and 6400 and the map ends at 9600. So 3000 to 3400 crosses into a
// second column, while 9400 to 9800 keeps only the part before 9600. A depth of 0.0005 counts as
// none. The last two rows hold values that cannot be turned into a cell number.
INSTANTIATE_TEST_SUITE_P(
    Rows, TerrainDecalPlacement,
    testing::Values(SPlaceCase{"InsideOneRegion", 1000, 1000, 1400, 1400, {{0, 0}}},
                    SPlaceCase{"AcrossOneBorder", 3000, 1000, 3400, 1400, {{0, 0}, {1, 0}}},
                    SPlaceCase{"AcrossACorner", 3000, 6200, 3400, 6600, {{0, 1}, {1, 1}, {0, 2}, {1, 2}}},
                    SPlaceCase{"ThirtyTwoCellsWide", 0, 0, 3200, 100, {{0, 0}}},
                    SPlaceCase{"ThirtyFourCellsWideIsNotShown", 0, 0, 3400, 100, {}},
                    SPlaceCase{"PartlyLeftOfTheMap", -300, 1000, 300, 1400, {{0, 0}}},
                    SPlaceCase{"PartlyBelowTheMapsFirstRow", 1000, -300, 1400, 300, {{0, 0}}},
                    SPlaceCase{"OverTheRightEdge", 9400, 1000, 9800, 1400, {{2, 0}}},
                    SPlaceCase{"RightOfTheMap", 9700, 1000, 9900, 1400, {}},
                    SPlaceCase{"LeftOfTheMap", -900, 1000, -1, 1400, {}},
                    SPlaceCase{"ZeroWidth", 1000, 1000, 1000, 1400, {}},
                    SPlaceCase{"ZeroDepth", 1000, 1000, 1400, 1000.0005f, {}},
                    SPlaceCase{"NotANumber", NaN, 1000, 1400, 1400, {}},
                    SPlaceCase{"FarAway", 3.0e38f, 1000, 3.1e38f, 1400, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerrainDecals, CellRectanglesWiderThanThirtyTwoCellsHaveNoPieces) {
    ED::CTerrainDecal* decal = m_decals->CreateDecal(ED::DecalKindShadow, nullptr, 500.0f, 500.0f, 100.0f, 100.0f);
    ASSERT_EQ(decal->GetPieceCount(), 1);
    // A rectangle that is too wide removes the pieces the decal had instead of leaving them at the
    // old place.
    m_decals->PlaceCells(*decal, 0, 0, 33, 2, 0.0f, 0.0f, 1.0f, 1.0f, false);
    EXPECT_EQ(decal->GetPieceCount(), 0);
    m_decals->PlaceCells(*decal, 0, 0, 32, 2, 0.0f, 0.0f, 1.0f, 1.0f, false);
    EXPECT_EQ(decal->GetPieceCount(), 1);  // node 32 is the region's last
    decal->Release();
}

TEST_F(TerrainDecals, TheRectangleSnapsToEvenNodesAndTheTextureFollowsLinearly) {
    ED::CTerrainDecal* decal = m_decals->CreateDecal(ED::DecalKindShadow, nullptr, 0.0f, 0.0f, 1.0f, 1.0f);
    // x from 150 to 350: cells 1 to 4, snapped to nodes 0 to 4; u runs 0 to 1 over 200 units.
    m_decals->SetDecalRect(*decal, 150.0f, 150.0f, 350.0f, 550.0f, false);
    const STerrainDecalPiece* piece = decal->GetPiece(0);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->rect.firstColumn, 0);
    EXPECT_EQ(piece->rect.lastColumn, 4);
    EXPECT_EQ(piece->rect.firstRow, 0);
    EXPECT_EQ(piece->rect.lastRow, 6);
    // At node 0, u is (0 - 150) / 200 = -0.75 and grows by 100 / 200 per cell. On y, the range 150
    // to 550 needs rows 1 to 6, snapped to 0 to 6; v starts at -150 / 400 and grows by 100 / 400.
    // Snapping adds cells but must not stretch the texture.
    EXPECT_FLOAT_EQ(piece->rect.uStart, -0.75f);
    EXPECT_FLOAT_EQ(piece->rect.du, 0.5f);
    EXPECT_FLOAT_EQ(piece->rect.vStart, -0.375f);
    EXPECT_FLOAT_EQ(piece->rect.dv, 0.25f);

    // Reversed on x: the same cells, u mirrored.
    m_decals->SetDecalRect(*decal, 350.0f, 150.0f, 150.0f, 550.0f, false);
    piece = decal->GetPiece(0);
    EXPECT_EQ(piece->rect.lastColumn, 4);
    // Now u is 1 at x = 150 and 0 at x = 350, so node 0 gets 350 / 200 = 1.75.
    EXPECT_FLOAT_EQ(piece->rect.uStart, 1.75f);
    EXPECT_FLOAT_EQ(piece->rect.du, -0.5f);
    EXPECT_FLOAT_EQ(piece->rect.vStart, -0.375f);
    decal->Release();
}

TEST_F(TerrainDecals, APieceInTheNextRegionStartsTheTextureAtItsOwnFirstCell) {
    ED::CTerrainDecal* decal = m_decals->CreateDecal(ED::DecalKindShadow, nullptr, 0.0f, 0.0f, 1.0f, 1.0f);
    // Four cells across the border at column 32, two on each side. The pieces come out in column
    // order.
    m_decals->PlaceCells(*decal, 30, 2, 34, 4, 0.0f, 0.0f, 1.0f, 1.0f, false);
    const STerrainDecalPiece* left = decal->GetPiece(0);
    const STerrainDecalPiece* right = decal->GetPiece(1);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->rect.firstColumn, 30);
    EXPECT_EQ(left->rect.lastColumn, 32);
    EXPECT_FLOAT_EQ(left->rect.uStart, 0.0f);
    // Columns count within a region: the shared border is node 32 on the left and node 0 on the
    // right.
    EXPECT_EQ(right->rect.firstColumn, 0);
    EXPECT_EQ(right->rect.lastColumn, 2);
    // Two of the four cells lie to the left, so the texture is already half used here. A start at
    // 0 would show a seam at the border.
    EXPECT_FLOAT_EQ(right->rect.uStart, 0.5f);
    EXPECT_FLOAT_EQ(right->rect.du, 0.25f);
    decal->Release();
}

TEST_F(TerrainDecals, MovingADecalRelinksItsPiecesAndReleasingItUnlinksThem) {
    ED::CTerrainDecal* first = m_decals->CreateDecal(ED::DecalKindSelection, nullptr, 1000, 1000, 150, 150);
    ED::CTerrainDecal* second = m_decals->CreateDecal(ED::DecalKindSelection, nullptr, 1500, 1000, 150, 150);
    EXPECT_EQ(Listed(ED::DecalKindSelection, 0, 0), 2);
    EXPECT_EQ(Listed(ED::DecalKindShadow, 0, 0), 0);
    // The position is the centre: 8000 lies past 6400 on both axes and so in region (2, 2). The
    // other decal's piece must stay linked when this one leaves their common list.
    first->SetPosition(8000, 8000);
    EXPECT_EQ(Listed(ED::DecalKindSelection, 0, 0), 1);
    EXPECT_EQ(Listed(ED::DecalKindSelection, 2, 2), 1);
    EXPECT_FLOAT_EQ(first->GetX(), 8000.0f);
    first->SetPosition(-5000, 8000);  // off the map: no pieces
    EXPECT_EQ(first->GetPieceCount(), 0);
    EXPECT_EQ(Listed(ED::DecalKindSelection, 2, 2), 0);
    // The decal has no pieces at this point, and releasing it must still work.
    first->Release();
    second->Release();
    EXPECT_EQ(Listed(ED::DecalKindSelection, 0, 0), 0);
}

TEST_F(TerrainDecals, SelectionDecalsOnABit2CellUseTheSecondLayer) {
    // The flag on this cell alone decides about the second layer.
    m_blocking.SetFlags(10, 10, EGL::CGrid::ForcedWalkable);
    EXPECT_TRUE(m_decals->IsSecondLayerCell(1040.0f, 960.0f));  // rounds to cell (10, 10)
    // 1060 rounds to column 11, which has no flag, although it lies within the cell that starts at
    // 1000.
    EXPECT_FALSE(m_decals->IsSecondLayerCell(1060.0f, 1000.0f));
    EXPECT_FALSE(m_decals->IsSecondLayerCell(NaN, 1000.0f));
    ED::CTerrainDecal* selection = m_decals->CreateDecal(ED::DecalKindSelection, nullptr, 1000, 1000, 100, 100);
    ED::CTerrainDecal* shadow = m_decals->CreateDecal(ED::DecalKindShadow, nullptr, 1000, 1000, 100, 100);
    // Both decals lie on the same flagged cell; only the selection kind takes the second layer.
    EXPECT_TRUE(selection->GetPiece(0)->useSecondLayer);
    EXPECT_FALSE(shadow->GetPiece(0)->useSecondLayer);
    // The choice is made again at each move, so it has to go off and come back with the position.
    selection->SetPosition(2000, 2000);
    EXPECT_FALSE(selection->GetPiece(0)->useSecondLayer);
    selection->SetPosition(1000, 1000);
    EXPECT_TRUE(selection->GetPiece(0)->useSecondLayer);

    // Drawn over the water, the selection lies at the second layer's height, the shadow on the water.
    selection->Release();
    shadow->Release();
    Make(true);
    selection = m_decals->CreateDecal(ED::DecalKindSelection, FakeTexture(2), 1000, 1000, 100, 100);
    RenderAll(ED::DecalKindSelection);
    ASSERT_EQ(m_device.draws.size(), 2u);  // terrain, then water
    // The third float is the first vertex's height. The draw at index 1 is the one over the water.
    EXPECT_FLOAT_EQ(m_device.draws[1].data[2], 2345.0f);
    EXPECT_EQ(m_device.draws[1].texture, FakeTexture(2));
    selection->Release();
    shadow = m_decals->CreateDecal(ED::DecalKindShadow, nullptr, 1000, 1000, 100, 100);
    // The device is shared by both passes, so the first pass's draws are removed to keep the
    // indices below valid.
    m_device.draws.clear();
    RenderAll(ED::DecalKindShadow);
    ASSERT_EQ(m_device.draws.size(), 2u);
    EXPECT_FLOAT_EQ(m_device.draws[1].data[2], 1800.0f);
    shadow->Release();
}

struct SDetailCase {
    const char* name;
    int32_t quality;
    // Counts for a piece of 4 x 4 cells: every node gives 5 x 5 = 25 vertices and 4 x 4 x 2 = 32
    // triangles. Every second node gives 3 x 3 = 9 and 2 x 2 x 2 = 8.
    uint32_t vertices;
    uint32_t triangles;
    float secondU;  // u of the second vertex written
};

class TerrainDecalDetail : public TerrainDecals, public testing::WithParamInterface<SDetailCase> {};

TEST_P(TerrainDecalDetail, DrawsThePiecesOverTheTerrainWithTheTextureTransform) {
    const SDetailCase& row = GetParam();
    // The option is set before the decal is created and drawn, as the vertices are written at
    // render time from the piece's node range.
    m_options.SetUserOption(ED::CRenderOptions::TerrainQuality, row.quality);
    // Cells 8 to 12 each way; u runs 0 to 1 over them.
    ED::CTerrainDecal* decal = m_decals->CreateDecal(ED::DecalKindSelection, FakeTexture(3), 1000, 1000, 200, 200);
    RenderAll(ED::DecalKindSelection);
    ASSERT_EQ(m_device.draws.size(), 1u);
    const SDecalDraw& draw = m_device.draws[0];
    EXPECT_EQ(draw.format, CTerrainDecals::DecalVertexFormat);
    EXPECT_EQ(draw.vertices, row.vertices);
    EXPECT_EQ(draw.triangles, row.triangles);
    // A decal vertex has five floats, position and then one texture pair, so index 8 is the second
    // vertex's u.
    EXPECT_FLOAT_EQ(draw.data[5 + 3], row.secondU);
    EXPECT_EQ(draw.texture, FakeTexture(3));
    // The texture is scaled about its centre. With s = 1.175 the offset is -0.0875, so u = 0.5
    // maps to 0.5875 - 0.0875 = 0.5 and stays in place.
    const float s = 35.0f / 200.0f + 1.0f;
    EXPECT_FLOAT_EQ(draw.transform[0], s);
    EXPECT_FLOAT_EQ(draw.transform[5], s);
    EXPECT_FLOAT_EQ(draw.transform[8], -(s - 1.0f) / 2.0f);
    EXPECT_FLOAT_EQ(draw.transform[9], -(s - 1.0f) / 2.0f);
    EXPECT_FLOAT_EQ(draw.transform[10], 1.0f);
    // Nine resets for nine rendered regions, although only region (0, 0) has a piece.
    EXPECT_EQ(m_device.resets, 3 * 3);
    EXPECT_EQ(m_device.begun, std::vector<int32_t>{ED::DecalKindSelection});
    EXPECT_EQ(m_device.ended, std::vector<int32_t>{ED::DecalKindSelection});
    decal->Release();
}

INSTANTIATE_TEST_SUITE_P(Rows, TerrainDecalDetail,
                         testing::Values(SDetailCase{"FullDetailEveryNode", 2, 25, 32, 0.25f},
                                         SDetailCase{"QualityZeroEverySecondNode", 0, 9, 8, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerrainDecals, NothingIsDrawnWithoutTheKindsEffectOrTheIndexBufferOrALock) {
    ED::CTerrainDecal* decal = m_decals->CreateDecal(ED::DecalKindSelection, nullptr, 1000, 1000, 200, 200);
    m_device.missing.insert(ED::DecalKindSelection);
    EXPECT_FALSE(m_decals->BeginKind(ED::DecalKindSelection));
    // The refused begin must leave the kind unusable, so this call may not reach the device.
    m_decals->RenderRegion(ED::DecalKindSelection, 0, 0);  // not begun
    EXPECT_FALSE(m_decals->BeginKind(ED::DecalKindNone));
    m_device.missing.clear();
    m_device.indexBuffer = false;
    // The kind can still be begun without an index buffer, as the helper asserts; only the draws
    // are left out.
    RenderAll(ED::DecalKindSelection);
    m_device.indexBuffer = true;
    // The single piece needs one lock, so this pass loses its draw and uses up the failure. The
    // pass after the check draws again, which shows that a failed lock leaves nothing broken
    // behind.
    m_device.failLocks = 1;
    RenderAll(ED::DecalKindSelection);
    EXPECT_TRUE(m_device.draws.empty());
    RenderAll(ED::DecalKindSelection);
    EXPECT_EQ(m_device.draws.size(), 1u);
    decal->Release();
}

TEST_F(TerrainDecals, AlignedDecalsLieOnTheCellsAroundTheirPositionWithTheDescriptionsTexture) {
    // Three cells across centred on x = 1050: cells 9 to 12.
    const ED::SDoodadDecalDescription description{3, 2, 0.25f, 0.75f, 0.5f, 0.125f};
    ED::CTerrainDecalAligned* decal = m_decals->CreateAlignedDecal(ED::DecalKindDoodad, 1050, 1000, description);
    const STerrainDecalPiece* piece = decal->GetPiece(0);
    ASSERT_NE(piece, nullptr);
    // The first column is 10.5 - 3 / 2 = 9 and the first row 10 - 2 / 2 = 9. Unlike other decals,
    // an aligned one keeps odd nodes.
    EXPECT_EQ(piece->rect.firstColumn, 9);
    EXPECT_EQ(piece->rect.lastColumn, 12);
    EXPECT_EQ(piece->rect.firstRow, 9);
    EXPECT_EQ(piece->rect.lastRow, 11);
    EXPECT_FLOAT_EQ(piece->rect.uStart, 0.25f);
    // The description gives the smallest u, the largest v, the largest u and the smallest v, in
    // this order. So u runs from 0.25 to 0.5 over three cells and v falls from 0.75 to 0.125 over
    // two, which is -0.3125 per row.
    EXPECT_FLOAT_EQ(piece->rect.du, 0.25f / 3.0f);
    EXPECT_FLOAT_EQ(piece->rect.vStart, 0.75f);
    EXPECT_FLOAT_EQ(piece->rect.dv, -0.3125f);
    EXPECT_FALSE(piece->useSecondLayer);
    decal->Release();
    // No size and too large: no pieces.
    decal = m_decals->CreateAlignedDecal(ED::DecalKindDoodad, 1050, 1000, {0, 0, 0.0f, 1.0f, 1.0f, 0.0f});
    EXPECT_EQ(decal->GetPieceCount(), 0);
    decal->Release();
    decal = Doodad(0, 0, 33);
    EXPECT_EQ(decal->GetPieceCount(), 0);
    decal->Release();
    // A number that is no decal kind gives no decal at all, so there is nothing to release.
    EXPECT_EQ(m_decals->CreateAlignedDecal(7, 0, 0, description), nullptr);
}

struct SBatchCase {
    const char* name;
    uint32_t cells;  // each doodad's size
    int32_t count;
    uint32_t batches;
};

class TerrainDecalDoodads : public TerrainDecals, public testing::WithParamInterface<SBatchCase> {};

TEST_P(TerrainDecalDoodads, AreDrawnInBatchesOfAtMost8192VerticesAndTrianglesOfWholePieces) {
    const SBatchCase& row = GetParam();
    std::vector<ED::CTerrainDecalAligned*> doodads;
    for (int32_t i = 0; i < row.count; ++i) {
        // Spread over the regions, each inside one region.
        const int32_t region = i % 9;
        // Each region's doodads lie on top of each other from its first cell. A size of 32 fills
        // the region and still needs only one piece.
        doodads.push_back(Doodad(32 * (region % 3), 32 * (region / 3), row.cells));
        ASSERT_EQ(doodads.back()->GetPieceCount(), 1);
    }
    m_decals->RenderDoodads(AllVisible());
    // Nodes and triangles of one piece at full detail: 7 cells give 64 vertices and 98 triangles.
    const uint32_t pieceVertices = (row.cells + 1) * (row.cells + 1), pieceTriangles = 2 * row.cells * row.cells;
    uint32_t vertices = 0, triangles = 0;
    for (const SDecalDraw& draw : m_device.draws) {
        EXPECT_EQ(draw.kind, ED::DecalKindDoodad);
        EXPECT_EQ(draw.format, CTerrainDecals::DoodadVertexFormat);
        EXPECT_EQ(draw.texture, FakeTexture(9));
        EXPECT_LE(draw.vertices, CTerrainDecals::MaxBatch);
        EXPECT_LE(draw.triangles, CTerrainDecals::MaxBatch);
        // A remainder would mean that a piece was split between two batches.
        EXPECT_EQ(draw.vertices % pieceVertices, 0u);
        EXPECT_EQ(draw.triangles, draw.vertices / pieceVertices * pieceTriangles);
        EXPECT_EQ(draw.data.size(), draw.vertices * 9u);
        vertices += draw.vertices;
        triangles += draw.triangles;
    }
    EXPECT_EQ(m_device.draws.size(), row.batches);
    EXPECT_EQ(m_decals->GetDoodadBatches(), row.batches);
    // The totals prove that no piece is lost or drawn twice where one batch ends and the next
    // begins.
    EXPECT_EQ(vertices, pieceVertices * static_cast<uint32_t>(row.count));
    EXPECT_EQ(triangles, pieceTriangles * static_cast<uint32_t>(row.count));
    // The scratch list must have grown to hold every piece of the frame.
    EXPECT_GE(m_decals->GetScratchCapacity(), static_cast<size_t>(row.count));
    // The effect is begun and ended once around all batches, not once per batch.
    EXPECT_EQ(m_device.ended, std::vector<int32_t>{ED::DecalKindDoodad});
    for (ED::CTerrainDecalAligned* doodad : doodads)
        doodad->Release();
}

// Either limit can end a batch. A piece of 32 cells has 2048 triangles, so four reach 8192
// exactly. One cell has 4 vertices, so 2048 pieces fit and 4097 need a third batch. For 7 cells
// the 98 triangles allow 83 pieces, so 300 need four. The 700 small pieces have 6300 vertices and
// 5600 triangles and fit into one.
INSTANTIATE_TEST_SUITE_P(
    Rows, TerrainDecalDoodads,
    testing::Values(SBatchCase{"FourWholeRegionsFillOneBatchExactly", 32, 4, 1},
                    SBatchCase{"AFifthWholeRegionStartsANewBatch", 32, 5, 2},
                    SBatchCase{"VerticesLimitSmallPieces", 1, 4097, 3},  // 4 vertices, 2 triangles each
                    SBatchCase{"MoreThanTheScratchListHolds", 2, 700, 1},
                    SBatchCase{"OddSizesNeverSplitAPiece", 7, 300, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TerrainDecals, DoodadsOfInvisibleRegionsOrWithoutTheEffectAreNotDrawn) {
    ED::CTerrainDecalAligned* doodad = Doodad(40, 40, 2);  // region (1, 1)
    ED::CVisibleRegionGrid visible;
    visible.Reset();
    visible.Mark(0, 0, {0, 0, 32, 32}, 0xFFFF);
    m_decals->RenderDoodads(visible);
    EXPECT_TRUE(m_device.draws.empty());
    // The effect was begun before any piece was found, so it must be ended even though nothing was
    // drawn.
    EXPECT_EQ(m_device.ended, std::vector<int32_t>{ED::DecalKindDoodad});
    m_device.ended.clear();
    m_device.missing.insert(ED::DecalKindDoodad);
    m_decals->RenderDoodads(AllVisible());
    EXPECT_TRUE(m_device.draws.empty());
    // An effect that could not be begun must not be ended.
    EXPECT_TRUE(m_device.ended.empty());
    doodad->Release();
}

TEST_F(TerrainDecals, TheSelectionLayerLaysSelectionDecalsWithTheLookedUpTexture) {
    std::vector<uint32_t> asked;
    // The layer gets its textures from this callback, which shifts the handle by one so that
    // handle 0 would not give a null texture.
    ED::CSelectionDecalLayer layer(*m_decals, [&asked](uint32_t handle) {
        asked.push_back(handle);
        return FakeTexture(handle + 1);
    });
    std::unique_ptr<ED::ISelectionDecal> decal = layer.CreateSelectionDecal(4, 1000, 1000, 150, 150);
    ASSERT_NE(decal, nullptr);
    EXPECT_EQ(asked, std::vector<uint32_t>{4});
    EXPECT_EQ(Listed(ED::DecalKindSelection, 0, 0), 1);
    // From 3925 to 4075 the decal lies wholly in the second region, so the move has to change
    // lists through the returned object.
    decal->SetPosition(4000, 1000);
    EXPECT_EQ(Listed(ED::DecalKindSelection, 0, 0), 0);
    EXPECT_EQ(Listed(ED::DecalKindSelection, 1, 0), 1);
    RenderAll(ED::DecalKindSelection);
    ASSERT_EQ(m_device.draws.size(), 1u);
    EXPECT_EQ(m_device.draws[0].texture, FakeTexture(5));
    // Destroying the returned object gives up the decal behind it, without an explicit release.
    decal.reset();
    EXPECT_EQ(Listed(ED::DecalKindSelection, 1, 0), 0);
}

TEST_F(TerrainDecals, DecalsOutlivingTheSetAreOnlyUnlinked) {
    ED::CTerrainDecal* decal = m_decals->CreateDecal(ED::DecalKindShadow, nullptr, 1000, 1000, 100, 100);
    // The region lists go away with the set, but the decal belongs to its user and keeps its
    // pieces. Their list heads must be cleared, or the later release would write into freed
    // memory.
    m_decals.reset();
    ASSERT_NE(decal->GetPiece(0), nullptr);
    EXPECT_EQ(decal->GetPiece(0)->head, nullptr);
    decal->Release();  // drops its pieces without the set
}

TEST(TerrainDecalsPlayers, KeepFourColoursAndWhiteForTheOthers) {
    const ED::CPlayers players;
    EXPECT_EQ(players.GetColor(0), 0xFF000000u);
    EXPECT_EQ(players.GetColor(1), 0xFF0000FFu);
    EXPECT_EQ(players.GetColor(2), 0xFF00FF00u);
    EXPECT_EQ(players.GetColor(3), 0xFFFF0000u);
    // Covers the valid players without a colour of their own; the two checks after it cover
    // numbers outside the table.
    for (int32_t player = 4; player < ED::CPlayers::Count; ++player)
        EXPECT_EQ(players.GetColor(player), 0xFFFFFFFFu) << player;
    EXPECT_EQ(players.GetColor(-1), 0xFFFFFFFFu);
    EXPECT_EQ(players.GetColor(32), 0xFFFFFFFFu);
}

TEST(TerrainDecalsModels, ADescriptionWithoutGeometryCoversTheWholeTextureWithNoCells) {
    // A model without geometry must still give usable values. With no cells, a decal made from
    // this description gets no pieces.
    const ED::SDoodadDecalDescription description = CTerrainDecals::ComputeAlignedDecalInfo(nullptr);
    EXPECT_EQ(description.cellsAcross, 0u);
    EXPECT_EQ(description.cellsDown, 0u);
    EXPECT_FLOAT_EQ(description.uMin, 0.0f);
    EXPECT_FLOAT_EQ(description.vMax, 1.0f);
    EXPECT_FLOAT_EQ(description.uMax, 1.0f);
    EXPECT_FLOAT_EQ(description.vMin, 0.0f);
}

// A display logic over a 40 x 40-cell ASCII world of grass, seen from above,
// with a selection decal in its middle and a doodad south-west of it.
class CDecalScene {
public:
    // The camera looks straight down from `height` above (1400, 1400).
    CDecalScene(D3D9::BackEnd backEnd, int32_t width, int32_t height, float cameraHeight)
        : engine(backEnd, width, height),
          terrain({{"Grass", 10, "t_grass", "Transitions01", "t_snow", 4, "", false},
                   {"BlackInternalUseOnly", 1, "t_black", "Transitions01", "", 4, "", false}}),
          m_cameraHeight(cameraHeight) {}
    // The decals go first, while the logic still owns their set, then the logic, the world and the
    // globals. Each pointer is tested because Make can return before it is filled. The tables and
    // the engine that the globals refer to are members declared earlier and so are destroyed
    // afterwards.
    ~CDecalScene() {
        if (selection)
            selection->Release();
        if (doodad)
            doodad->Release();
        if (logic)
            logic->Release();
        world.reset();
        globals.reset();
    }
    CDecalScene(const CDecalScene&) = delete;
    CDecalScene& operator=(const CDecalScene&) = delete;

    // False when the engine does not start.
    bool Make() {
        if (!engine.Start())
            return false;
        water.records.resize(2);
        // The globals are built from these values, so the engine must be running and the tables
        // filled by now.
        ED::CGlobalsBase values;
        values.engine = engine.Engine();
        values.terrainView = &terrain.table;
        values.waterView = &water;
        globals = std::make_unique<ED::CGlobalsBaseEx>(values);
        // The border row is added before and after 38 inner rows, which gives 40 rows of 40
        // characters.
        std::vector<std::string> rows{std::string(40, '#')};
        for (int32_t y = 1; y < 39; ++y)
            rows.push_back("#" + std::string(38, '.') + "#");
        rows.push_back(std::string(40, '#'));
        world = std::make_unique<LogicTest::CAsciiWorld>(rows);
        logic = ED::CreateDisplayLogic({nullptr, EGL::CGLEGameLogic::GetCurrent()});
        logicGlobals = static_cast<ED::CDisplayLogic*>(logic)->GetLogicGlobals();
        // The caller needs the decal set, so a logic that made none counts as a failed start.
        if (!logicGlobals->terrainDecals)
            return false;
        RwCamera* camera = globals->cameraEx->GetEngineCamera();
        RwFrame* frame = RwCameraGetFrame(camera);
        const RwV3d axis{1.0f, 0.0f, 0.0f};
        const RwV3d position{1400.0f, 1400.0f, m_cameraHeight};
        // Half a turn about the x axis makes the camera look down instead of up. Replacing drops
        // any earlier placement, and the move is added after the turn so that the turn does not
        // affect it.
        RwFrameRotate(frame, &axis, 180.0f, RwCombineReplace);
        RwFrameTranslate(frame, &position, RwCombinePostConcat);
        // Half the view is 0.5 times the distance: from 5000 units up, ground at height 0 is seen
        // for about 2500 units on each side of the camera.
        const RwV2d window{0.5f, 0.5f};
        RwCameraSetViewWindow(camera, &window);
        logic->Update(1, 0.1f, 0.1f);
        ED::CTerrainDecals& decals = *logicGlobals->terrainDecals;
        // The two decals cover separate cells: 1500 to 1700, snapped to cells 14 to 18, and cells
        // 11 to 13 for the doodad.
        selection = decals.CreateDecal(ED::DecalKindSelection, nullptr, 1600, 1600, 200, 200);
        doodad = decals.CreateAlignedDecal(ED::DecalKindDoodad, 1200, 1200, {2, 2, 0.0f, 1.0f, 1.0f, 0.0f});
        return true;
    }
    void Render() { logic->Render(0.2f, nullptr); }
    RwCamera* Camera() const { return globals->cameraEx->GetEngineCamera(); }

    DisplayTest::CDisplayEngine engine;
    TerrainTest::CTerrainTable terrain;
    GGlue::CWaterDisplayTable water;
    std::unique_ptr<ED::CGlobalsBaseEx> globals;
    std::unique_ptr<LogicTest::CAsciiWorld> world;
    // Owned by the scene through its reference and released in the destructor. The logic globals
    // below belong to it and are not released here.
    ED::IDisplayLogic* logic = nullptr;
    ED::CGlobalsLogicEx* logicGlobals = nullptr;
    ED::CTerrainDecal* selection = nullptr;
    ED::CTerrainDecalAligned* doodad = nullptr;

private:
    float m_cameraHeight;
};

// The logic globals own the decal set over the regions they make: a frame
// draws the selection decal with "DecalSelection" (position and one texture
// pair) and the doodad with "DecalDoodad" (position, normal, colour, one pair)
// through the engine's dynamic buffers.
TEST(TerrainDecalsInTheDisplayLogic, ASelectionDecalAndADoodadAreDrawnOverTheSeenRegion) {
    CDecalScene scene(D3D9::BackEnd::Recording, 64, 48, 12000.0f);
    ASSERT_TRUE(scene.Make());
    ASSERT_NE(scene.logicGlobals->players, nullptr);
    EXPECT_EQ(scene.logicGlobals->players->GetColor(1), 0xFF0000FFu);
    ASSERT_EQ(scene.selection->GetPieceCount(), 1);
    ASSERT_EQ(scene.doodad->GetPieceCount(), 1);
    D3D9::CCallLog& log = scene.engine.Device().Log();
    // Drops the calls made while the scene was set up, so only one frame is counted.
    log.Clear();
    scene.Render();
    // The draws that follow each vertex format.
    uint32_t format = 0;
    // The vertex format stays set until it is changed, so each draw belongs to the last format
    // seen before it. Draws that the device refused are not counted.
    std::vector<uint32_t> draws;
    for (const D3D9::CallEntry& entry : log.Entries()) {
        if (entry.call == D3D9::Call::SetFVF)
            format = entry.args[0];
        if (entry.call == D3D9::Call::DrawIndexedPrimitive && entry.result == 0)
            draws.push_back(format);
    }
    EXPECT_EQ(std::count(draws.begin(), draws.end(), CTerrainDecals::DecalVertexFormat), 1) << log.ToText();
    EXPECT_EQ(std::count(draws.begin(), draws.end(), CTerrainDecals::DoodadVertexFormat), 1) << log.ToText();
    EXPECT_EQ(scene.logicGlobals->terrainDecals->GetDoodadBatches(), 1u);
}

// On OpenGL: the selection decal (no texture: white) covers its snapped
// square of 4 x 4 cells on the ground; the doodad, without its texture, looks
// as the ground it is lit like. The frame matches the golden one.
TEST(TerrainDecalsOpenGl, ASelectionDecalAndADoodadOnTheGroundMatchTheGoldenFrame) {
    CDecalScene scene(D3D9::BackEnd::OpenGL, 256, 192, 5000.0f);
    ASSERT_TRUE(scene.Make()) << "no OpenGL 4.5 through EGL (Mesa llvmpipe)";
    scene.Render();
    // The frame has to be presented first, because the image is read from what was presented.
    RwCameraShowRaster(scene.Camera(), scene.engine.Window(), 0);
    QNTest::Image frame;
    ASSERT_TRUE(scene.engine.Device().ReadPresentedFrame(frame.rgba, frame.width, frame.height));
    const std::filesystem::path golden = QNTest::TestDataDir() / "display" / "terrain_decals.png";
    // With this variable set, the golden image is replaced by the current frame, and the
    // comparison below then reads that same frame back.
    if (std::getenv("QN_WRITE_GOLDEN"))
        ASSERT_TRUE(QNTest::WritePng(golden, frame));
    QNTest::Image expected;
    ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
    EXPECT_TRUE(QNTest::ImagesMatch(frame, expected, 2, "terrain_decals"));
}

}  // namespace
