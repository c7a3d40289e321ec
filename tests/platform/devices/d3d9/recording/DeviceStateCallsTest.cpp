// Validation, the gamma ramp, N-patch segments and the shader constants on
// the recording back end, and the caps the starting profile answers.
#include "platform/devices/d3d9/DeviceFixture.h"

#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/shader/FixedFunction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace D3D9;
using QNTest::DeviceFixture;

// GoogleTest builds a new object of this class for each test, so the device, its state and its
// call log start fresh. The call counts checked below rely on that.
class RecordingStateCalls : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_fixture.Ready()); }
    IDirect3DDevice9& Device() { return m_fixture.Device(); }
    // Reads the newest log entry, so use it straight after the call under test; another logged
    // call in between would take its place. The log must hold at least one entry, because back()
    // on an empty container is undefined.
    const CallEntry& LastCall() { return m_fixture.Recording().Log().Entries().back(); }

    DeviceFixture m_fixture{BackEnd::Recording};
};

TEST_F(RecordingStateCalls, ValidateDeviceAnswersWhatTheTestSets) {
    DWORD passes = 0;
    EXPECT_EQ(Device().ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(passes, 1u);
    // SetValidation fixes both the result and the pass count that later ValidateDevice calls
    // answer with.
    m_fixture.Recording().SetValidation(D3D_OK, 2);
    EXPECT_EQ(Device().ValidateDevice(&passes), D3D_OK);
    EXPECT_EQ(passes, 2u);
    m_fixture.Recording().SetValidation(D3DERR_UNSUPPORTEDTEXTUREOP, 1);
    // The 9 is a marker no answer above has used. It survives the failed call below, which shows
    // that a failure leaves the caller's pass count alone.
    passes = 9;
    EXPECT_EQ(Device().ValidateDevice(&passes), D3DERR_UNSUPPORTEDTEXTUREOP);
    EXPECT_EQ(passes, 9u);
    EXPECT_EQ(LastCall().call, Call::ValidateDevice);
    EXPECT_EQ(LastCall().result, D3DERR_UNSUPPORTEDTEXTUREOP);
    // One default answer, one with two passes and one failure: failed calls are counted too.
    EXPECT_EQ(m_fixture.Recording().Log().CountOf(Call::ValidateDevice), 3u);
}

TEST_F(RecordingStateCalls, GammaRampComesBackAsSetWithItsFlag) {
    D3DGAMMARAMP ramp;
    Device().GetGammaRamp(0, &ramp);
    EXPECT_EQ(ramp.red[0], 0);
    // The starting ramp is the identity, widening an 8-bit index to 16 bits by multiplying with
    // 257: 128 gives 32896 and 255 gives 65535.
    EXPECT_EQ(ramp.green[128], 128 * 257);
    EXPECT_EQ(ramp.blue[255], 65535);
    // Each channel gets its own curve, so swapped channels would fail the comparison. All values
    // fit a WORD; the largest square is 255 * 255 = 65025.
    for (int i = 0; i < 256; ++i) {
        ramp.red[i] = WORD(i * 100);
        ramp.green[i] = WORD(65535 - i);
        ramp.blue[i] = WORD(i * i);
    }
    Device().SetGammaRamp(0, D3DSGR_CALIBRATE, &ramp);
    EXPECT_EQ(m_fixture.Recording().GammaFlags(), DWORD(D3DSGR_CALIBRATE));
    EXPECT_EQ(LastCall().call, Call::SetGammaRamp);
    // SetGammaRamp returns nothing to its caller, so the logged result is the one place where
    // success or refusal can be seen.
    EXPECT_EQ(LastCall().result, D3D_OK);
    D3DGAMMARAMP back;
    Device().GetGammaRamp(0, &back);
    EXPECT_EQ(std::memcmp(&back, &ramp, sizeof(ramp)), 0);
    // Another swap chain or no ramp changes nothing and is logged as refused.
    D3DGAMMARAMP other;
    Device().SetGammaRamp(1, D3DSGR_NO_CALIBRATION, &other);
    EXPECT_EQ(LastCall().result, D3DERR_INVALIDCALL);
    Device().SetGammaRamp(0, D3DSGR_NO_CALIBRATION, nullptr);
    EXPECT_EQ(LastCall().result, D3DERR_INVALIDCALL);
    Device().GetGammaRamp(0, &back);
    EXPECT_EQ(std::memcmp(&back, &ramp, sizeof(ramp)), 0);
    EXPECT_EQ(m_fixture.Recording().GammaFlags(), DWORD(D3DSGR_CALIBRATE));
}

TEST_F(RecordingStateCalls, NPatchSegmentsAreStoredAndNegativeOnesRefused) {
    EXPECT_EQ(Device().GetNPatchMode(), 0.0f);
    EXPECT_EQ(Device().SetNPatchMode(4.0f), D3D_OK);
    EXPECT_EQ(Device().GetNPatchMode(), 4.0f);
    EXPECT_EQ(Device().SetNPatchMode(-1.0f), D3DERR_INVALIDCALL);
    // These bits are a quiet NaN. A plain "less than zero" test is false for NaN and would let it
    // through, so the refusal needs a check that NaN fails as well.
    EXPECT_EQ(Device().SetNPatchMode(std::bit_cast<float>(0x7FC00000u)), D3DERR_INVALIDCALL);
    // Neither refused value replaced the 4 stored before.
    EXPECT_EQ(Device().GetNPatchMode(), 4.0f);
    EXPECT_EQ(m_fixture.Recording().Log().CountOf(Call::SetNPatchMode), 3u);
}

// Picks the device method a row calls. A new value needs a case in both switches of the test
// below, one to make the call and one to read the stored constant.
enum class Setter { VertexI, VertexB, PixelF, PixelI, PixelB };

// Start and count are in registers, not in single values: a float or integer register holds four
// values, a boolean register one.
struct ConstantCase {
    // Becomes the last part of the test's name, so it must be unique in the table and use only
    // letters, digits and underscores.
    const char* name;
    Setter setter;
    UINT start;
    UINT count;
    HRESULT expected;
};

// Takes WithParamInterface rather than TestWithParam, because the fixture already derives from
// ::testing::Test and a second such base would be ambiguous.
class RecordingConstants : public RecordingStateCalls, public ::testing::WithParamInterface<ConstantCase> {};

TEST_P(RecordingConstants, RangesBeyondTheRegistersAreRefusedWhole) {
    const ConstantCase& row = GetParam();
    // The source arrays cover the count of each row except the huge one, which has to be refused
    // before any data is read.
    const std::vector<float> floats(4 * 300, 2.5f);
    const std::vector<int32_t> integers(4 * 32, 7);
    const std::vector<BOOL> booleans(32, 1);
    // Bound before the call and read after it, so the checks below need State() to refer to the
    // live state and not to a snapshot.
    const DeviceState& state = m_fixture.Recording().State();
    HRESULT result = D3D_OK;
    Call call = Call::Count;
    switch (row.setter) {
    case Setter::VertexI:
        result = Device().SetVertexShaderConstantI(row.start, integers.data(), row.count);
        call = Call::SetVertexShaderConstantI;
        break;
    case Setter::VertexB:
        result = Device().SetVertexShaderConstantB(row.start, booleans.data(), row.count);
        call = Call::SetVertexShaderConstantB;
        break;
    case Setter::PixelF:
        result = Device().SetPixelShaderConstantF(row.start, floats.data(), row.count);
        call = Call::SetPixelShaderConstantF;
        break;
    case Setter::PixelI:
        result = Device().SetPixelShaderConstantI(row.start, integers.data(), row.count);
        call = Call::SetPixelShaderConstantI;
        break;
    case Setter::PixelB:
        result = Device().SetPixelShaderConstantB(row.start, booleans.data(), row.count);
        call = Call::SetPixelShaderConstantB;
        break;
    }
    EXPECT_EQ(result, row.expected);
    EXPECT_EQ(LastCall().call, call);
    EXPECT_EQ(LastCall().result, row.expected);
    EXPECT_EQ(LastCall().args[0], row.start);
    EXPECT_EQ(LastCall().args[1], row.count);
    // What was taken is stored; a refused range writes nothing, not even its part inside.
    const bool taken = row.expected == D3D_OK && row.count > 0;
    const UINT first = row.start * 4;
    switch (row.setter) {
    // The index is clamped so that a row starting past the end still reads inside the array. Start
    // 16 gives first = 64, read as 63, the last of 16 * 4 integers, which must still be 0.
    case Setter::VertexI: EXPECT_EQ(state.vertexShaderConstantsI[std::min(first, 63u)], taken ? 7 : 0); break;
    case Setter::VertexB: EXPECT_EQ(state.vertexShaderConstantsB[std::min(row.start, 15u)], taken ? 1 : 0); break;
    case Setter::PixelF: EXPECT_EQ(state.pixelShaderConstants[std::min(first, 223u * 4)], taken ? 2.5f : 0.0f); break;
    case Setter::PixelI: EXPECT_EQ(state.pixelShaderConstantsI[std::min(first, 63u)], taken ? 7 : 0); break;
    case Setter::PixelB: EXPECT_EQ(state.pixelShaderConstantsB[std::min(row.start, 15u)], taken ? 1 : 0); break;
    }
}

// Ranges are judged by their end. Integers 12 + 4 = 16 just fit and 14 + 3 = 17 do not; pixel
// floats end at 32 here, so 31 + 2 is refused. The huge count guards against wrap-around: 1 +
// 0xFFFFFFFF is 0 in 32 bits, which a simple check of the sum would accept.
INSTANTIATE_TEST_SUITE_P(
    Rows, RecordingConstants,
    ::testing::Values(ConstantCase{"VertexIntegersToTheLast", Setter::VertexI, 12, 4, D3D_OK},
                      ConstantCase{"VertexIntegersPastTheLast", Setter::VertexI, 14, 3, D3DERR_INVALIDCALL},
                      ConstantCase{"VertexBooleansToTheLast", Setter::VertexB, 15, 1, D3D_OK},
                      ConstantCase{"VertexBooleansPastTheLast", Setter::VertexB, 15, 2, D3DERR_INVALIDCALL},
                      ConstantCase{"PixelFloatsOfTheFirstFile", Setter::PixelF, 0, 32, D3D_OK},
                      ConstantCase{"PixelFloatsPastTheFile", Setter::PixelF, 31, 2, D3DERR_INVALIDCALL},
                      ConstantCase{"PixelFloatsStartingPastTheFile", Setter::PixelF, 40, 1, D3DERR_INVALIDCALL},
                      ConstantCase{"PixelFloatsWithAHugeCount", Setter::PixelF, 1, 0xFFFFFFFFu, D3DERR_INVALIDCALL},
                      ConstantCase{"PixelIntegers", Setter::PixelI, 3, 2, D3D_OK},
                      ConstantCase{"PixelIntegersPastTheLast", Setter::PixelI, 16, 1, D3DERR_INVALIDCALL},
                      ConstantCase{"PixelBooleans", Setter::PixelB, 0, 16, D3D_OK},
                      ConstantCase{"PixelBooleansPastTheLast", Setter::PixelB, 8, 9, D3DERR_INVALIDCALL}),
    [](const ::testing::TestParamInfo<ConstantCase>& info) { return std::string(info.param.name); });

TEST(RecordingPixelConstants, ShaderThreeDevicesTakeTheLargerFloatFile) {
    AdapterProfile profile = StartingProfile();
    // The version is raised before the fixture is built, since the device is created from this
    // profile.
    profile.caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    DeviceFixture fixture(BackEnd::Recording, 64, 64, profile);
    ASSERT_TRUE(fixture.Ready());
    const std::vector<float> floats(4 * 224, 1.0f);
    // The file holds 224 registers here: 200 + 24 reaches the end exactly, while 200 + 25 is one
    // too many.
    EXPECT_EQ(fixture.Device().SetPixelShaderConstantF(200, floats.data(), 24), D3D_OK);
    EXPECT_EQ(fixture.Device().SetPixelShaderConstantF(200, floats.data(), 25), D3DERR_INVALIDCALL);
    EXPECT_EQ(fixture.Device().SetPixelShaderConstantF(0, nullptr, 1), D3DERR_INVALIDCALL);
}

TEST(StartingProfile, CapsNameWhatTheFixedFunctionDraws) {
    const D3DCAPS9 caps = StartingProfile().caps;
    EXPECT_TRUE(caps.FVFCaps & D3DFVFCAPS_PSIZE);
    EXPECT_EQ(caps.FVFCaps & D3DFVFCAPS_TEXCOORDCOUNTMASK, 8u);
    EXPECT_EQ(caps.MaxPointSize, 64.0f);
    // The caps and the shader generator are both held to this exact set. Supporting another
    // operation means changing the profile, the generator and this list together.
    DWORD ops = 0;
    for (DWORD op : {D3DTOP_DISABLE, D3DTOP_SELECTARG1, D3DTOP_SELECTARG2, D3DTOP_MODULATE, D3DTOP_MODULATE2X,
                     D3DTOP_ADD, D3DTOP_BLENDTEXTUREALPHA, D3DTOP_MULTIPLYADD}) {
        ops |= TextureOpCap(op);
    }
    EXPECT_EQ(caps.TextureOpCaps, ops);
    EXPECT_EQ(GeneratedTextureOps(), ops);
    EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_DEPTHBIAS);
    EXPECT_TRUE(caps.RasterCaps & D3DPRASTERCAPS_SLOPESCALEDEPTHBIAS);
    EXPECT_EQ(caps.VertexShaderVersion, 0u);
    EXPECT_EQ(caps.PixelShaderVersion, 0u);
}

TEST(VertexLayouts, PointSizesComeFromTheFormatAndTheDeclaration) {
    VertexLayout layout;
    ASSERT_TRUE(LayoutFromFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_PSIZE | D3DFVF_DIFFUSE, layout));
    // Position and normal take 12 bytes each, so the point size sits at 24; its 4 bytes put the
    // diffuse colour at 28 and the end at 32.
    EXPECT_EQ(layout.pointSize.offset, 24);
    EXPECT_EQ(layout.diffuse.offset, 28);
    EXPECT_EQ(layout.size, 32u);
    const std::vector<D3DVERTEXELEMENT9> elements = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {1, 4, D3DDECLTYPE_FLOAT1, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_PSIZE, 0}};
    // The layout filled above is used again, so the old point size offset of 24 has to be
    // overwritten. The list carries no end marker; its length comes from the vector.
    ASSERT_TRUE(LayoutFromElements(elements, layout));
    EXPECT_EQ(layout.pointSize.offset, 4);
    EXPECT_EQ(layout.pointSize.stream, 1);
}

}  // namespace
