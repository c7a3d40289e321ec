// The OpenGL back end running generated vertex shaders (the golden texts of
// the shader generator) against its fixed-function drawing.
#include "platform/devices/d3d9/DeviceFixture.h"

#include "platform/devices/d3dx9/ShaderAssembler.h"
#include "support/Image.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace D3D9;
using QNTest::Image;

// Opaque black, so a bright pixel in a finished frame must have come from a draw.
constexpr D3DCOLOR Clear = 0xFF000000;

// Position then normal in 24 bytes: the layout that D3DFVF_XYZ | D3DFVF_NORMAL implies and that
// the shader's declaration spells out as offsets 0 and 12.
struct LitVertex {
    float x, y, z;
    float nx, ny, nz;
};

// The members sit at offsets 0, 12 and 20, which the declaration in TwoBonesBlendThePositions
// repeats by hand; a change here has to be made there too.
struct SkinnedVertex {
    float x, y, z;
    float weights[2];
    uint8_t indices[4];
};

// Writes the diagonal alone and relies on D3DMATRIX zeroing its other twelve elements when
// default-constructed.
D3DMATRIX Identity() {
    D3DMATRIX m;
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

// Left-handed perspective, 90 degrees, square aspect.
D3DMATRIX Perspective(float nearZ, float farZ) {
    D3DMATRIX m;
    // For planes 1 and 100, q is 100/99. A vertex at z = 1 gets depth q - q = 0 and one at z = 100
    // gets (100q - q) / 100 = 1, the two ends of Direct3D's depth range.
    const float q = farZ / (farZ - nearZ);
    m.m[0][0] = 1.0f;
    m.m[1][1] = 1.0f;
    m.m[2][2] = q;
    // With row vectors this copies view z into clip w, so the later divide shrinks distant points:
    // x = 6 at z = 9 lands at 0.667.
    m.m[2][3] = 1.0f;
    m.m[3][2] = -q * nearZ;
    return m;
}

DWORD Bits(float value) { return std::bit_cast<DWORD>(value); }

// The generator's text for a word, as its golden file keeps it.
std::vector<DWORD> GeneratedShader(const char* name) {
    // Failures are not reported here: an assembler error gives an empty list, which MakeShader
    // turns into a test failure naming the shader.
    std::ifstream in(QNTest::TestDataDir() / "render/core/d3d9/shaders" / (std::string(name) + ".vsh"));
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    D3DX9::ID3DXBuffer* code = nullptr;
    std::vector<DWORD> tokens;
    if (D3DX9::D3DXAssembleShader(source.data(), UINT(source.size()), nullptr, nullptr,
                                  D3DX9::D3DXSHADER_SKIPVALIDATION, &code, nullptr) == D3D_OK) {
        const auto* words = static_cast<const DWORD*>(code->GetBufferPointer());
        // The buffer size is in bytes, hence the division. The copy has to come before Release,
        // since words points into the buffer's own memory.
        tokens.assign(words, words + code->GetBufferSize() / sizeof(DWORD));
        code->Release();
    }
    return tokens;
}

// Takes vs_1_1 and vs_2_0 shaders.
AdapterProfile ShaderProfile() {
    AdapterProfile profile = StartingProfile();
    profile.caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
    // With 256 registers c255 is the last one, so the numeric cases can tell a read of it from a
    // read past the end.
    profile.caps.MaxVertexShaderConst = 256;
    return profile;
}

// MakeShader and MakeDeclaration hand their reference to the calling test, which releases it at
// its end.
class ShaderOpenGl : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_fixture.Ready()) << "no OpenGL 4.5 through EGL (Mesa llvmpipe)"; }
    IDirect3DDevice9& Device() { return m_fixture.Device(); }

    IDirect3DVertexShader9* MakeShader(const char* name) {
        const std::vector<DWORD> tokens = GeneratedShader(name);
        IDirect3DVertexShader9* shader = nullptr;
        // The ASSERT macros cannot be used in a function that returns a value, so a failure is
        // recorded here and the callers assert on the null result.
        EXPECT_FALSE(tokens.empty()) << name;
        if (!tokens.empty()) {
            EXPECT_EQ(Device().CreateVertexShader(tokens.data(), &shader), D3D_OK);
        }
        return shader;
    }
    IDirect3DVertexDeclaration9* MakeDeclaration(const std::vector<D3DVERTEXELEMENT9>& elements) {
        std::vector<D3DVERTEXELEMENT9> list = elements;
        // CreateVertexDeclaration finds the end of the array by this terminator; adding it here
        // lets callers list the real elements alone.
        list.push_back(D3DDECL_END());
        IDirect3DVertexDeclaration9* declaration = nullptr;
        EXPECT_EQ(Device().CreateVertexDeclaration(list.data(), &declaration), D3D_OK);
        return declaration;
    }
    void SetConstant(UINT index, float x, float y, float z, float w) {
        const float value[4] = {x, y, z, w};
        // A failed ASSERT leaves just this helper: the calling test is marked as failed but runs
        // on.
        ASSERT_EQ(Device().SetVertexShaderConstantF(index, value, 1), D3D_OK);
    }

    // The pixel positions in the tests assume this 64 x 64 target, where clip x from -1 to 1 spans
    // 64 pixels and x = 0 falls at 32.
    QNTest::DeviceFixture m_fixture{BackEnd::OpenGL, 64, 64, ShaderProfile()};
};

// A quad tilted away from the camera, its normals turning across it.
const LitVertex TiltedQuad[4] = {
    {-6, -6, 4, -0.6f, 0.0f, -0.8f},
    {-6, 6, 4, 0.0f, 0.6f, -0.8f},
    {6, -6, 9, 0.0f, -0.6f, -0.8f},
    {6, 6, 9, 0.6f, 0.0f, -0.8f},
};

// Draws one quad twice, first with fixed-function light and fog, then with a shader given the same
// values as constants, and compares the two images. World and view stay identity, so the
// projection alone takes the vertices to clip space.
TEST_F(ShaderOpenGl, LitFoggedQuadMatchesTheFixedFunction) {
    const D3DVECTOR direction{0.3f, -0.4f, 0.8660254f};
    const D3DCOLORVALUE lightColour{0.8f, 0.6f, 0.4f, 1.0f};
    const D3DCOLOR ambient = 0xFF203040;
    // Linear fog keeps (14 - z) / 12 of the lit colour: 0.833 at the quad's near edge, z = 4, and
    // 0.417 at its far edge, z = 9.
    const float fogStart = 2.0f, fogEnd = 14.0f;
    const D3DMATRIX identity = Identity();
    const D3DMATRIX projection = Perspective(1.0f, 100.0f);
    ASSERT_EQ(Device().SetTransform(D3DTS_WORLD, &identity), D3D_OK);
    ASSERT_EQ(Device().SetTransform(D3DTS_VIEW, &identity), D3D_OK);
    ASSERT_EQ(Device().SetTransform(D3DTS_PROJECTION, &projection), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_FOGENABLE, 1), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_FOGCOLOR, 0xFF8090A0), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_FOGSTART, Bits(fogStart)), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_FOGEND, Bits(fogEnd)), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_AMBIENT, ambient), D3D_OK);

    // Fixed function: vertex fog, one directional light, a white material.
    m_fixture.BeginFrame(Clear);
    ASSERT_EQ(Device().SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_LIGHTING, 1), D3D_OK);
    D3DLIGHT9 light;
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = lightColour;
    light.Direction = direction;
    ASSERT_EQ(Device().SetLight(0, &light), D3D_OK);
    ASSERT_EQ(Device().LightEnable(0, 1), D3D_OK);
    D3DMATERIAL9 material;
    // White multiplies out, which matters because the shader's constants hold the light and
    // ambient colours with no material factor in them.
    material.Diffuse = material.Ambient = D3DCOLORVALUE{1, 1, 1, 1};
    ASSERT_EQ(Device().SetMaterial(&material), D3D_OK);
    ASSERT_EQ(Device().SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL), D3D_OK);
    ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, TiltedQuad, sizeof(LitVertex)), D3D_OK);
    const Image fixed = m_fixture.FinishFrame();

    // The generated shader of one directional light with linear fog (fog parameters in c7).
    IDirect3DVertexShader9* shader = MakeShader("fog_linear");
    ASSERT_NE(shader, nullptr);
    IDirect3DVertexDeclaration9* declaration =
        MakeDeclaration({{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                         {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0}});
    m_fixture.BeginFrame(Clear);
    // Fixed-function lighting and vertex fog go off so that neither adds to the shader's result.
    // D3DRS_FOGENABLE and the fog colour stay set, because the shader's fog factor still has to be
    // blended in.
    ASSERT_EQ(Device().SetRenderState(D3DRS_LIGHTING, 0), D3D_OK);
    ASSERT_EQ(Device().SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE), D3D_OK);
    // One register holds the factors of one clip component. Register 3, for example, becomes (0,
    // 0, 1, 0), which gives w = z.
    for (UINT row = 0; row < 4; ++row) {
        // The object-to-clip matrix, transposed: its columns as rows.
        SetConstant(row, projection.m[0][row], projection.m[1][row], projection.m[2][row], projection.m[3][row]);
    }
    // D3DCOLOR packs alpha, red, green and blue from the top byte down, so 0xFF203040 becomes
    // 32/255, 48/255 and 64/255.
    SetConstant(4, float((ambient >> 16) & 0xFF) / 255.0f, float((ambient >> 8) & 0xFF) / 255.0f,
                float(ambient & 0xFF) / 255.0f, 1.0f);
    SetConstant(5, direction.x, direction.y, direction.z, 0.0f);
    SetConstant(6, lightColour.r, lightColour.g, lightColour.b, 0.0f);
    // The fog formula as one multiply and one add: z * (-1/12) + 14/12. At z = 4 that is -0.333 +
    // 1.167 = 0.833, the same factor as in the fixed-function draw.
    SetConstant(7, -1.0f / (fogEnd - fogStart), fogEnd / (fogEnd - fogStart), 0.0f, 0.0f);
    ASSERT_EQ(Device().SetVertexDeclaration(declaration), D3D_OK);
    ASSERT_EQ(Device().SetVertexShader(shader), D3D_OK);
    ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, TiltedQuad, sizeof(LitVertex)), D3D_OK);
    // Unbinds the shader so that it is not left current on the device when the test releases it.
    ASSERT_EQ(Device().SetVertexShader(nullptr), D3D_OK);
    const Image shaded = m_fixture.FinishFrame();

    ASSERT_EQ(shaded.width, fixed.width);
    int largest = 0;
    for (uint32_t y = 0; y < fixed.height; ++y) {
        for (uint32_t x = 0; x < fixed.width; ++x) {
            for (int c = 0; c < 3; ++c)
                largest = std::max(largest, std::abs(int(fixed.At(x, y)[c]) - int(shaded.At(x, y)[c])));
        }
    }
    // Two steps of 255 leave room for rounding in two separate computations. Alpha is not
    // compared.
    EXPECT_LE(largest, 2);
    // Lit and fogged, not the clear colour or plain fog.
    EXPECT_GT(int(shaded.At(32, 32)[0]), 0x20);
    EXPECT_NE(int(shaded.At(10, 32)[0]), int(shaded.At(54, 32)[0]));
    shader->Release();
    declaration->Release();
}

// The weights mix the two bone moves: 0.25 * (0.4, 0) + 0.75 * (0, -0.4) = (0.1, -0.3). A wrong
// weight, index or matrix row would shift the quad out of the box expected below.
TEST_F(ShaderOpenGl, TwoBonesBlendThePositions) {
    IDirect3DVertexShader9* shader = MakeShader("two_bones_unlit_vs11");
    ASSERT_NE(shader, nullptr);
    IDirect3DVertexDeclaration9* declaration =
        MakeDeclaration({{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
                         {0, 12, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDWEIGHT, 0},
                         {0, 20, D3DDECLTYPE_UBYTE4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_BLENDINDICES, 0}});
    m_fixture.BeginFrame(Clear);
    // Clip space is object space; c4 the colour.
    for (UINT row = 0; row < 4; ++row)
        SetConstant(row, row == 0, row == 1, row == 2, row == 3);
    SetConstant(4, 1.0f, 1.0f, 0.0f, 1.0f);
    // Bone 0 (c5-c7) moves by (0.4, 0, 0), bone 1 (c8-c10) by (0, -0.4, 0): rows of 3x4 matrices.
    SetConstant(5, 1, 0, 0, 0.4f);
    SetConstant(6, 0, 1, 0, 0);
    SetConstant(7, 0, 0, 1, 0);
    // Bone 1 starts here because its index 3 is added to the first bone register: 5 + 3 = 8.
    SetConstant(8, 1, 0, 0, 0);
    SetConstant(9, 0, 1, 0, -0.4f);
    SetConstant(10, 0, 0, 1, 0);
    // The indices are register offsets: three per bone.
    const SkinnedVertex quad[4] = {{-0.25f, -0.25f, 0.5f, {0.25f, 0.75f}, {0, 3, 0, 0}},
                                   {-0.25f, 0.25f, 0.5f, {0.25f, 0.75f}, {0, 3, 0, 0}},
                                   {0.25f, -0.25f, 0.5f, {0.25f, 0.75f}, {0, 3, 0, 0}},
                                   {0.25f, 0.25f, 0.5f, {0.25f, 0.75f}, {0, 3, 0, 0}}};
    ASSERT_EQ(Device().SetVertexDeclaration(declaration), D3D_OK);
    ASSERT_EQ(Device().SetVertexShader(shader), D3D_OK);
    ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(SkinnedVertex)), D3D_OK);
    ASSERT_EQ(Device().SetVertexShader(nullptr), D3D_OK);
    const Image frame = m_fixture.FinishFrame();
    // Blended: x from -0.15 to 0.35, y from -0.55 to -0.05; pixels x 27.2-43.2, rows 33.6-49.6.
    uint32_t left = 64, right = 0, top = 64, bottom = 0;
    // Finds the bounding box of the yellow pixels. The limits start inverted, so if nothing was
    // drawn left stays at 64 and the checks fail.
    for (uint32_t y = 0; y < frame.height; ++y) {
        for (uint32_t x = 0; x < frame.width; ++x) {
            if (frame.At(x, y)[0] > 0x80 && frame.At(x, y)[1] > 0x80) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    }
    // A pixel is drawn when its centre is covered: the edge at 27.2 takes in the centre 27.5 and
    // the one at 43.2 still takes in 42.5. With bone 0 alone the left edge would lie at 36.8, far
    // outside the tolerance.
    EXPECT_NEAR(double(left), 27.5, 1.0);
    EXPECT_NEAR(double(right), 42.5, 1.0);
    EXPECT_NEAR(double(top), 34.0, 1.0);
    EXPECT_NEAR(double(bottom), 49.0, 1.0);
    shader->Release();
    declaration->Release();
}

// A shader body and the colour it must leave at the centre of the target, in steps of 255 after
// clamping to 0 to 1, so that 0.5 reads as 128.
struct NumericCase {
    const char* name;
    const char* body;  // after the version, the position declaration and "mov oPos, v0"
    const char* version;
    int red, green, blue;
};

class ShaderNumericsOpenGl : public ShaderOpenGl, public testing::WithParamInterface<NumericCase> {};

// Each shader writes its result as the colour of a quad over the whole target.
TEST_P(ShaderNumericsOpenGl, FollowTheDeviceRules) {
    const NumericCase& row = GetParam();
    // A three-float position is read with w = 1, so the pass-through puts the quad's coordinates
    // straight into clip space.
    const std::string text = std::string(row.version) + "\ndcl_position0 v0\nmov oPos, v0\n" + row.body;
    D3DX9::ID3DXBuffer* code = nullptr;
    D3DX9::ID3DXBuffer* errors = nullptr;
    ASSERT_EQ(D3DX9::D3DXAssembleShader(text.data(), UINT(text.size()), nullptr, nullptr, 0, &code, &errors), D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    IDirect3DVertexShader9* shader = nullptr;
    ASSERT_EQ(Device().CreateVertexShader(static_cast<const DWORD*>(code->GetBufferPointer()), &shader), D3D_OK);
    // Comes after CreateVertexShader, which reads the tokens out of this buffer.
    code->Release();
    IDirect3DVertexDeclaration9* declaration =
        MakeDeclaration({{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0}});
    m_fixture.BeginFrame(Clear);
    // c0 is not 0, so that a read clamped into the file would show.
    SetConstant(0, 0.1f, 0.1f, 0.1f, 0.1f);
    SetConstant(10, -4.0f, 0.0f, 1.0f, 0.0f);
    // For vs_1_1 expp, 1.5 gives 2, 0.5 and 2.83; halved by c14.w these are 1, 0.25 and 1.41,
    // which read back as 255, 64 and 255.
    SetConstant(11, 1.5f, -1.0f, 0.0f, 0.0f);
    // Against c13, 1 < 2 gives 1 while 2 < 2 and -3 < -3 give 0, so equal values must not count as
    // less.
    SetConstant(12, 1.0f, 2.0f, -3.0f, 4.0f);
    SetConstant(13, 2.0f, 2.0f, -3.0f, 5.0f);
    // These tell the rounding modes apart: flooring would turn 1.6 into 1 and truncating would
    // turn -0.6 into 0, and each would read a neighbouring register.
    SetConstant(14, 1.6f, -0.6f, 2.4f, 0.5f);
    // c20, c21, c22 and c255 read back as 51, 102, 153 and 204, so the colour tells which register
    // was read. In AddressRoundsToNearest 1.6 leads to c22 (153), -0.6 to c21 (102) and 2.4 to 19
    // + 2, again c21 (102).
    SetConstant(20, 0.2f, 0.2f, 0.2f, 1.0f);
    SetConstant(21, 0.4f, 0.4f, 0.4f, 1.0f);
    SetConstant(22, 0.6f, 0.6f, 0.6f, 1.0f);
    SetConstant(255, 0.8f, 0.8f, 0.8f, 1.0f);
    const float quad[4][3] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}};
    ASSERT_EQ(Device().SetVertexDeclaration(declaration), D3D_OK);
    ASSERT_EQ(Device().SetVertexShader(shader), D3D_OK);
    ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(quad[0])), D3D_OK);
    ASSERT_EQ(Device().SetVertexShader(nullptr), D3D_OK);
    const Image frame = m_fixture.FinishFrame();
    EXPECT_NEAR(frame.At(32, 32)[0], row.red, 1);
    EXPECT_NEAR(frame.At(32, 32)[1], row.green, 1);
    EXPECT_NEAR(frame.At(32, 32)[2], row.blue, 1);
    shader->Release();
    declaration->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ShaderNumericsOpenGl,
    testing::Values(
        // rsq of -4 reads |x|: 0.5; rcp and rsq of 0 are +infinity (clamped to 1).
        NumericCase{"RsqOfNegative", "rsq r0, c[10].x\nmov oD0, r0\n", "vs_1_1", 128, 128, 128},
        NumericCase{"RcpAndRsqOfZero", "rcp r0.x, c[10].y\nrsq r0.y, c[10].y\nmov r0.z, c[10].y\nmov oD0, r0\n",
                    "vs_1_1", 255, 255, 0},
        // The first version's expp: 2^floor, the fraction, 2^x, 1.
        NumericCase{"ExppFourParts", "expp r0, c[11].x\nmul oD0, r0, c[14].w\n", "vs_1_1", 255, 64, 255},
        // Later versions: 2^x everywhere (2^-1).
        NumericCase{"ExppReplicated", "expp r0, c[11].y\nmov oD0, r0\n", "vs_2_0", 128, 128, 128},
        NumericCase{"SltGivesZeroOrOne", "slt oD0, c[12], c[13]\n", "vs_1_1", 255, 0, 0},
        // Address loads round to nearest: 1.6 to 2, -0.6 to -1, 2.4 to 2.
        NumericCase{"AddressRoundsToNearest", "mova a0.xyz, c[14]\nmov oD0.x, c[a0.x + 20].x\n"
                                              "mov oD0.y, c[a0.y + 22].y\nmov oD0.z, c[a0.z + 19].z\n",
                    "vs_2_0", 153, 102, 102},
        NumericCase{"FirstVersionMovRounds", "mov a0.x, c[14].x\nmov oD0, c[a0.x + 19]\n", "vs_1_1", 102, 102, 102},
        // Relative reads past either end of the file give 0.
        NumericCase{"ConstantsOutOfRangeAreZero", "mov a0.x, c[14].x\nmov r0, c[a0.x + 254]\n"
                                                  "mov a0.x, c[14].y\nadd r0, r0, c[a0.x + 0]\n"
                                                  "add oD0, r0, c[255].xxxx\n",
                    "vs_1_1", 204, 204, 204}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
