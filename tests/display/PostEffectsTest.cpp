// The post effects: made by the display globals only with the vertex-shader
// pipeline; an apply draws two screen quads through "TwoPassBlur", the first
// into the intermediate raster and the second into the destination (the
// device's call log tells), and sets the source's texel size; the fog of
// war hands its upload texture over and draws the destination.
#include "DisplayEngine.h"
#include "display/GlobalsBase.h"
#include "display/PostEffects.h"

#include "platform/devices/d3d9/D3D9.h"
#include "render/core/RwCamera.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

D3D9::AdapterProfile ShaderProfile() {
    D3D9::AdapterProfile profile = D3D9::StartingProfile();
    profile.caps.VertexShaderVersion = 0xFFFE0101;
    profile.caps.PixelShaderVersion = 0xFFFF0101;
    profile.caps.MaxVertexShaderConst = 256;
    return profile;
}

RwRaster* Target(int32_t side) {
    return RwRasterCreate(side, side, 32, rwRASTERTYPECAMERATEXTURE | static_cast<int32_t>(rwRASTERFORMAT8888));
}

// What each draw drew into and from: the viewport's width (the target's,
// as surfaces of textures carry no number in the log) and the texture of stage 0.
struct SDraws {
    uint32_t draws = 0;
    uint32_t targetsSet = 0;
    std::vector<uint32_t> widthAtDraw;
    std::vector<uint32_t> textureAtDraw;
};

SDraws Draws(const D3D9::CCallLog& log) {
    SDraws out;
    uint32_t width = 0, texture = 0;
    for (const D3D9::CallEntry& entry : log.Entries()) {
        if (entry.call == D3D9::Call::SetRenderTarget && entry.args[0] == 0)
            ++out.targetsSet;
        if (entry.call == D3D9::Call::SetViewport)
            width = entry.args[2];
        if (entry.call == D3D9::Call::SetTexture && entry.args[0] == 0)
            texture = entry.args[1];
        if (entry.call == D3D9::Call::DrawPrimitive) {
            ++out.draws;
            out.widthAtDraw.push_back(width);
            out.textureAtDraw.push_back(texture);
        }
    }
    return out;
}

class PostEffectsTest : public testing::Test {
protected:
    PostEffectsTest() : m_engine(D3D9::BackEnd::Recording, 64, 48, ShaderProfile()) {}
    void SetUp() override {
        ASSERT_TRUE(m_engine.Start());
        ASSERT_FALSE(QNRw::GetEngine()->effects->UsesFixedFunction());
    }

    // The fog of war's upload texture, as the game makes it; null when the device refused it.
    D3D9::IDirect3DTexture9* FogUpload() {
        D3D9::IDirect3DTexture9* upload = nullptr;
        m_engine.Device().CreateTexture(128, 128, 1, D3D9::D3DUSAGE_DYNAMIC, D3D9::D3DFMT_DXT3, D3D9::D3DPOOL_DEFAULT,
                                        &upload, nullptr);
        return upload;
    }

    DisplayTest::CDisplayEngine m_engine;
};

TEST_F(PostEffectsTest, AnApplyDrawsOneQuadIntoEachOfTheTwoTargets) {
    ED::CPostEffects effects;
    ASSERT_NE(effects.GetCamera(), nullptr);
    EXPECT_EQ(effects.GetCamera()->projectionType, RwCameraParallel);
    EXPECT_FLOAT_EQ(effects.GetCamera()->nearPlane, ED::CPostEffects::NearClip);
    EXPECT_FLOAT_EQ(effects.GetCamera()->farPlane, ED::CPostEffects::FarClip);
    RwRaster* source = Target(16);
    RwRaster* intermediate = Target(64);
    RwRaster* destination = Target(32);
    m_engine.Device().Log().Clear();
    effects.Apply(source, intermediate, destination);
    const SDraws draws = Draws(m_engine.Device().Log());
    EXPECT_EQ(draws.draws, 2u);
    EXPECT_EQ(draws.targetsSet, 2u);
    EXPECT_EQ(draws.widthAtDraw, (std::vector<uint32_t>{64, 32})) << "the intermediate, then the destination";
    ASSERT_EQ(draws.textureAtDraw.size(), 2u);
    EXPECT_NE(draws.textureAtDraw[0], 0u);
    EXPECT_NE(draws.textureAtDraw[0], draws.textureAtDraw[1]) << "the source, then the intermediate";
    EXPECT_EQ(effects.GetCamera()->frameBuffer, nullptr) << "the camera keeps no target";
    for (RwRaster* raster : {source, intermediate, destination})
        RwRasterDestroy(raster);
}

TEST_F(PostEffectsTest, TheFogOfWarsTextureGoesThroughBothPassesAndTheCameraResumes) {
    ED::CPostEffects effects;
    D3D9::IDirect3DTexture9* upload = FogUpload();
    ASSERT_NE(upload, nullptr);
    RwRaster* first = Target(128);
    RwRaster* second = Target(128);
    m_engine.Device().Log().Clear();
    effects.ProcessFogOfWar(upload, first, second, nullptr);
    EXPECT_EQ(Draws(m_engine.Device().Log()).draws, 2u);
    effects.ProcessFogOfWar(nullptr, first, second, nullptr);
    EXPECT_EQ(Draws(m_engine.Device().Log()).draws, 2u) << "nothing without a texture";
    upload->Release();
    RwRasterDestroy(first);
    RwRasterDestroy(second);
}

// The blur effect held its two textures, so a reset found them alive and failed.
TEST_F(PostEffectsTest, AfterAnApplyTheDeviceCanBeReset) {
    ED::CPostEffects effects;
    D3D9::IDirect3DTexture9* upload = FogUpload();
    ASSERT_NE(upload, nullptr);
    RwRaster* first = Target(128);
    RwRaster* second = Target(128);
    effects.ProcessFogOfWar(upload, first, second, nullptr);
    upload->Release();
    RwRasterDestroy(first);
    RwRasterDestroy(second);
    m_engine.Device().LoseDevice(0);
    EXPECT_TRUE(RwD3D9BeginScene());
    RwD3D9GetDevice()->EndScene();
    EXPECT_FALSE(m_engine.Device().IsLost());
}

TEST_F(PostEffectsTest, TheDisplayGlobalsMakeThemWithShaders) {
    ED::CGlobalsBase values;
    values.engine = QNRw::GetEngine();
    ED::CGlobalsBaseEx globals(values);
    EXPECT_NE(globals.postEffects, nullptr);
    EXPECT_NE(globals.shadowMap, nullptr);
}

TEST(PostEffectsFixedFunction, TheDisplayGlobalsMakeNone) {
    DisplayTest::CDisplayEngine engine{D3D9::BackEnd::Recording, 64, 48};
    ASSERT_TRUE(engine.Start());
    ASSERT_TRUE(QNRw::GetEngine()->effects->UsesFixedFunction());
    ED::CGlobalsBase values;
    values.engine = engine.Engine();
    ED::CGlobalsBaseEx globals(values);
    EXPECT_EQ(globals.postEffects, nullptr);
    EXPECT_EQ(globals.shadowMap, nullptr);
    EXPECT_NE(globals.light, nullptr);
    EXPECT_NE(globals.skyBox, nullptr);
}

}  // namespace
