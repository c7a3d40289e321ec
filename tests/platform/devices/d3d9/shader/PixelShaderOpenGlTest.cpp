// Pixel shaders on the OpenGL back end: the device's numeric rules (result
// shifts, saturation, the 1.x range, source modifiers, co-issue) on small
// frames, and a stream the translation cannot run refused at creation.
#include "platform/devices/d3d9/DeviceFixture.h"
#include "platform/devices/d3d9/shader/PixelShaderTokens.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace D3D9;
using Kind = ShaderRegisterKind;
using Words = std::vector<DWORD>;

// Runs small pixel shaders on a real OpenGL device and compares the colour they draw with the
// expected one. The helpers build single token words, and the table combines them into instruction
// bodies with a diffuse colour, a value for c0 and the expected result. The parameterised test
// wraps a body into a full stream, creates the shader, draws a quad over the whole 64 by 64 target
// and reads a pixel in the middle. A separate test on the same device fixture checks that a
// refused stream gives an error code, no shader and a log line.
DWORD Src(Kind kind, uint32_t number, uint8_t swizzle = kShaderNoSwizzle, bool negate = false) {
    return ShaderSourceWord(kind, number, swizzle, negate, false, 0);
}
DWORD Dst(uint32_t number, uint32_t mask = kShaderMaskAll) { return ShaderDestinationWord(Kind::Temp, number, mask); }
// The operand count covers the destination as well as the sources, so a mul has 3 and a mov has 2.
DWORD Op(ShaderOp op, uint32_t operands) { return ShaderInstructionWord(op, operands); }

// These words must stand before the table, because namespace-scope objects in one source are
// initialised in order of definition.
const DWORD V0 = Src(Kind::Input, 0);
const DWORD C0 = Src(Kind::Constant, 0);
const DWORD R1 = Src(Kind::Temp, 1);

struct Case {
    const char* name;
    DWORD version;
    // Holds the instructions alone; the test adds the version word in front and the end word
    // behind.
    Words body;
    D3DCOLOR diffuse;
    float constant[4];
    // Red, green and blue in bytes; alpha is not compared.
    uint8_t expected[3];
};

// Rows that differ in the version alone show a rule of 1.x against 2.0. With a diffuse of 64 and a
// constant of 3, version 2.0 gives about 3 x 64 = 192, while 1.1 reads the constant as 1 and stays
// at 64. A result shift of 15 is -1 in four bits and halves: 128 becomes 64. The dp3 row adds half
// of 128, 64 and 32, which is 112.
const Case Cases[] = {
    // (0.5, 0.25, 0.75) times 2, saturated.
    {"ShiftThenSaturate", kPixelShaderVersion11,
     {Op(ShaderOp::Mul, 3), Dst(0) | ShaderResultShift(1) | kShaderSaturate, V0, C0},
     0xFF8040C0, {1, 1, 1, 1}, {255, 128, 255}},
    // 2 v0 - 1 of (0.25, 0.5, 1): below 0 is cut at the end.
    {"SignedScale", kPixelShaderVersion11,
     {Op(ShaderOp::Mov, 2), Dst(0), V0 | kShaderSourceBias | kShaderSourceTimesTwo},
     0xFF4080FF, {0, 0, 0, 0}, {0, 0, 255}},
    // 4 x 0.5 holds 1 in a 1.x register, so 1 - 1 is 0; 2.0 keeps 2 and gives 1.
    {"RangeOf1x", kPixelShaderVersion11,
     {Op(ShaderOp::Mul, 3), Dst(1) | ShaderResultShift(2), V0, C0, Op(ShaderOp::Add, 3), Dst(0), R1,
      Src(Kind::Constant, 0, kShaderNoSwizzle, true)},
     0xFF808080, {1, 1, 1, 1}, {0, 0, 0}},
    {"RangeOf20", kPixelShaderVersion20,
     {Op(ShaderOp::Mul, 3), Dst(1) | ShaderResultShift(2), V0, C0, Op(ShaderOp::Add, 3), Dst(0), R1,
      Src(Kind::Constant, 0, kShaderNoSwizzle, true)},
     0xFF808080, {1, 1, 1, 1}, {255, 255, 255}},
    // A constant of 3 reads as 1 in 1.x.
    {"ConstantsOf1x", kPixelShaderVersion11, {Op(ShaderOp::Mul, 3), Dst(0), V0, C0}, 0xFF404040, {3, 3, 3, 3},
     {64, 64, 64}},
    {"ConstantsOf20", kPixelShaderVersion20, {Op(ShaderOp::Mul, 3), Dst(0), V0, C0}, 0xFF404040, {3, 3, 3, 3},
     {191, 191, 191}},
    {"Complement", kPixelShaderVersion11, {Op(ShaderOp::Mov, 2), Dst(0), V0 | kShaderSourceComplement}, 0xFF4080C0,
     {0, 0, 0, 0}, {191, 127, 63}},
    {"HalfShift", kPixelShaderVersion11, {Op(ShaderOp::Mov, 2), Dst(0) | ShaderResultShift(15), V0}, 0xFF80FF40,
     {0, 0, 0, 0}, {64, 128, 32}},
    // The pair's rgb half reads r0.a from before the pair (the diffuse alpha 0.25), not the 1 its partner writes.
    {"CoIssueReadsBeforeThePair", kPixelShaderVersion11,
     {Op(ShaderOp::Mov, 2), Dst(0), V0, Op(ShaderOp::Mov, 2), Dst(0, kShaderMaskAlpha), C0,
      Op(ShaderOp::Mov, 2) | kShaderCoIssue, Dst(0, kShaderMaskRgb), Src(Kind::Temp, 0, kShaderAlphaReplicate)},
     0x40FFFFFF, {1, 1, 1, 1}, {64, 64, 64}},
    {"ReciprocalOf20", kPixelShaderVersion20,
     {Op(ShaderOp::Rcp, 2), Dst(0), Src(Kind::Constant, 0, kShaderAlphaReplicate)}, 0xFFFFFFFF, {0, 0, 0, 4},
     {64, 64, 64}},
    {"Dp3Of12", kPixelShaderVersionTag | 0x0102, {Op(ShaderOp::Dp3, 3), Dst(0), V0, C0}, 0xFF804020,
     {0.5f, 0.5f, 0.5f, 0}, {112, 112, 112}},
};

// The adapter the game gets on the OpenGL back end.
AdapterProfile ShaderProfile() {
    AdapterProfile profile = StartingProfile();
    // The caps must offer shaders before the profile reaches the device, which is built from it in
    // the fixture.
    OfferShaders(profile.caps);
    return profile;
}

class ShaderDevice : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so no test draws on a device that
    // is not ready.
    void SetUp() override { ASSERT_TRUE(m_fixture.Ready()) << "no OpenGL 4.5 through EGL (Mesa llvmpipe)"; }
    IDirect3DDevice9& Device() { return m_fixture.Device(); }

    QNTest::DeviceFixture m_fixture{BackEnd::OpenGL, 64, 64, ShaderProfile()};
};

// ShaderDevice is already a Test, so the parameter comes in through WithParamInterface; this lets
// the refusal test share the fixture without parameters.
class PixelShaderOpenGl : public ShaderDevice, public ::testing::WithParamInterface<Case> {};

// The field order has to match D3DFVF_XYZRHW | D3DFVF_DIFFUSE: four floats, then the colour, 20
// bytes in all.
struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
};

TEST_P(PixelShaderOpenGl, FollowsTheDeviceNumericRules) {
    const Case& c = GetParam();
    Words stream{c.version};
    stream.insert(stream.end(), c.body.begin(), c.body.end());
    stream.push_back(kShaderEnd);
    IDirect3DPixelShader9* shader = nullptr;
    ASSERT_EQ(Device().CreatePixelShader(stream.data(), &shader), D3D_OK);
    m_fixture.BeginFrame(0xFF000000);
    Device().SetRenderState(D3DRS_LIGHTING, 0);
    Device().SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    Device().SetPixelShaderConstantF(0, c.constant, 1);
    Device().SetPixelShader(shader);
    // Strip order makes two triangles that cover the target. All corners carry the same colour, so
    // interpolation leaves v0 constant.
    const Vertex quad[4] = {{0, 0, 0.5f, 1, c.diffuse}, {64, 0, 0.5f, 1, c.diffuse}, {0, 64, 0.5f, 1, c.diffuse},
                            {64, 64, 0.5f, 1, c.diffuse}};
    ASSERT_EQ(Device().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex)), D3D_OK);
    Device().SetPixelShader(nullptr);
    shader->Release();
    const QNTest::Image frame = m_fixture.FinishFrame();
    // Stops the test before the pixel pointer below could reach outside a frame of another size.
    ASSERT_EQ(frame.rgba.size(), 64u * 64u * 4u);
    // Row 32, column 32, four bytes a pixel: byte 8320, well away from the quad's edges.
    const uint8_t* pixel = &frame.rgba[(32 * 64 + 32) * 4];
    // A difference of up to 2 absorbs rounding, such as 192 against the 191 in the table.
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(std::abs(int(pixel[i]) - int(c.expected[i])), 2)
            << "component " << i << ": " << int(pixel[i]) << ", expected " << int(c.expected[i]);
}

// GoogleTest needs these names to be unique and made of letters, digits or underscores, so a new
// row must keep to that.
INSTANTIATE_TEST_SUITE_P(Rules, PixelShaderOpenGl, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

class PixelShaderRefusal : public ShaderDevice {};

TEST_F(PixelShaderRefusal, AnInstructionTheVersionLacksFailsCreationWithALogLine) {
    // The table above runs rcp under version 2.0, so it is the version 1.1 word that makes it
    // unacceptable here.
    const Words stream = {kPixelShaderVersion11, Op(ShaderOp::Rcp, 2), Dst(0), V0, kShaderEnd};
    IDirect3DPixelShader9* shader = nullptr;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Device().CreatePixelShader(stream.data(), &shader), D3DERR_INVALIDCALL);
    // Fetching the text also ends the capture, so later failure messages reach stderr again.
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(shader, nullptr);
    // Words are counted from 0 with the version first, which makes the rcp instruction word 1.
    EXPECT_NE(log.find("pixel shader refused, word 1: instruction rcp is not supported"), std::string::npos) << log;
}

}  // namespace
