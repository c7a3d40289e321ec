// The OpenGL back end's transformed drawing: lights, material, fog, texture
// stages, shading, declarations over several streams and the program cache.
#include "platform/devices/d3d9/DeviceFixture.h"

#include "support/Image.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <vector>

namespace {

using namespace D3D9;
using QNTest::DeviceFixture;
using QNTest::Image;

// Opaque black; tests that expect {0, 0, 0} beside their geometry rely on this clear value.
constexpr D3DCOLOR kClear = 0xFF000000;

// Matches D3DFVF_XYZ | D3DFVF_NORMAL: 24 bytes, with the normal at 12. Its sizeof is passed as the
// stride, so members and format code must change together.
struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
};

// Matches D3DFVF_XYZ | D3DFVF_DIFFUSE, 16 bytes with the colour at 12.
struct ColourVertex {
    float x, y, z;
    D3DCOLOR colour;
};

// Matches D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2: the colour sits at 16, the two co-ordinate
// sets at 20 and 28, 36 bytes in total.
struct ScreenVertex {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u0, v0, u1, v1;
};

// Writes the diagonal alone; the zeros elsewhere have to come from D3DMATRIX's own default
// initialisation, as they do in Perspective.
D3DMATRIX Identity() {
    D3DMATRIX m;
    for (int i = 0; i < 4; ++i) {
        m.m[i][i] = 1.0f;
    }
    return m;
}

// Left-handed perspective with a 90 degree field of view and a square aspect:
// a point at depth z in camera space reaches the screen's edge at x = z.
D3DMATRIX Perspective(float nearZ, float farZ) {
    D3DMATRIX m;
    // Depth becomes q * (z - near) / z, which is 0 at the near plane and 1 at the far plane. With
    // 1 and 100, q is 1.0101 and z = 15 lands at about 0.943.
    const float q = farZ / (farZ - nearZ);
    m.m[0][0] = 1.0f;
    m.m[1][1] = 1.0f;
    m.m[2][2] = q;
    // Copies camera z into w for row vectors, so the divide by w is what shrinks distant points.
    m.m[2][3] = 1.0f;
    m.m[3][2] = -q * nearZ;
    return m;
}

D3DCOLORVALUE Value(float r, float g, float b, float a = 1.0f) { return D3DCOLORVALUE{r, g, b, a}; }

// Returns red, green and blue, leaving alpha out. Doubles let the tests subtract and scale
// channels without byte wrap-around.
std::vector<double> Pixel(const Image& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.At(x, y);
    return {double(p[0]), double(p[1]), double(p[2])};
}

// Uses EXPECT, so one wrong channel does not hide the others and the test carries on. A tolerance
// of 0.0 demands the exact byte value.
void ExpectColour(const Image& image, uint32_t x, uint32_t y, const std::vector<double>& expected, double tolerance) {
    const std::vector<double> actual = Pixel(image, x, y);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(actual[c], expected[c], tolerance) << "pixel " << x << "," << y << " channel " << c;
    }
}

// Tests call Begin, set state and draw, then read pixels from the image Finish returns. An ASSERT
// inside one of these helpers leaves just that helper; the calling test stops too where the call
// is wrapped in ASSERT_NO_FATAL_FAILURE.
class OpenGlFixedFunction : public QNTest::OpenGlTest {
protected:

    // A camera at the origin looking along +z; culling off.
    void Begin() {
        ASSERT_NO_FATAL_FAILURE(m_fixture.BeginFrame(kClear));
        // With world and view both identity, vertex positions are camera-space positions. Tests
        // can therefore use a vertex's z directly as its depth for fog and its distance ahead of
        // the camera.
        const D3DMATRIX identity = Identity();
        const D3DMATRIX projection = Perspective(1.0f, 100.0f);
        ASSERT_EQ(Device().SetTransform(D3DTS_WORLD, &identity), D3D_OK);
        ASSERT_EQ(Device().SetTransform(D3DTS_VIEW, &identity), D3D_OK);
        ASSERT_EQ(Device().SetTransform(D3DTS_PROJECTION, &projection), D3D_OK);
    }

    // Ends the frame that Begin started, so whatever a test wants to see in the image has to be
    // drawn before this call.
    Image Finish() { return m_fixture.FinishFrame(); }

    // A fan around a vertex at the screen's centre (depth z) that covers the
    // screen, normals towards the camera: per-vertex lighting is exact there.
    void DrawFacingFan(float z) {
        // The centre comes first, then the four corners, with the first corner repeated to close
        // the ring: 4 triangles need 4 + 2 = 6 vertices. Corners at x, y = ±z project exactly onto
        // the screen's edges at whatever depth is passed.
        const LitVertex fan[6] = {{0, 0, z, 0, 0, -1},  {-z, -z, z, 0, 0, -1}, {-z, z, z, 0, 0, -1},
                                  {z, z, z, 0, 0, -1},  {z, -z, z, 0, 0, -1},  {-z, -z, z, 0, 0, -1}};
        ASSERT_EQ(Device().SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL), D3D_OK);
        ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 4, fan, sizeof(LitVertex)), D3D_OK);
    }

    // An enabled directional light shining along +z.
    void LightAlongZ(DWORD index, const D3DCOLORVALUE& diffuse) {
        D3DLIGHT9 light;
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = diffuse;
        // The direction is the way the light travels. Against the fan's normal (0, 0, -1) the
        // cosine is 1, so the diffuse product arrives at full strength.
        light.Direction = D3DVECTOR{0, 0, 1};
        ASSERT_EQ(Device().SetLight(index, &light), D3D_OK);
        ASSERT_EQ(Device().LightEnable(index, 1), D3D_OK);
    }

    // Fields other than diffuse and ambient keep D3DMATERIAL9's defaults, so a test that needs
    // emissive light fills in its own material.
    void SetMaterial(const D3DCOLORVALUE& diffuse, const D3DCOLORVALUE& ambient) {
        D3DMATERIAL9 material;
        material.Diffuse = diffuse;
        material.Ambient = ambient;
        ASSERT_EQ(Device().SetMaterial(&material), D3D_OK);
    }
};

TEST_F(OpenGlFixedFunction, DirectionalLightGivesDiffuseTimesLightPlusAmbient) {
    Begin();
    ASSERT_NO_FATAL_FAILURE(LightAlongZ(0, Value(0.8f, 0.8f, 0.4f)));
    SetMaterial(Value(0.5f, 0.25f, 1.0f), Value(0.2f, 0.4f, 0.1f));
    ASSERT_EQ(Device().SetRenderState(D3DRS_AMBIENT, 0xFF404040), D3D_OK);
    DrawFacingFan(15.0f);
    const Image frame = Finish();
    // 0x40 is 64, so the ambient light is 64/255 per channel. Red then comes to 255 * 0.5 * 0.8 +
    // 0.2 * 64 = 102 + 12.8 = 114.8.
    const double ambient = 64.0 / 255.0;
    const std::vector<double> expected = {255 * (0.5 * 0.8 + 0.2 * ambient), 255 * (0.25 * 0.8 + 0.4 * ambient),
                                          255 * (1.0 * 0.4 + 0.1 * ambient)};
    // A directional light does not depend on position and the normals are equal, so pixels far
    // from the centre must match it as well.
    for (const auto& at : {std::pair{32u, 32u}, std::pair{5u, 60u}, std::pair{60u, 3u}}) {
        ExpectColour(frame, at.first, at.second, expected, 2.0);
    }
}

TEST_F(OpenGlFixedFunction, PointLightAttenuatesByItsTerms) {
    Begin();
    // Range r = 10, the light 5 in front of the fan's centre vertex: 1 / (1 + 5 (r/2)^2 / r^2).
    const float range = 10.0f;
    D3DLIGHT9 light;
    light.Type = D3DLIGHT_POINT;
    light.Diffuse = Value(1.0f, 0.5f, 1.0f);
    // The centre vertex at z = 10 is 5 away. A corner at (±10, ±10, 10) is sqrt(100 + 100 + 25) =
    // 15 away, past the range of 10, and gets no light.
    light.Position = D3DVECTOR{0, 0, 5};
    light.Range = range;
    light.Attenuation0 = 1.0f;
    light.Attenuation1 = 0.0f;
    // 5 / 100 = 0.05, so at distance 5 the quadratic term adds 0.05 * 25 = 1.25 to the constant 1.
    light.Attenuation2 = 5.0f / (range * range);
    // Index 3 is used while 0 to 2 are left unset: light numbers need not be contiguous or start
    // at zero.
    ASSERT_EQ(Device().SetLight(3, &light), D3D_OK);
    ASSERT_EQ(Device().LightEnable(3, 1), D3D_OK);
    SetMaterial(Value(1, 1, 1), Value(0, 0, 0));
    DrawFacingFan(10.0f);
    const Image frame = Finish();
    // 255 / 2.25 is about 113.3; green carries half of that because the light's green is 0.5.
    const double k = 255.0 / (1.0 + 1.25);
    ExpectColour(frame, 32, 32, {k, 0.5 * k, k}, 2.0);
    // The fan's corners lie beyond the range: darker towards them.
    EXPECT_LT(Pixel(frame, 1, 1)[0], k / 2);
}

TEST_F(OpenGlFixedFunction, SpotLightLightsInsideItsCone) {
    Begin();
    D3DLIGHT9 light;
    light.Type = D3DLIGHT_SPOT;
    light.Diffuse = Value(1, 1, 1);
    // The light sits at the camera and points along +z, so the fan's centre vertex lies exactly on
    // the cone's axis.
    light.Position = D3DVECTOR{0, 0, 0};
    light.Direction = D3DVECTOR{0, 0, 1};
    light.Range = 100.0f;
    light.Attenuation0 = 1.0f;
    // Theta and Phi are full cone angles in radians. Light is full within 0.1 of the axis and gone
    // beyond 0.2; the corners, in direction (1, 1, 1), are about 0.96 off the axis.
    light.Theta = 0.2f;
    light.Phi = 0.4f;
    light.Falloff = 1.0f;
    ASSERT_EQ(Device().SetLight(0, &light), D3D_OK);
    ASSERT_EQ(Device().LightEnable(0, 1), D3D_OK);
    SetMaterial(Value(1, 1, 1), Value(0, 0, 0));
    DrawFacingFan(10.0f);
    // The light goes off after the draw but before the frame is finished, and the centre must
    // still be lit: a draw has to use the state that held when it was issued.
    ASSERT_EQ(Device().LightEnable(0, 0), D3D_OK);
    const Image frame = Finish();
    // Straight ahead the light is full; the corners lie outside the cone.
    ExpectColour(frame, 32, 32, {255, 255, 255}, 1.0);
    // Pixel (0, 0) has its centre half a pixel inside the corner, so interpolation leaves it 1/64
    // of the centre vertex's white, about 4 of 255. The tolerance of 8 allows for that.
    ExpectColour(frame, 0, 0, {0, 0, 0}, 8.0);
}

TEST_F(OpenGlFixedFunction, LinearVertexFogBlendsHalfwayBetweenStartAndEnd) {
    Begin();
    ASSERT_NO_FATAL_FAILURE(LightAlongZ(0, Value(1, 1, 1)));
    SetMaterial(Value(0.8f, 0.2f, 0.4f), Value(0, 0, 0));
    // At depth 15 the linear factor is (20 - 15) / (20 - 10) = 0.5, an even mix of lit colour and
    // fog colour.
    const float start = 10.0f, end = 20.0f;
    ASSERT_EQ(Device().SetRenderState(D3DRS_FOGENABLE, 1), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR), D3D_OK);
    // Render states are DWORDs, so float parameters travel as their bit pattern. A plain numeric
    // conversion would pass the integer 10, which read as a float is almost zero.
    ASSERT_EQ(Device().SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(start)), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(end)), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_FOGCOLOR, 0xFF2080C0), D3D_OK);
    DrawFacingFan(15.0f);
    const Image frame = Finish();
    const std::vector<double> lit = {0.8 * 255, 0.2 * 255, 0.4 * 255};
    const std::vector<double> fog = {0x20, 0x80, 0xC0};
    ExpectColour(frame, 32, 32, {(lit[0] + fog[0]) / 2, (lit[1] + fog[1]) / 2, (lit[2] + fog[2]) / 2}, 2.0);
    // The same mix is expected away from the centre because fog goes by depth, not by distance
    // from the eye. A corner is 15 * sqrt(3), about 26, from the eye and would be fully fogged if
    // distance counted.
    ExpectColour(frame, 10, 50, {(lit[0] + fog[0]) / 2, (lit[1] + fog[1]) / 2, (lit[2] + fog[2]) / 2}, 2.0);
}

// One row of the fog table. The density matters to the exponential modes; the linear rows carry a
// value that their formula does not use.
struct FogCase {
    const char* name;
    DWORD vertexMode;
    DWORD tableMode;
    float density;
    double fogShare;  // of the fog colour at depth 15 (start 10, end 20)
};

// Inherits the camera and frame helpers and adds a FogCase parameter, so each row runs as a test
// of its own.
class OpenGlFogModes : public OpenGlFixedFunction, public ::testing::WithParamInterface<FogCase> {};

TEST_P(OpenGlFogModes, BlendByTheModesFactor) {
    const FogCase& row = GetParam();
    Begin();
    // Without lighting the black vertex colours reach the fog stage unchanged. Over black, white
    // fog makes each channel equal 255 times the fog share.
    ASSERT_EQ(Device().SetRenderState(D3DRS_LIGHTING, 0), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_FOGENABLE, 1), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_FOGVERTEXMODE, row.vertexMode), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_FOGTABLEMODE, row.tableMode), D3D_OK);
    // Start, end and density are set for every row, so the row's two modes alone decide which of
    // them take part.
    ASSERT_EQ(Device().SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(10.0f)), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(20.0f)), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_FOGDENSITY, std::bit_cast<DWORD>(row.density)), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF), D3D_OK);
    const float z = 15.0f;
    // Strip order: left bottom, left top, right bottom, right top. At x, y = ±z the quad fills the
    // screen, and its constant depth makes the fog uniform.
    const ColourVertex quad[4] = {
        {-z, -z, z, 0xFF000000}, {-z, z, z, 0xFF000000}, {z, -z, z, 0xFF000000}, {z, z, z, 0xFF000000}};
    ASSERT_EQ(Device().SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColourVertex)), D3D_OK);
    const Image frame = Finish();
    const double expected = 255 * row.fogShare;
    ExpectColour(frame, 32, 32, {expected, expected, expected}, 2.0);
}

// Density 0.05 at depth 15 gives 0.75. EXP leaves exp(-0.75), a fog share of about 0.53; EXP2
// squares the exponent to 0.5625, a share of about 0.43. The last row sets both modes and expects
// the EXP2 value, about 110 rather than 135, so table fog must win over vertex fog.
INSTANTIATE_TEST_SUITE_P(
    Rows, OpenGlFogModes,
    ::testing::Values(FogCase{"VertexLinear", D3DFOG_LINEAR, D3DFOG_NONE, 1.0f, 0.5},
                      FogCase{"VertexExp", D3DFOG_EXP, D3DFOG_NONE, 0.05f, 1.0 - std::exp(-0.75)},
                      FogCase{"VertexExp2", D3DFOG_EXP2, D3DFOG_NONE, 0.05f, 1.0 - std::exp(-0.5625)},
                      FogCase{"TableLinear", D3DFOG_NONE, D3DFOG_LINEAR, 1.0f, 0.5},
                      FogCase{"TableOverVertex", D3DFOG_EXP, D3DFOG_EXP2, 0.05f, 1.0 - std::exp(-0.5625)}),
    [](const ::testing::TestParamInfo<FogCase>& info) { return std::string(info.param.name); });

TEST_F(OpenGlFixedFunction, MaterialSourcesAndEmissiveFollowColorVertex) {
    Begin();
    // White ambient light makes the ambient term equal to its source colour, so the pixels show
    // directly which source was used.
    ASSERT_EQ(Device().SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF), D3D_OK);
    D3DMATERIAL9 material;
    material.Ambient = Value(0.25f, 0.25f, 0.25f);
    material.Emissive = Value(0.0f, 0.0f, 0.5f);
    ASSERT_EQ(Device().SetMaterial(&material), D3D_OK);
    // No lights: emissive + ambient source x ambient.
    const auto draw = [&](float left, float right) {
        // At z = 10 the strips land side by side in the 64-pixel frame: x from -10 to -5 covers
        // columns 0 to 16, -2.5 to 2.5 covers 24 to 40, and 5 to 10 covers 48 to 64.
        const float z = 10.0f;
        const ColourVertex quad[4] = {{left, -z, z, 0xFF804020},
                                      {left, z, z, 0xFF804020},
                                      {right, -z, z, 0xFF804020},
                                      {right, z, z, 0xFF804020}};
        ASSERT_EQ(Device().SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
        ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColourVertex)), D3D_OK);
    };
    ASSERT_EQ(Device().SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL), D3D_OK);
    draw(-10.0f, -5.0f);
    ASSERT_EQ(Device().SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1), D3D_OK);
    draw(-2.5f, 2.5f);
    // The ambient source still says COLOR1 here. Turning COLORVERTEX off has to override it and
    // bring the material's colour back, so the third strip must look like the first.
    ASSERT_EQ(Device().SetRenderState(D3DRS_COLORVERTEX, 0), D3D_OK);
    draw(5.0f, 10.0f);
    const Image frame = Finish();
    // 0.25 * 255 is about 64 per channel, and the emissive 0.5 adds 127.5 to blue. The middle
    // strip takes 0x80, 0x40, 0x20 from the vertex instead and gets the same emissive part.
    ExpectColour(frame, 4, 32, {64, 64, 64 + 127.5}, 2.0);
    ExpectColour(frame, 32, 32, {128, 64, 32 + 127.5}, 2.0);
    ExpectColour(frame, 60, 32, {64, 64, 64 + 127.5}, 2.0);
}

// Direct3D takes a list triangle's flat colour from its first vertex, whereas OpenGL's default is
// the last. The three vertices differ in colour, so using the wrong one shows at once.
TEST_F(OpenGlFixedFunction, FlatShadingTakesTheFirstVertexColour) {
    Begin();
    ASSERT_EQ(Device().SetRenderState(D3DRS_LIGHTING, 0), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT), D3D_OK);
    const ColourVertex triangle[3] = {{-10, 10, 10, 0xFF3060F0}, {10, 10, 10, 0xFFFF0000}, {-10, -10, 10, 0xFF00FF00}};
    ASSERT_EQ(Device().SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, triangle, sizeof(ColourVertex)), D3D_OK);
    const Image frame = Finish();
    // The triangle covers the upper left half, where column + row stays below 64; all four points
    // lie inside it. A zero tolerance also rules out any blending between the vertex colours.
    for (const auto& at : {std::pair{2u, 2u}, std::pair{40u, 2u}, std::pair{2u, 50u}, std::pair{20u, 20u}}) {
        ExpectColour(frame, at.first, at.second, {0x30, 0x60, 0xF0}, 0.0);
    }
    // Top-left on screen: y up in the world is row 0.
    ExpectColour(frame, 62, 62, {0, 0, 0}, 0.0);
}

TEST_F(OpenGlFixedFunction, StageOneModulatesStageZeroByTheFactor) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Device().CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const D3DCOLOR texels[2] = {0xFFC08040, 0xFF20E0A0};
    // The texture is a single row of two texels, so one copy suffices and the pitch plays no part.
    std::memcpy(locked.pBits, texels, sizeof(texels));
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    Begin();
    ASSERT_EQ(Device().SetTexture(0, texture), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), D3D_OK);
    // Set 0 points at the first texel, set 1 at the second: TEXCOORDINDEX picks set 1.
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1), D3D_OK);
    const auto quad = [&](float left) {
        // In a texture two texels wide, u = 0.25 and u = 0.75 are the texel centres, so each set
        // reads one pure texel. The vertex colour 0xFFFFC080 is the second factor of stage 0.
        const ScreenVertex vertices[4] = {{left, 0, 0.5f, 1, 0xFFFFC080, 0.25f, 0.5f, 0.75f, 0.5f},
                                          {left + 8, 0, 0.5f, 1, 0xFFFFC080, 0.25f, 0.5f, 0.75f, 0.5f},
                                          {left, 8, 0.5f, 1, 0xFFFFC080, 0.25f, 0.5f, 0.75f, 0.5f},
                                          {left + 8, 8, 0.5f, 1, 0xFFFFC080, 0.25f, 0.5f, 0.75f, 0.5f}};
        ASSERT_EQ(Device().SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2), D3D_OK);
        ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(ScreenVertex)), D3D_OK);
    };
    // Drawn before stage 1 is configured, so this quad shows the result of stage 0 alone.
    quad(0);
    ASSERT_EQ(Device().SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF80FF40), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_TFACTOR), D3D_OK);
    // Stage 1 passes stage 0's alpha through, leaving the texture factor to act on colour.
    ASSERT_EQ(Device().SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT), D3D_OK);
    quad(16);
    // The device must let go of the texture before the Release at the end can bring its count to
    // zero.
    ASSERT_EQ(Device().SetTexture(0, nullptr), D3D_OK);
    const Image frame = Finish();
    const std::vector<double> stageZero = Pixel(frame, 4, 4);
    // The second texel times the vertex colour: red 0x20 * 255 / 255 = 32, green 224 * 192 / 255 =
    // 168.7, blue 160 * 128 / 255 = 80.3.
    ExpectColour(frame, 4, 4, {0x20 * 255.0 / 255, 0xE0 * 0xC0 / 255.0, 0xA0 * 0x80 / 255.0}, 1.0);
    // Built on the measured first quad, so its rounding does not count against stage 1. The factor
    // 0x80FF40 halves red, keeps green and quarters blue.
    ExpectColour(frame, 20, 4, {stageZero[0] * 0x80 / 255, stageZero[1], stageZero[2] * 0x40 / 255}, 1.0);
    EXPECT_EQ(texture->Release(), 0u);
}

// Position in stream 0, colour and a normalised texture co-ordinate in
// stream 1, drawn indexed with a base vertex and a start index.
TEST(OpenGlDeclarations, StreamsWithOffsetsAndBaseVertex) {
    AdapterProfile profile = StartingProfile();
    // The declaration below uses SHORT2N, which the device accepts only when its caps offer the
    // type.
    profile.caps.DeclTypes = D3DDTCAPS_SHORT2N;
    DeviceFixture fixture(BackEnd::OpenGL, 64, 64, profile);
    ASSERT_TRUE(fixture.Ready());
    IDirect3DDevice9& device = fixture.Device();
    // Stream 1 starts its colour at offset 4, so a back end that ignores element offsets would
    // read the padding instead.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {1, 4, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {1, 8, D3DDECLTYPE_SHORT2N, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device.CreateVertexDeclaration(elements, &declaration), D3D_OK);
    // Two unused vertices first: base vertex 2 skips them.
    const float z = 10.0f;
    const float positions[6][3] = {{0, 0, 0}, {0, 0, 0}, {-z, z, z}, {z, z, z}, {-z, -z, z}, {z, -z, z}};
    // 12 bytes: padding, a colour at 4 and two shorts at 8, matching the stream 1 elements. In
    // SHORT2N, 32767 stands for 1.0.
    struct Second {
        uint32_t pad;
        D3DCOLOR colour;
        int16_t u, v;
    };
    const Second second[6] = {{0, 0, 0, 0},           {0, 0, 0, 0},           {0, 0xFF00FF00, 0, 0},
                              {0, 0xFF00FF00, 32767, 0}, {0, 0xFF0000FF, 0, 32767}, {0, 0xFF0000FF, 32767, 32767}};
    IDirect3DVertexBuffer9* buffers[2] = {};
    // The extra 12 bytes hold a gap before the first position. Data is copied in after the gap and
    // the stream is bound with offset 12 to skip it.
    ASSERT_EQ(device.CreateVertexBuffer(sizeof(positions) + 12, 0, 0, D3DPOOL_MANAGED, &buffers[0], nullptr), D3D_OK);
    ASSERT_EQ(device.CreateVertexBuffer(sizeof(second), 0, 0, D3DPOOL_MANAGED, &buffers[1], nullptr), D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(buffers[0]->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(static_cast<uint8_t*>(data) + 12, positions, sizeof(positions));
    ASSERT_EQ(buffers[0]->Unlock(), D3D_OK);
    ASSERT_EQ(buffers[1]->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, second, sizeof(second));
    ASSERT_EQ(buffers[1]->Unlock(), D3D_OK);
    IDirect3DIndexBuffer9* indices = nullptr;
    ASSERT_EQ(device.CreateIndexBuffer(16, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr), D3D_OK);
    // The two leading 7s are filler that start index 2 must skip. If read, 7 plus base vertex 2
    // would name vertex 9 of 6.
    const uint16_t order[8] = {7, 7, 0, 1, 2, 2, 1, 3};
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), D3D_OK);
    std::memcpy(data, order, sizeof(order));
    ASSERT_EQ(indices->Unlock(), D3D_OK);

    ASSERT_EQ(device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device.BeginScene(), D3D_OK);
    // The world matrix is left at the device's initial identity; view and projection are set by
    // hand because this test does not use the fixture class's Begin.
    const D3DMATRIX identity = Identity();
    const D3DMATRIX projection = Perspective(1.0f, 100.0f);
    device.SetTransform(D3DTS_VIEW, &identity);
    device.SetTransform(D3DTS_PROJECTION, &projection);
    ASSERT_EQ(device.SetRenderState(D3DRS_LIGHTING, 0), D3D_OK);
    ASSERT_EQ(device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(device.SetVertexDeclaration(declaration), D3D_OK);
    ASSERT_EQ(device.SetStreamSource(0, buffers[0], 12, 12), D3D_OK);
    ASSERT_EQ(device.SetStreamSource(1, buffers[1], 0, sizeof(Second)), D3D_OK);
    ASSERT_EQ(device.SetIndices(indices), D3D_OK);
    // Base vertex 2, lowest index 0, 4 vertices, start index 2, 2 triangles: indices 0 to 3 reach
    // vertices 2 to 5, the last four in both streams.
    ASSERT_EQ(device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 4, 2, 2), D3D_OK);
    // A short stream 1 is refused: 7 vertices from base 2 do not fit.
    EXPECT_EQ(device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 5, 2, 2), D3DERR_INVALIDCALL);
    // With stream 1 unbound the declaration's colour and texture co-ordinate have no source, so
    // the same draw must now be refused.
    ASSERT_EQ(device.SetStreamSource(1, nullptr, 0, 0), D3D_OK);
    EXPECT_EQ(device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 4, 2, 2), D3DERR_INVALIDCALL);
    // Unbinding drops the device's references; the Release checks at the end expect each count to
    // reach zero.
    device.SetStreamSource(0, nullptr, 0, 0);
    device.SetIndices(nullptr);
    device.SetVertexDeclaration(nullptr);
    ASSERT_EQ(device.EndScene(), D3D_OK);
    ASSERT_EQ(device.Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    Image frame;
    ASSERT_TRUE(fixture.Recording().ReadPresentedFrame(frame.rgba, frame.width, frame.height));
    // Colour runs from green at the top to blue at the bottom. The centre of row 1 is 1.5 / 64 of
    // the way down, so about 6 of 255 has moved to blue; row 62 mirrors it.
    ExpectColour(frame, 32, 1, {0, 250, 5}, 6.0);
    ExpectColour(frame, 32, 62, {0, 5, 250}, 6.0);
    EXPECT_EQ(declaration->Release(), 0u);
    EXPECT_EQ(buffers[0]->Release(), 0u);
    EXPECT_EQ(buffers[1]->Release(), 0u);
    EXPECT_EQ(indices->Release(), 0u);
}

// Creates one declaration twice, with DEC3N missing from the caps and then offered. The result
// must change from D3DERR_INVALIDCALL to D3D_OK on that bit alone. Nothing is drawn, so the
// recording back end is enough.
TEST(OpenGlDeclarations, NormalisedTypesNeedTheirCaps) {
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_DEC3N, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        D3DDECL_END()};
    for (const DWORD caps : {DWORD(0), DWORD(D3DDTCAPS_DEC3N)}) {
        AdapterProfile profile = StartingProfile();
        profile.caps.DeclTypes = caps;
        DeviceFixture fixture(BackEnd::Recording, 64, 64, profile);
        IDirect3DVertexDeclaration9* declaration = nullptr;
        EXPECT_EQ(fixture.Device().CreateVertexDeclaration(elements, &declaration),
                  caps ? D3D_OK : D3DERR_INVALIDCALL);
        if (declaration) {
            declaration->Release();
        }
    }
}

TEST(OpenGlVertexFormats, FormatCodesOfThePiecesLayOutAsDeclared) {
    // Holds a format code with its expected vertex size and byte offsets; -1 marks a piece the
    // format lacks.
    struct Row {
        DWORD fvf;
        uint32_t size;
        int32_t normal, diffuse, texCoord0;
    };
    // Offsets add up in the fixed order of the pieces: 12 for the position, 12 for the normal, 4
    // for the colour and 8 per co-ordinate set, so the first row is 12 + 12 + 4 + 16 = 44. In the
    // XYZB1 row the blend weight takes 4 bytes even as a D3DCOLOR, which moves the normal to 16.
    const Row rows[] = {{D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX2, 44, 12, 24, 28},
                        {D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1, 36, 12, 24, 28},
                        {D3DFVF_XYZB1 | D3DFVF_NORMAL | D3DFVF_TEX1 | D3DFVF_LASTBETA_D3DCOLOR, 36, 16, -1, 28},
                        {D3DFVF_XYZ | D3DFVF_TEX1, 20, -1, -1, 12},
                        {D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, 28, -1, 16, 20}};
    for (const Row& row : rows) {
        VertexLayout layout;
        ASSERT_TRUE(LayoutFromFVF(row.fvf, layout)) << row.fvf;
        EXPECT_EQ(layout.size, row.size) << row.fvf;
        EXPECT_EQ(layout.normal.offset, row.normal) << row.fvf;
        EXPECT_EQ(layout.diffuse.offset, row.diffuse) << row.fvf;
        EXPECT_EQ(layout.texCoords[0].offset, row.texCoord0) << row.fvf;
    }
}

TEST_F(OpenGlFixedFunction, ProgramsComeFromTheCacheWhileTheStateKeyHolds) {
    Begin();
    IRenderer* renderer = m_fixture.Recording().Renderer();
    ASSERT_NE(renderer, nullptr);
    // The counters are compared as differences, so programs and draws from before this point do
    // not matter.
    const RendererStats before = renderer->Stats();
    SetMaterial(Value(1, 1, 1), Value(0, 0, 0));
    // The depth changes vertex data and not state, so the first draw builds a program and the next
    // two reuse it.
    for (int i = 0; i < 3; ++i) {
        DrawFacingFan(10.0f + float(i));
    }
    D3DLIGHT9 light;
    light.Diffuse = Value(1, 1, 1);
    light.Direction = D3DVECTOR{0, 0, 1};
    ASSERT_EQ(Device().SetLight(0, &light), D3D_OK);
    // Going from no light to one changes the generated program, so the next draw has to build the
    // second one.
    ASSERT_EQ(Device().LightEnable(0, 1), D3D_OK);
    // A light's values are uniforms: changing them keeps the program.
    for (int i = 0; i < 3; ++i) {
        light.Diffuse.r = 0.25f * float(i);
        ASSERT_EQ(Device().SetLight(0, &light), D3D_OK);
        DrawFacingFan(10.0f);
    }
    // Read before Finish, so nothing that ending the frame may do enters the counts.
    const RendererStats after = renderer->Stats();
    Finish();
    EXPECT_EQ(after.draws - before.draws, 6u);
    // Two states give two builds, and the other 4 of the 6 draws are hits. This holds as long as
    // neither program was cached when the first snapshot was taken.
    EXPECT_EQ(after.programsBuilt - before.programsBuilt, 2u);
    EXPECT_EQ(after.programHits - before.programHits, 4u);
}

}  // namespace

namespace {

// Matches D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1: 32 bytes, normal at 12, co-ordinates at 24.
struct CubeVertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

// A textured unit cube turned towards the camera, lit by a directional light
// and ambient light, in linear vertex fog, drawn from index and vertex buffers.
Image DrawLitFoggedCube() {
    // Each call makes its own device, so two calls share no render state through it.
    DeviceFixture fixture(BackEnd::OpenGL);
    EXPECT_TRUE(fixture.Ready());
    // The function returns an Image, and gtest's ASSERT macros work only in functions returning
    // void; hence an EXPECT and an explicit early return with an empty image.
    if (!fixture.Ready()) {
        return Image{};
    }
    IDirect3DDevice9& device = fixture.Device();
    std::vector<CubeVertex> vertices;
    std::vector<uint16_t> indices;
    const float faces[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& n : faces) {
        // Two axes across the face.
        const float a[3] = {n[1] + n[2], n[0], 0};
        // The cross product of n and a gives the second axis. For n = (1, 0, 0), a is (0, 1, 0)
        // and b is (0, 0, 1).
        const float b[3] = {n[1] * a[2] - n[2] * a[1], n[2] * a[0] - n[0] * a[2], n[0] * a[1] - n[1] * a[0]};
        // Taken before the face's corners are added, so the face's indices count from its own
        // first vertex. Faces share no vertices, as each needs its own normal: 6 * 4 = 24.
        const auto base = uint16_t(vertices.size());
        for (int corner = 0; corner < 4; ++corner) {
            // Bit 0 of the corner picks the side along a, bit 1 the side along b. Corner 2 gives s
            // = -1, t = 1 and so texture co-ordinates (0, 1).
            const float s = (corner & 1) ? 1.0f : -1.0f, t = (corner & 2) ? 1.0f : -1.0f;
            vertices.push_back({n[0] + s * a[0] + t * b[0], n[1] + s * a[1] + t * b[1], n[2] + s * a[2] + t * b[2],
                                n[0], n[1], n[2], (s + 1) / 2, (t + 1) / 2});
        }
        // Two triangles that share the edge between corners 1 and 2, which makes 36 indices over
        // the six faces.
        for (uint16_t i : {0, 1, 2, 2, 1, 3}) {
            indices.push_back(uint16_t(base + i));
        }
    }
    IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    IDirect3DTexture9* texture = nullptr;
    device.CreateVertexBuffer(UINT(vertices.size() * sizeof(CubeVertex)), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED,
                              &vertexBuffer, nullptr);
    device.CreateIndexBuffer(UINT(indices.size() * 2), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                             &indexBuffer, nullptr);
    device.CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    void* data = nullptr;
    vertexBuffer->Lock(0, 0, &data, 0);
    std::memcpy(data, vertices.data(), vertices.size() * sizeof(CubeVertex));
    vertexBuffer->Unlock();
    indexBuffer->Lock(0, 0, &data, 0);
    std::memcpy(data, indices.data(), indices.size() * 2);
    indexBuffer->Unlock();
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    for (int y = 0; y < 8; ++y) {
        // Rows are stepped by the returned pitch, which may be larger than 8 * 4 bytes.
        auto* row = reinterpret_cast<D3DCOLOR*>(static_cast<uint8_t*>(locked.pBits) + y * locked.Pitch);
        for (int x = 0; x < 8; ++x) {
            // Halving x and y makes squares of 2 by 2 texels: (2, 0) gives 1 + 0, odd, while (2,
            // 2) gives 1 + 1, even.
            row[x] = ((x / 2 + y / 2) & 1) ? 0xFFF0C040 : 0xFF4080F0;
        }
    }
    texture->UnlockRect(0);

    device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
    device.BeginScene();
    // Turned by fixed angles about y, then x, and moved 3.2 away.
    const float ay = 0.6f, ax = 0.5f;
    D3DMATRIX world = Identity();
    world.m[0][0] = std::cos(ay);
    world.m[0][2] = -std::sin(ay);
    world.m[2][0] = std::sin(ay);
    world.m[2][2] = std::cos(ay);
    D3DMATRIX pitch = Identity();
    pitch.m[1][1] = std::cos(ax);
    pitch.m[1][2] = std::sin(ax);
    pitch.m[2][1] = -std::sin(ax);
    pitch.m[2][2] = std::cos(ax);
    D3DMATRIX turned;
    // Vectors are rows here, so world * pitch turns about y first and about x second; swapping the
    // factors would change the picture.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            turned.m[r][c] = 0;
            for (int k = 0; k < 4; ++k) {
                turned.m[r][c] += world.m[r][k] * pitch.m[k][c];
            }
        }
    }
    // Set after the product, so the move is not itself rotated. The corners are sqrt(3), about
    // 1.73, from the centre, which keeps the cube's nearest point beyond 1.47 and clear of the
    // near plane at 1.
    turned.m[3][2] = 3.2f;
    const D3DMATRIX identity = Identity();
    const D3DMATRIX projection = Perspective(1.0f, 50.0f);
    device.SetTransform(D3DTS_WORLD, &turned);
    device.SetTransform(D3DTS_VIEW, &identity);
    device.SetTransform(D3DTS_PROJECTION, &projection);
    D3DLIGHT9 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = Value(1.0f, 0.95f, 0.8f);
    light.Direction = D3DVECTOR{0.4f, -0.7f, 0.6f};
    device.SetLight(0, &light);
    device.LightEnable(0, 1);
    D3DMATERIAL9 material;
    material.Diffuse = Value(0.9f, 0.9f, 0.9f);
    material.Ambient = Value(1, 1, 1);
    device.SetMaterial(&material);
    device.SetRenderState(D3DRS_AMBIENT, 0xFF303030);
    device.SetRenderState(D3DRS_NORMALIZENORMALS, 1);
    device.SetRenderState(D3DRS_FOGENABLE, 1);
    device.SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    // The cube spans depths of at most about 1.47 to 4.93, so fog from 1.5 to 6 varies across it
    // without hiding any part. At its centre (6 - 3.2) / 4.5, about 0.62, of the lit colour
    // remains.
    device.SetRenderState(D3DRS_FOGSTART, std::bit_cast<DWORD>(1.5f));
    device.SetRenderState(D3DRS_FOGEND, std::bit_cast<DWORD>(6.0f));
    device.SetRenderState(D3DRS_FOGCOLOR, 0xFF808890);
    device.SetTexture(0, texture);
    device.SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device.SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    device.SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    device.SetStreamSource(0, vertexBuffer, 0, sizeof(CubeVertex));
    device.SetIndices(indexBuffer);
    // The cube's faces wind clockwise seen from outside half the time: no culling.
    device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // 24 vertices and 12 triangles cover the whole cube; both numbers depend on the loop that
    // built the faces.
    EXPECT_EQ(device.DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 24, 0, 12), D3D_OK);
    // The device's references go first, so that the Release calls below can free the buffers and
    // the texture.
    device.SetStreamSource(0, nullptr, 0, 0);
    device.SetIndices(nullptr);
    device.SetTexture(0, nullptr);
    device.EndScene();
    device.Present(nullptr, nullptr, nullptr, nullptr);
    Image frame;
    EXPECT_TRUE(fixture.Recording().ReadPresentedFrame(frame.rgba, frame.width, frame.height));
    vertexBuffer->Release();
    indexBuffer->Release();
    texture->Release();
    return frame;
}

TEST(OpenGlGolden, LitFoggedTexturedCubeMatchesItsImage) {
    // Two runs on separate devices must agree with each other before either is held against the
    // stored picture. A mismatch here points to drawing that is not repeatable, not to an outdated
    // image.
    const Image first = DrawLitFoggedCube();
    const Image second = DrawLitFoggedCube();
    EXPECT_TRUE(QNTest::ImagesMatch(second, first, 0, "LitFoggedCubeTwice"));
    const std::filesystem::path golden =
        QNTest::TestDataDir() / "platform" / "devices" / "d3d9" / "lit_fogged_cube.png";
    // Setting the variable to any value stores the first picture. The test then reads that same
    // file back, so in such a run the last comparison checks just the trip through the PNG.
    if (std::getenv("QN_WRITE_GOLDEN")) {
        ASSERT_TRUE(QNTest::WritePng(golden, first));
    }
    Image expected;
    ASSERT_TRUE(QNTest::ReadPng(golden, expected)) << golden;
    EXPECT_TRUE(QNTest::ImagesMatch(first, expected, 2, "LitFoggedCube"));
}

}  // namespace

namespace {

TEST_F(OpenGlFixedFunction, LightNeverSetIsWhiteAlongZ) {
    Begin();
    // Enabling an index that had no SetLight call gives it Direct3D's default light, directional
    // and white along +z. The pixels then equal the material's diffuse: 0.5 * 255 = 127.5 for red.
    ASSERT_EQ(Device().LightEnable(2, 1), D3D_OK);
    SetMaterial(Value(0.5f, 0.75f, 1.0f), Value(0, 0, 0));
    DrawFacingFan(10.0f);
    const Image frame = Finish();
    ExpectColour(frame, 32, 32, {127.5, 191.25, 255}, 2.0);
}

TEST_F(OpenGlFixedFunction, StencilKeepsTheSecondDrawToTheFirstsPixels) {
    Begin();
    ASSERT_EQ(Device().SetRenderState(D3DRS_LIGHTING, 0), D3D_OK);
    // Both quads lie at z = 10. Without the depth test, the stencil alone decides which pixels of
    // the second one survive.
    ASSERT_EQ(Device().SetRenderState(D3DRS_ZENABLE, 0), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_STENCILENABLE, 1), D3D_OK);
    // The first quad passes everywhere and writes 3 into the stencil buffer, marking its own
    // pixels.
    ASSERT_EQ(Device().SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_STENCILREF, 3), D3D_OK);
    const auto quad = [&](float left, float right, D3DCOLOR colour) {
        const float z = 10.0f;
        const ColourVertex vertices[4] = {
            {left, -z, z, colour}, {left, z, z, colour}, {right, -z, z, colour}, {right, z, z, colour}};
        ASSERT_EQ(Device().SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
        ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(ColourVertex)), D3D_OK);
    };
    quad(-10.0f, 0.0f, 0xFF0000FF);
    // The reference is still 3, so the second quad passes just where the first one left its mark,
    // and KEEP leaves those marks as they are.
    ASSERT_EQ(Device().SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP), D3D_OK);
    quad(-5.0f, 10.0f, 0xFF00FF00);
    ASSERT_EQ(Device().SetRenderState(D3DRS_STENCILENABLE, 0), D3D_OK);
    const Image frame = Finish();
    // The first quad covers columns 0 to 32, the second 16 to 64. Column 4 keeps the first colour,
    // 24 is in the overlap and turns green, and 48 belongs to the second quad alone and must stay
    // at the clear colour.
    ExpectColour(frame, 4, 32, {0, 0, 255}, 0.0);
    ExpectColour(frame, 24, 32, {0, 255, 0}, 0.0);
    ExpectColour(frame, 48, 32, {0, 0, 0}, 0.0);
}

}  // namespace

namespace {

TEST_F(OpenGlFixedFunction, EightLightsAtMostLightADraw) {
    Begin();
    for (DWORD index = 0; index < 10; ++index) {
        // Ten lights on even indices 0 to 18, each adding 0.1. The gaps matter: a limit on the
        // index instead of the number of enabled lights would let through just 0, 2, 4 and 6,
        // giving 0.4.
        ASSERT_NO_FATAL_FAILURE(LightAlongZ(index * 2, Value(0.1f, 0.1f, 0.1f)));
    }
    SetMaterial(Value(1, 1, 1), Value(0, 0, 0));
    DrawFacingFan(10.0f);
    const Image frame = Finish();
    // Eight lights give 0.8 * 255 = 204, while all ten would reach 255. The lights are identical,
    // so the test does not say which two are dropped.
    ExpectColour(frame, 32, 32, {0.8 * 255, 0.8 * 255, 0.8 * 255}, 2.0);
}

TEST_F(OpenGlFixedFunction, DynamicTexturesDrawWhatEachDiscardingLockWrote) {
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(Device().CreateTexture(1, 1, 1, D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr),
              D3D_OK);
    Begin();
    ASSERT_EQ(Device().SetRenderState(D3DRS_LIGHTING, 0), D3D_OK);
    ASSERT_EQ(Device().SetTexture(0, texture), D3D_OK);
    ASSERT_EQ(Device().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
    struct TexturedVertex {
        float x, y, z, rhw;
        float u, v;
    };
    // Each pass rewrites the one texel and draws at once. The second discarding lock must not
    // disturb the first quad, which belongs to the same frame.
    for (int i = 0; i < 2; ++i) {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
        *static_cast<D3DCOLOR*>(locked.pBits) = i == 0 ? 0xFFFF8000 : 0xFF0080FF;
        ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
        // The first quad covers columns 0 to 8 and the second 8 to 16, so the two colours can be
        // read side by side.
        const float left = float(i * 8);
        const TexturedVertex quad[4] = {{left, 0, 0.5f, 1, 0, 0},
                                        {left + 8, 0, 0.5f, 1, 1, 0},
                                        {left, 8, 0.5f, 1, 0, 1},
                                        {left + 8, 8, 0.5f, 1, 1, 1}};
        ASSERT_EQ(Device().SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1), D3D_OK);
        ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TexturedVertex)), D3D_OK);
    }
    ASSERT_EQ(Device().SetTexture(0, nullptr), D3D_OK);
    const Image frame = Finish();
    // A one-texel texture selected without modulation must come through exactly: 0xFF8000 on the
    // left and 0x0080FF on the right.
    ExpectColour(frame, 4, 4, {255, 128, 0}, 0.0);
    ExpectColour(frame, 12, 4, {0, 128, 255}, 0.0);
    EXPECT_EQ(texture->Release(), 0u);
}

}  // namespace

namespace {

// Pre-transformed vertices bring their fog factor in the specular alpha; without specular they are not fogged.
TEST_F(OpenGlFixedFunction, PretransformedVerticesCarryTheirFogInSpecularAlpha) {
    Begin();
    ASSERT_EQ(Device().SetRenderState(D3DRS_FOGENABLE, 1), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_FOGCOLOR, 0xFFFFFFFF), D3D_OK);
    struct FoggedVertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse, specular;
    };
    // Alpha 0x40 is the share of the vertex's own colour that remains. The specular's colour bits
    // are zero, so it adds no light of its own.
    const D3DCOLOR black = 0xFF000000, specular = 0x40000000;
    const FoggedVertex quad[4] = {{0, 0, 0.5f, 1, black, specular},
                                  {8, 0, 0.5f, 1, black, specular},
                                  {0, 8, 0.5f, 1, black, specular},
                                  {8, 8, 0.5f, 1, black, specular}};
    ASSERT_EQ(Device().SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR), D3D_OK);
    ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(FoggedVertex)), D3D_OK);
    struct PlainVertex {
        float x, y, z, rhw;
        D3DCOLOR diffuse;
    };
    const PlainVertex plain[4] = {
        {16, 0, 0.5f, 1, black}, {24, 0, 0.5f, 1, black}, {16, 8, 0.5f, 1, black}, {24, 8, 0.5f, 1, black}};
    ASSERT_EQ(Device().SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
    // Linear vertex fog is requested as well, yet the quad must stay black: there is no camera
    // depth to compute it from and no specular alpha to supply a factor.
    ASSERT_EQ(Device().SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR), D3D_OK);
    ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, plain, sizeof(PlainVertex)), D3D_OK);
    const Image frame = Finish();
    // Over black, white fog contributes 1 - 64/255 of 255, which is 191.
    const double fogged = 255.0 * (1.0 - 0x40 / 255.0);
    ExpectColour(frame, 4, 4, {fogged, fogged, fogged}, 1.0);
    ExpectColour(frame, 20, 4, {0, 0, 0}, 0.0);
}

}  // namespace

namespace {

// Normals packed as DEC3N (offered by the caps) light as the float normals do.
TEST(OpenGlDeclarations, PackedNormalsLightAsFloatNormals) {
    AdapterProfile profile = StartingProfile();
    profile.caps.DeclTypes = D3DDTCAPS_DEC3N;
    DeviceFixture fixture(BackEnd::OpenGL, 64, 64, profile);
    ASSERT_TRUE(fixture.Ready());
    IDirect3DDevice9& device = fixture.Device();
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_DEC3N, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        D3DDECL_END()};
    IDirect3DVertexDeclaration9* declaration = nullptr;
    ASSERT_EQ(device.CreateVertexDeclaration(elements, &declaration), D3D_OK);
    // 16 bytes with the packed normal at 12, as the second declaration element states.
    struct PackedVertex {
        float x, y, z;
        uint32_t normal;
    };
    // (0, 0, -1): z is -511 in ten bits.
    const uint32_t towardsCamera = 0x201u << 20;
    const float z = 10.0f;
    const PackedVertex quad[4] = {
        {-z, -z, z, towardsCamera}, {-z, z, z, towardsCamera}, {z, -z, z, towardsCamera}, {z, z, z, towardsCamera}};
    ASSERT_EQ(device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClear, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device.BeginScene(), D3D_OK);
    const D3DMATRIX identity = Identity();
    const D3DMATRIX projection = Perspective(1.0f, 100.0f);
    device.SetTransform(D3DTS_VIEW, &identity);
    device.SetTransform(D3DTS_PROJECTION, &projection);
    device.SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    D3DLIGHT9 light;
    light.Diffuse = Value(0.5f, 1.0f, 0.25f);
    // Opposite to the decoded normal, so the cosine is 1 and the pixel equals the light's diffuse
    // colour. A normal decoded with the wrong sign would face away and leave the quad unlit.
    light.Direction = D3DVECTOR{0, 0, 1};
    device.SetLight(0, &light);
    device.LightEnable(0, 1);
    D3DMATERIAL9 material;
    material.Diffuse = Value(1, 1, 1);
    device.SetMaterial(&material);
    ASSERT_EQ(device.SetVertexDeclaration(declaration), D3D_OK);
    ASSERT_EQ(device.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(PackedVertex)), D3D_OK);
    // The device has to release the declaration before the final check can see its count fall to
    // zero.
    device.SetVertexDeclaration(nullptr);
    ASSERT_EQ(device.EndScene(), D3D_OK);
    ASSERT_EQ(device.Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    Image frame;
    ASSERT_TRUE(fixture.Recording().ReadPresentedFrame(frame.rgba, frame.width, frame.height));
    ExpectColour(frame, 32, 32, {127.5, 255, 63.75}, 2.0);
    EXPECT_EQ(declaration->Release(), 0u);
}

}  // namespace
