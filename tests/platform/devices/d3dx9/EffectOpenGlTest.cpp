// An effect pass with an asm vertex shader on the OpenGL back end draws what
// the fixed function draws from the same matrix and colour.
#include "platform/devices/d3d9/DeviceFixture.h"
#include "platform/devices/d3dx9/EffectTestSupport.h"
#include "support/Image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace D3D9;
using namespace D3DX9;
using QNTest::Image;

// Opaque black has a green value of 0, so the tint's 0xC0 green tells drawn pixels from
// background.
constexpr D3DCOLOR Clear = 0xFF000000;

// The four-register constant fills c0 to c3, which m4x4 dots with the position to give x, y, z and
// w. Tint follows in c4 and becomes the vertex colour, so these register numbers must agree with
// the asm.
const char* const kTintedEffect = R"(
float4x4 WorldViewProjection;
float4 Tint;
technique T {
    pass {
        Lighting = FALSE;
        VertexShader = asm {
            vs_1_1
            dcl_position v0
            m4x4 oPos, v0, c0   // the matrix arrives as its columns
            mov oD0, c4
        };
        VertexShaderConstant4[0] = <WorldViewProjection>;
        VertexShaderConstant1[4] = <Tint>;
    }
})";

// The field order and the 16-byte size must match D3DFVF_XYZ | D3DFVF_DIFFUSE: 12 bytes of
// position, then 4 of packed colour.
struct ColouredVertex {
    float x, y, z;
    D3DCOLOR colour;
};

// Left-handed perspective, 90 degrees, square aspect, moved 1 to the right.
D3DMATRIX ShiftedPerspective() {
    D3DMATRIX m;
    const float nearZ = 1.0f, farZ = 100.0f, q = farZ / (farZ - nearZ);
    m.m[0][0] = 1.0f;
    m.m[1][1] = 1.0f;
    m.m[2][2] = q;
    m.m[2][3] = 1.0f;
    // Clip x is x + 1 and clip w is z, so the quad's left edge lands at (-3 + 1) / 6 = -0.33 and
    // its right edge at (3 + 1) / 8 = 0.5. On a 64-pixel target that is about columns 21 to 48.
    m.m[3][0] = 1.0f;
    m.m[3][2] = -q * nearZ;
    return m;
}

AdapterProfile ShaderProfile() {
    AdapterProfile profile = StartingProfile();
    profile.caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
    profile.caps.MaxVertexShaderConst = 96;
    return profile;
}

class EffectOpenGl : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so a machine without the context
    // reports a failure, not a skip.
    void SetUp() override { ASSERT_TRUE(m_fixture.Ready()) << "no OpenGL 4.5 through EGL (Mesa llvmpipe)"; }
    IDirect3DDevice9& Device() { return m_fixture.Device(); }

    QNTest::DeviceFixture m_fixture{BackEnd::OpenGL, 64, 64, ShaderProfile()};
};

TEST_F(EffectOpenGl, AnAsmVertexShaderPassDrawsAsTheFixedFunction) {
    const D3DCOLOR tint = 0xFF40C080;
    const ColouredVertex quad[4] = {
        {-3, -3, 6, tint}, {-3, 3, 6, tint}, {3, -3, 8, tint}, {3, 3, 8, tint}};
    const D3DMATRIX projection = ShiftedPerspective();

    m_fixture.BeginFrame(Clear);
    D3DMATRIX identity;
    // World and view stay identity, so the projection alone is the whole transform and can go to
    // the effect as WorldViewProjection.
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1.0f;
    ASSERT_EQ(Device().SetTransform(D3DTS_WORLD, &identity), D3D_OK);
    ASSERT_EQ(Device().SetTransform(D3DTS_VIEW, &identity), D3D_OK);
    ASSERT_EQ(Device().SetTransform(D3DTS_PROJECTION, &projection), D3D_OK);
    // With lighting on, the fixed function would not pass the vertex colour straight through.
    ASSERT_EQ(Device().SetRenderState(D3DRS_LIGHTING, 0), D3D_OK);
    ASSERT_EQ(Device().SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColouredVertex)), D3D_OK);
    const Image fixed = m_fixture.FinishFrame();

    std::string errors;
    ID3DXEffect* effect = QNTest::CompileEffect(Device(), kTintedEffect, nullptr, nullptr, &errors);
    ASSERT_NE(effect, nullptr) << errors;
    ASSERT_EQ(effect->SetMatrix(effect->GetParameterByName(nullptr, "WorldViewProjection"),
                                reinterpret_cast<const D3DXMATRIX*>(&projection)),
              S_OK);
    // These are the bytes of 0xFF40C080 as red, green, blue and alpha, so both frames aim at one
    // colour.
    const D3DXVECTOR4 colour{0x40 / 255.0f, 0xC0 / 255.0f, 0x80 / 255.0f, 1.0f};
    ASSERT_EQ(effect->SetVector(effect->GetParameterByName(nullptr, "Tint"), &colour), S_OK);
    m_fixture.BeginFrame(Clear);
    ASSERT_EQ(Device().SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE), D3D_OK);
    UINT passes = 0;
    ASSERT_EQ(effect->Begin(&passes, 0), S_OK);
    ASSERT_EQ(effect->BeginPass(0), S_OK);
    ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColouredVertex)), D3D_OK);
    EXPECT_EQ(effect->EndPass(), S_OK);
    EXPECT_EQ(effect->End(), S_OK);
    const Image shaded = m_fixture.FinishFrame();
    effect->Release();

    // The loop below indexes both images by the first one's size.
    ASSERT_EQ(shaded.width, fixed.width);
    int largest = 0;
    for (uint32_t y = 0; y < fixed.height; ++y)
        for (uint32_t x = 0; x < fixed.width; ++x)
            for (int c = 0; c < 3; ++c)
                largest = std::max(largest, std::abs(int(fixed.At(x, y)[c]) - int(shaded.At(x, y)[c])));
    // Two steps out of 255 leave room for rounding between a packed vertex colour and a float
    // constant.
    EXPECT_LE(largest, 2);
    // The quad sits right of the centre: tinted there, clear on the far left.
    const uint8_t* inside = shaded.At(44, 32);
    EXPECT_NEAR(inside[0], 0x40, 2);
    EXPECT_NEAR(inside[1], 0xC0, 2);
    EXPECT_NEAR(inside[2], 0x80, 2);
    EXPECT_EQ(shaded.At(4, 32)[1], 0);
}

}  // namespace
