/*
 * Checks the planar shadow map from its options to its use: the texture and camera it makes, the
 * ground area it covers, the matrices that slant casters along the light, and the effects that
 * draw into it. Most tests run on an engine with shader support, make a map from two options, mark
 * visible cells, and bracket generation with BeginGenerate and EndGenerate before reading the area
 * and matrices. The map follows later option changes by itself, and its effect switches belong to
 * the engine, so one map's release can affect another. Without shader support there is no map at
 * all.
 */
#include "DisplayEngine.h"
#include "display/GlobalsBase.h"
#include "display/RenderOptions.h"
#include "display/World.h"
#include "display/VisibleRegionGrid.h"
#include "display/shadow/ShadowMapPlanar.h"
#include "platform/devices/d3d9/D3D9.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/ext/Effect.h"
#include "render/ext/EffectOptions.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"
#include "render/ext/RwTextures.h"
#include "render/world/sectors/RpWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using ED::CRenderOptions;
using ED::CShadowMapPlanar;

// Raises the starting profile to shader version 1.1, which Direct3D encodes in the low two bytes
// as 0x0101, so that the engine leaves the fixed-function path. The flag decides whether R3G3B2
// can be a render target, and so which texture format the map ends up with.
D3D9::AdapterProfile ShaderProfile(bool r3g3b2) {
    D3D9::AdapterProfile profile = D3D9::StartingProfile();
    profile.caps.VertexShaderVersion = 0xFFFE0101;
    profile.caps.PixelShaderVersion = 0xFFFF0101;
    profile.caps.MaxVertexShaderConst = 256;
    if (r3g3b2)
        profile.renderTargetFormats.push_back(D3D9::D3DFMT_R3G3B2);
    return profile;
}

struct STexture {
    bool exists = false;
    uint32_t width = 0;
    uint32_t height = 0;
    D3D9::D3DFORMAT format = D3D9::D3DFMT_UNKNOWN;
};

// Asks Direct3D for the size and format instead of trusting the raster's own fields. A map without
// a raster, or a failed query, gives the default value with exists false.
STexture TextureOf(const CShadowMapPlanar& map) {
    STexture texture;
    auto* resource = static_cast<D3D9::IDirect3DTexture9*>(
        map.GetRaster() ? QNRw::GetRasterD3DTexture(map.GetRaster()) : nullptr);
    D3D9::D3DSURFACE_DESC desc{};
    if (!resource || D3D9::FAILED(resource->GetLevelDesc(0, &desc)))
        return texture;
    return {true, desc.Width, desc.Height, desc.Format};
}

bool SwitchOn(const char* name) {
    return QNRw::GetEngine()->effects->GetOptions()->IsOptionSet(name) != 0;
}

// The clip-space x and y of a world point through a row-vector matrix.
std::array<float, 2> Project(const D3DX9::D3DXMATRIX& m, float x, float y, float z) {
    // The fourth row is the translation. There is no division by w, so the result holds for
    // matrices that leave w at 1, as a parallel projection does.
    return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
            x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1]};
}

class ShadowMapTest : public testing::Test {
protected:
    explicit ShadowMapTest(bool r3g3b2 = true) : m_engine(D3D9::BackEnd::Recording, 64, 48, ShaderProfile(r3g3b2)) {}
    void SetUp() override {
        ASSERT_TRUE(m_engine.Start());
        // On the fixed-function path no map would be made, and the tests would fail for a reason
        // that has nothing to do with them.
        ASSERT_FALSE(QNRw::GetEngine()->effects->UsesFixedFunction());
        m_options = std::make_unique<CRenderOptions>();
    }
    void TearDown() override {
        // The map was given a plain pointer to the options and reacts to their changes, so it goes
        // first, and both go while the engine still runs.
        m_map.reset();
        m_options.reset();
    }
    void Make(int32_t shadows, int32_t size, CShadowMapPlanar::LightSource light = {}) {
        // Assigning straight over the old map would build the new one first and then release the
        // old one, leaving the new map's switch off. With no map alive, the two option changes
        // below also cause no rebuild in between.
        m_map.reset();  // its release switches the effects off
        m_options->SetUserOption(CRenderOptions::Shadows, shadows);
        m_options->SetUserOption(CRenderOptions::ShadowMapSize, size);
        m_map = std::make_unique<CShadowMapPlanar>(m_options.get(), nullptr, std::move(light));
    }
    // Cells [x0, x1) x [y0, y1) of region (0, 0) in view.
    void View(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        // Cells marked by an earlier call would otherwise still widen the area.
        m_visible.Reset();
        m_visible.Mark(0, 0, {x0, y0, x1, y1}, 0xFFFF);
    }

    DisplayTest::CDisplayEngine m_engine;
    std::unique_ptr<CRenderOptions> m_options;
    std::unique_ptr<CShadowMapPlanar> m_map;
    ED::CVisibleRegionGrid m_visible;
};

TEST_F(ShadowMapTest, TheTextureSideFollowsTheSizeAndNeedsShadows) {
    struct SCase {
        int32_t shadows, size;
        uint32_t side;  // 0: no texture
    };
    // From size 1 the side doubles with each step: 512 for 1, 1024 for 2, up to 4096 for 4. Either
    // option at 0 means no texture, no camera and the generating effect switched off.
    const SCase cases[] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 0}, {1, 1, 512}, {1, 2, 1024}, {1, 3, 2048}, {1, 4, 4096}};
    for (const SCase& c : cases) {
        Make(c.shadows, c.size);
        const STexture texture = TextureOf(*m_map);
        EXPECT_EQ(texture.exists, c.side != 0) << c.shadows << " " << c.size;
        EXPECT_EQ(m_map->GetCamera() != nullptr, c.side != 0) << c.size;
        EXPECT_EQ(SwitchOn("GenShadowMapPlanar"), c.side != 0) << c.size;
        // Without a texture there is no camera, and the checks below read through it.
        if (c.side == 0)
            continue;
        EXPECT_EQ(texture.width, c.side);
        EXPECT_EQ(texture.height, c.side);
        EXPECT_EQ(texture.format, D3D9::D3DFMT_R3G3B2);
        EXPECT_TRUE(m_map->IsValid()) << "both effects load";
        EXPECT_EQ(m_map->GetCamera()->frameBuffer, m_map->GetRaster());
        EXPECT_EQ(m_map->GetCamera()->zBuffer, nullptr);
    }
}

TEST_F(ShadowMapTest, ASizeChangeInTheOptionsRebuildsAtOnce) {
    Make(1, 1);
    EXPECT_EQ(TextureOf(*m_map).width, 512u);
    // No new map is made here: the existing one must rebuild inside the option call, before the
    // next line reads its texture.
    m_options->SetUserOption(CRenderOptions::ShadowMapSize, 4);
    EXPECT_EQ(TextureOf(*m_map).width, 4096u);
    m_options->SetUserOption(CRenderOptions::Shadows, 0);
    EXPECT_FALSE(TextureOf(*m_map).exists);
    EXPECT_EQ(m_map->GetCamera(), nullptr);
    EXPECT_FALSE(SwitchOn("GenShadowMapPlanar"));
    EXPECT_FALSE(m_map->BeginGenerate(m_visible)) << "nothing to draw into";
    EXPECT_FALSE(m_map->BeginProjection());
    // The size option kept its value of 4 while shadows were off, so the same side comes back.
    m_options->SetUserOption(CRenderOptions::Shadows, 1);
    EXPECT_EQ(TextureOf(*m_map).width, 4096u);
    EXPECT_TRUE(SwitchOn("GenShadowMapPlanar"));
}

TEST_F(ShadowMapTest, SetUseShadowSwitchesTheUseSwitch) {
    Make(1, 1);
    m_map->SetUseShadow(true);
    EXPECT_TRUE(SwitchOn("UseShadowMapPlanar"));
    m_map->SetUseShadow(false);
    EXPECT_FALSE(SwitchOn("UseShadowMapPlanar"));
    m_map->SetUseShadow(true);
    // The switch is on at this point, so its being off afterwards is the work of the release, not
    // of SetUseShadow.
    m_options->SetUserOption(CRenderOptions::Shadows, 0);
    EXPECT_FALSE(SwitchOn("UseShadowMapPlanar")) << "released";
}

TEST_F(ShadowMapTest, TheAreaCoversTheVisibleCellsAndAtLeastOne) {
    Make(1, 2);
    struct SCase {
        int32_t x0, y0, x1, y1;
        std::array<float, 4> area;
    };
    // A cell is 100 units wide and the area reads x, y, width, height, so cell (5, 6) starts at
    // (500, 600). The second row marks an empty range and still gets one whole cell, which keeps
    // the projection from having zero width.
    const SCase cases[] = {
        {5, 6, 6, 7, {500.0f, 600.0f, 100.0f, 100.0f}},
        {5, 6, 5, 6, {500.0f, 600.0f, 100.0f, 100.0f}},
        {0, 2, 32, 10, {0.0f, 200.0f, 3200.0f, 800.0f}},
    };
    for (const SCase& c : cases) {
        View(c.x0, c.y0, c.x1, c.y1);
        ASSERT_TRUE(m_map->BeginGenerate(m_visible)) << c.x1;
        m_map->EndGenerate();
        EXPECT_EQ(m_map->GetArea(), c.area) << c.x1;
        const RwCamera* camera = m_map->GetCamera();
        // The view window holds half the extent, as the camera stands over the middle of the area:
        // for the first row 50 on each side of x 550.
        EXPECT_FLOAT_EQ(camera->viewWindow.x, c.area[2] / 2);
        EXPECT_FLOAT_EQ(camera->viewWindow.y, c.area[3] / 2);
        EXPECT_FLOAT_EQ(camera->nearPlane, 1.0f);
        EXPECT_FLOAT_EQ(camera->farPlane, 8193.0f);
        const RwMatrix* frame = RwFrameGetWorldMatrix(RwCameraGetFrame(camera));
        EXPECT_FLOAT_EQ(frame->pos.x, c.area[0] + c.area[2] / 2);
        EXPECT_FLOAT_EQ(frame->pos.y, c.area[1] + c.area[3] / 2);
        // Standing at 8193 and looking down with planes at 1 and 8193, the camera takes in heights
        // from 8192 down to the ground at 0.
        EXPECT_FLOAT_EQ(frame->pos.z, 8193.0f);
        // The area's corners land on the clip square's corners.
        const std::array<float, 2> low = Project(m_map->GetMatrix(0), c.area[0], c.area[1], 0.0f);
        const std::array<float, 2> high =
            Project(m_map->GetMatrix(0), c.area[0] + c.area[2], c.area[1] + c.area[3], 0.0f);
        // An axis may run backwards in the projection, so the distance between the corners is
        // compared without its sign; from -1 to 1 it is 2.
        EXPECT_NEAR(std::abs(high[0] - low[0]), 2.0f, 1e-4f);
        EXPECT_NEAR(std::abs(high[1] - low[1]), 2.0f, 1e-4f);
        // The transform maps the area onto texture co-ordinates 0 to 1.
        const std::array<float, 2> t0 = Project(m_map->GetMatrix(1), c.area[0], c.area[1], 0.0f);
        const std::array<float, 2> t1 = Project(m_map->GetMatrix(1), c.area[0] + c.area[2], c.area[1] + c.area[3], 0.0f);
        // Taking the smaller and the larger value leaves open which corner becomes 0, as a texture
        // axis may run against the world's.
        EXPECT_NEAR(std::min(t0[0], t1[0]), 0.0f, 1e-4f);
        EXPECT_NEAR(std::max(t0[0], t1[0]), 1.0f, 1e-4f);
        EXPECT_NEAR(std::min(t0[1], t1[1]), 0.0f, 1e-4f);
        EXPECT_NEAR(std::max(t0[1], t1[1]), 1.0f, 1e-4f);
    }
}

TEST(ShadowMapShear, ALightStraightDownGivesNoShear) {
    const D3DX9::D3DXMATRIX identity = ED::IdentityMatrix();
    // Two lengths of the same direction: with no sideways part the length must not matter, and the
    // result must equal the identity exactly, without rounding.
    for (const float lz : {-1.0f, -0.25f}) {
        const D3DX9::D3DXMATRIX shear = CShadowMapPlanar::Shear(0.0f, 0.0f, lz);
        for (int32_t i = 0; i < 4; ++i)
            for (int32_t j = 0; j < 4; ++j)
                EXPECT_EQ(shear.m[i][j], identity.m[i][j]) << lz << " " << i << j;
    }
    // Row 2 is the shift per unit of depth and row 3 is -8193 times row 2: -1 gives 8193, and 0.5
    // gives -4096.5. At depth 8193, which is the ground seen from the camera, the two cancel and
    // nothing moves.
    const D3DX9::D3DXMATRIX shear = CShadowMapPlanar::Shear(1.0f, 0.5f, -1.0f);
    EXPECT_FLOAT_EQ(shear.m[2][0], -1.0f);
    EXPECT_FLOAT_EQ(shear.m[2][1], 0.5f);
    EXPECT_FLOAT_EQ(shear.m[3][0], 8193.0f);
    EXPECT_FLOAT_EQ(shear.m[3][1], -4096.5f);
}

// Every point lands where its shadow falls on the plane z = 0.
TEST_F(ShadowMapTest, CastersLandWhereTheirShadowsFall) {
    const std::array<float, 3> lights[] = {{0.0f, 0.0f, -1.0f}, {0.5f, 0.0f, -1.0f}, {0.3f, -0.4f, -0.8f}};
    std::array<float, 3> light{};
    // The light is passed as a function, so it is asked for again when a generation begins.
    // Changing the variable in the loop is enough, without making a new map.
    Make(1, 2, [&light] { return light; });
    View(4, 4, 12, 10);
    for (const auto& l : lights) {
        light = l;
        ASSERT_TRUE(m_map->BeginGenerate(m_visible));
        m_map->EndGenerate();
        // The point follows the light down to z = 0. For the light (0.5, 0, -1) it moves from x
        // 800 to 800 + 300 * 0.5 = 950, with y still 700, and both points must project to the same
        // place.
        const float x = 800.0f, y = 700.0f, z = 300.0f;
        const std::array<float, 2> caster = Project(m_map->GetMatrix(0), x, y, z);
        const std::array<float, 2> shadow =
            Project(m_map->GetMatrix(0), x - z * l[0] / l[2], y - z * l[1] / l[2], 0.0f);
        EXPECT_NEAR(caster[0], shadow[0], 1e-4f) << l[0];
        EXPECT_NEAR(caster[1], shadow[1], 1e-4f) << l[1];
    }
}

TEST_F(ShadowMapTest, ALightInThePlaneOfTheMapGeneratesNothing) {
    // With z at 0 the light never reaches the ground, and the shift per unit of height would need
    // a division by zero. BeginGenerate refuses, so no EndGenerate follows.
    Make(1, 2, [] { return std::array<float, 3>{1.0f, 0.0f, 0.0f}; });
    View(4, 4, 12, 10);
    EXPECT_FALSE(m_map->BeginGenerate(m_visible));
}

TEST_F(ShadowMapTest, ThePreMatrixIsSetOnlyDuringTheCamerasBegin) {
    Make(1, 2, [] { return std::array<float, 3>{1.0f, 0.0f, -1.0f}; });
    View(4, 4, 12, 10);
    ASSERT_TRUE(m_map->BeginGenerate(m_visible));
    D3D9::D3DMATRIX sheared{};
    // Read between begin and end, while the map's camera has its projection set.
    RwD3D9GetTransformCached(D3D9::D3DTS_PROJECTION, &sheared);
    m_map->EndGenerate();
    EXPECT_NE(sheared.m[2][0], 0.0f) << "the shear is in the projection";

    RwCamera* camera = m_map->GetCamera();
    // The same camera begun directly, outside the map's own generation, must show no trace of the
    // shear. The equal x scale at the end shows that the rest of the projection is unchanged.
    ASSERT_NE(RwCameraBeginUpdate(camera), nullptr);
    D3D9::D3DMATRIX plain{};
    RwD3D9GetTransformCached(D3D9::D3DTS_PROJECTION, &plain);
    RwCameraEndUpdate(camera);
    EXPECT_EQ(plain.m[2][0], 0.0f);
    EXPECT_EQ(plain.m[3][0], 0.0f);
    EXPECT_EQ(plain.m[0][0], sheared.m[0][0]);
}

TEST_F(ShadowMapTest, ProjectionBindsTheTextureAndBegins) {
    Make(1, 1);
    ASSERT_TRUE(m_map->BeginProjection());
    m_map->EndProjection();
    m_map->UnbindTexture();
    EXPECT_TRUE(m_map->IsValid());
}

TEST_F(ShadowMapTest, TheLightBoxStartsAtZeroAndTheDebugFunctionNeedsTheDisplay) {
    Make(1, 1);
    const RwBBox& box = m_map->GetLightBoundingBox();
    EXPECT_EQ(box.sup.x, 0.0f);
    EXPECT_EQ(box.inf.z, 0.0f);
    // Filled with ones so that a refused call can be seen to leave the caller's values alone.
    std::array<float, 6> corners{1, 1, 1, 1, 1, 1};
    EXPECT_FALSE(ED::DbgShadowMapGetLightBBox(corners));
    EXPECT_EQ(corners[0], 1.0f);
}

TEST_F(ShadowMapTest, TheDisplayGlobalsOwnOneInTheWorldAndTheDebugFunctionReadsItsBox) {
    ED::CGlobalsBase values;
    values.engine = QNRw::GetEngine();
    {
        ED::CGlobalsBaseEx globals(values);
        ASSERT_NE(globals.shadowMap, nullptr);
        ASSERT_NE(globals.world, nullptr);
        const auto* map = static_cast<const CShadowMapPlanar*>(globals.shadowMap);
        ASSERT_NE(map->GetCamera(), nullptr) << "the options' default asks for shadows";
        EXPECT_EQ(RwCameraGetWorld(map->GetCamera()), globals.world->GetEngineWorld());
        EXPECT_EQ(map->GetTextureSide(), 1024u);
        // Starting from ones, the zeros below must have been written by the call.
        std::array<float, 6> corners{1, 1, 1, 1, 1, 1};
        EXPECT_TRUE(ED::DbgShadowMapGetLightBBox(corners));
        EXPECT_EQ(corners, (std::array<float, 6>{}));
    }
    std::array<float, 6> corners{};
    EXPECT_FALSE(ED::DbgShadowMapGetLightBBox(corners));
}

TEST(ShadowMapFixedFunction, TheDisplayGlobalsMakeNone) {
    // Uses the default profile, without the raised shader versions, so the globals are built as
    // usual but their shadow map stays null.
    DisplayTest::CDisplayEngine engine{D3D9::BackEnd::Recording, 64, 48};
    ASSERT_TRUE(engine.Start());
    ED::CGlobalsBase values;
    values.engine = engine.Engine();
    ED::CGlobalsBaseEx globals(values);
    EXPECT_EQ(globals.shadowMap, nullptr);
}

class ShadowMapWithoutR3G3B2 : public ShadowMapTest {
protected:
    // The profile has to be chosen before the engine is constructed, and the test framework makes
    // fixtures without arguments, so a derived class passes the flag.
    ShadowMapWithoutR3G3B2() : ShadowMapTest(false) {}
};

TEST_F(ShadowMapWithoutR3G3B2, FallsBackToR5G6B5) {
    Make(1, 2);
    const STexture texture = TextureOf(*m_map);
    ASSERT_TRUE(texture.exists);
    EXPECT_EQ(texture.format, D3D9::D3DFMT_R5G6B5);
    // The fallback changes the format alone; size 2 still gives a side of 1024.
    EXPECT_EQ(texture.width, 1024u);
}

// The game's object effects name a shadow effect on the shader path, which
// loads and can be used, so that their models reach the shadow map; the
// fixed-function effects name none.
TEST_F(ShadowMapTest, TheObjectEffectsCastTheirShadowsWithAUsableEffect) {
    QNRw::IEffects& effects = *QNRw::GetEngine()->effects;
    for (const char* name : {"SimpleObject", "SimpleObjectUVAnim", "SimpleObjectEmissive", "SkinnedObject"}) {
        QNRw::CEffect* effect = effects.GetHandle(name).Get();
        ASSERT_NE(effect, nullptr) << name;
        QNRw::CEffect* shadow = effect->shadowEffect.Get();
        ASSERT_NE(shadow, nullptr) << name;
        EXPECT_STREQ(shadow->GetName(), "ObjectShadowPlanar") << name;
        // A loaded effect need not be usable on the device, so the flag is checked as well as the
        // pointer.
        EXPECT_TRUE(shadow->GetFlags() & QNRw::CEffect::FlagUsable) << name;
    }
}

TEST(ShadowMapFixedFunction, TheObjectEffectsNameNoShadowEffect) {
    DisplayTest::CDisplayEngine engine{D3D9::BackEnd::Recording, 64, 48};
    ASSERT_TRUE(engine.Start());
    QNRw::CEffect* effect = engine.Engine()->effects->GetHandle("SimpleObject").Get();
    // The effect itself must load here, so that the null below speaks of its shadow effect and not
    // of a failed load.
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->shadowEffect.Get(), nullptr);
}

}  // namespace
