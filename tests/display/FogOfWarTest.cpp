#include "DisplayEngine.h"
#include "display/VisibleRegionGrid.h"
#include "display/fog/LandscapeFogOfWar.h"
#include "logic/engine/C2DBitArray.h"
#include "logic/engine/PlayerExploration.h"
#include "platform/devices/d3d9/D3D9.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/Engine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ED::CLandscapeFogOfWar;

constexpr uint32_t MapCells = 24 * 32;

// The alpha of texel (x, y) of DXT3 blocks with rows `pitch` bytes apart.
uint32_t AlphaAt(const uint8_t* blocks, uint32_t pitch, uint32_t x, uint32_t y) {
    const uint8_t* block = blocks + (y / 4) * pitch + (x / 4) * 16;
    const uint32_t row = block[2 * (y % 4)] | block[2 * (y % 4) + 1] << 8;
    return (row >> (4 * (x % 4))) & 15;
}

ED::SFogOfWarSources Luminances(int32_t seen, int32_t neverSeen) {
    ED::SFogOfWarSources sources;
    sources.seenLuminance = seen;
    sources.neverSeenLuminance = neverSeen;
    return sources;
}

TEST(FogOfWarTables, AlphaRowsComeFromTheLuminancesBySixteenths) {
    const CLandscapeFogOfWar fog(Luminances(128, 0));
    EXPECT_EQ(fog.GetVisibleTable()[0], 0x0000);
    EXPECT_EQ(fog.GetVisibleTable()[5], 0x0F0F);
    EXPECT_EQ(fog.GetVisibleTable()[15], 0xFFFF);
    EXPECT_EQ(fog.GetExploredTable()[0], 0x0000);
    EXPECT_EQ(fog.GetExploredTable()[1], 0x0008);
    EXPECT_EQ(fog.GetExploredTable()[12], 0x8800);
    const CLandscapeFogOfWar other(Luminances(255, 32));
    EXPECT_EQ(other.GetExploredTable()[0], 0x2222);
    EXPECT_EQ(other.GetExploredTable()[8], 0xF222);
}

TEST(FogOfWarFill, SeenNowIsFullExploredIsDimmedTheRestDarkAndOutsideFull) {
    const CLandscapeFogOfWar fog(Luminances(128, 0));
    EGL::C2DArray1Bit now(64, 64), seen(64, 64);
    now.Set(37, 33, 1);  // seen now, never explored: full all the same
    seen.Set(38, 33, 1);
    seen.Set(39, 34, 1);
    seen.Set(45, 35, 1);
    for (int32_t y = 36; y < 40; ++y)
        for (int32_t x = 48; x < 52; ++x)
            now.Set(x, y, 1);  // one block seen now
    constexpr uint32_t Size = 128, Pitch = Size / 4 * 16, Blocks = Size / 4;
    std::vector<uint8_t> blocks(Pitch * Size / 4, 0xAB);
    std::vector<uint8_t> dark(Blocks * Blocks, 7);
    // 64 x 64 cells from cell (32, 32): texel (x, y) is cell (32 + x, 32 + y).
    CLandscapeFogOfWar::Fill(blocks.data(), Pitch, Size, now.View(), seen.View(), 32, 32, 64, 64, fog.GetVisibleTable(),
                             fog.GetExploredTable(), dark.data());
    EXPECT_EQ(AlphaAt(blocks.data(), Pitch, 5, 1), 15u);
    EXPECT_EQ(AlphaAt(blocks.data(), Pitch, 6, 1), 8u);
    EXPECT_EQ(AlphaAt(blocks.data(), Pitch, 7, 2), 8u);
    EXPECT_EQ(AlphaAt(blocks.data(), Pitch, 13, 3), 8u);
    EXPECT_EQ(AlphaAt(blocks.data(), Pitch, 4, 1), 0u);
    // Cells beyond the planes are unknown; texels beyond the cells fully visible.
    EXPECT_EQ(AlphaAt(blocks.data(), Pitch, 40, 40), 0u);
    EXPECT_EQ(AlphaAt(blocks.data(), Pitch, 64, 3), 15u);
    EXPECT_EQ(AlphaAt(blocks.data(), Pitch, 3, 64), 15u);
    EXPECT_EQ(AlphaAt(blocks.data(), Pitch, 127, 127), 15u);
    // Colours are black.
    for (size_t block = 0; block < blocks.size(); block += 16)
        for (size_t byte = 8; byte < 16; ++byte)
            ASSERT_EQ(blocks[block + byte], 0) << block;
    // The blocks with a texel below full brightness are marked; only those of the cells given can be.
    EXPECT_EQ(dark[0 * Blocks + 1], 1u);   // texels (4..7, 0..3): seen now, explored and unknown
    EXPECT_EQ(dark[1 * Blocks + 4], 0u);   // the block seen now
    EXPECT_EQ(dark[1 * Blocks + 5], 1u);
    EXPECT_EQ(dark[0 * Blocks + 16], 0u);  // beyond the cells
    EXPECT_EQ(dark[16 * Blocks + 0], 0u);
    EXPECT_EQ(dark[Blocks * Blocks - 1], 0u);
}

// The fog of war over the recording device, for player 1's exploration of a 768-cell map.
class FogOfWarTest : public testing::Test {
protected:
    FogOfWarTest() : m_engine(D3D9::BackEnd::Recording, 64, 48), m_exploration(1, MapCells, MapCells) {}

    void SetUp() override {
        ASSERT_TRUE(m_engine.Start());
        ED::SFogOfWarSources sources = Luminances(128, 0);
        sources.exploration = [this]() { return &m_exploration; };
        m_fog = std::make_unique<CLandscapeFogOfWar>(std::move(sources));
    }
    void TearDown() override { m_fog.reset(); }

    // Regions (x0..x1, y0..y1) seen.
    void View(int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
        m_visible.Reset();
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                m_visible.Mark(x, y, {0, 0, 32, 32}, 0xFFFF);
        m_fog->Update(m_visible);
    }
    // Explores a circle and makes it the current view.
    void Explore(uint32_t x, uint32_t y, uint32_t radius) {
        m_exploration.ResetWork();
        m_exploration.DrawCircles({{x, y, radius}}, 0, 1);
        m_exploration.Publish();
    }
    uint32_t TexelAlpha(uint32_t x, uint32_t y) {
        D3D9::IDirect3DTexture9* texture = m_fog->GetUploadTexture(m_fog->GetSizeIndex());
        D3D9::D3DLOCKED_RECT locked{};
        if (!texture || D3D9::FAILED(texture->LockRect(0, &locked, nullptr, D3D9::D3DLOCK_READONLY)))
            return 99;
        const uint32_t alpha = AlphaAt(static_cast<const uint8_t*>(locked.pBits), locked.Pitch, x, y);
        texture->UnlockRect(0);
        return alpha;
    }

    DisplayTest::CDisplayEngine m_engine;
    EGL::CPlayerExplorationHandler m_exploration;
    ED::CVisibleRegionGrid m_visible;
    std::unique_ptr<CLandscapeFogOfWar> m_fog;
};

TEST_F(FogOfWarTest, TheTextureSizeFollowsTheRegionsInViewUpToEight) {
    struct SCase {
        int32_t across, down;
        CLandscapeFogOfWar::ESize size;
        int32_t coveredAcross, coveredDown;
    };
    const SCase cases[] = {
        {5, 1, CLandscapeFogOfWar::Large, 5, 1},
        {4, 4, CLandscapeFogOfWar::Small, 4, 4},
        {1, 5, CLandscapeFogOfWar::Large, 1, 5},
        {9, 2, CLandscapeFogOfWar::Large, 8, 2},
        {12, 10, CLandscapeFogOfWar::Large, 8, 8},
    };
    uint32_t uploads = 0;
    for (const SCase& c : cases) {
        Explore(10, 10, 3);  // a new stamp: every view uploads
        View(1, c.across, 2, 1 + c.down);
        EXPECT_EQ(m_fog->GetUploadCount(), ++uploads) << c.across;
        EXPECT_EQ(m_fog->GetSizeIndex(), c.size) << c.across;
        EXPECT_EQ(m_fog->GetCoveredArea(), (std::array<int32_t, 4>{1, 2, c.coveredAcross, c.coveredDown}));
    }
    // World (3200 + 100 x, 6400 + 100 y) maps to texel (x, y) / 256.
    const D3DX9::D3DXMATRIX& transform = m_fog->GetTransform();
    EXPECT_FLOAT_EQ(transform.m[0][0], 1.0f / 25600.0f);
    EXPECT_FLOAT_EQ(transform.m[1][1], 1.0f / 25600.0f);
    EXPECT_FLOAT_EQ(transform.m[3][0], -0.125f);
    EXPECT_FLOAT_EQ(transform.m[3][1], -0.25f);
}

TEST_F(FogOfWarTest, TheTextureShowsTheExplorationOfTheCoveredArea) {
    Explore(40, 40, 2);    // explored before
    Explore(100, 40, 2);   // seen now
    View(1, 4, 1, 2);
    ASSERT_EQ(m_fog->GetSizeIndex(), CLandscapeFogOfWar::Small);
    // Texel (x, y) is cell (32 + x, 32 + y).
    EXPECT_EQ(TexelAlpha(8, 8), 8u);
    EXPECT_EQ(TexelAlpha(68, 8), 15u);
    EXPECT_EQ(TexelAlpha(20, 20), 0u);
    EXPECT_EQ(TexelAlpha(8, 70), 15u);  // below the two rows of regions
}

// The pass changes nothing where every texel that reaches a box (through
// the filtering and the post effect's blur) is fully bright.
TEST_F(FogOfWarTest, OnlyGroundNearLessThanFullBrightnessIsDarkened) {
    const auto darkens = [this](float x0, float x1, float y0, float y1) {
        const float min[3] = {x0 * 100.0f, y0 * 100.0f, 0.0f}, max[3] = {x1 * 100.0f, y1 * 100.0f, 500.0f};
        return m_fog->Darkens(min, max);
    };
    EXPECT_TRUE(darkens(98, 102, 38, 42)) << "nothing uploaded";
    Explore(100, 40, 20);  // seen now
    View(1, 4, 1, 2);
    ASSERT_EQ(m_fog->GetSizeIndex(), CLandscapeFogOfWar::Small);
    struct SCase {
        const char* name;
        float x0, x1, y0, y1;  // in cells
        bool darkens;
    };
    const SCase cases[] = {
        {"inside the seen circle, up to the area's edge", 98, 102, 38, 42, false},
        {"near the circle's rim", 99, 101, 56, 58, true},
        {"unknown land", 40, 44, 60, 64, true},
        {"below the uploaded rows, out of the dark rows' reach", 40, 44, 110, 114, false},
        {"below the uploaded rows, within their reach", 40, 44, 98, 100, true},
        {"beyond the texture, clamped to its dark edge", 200, 210, 40, 44, true},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(darkens(c.x0, c.x1, c.y0, c.y1), c.darkens) << c.name;
}

TEST_F(FogOfWarTest, ScrollingInsideTheCoveredAreaUploadsNothingLeavingItUploadsOnce) {
    EXPECT_FALSE(m_fog->Begin());  // nothing uploaded yet
    View(0, 4, 0, 1);
    EXPECT_EQ(m_fog->GetUploadCount(), 1u);
    EXPECT_TRUE(m_fog->IsValid());
    EXPECT_EQ(m_fog->GetValidStamp(), m_exploration.updateCounter);
    View(1, 3, 0, 1);
    View(0, 4, 1, 1);
    EXPECT_EQ(m_fog->GetUploadCount(), 1u);
    View(2, 6, 0, 1);
    EXPECT_EQ(m_fog->GetUploadCount(), 2u);
    View(2, 6, 0, 1);
    EXPECT_EQ(m_fog->GetUploadCount(), 2u);
    // A new exploration stamp uploads although the view stays.
    Explore(70, 10, 4);
    View(2, 6, 0, 1);
    EXPECT_EQ(m_fog->GetUploadCount(), 3u);
    // An empty view changes nothing.
    m_visible.Reset();
    m_fog->Update(m_visible);
    EXPECT_EQ(m_fog->GetUploadCount(), 3u);
}

TEST_F(FogOfWarTest, ADeviceLossAndResetUploadsAgain) {
    View(0, 1, 0, 1);
    ASSERT_EQ(m_fog->GetUploadCount(), 1u);
    ASSERT_NE(m_fog->GetUploadTexture(CLandscapeFogOfWar::Small), nullptr);
    D3D9::RecordingDevice(RwD3D9GetDevice())->LoseDevice(0);
    ASSERT_TRUE(RwD3D9BeginScene());
    RwD3D9GetDevice()->EndScene();
    EXPECT_FALSE(D3D9::RecordingDevice(RwD3D9GetDevice())->IsLost());
    EXPECT_FALSE(m_fog->IsValid());
    EXPECT_FALSE(m_fog->Begin());
    EXPECT_NE(m_fog->GetUploadTexture(CLandscapeFogOfWar::Small), nullptr);  // made again
    View(0, 1, 0, 1);
    EXPECT_EQ(m_fog->GetUploadCount(), 2u);
    EXPECT_TRUE(m_fog->IsValid());
}

// The effect held the texture it drew with, so the reset found it alive and failed.
TEST_F(FogOfWarTest, AResetAfterTheTextureWasDrawnWithSucceeds) {
    View(0, 1, 0, 1);
    ASSERT_TRUE(RwD3D9BeginScene());
    ASSERT_TRUE(m_fog->Begin());
    m_fog->End();
    RwD3D9GetDevice()->EndScene();
    D3D9::RecordingDevice(RwD3D9GetDevice())->LoseDevice(0);
    EXPECT_TRUE(RwD3D9BeginScene());
    RwD3D9GetDevice()->EndScene();
    EXPECT_FALSE(D3D9::RecordingDevice(RwD3D9GetDevice())->IsLost());
    View(2, 3, 0, 1);
    EXPECT_TRUE(m_fog->IsValid());
}

TEST_F(FogOfWarTest, BeginBindsTheTextureAndBeginsTheEffect) {
    View(0, 1, 0, 1);
    ASSERT_TRUE(RwD3D9BeginScene());
    EXPECT_TRUE(m_fog->Begin()) << m_engine.LogText();
    m_fog->End();
    RwD3D9GetDevice()->EndScene();
}

TEST_F(FogOfWarTest, WithoutAnExplorationNothingIsUploaded) {
    ED::SFogOfWarSources sources = Luminances(128, 0);
    m_fog = std::make_unique<CLandscapeFogOfWar>(std::move(sources));
    View(0, 1, 0, 1);
    EXPECT_EQ(m_fog->GetUploadCount(), 0u);
    EXPECT_FALSE(m_fog->Begin());
}

}  // namespace
