/*
 * Checks what the driver asks of Direct3D and tells the engine from open to stop: the video mode
 * list, the present parameters, the creation flags, corrections to the caps and the answers to
 * engine requests. A test shapes the adapter profile, opens the engine, may select a mode, and
 * then starts it. That order matters, because a mode cannot be selected once the device runs. The
 * fixture's list of creations holds what the driver passed for the device, and the tables of cases
 * are compared with it.
 */
#include "DriverFixture.h"

#include "render/core/RwDevice.h"
#include "render/core/d3d9/RwD3D9DriverState.h"

#include <cstring>
#include <xmmintrin.h>

namespace {

using namespace D3D9;
using RenderTest::DriverFixture;

D3DDISPLAYMODE Mode(UINT width, UINT height, UINT rate, D3DFORMAT format) {
    return D3DDISPLAYMODE{width, height, rate, format};
}

std::vector<RwVideoMode> ListVideoModes() {
    // The count is clamped to 0 before the conversion, since a negative answer would turn into a
    // huge size_t. Asking for the count also builds the list, so it has to come before any query
    // for a single mode.
    std::vector<RwVideoMode> modes(size_t(std::max(RwEngineGetNumVideoModes(), 0)));
    for (size_t i = 0; i < modes.size(); ++i)
        EXPECT_NE(RwEngineGetVideoModeInfo(&modes[i], int32_t(i)), nullptr);
    return modes;
}

class VideoModes : public DriverFixture {};

TEST_F(VideoModes, EqualSizesAndFormatsKeepTheHighestRate) {
    // The highest rate sits in the middle of the three equal modes, so keeping the first or the
    // last one would fail the test.
    profile.modes = {Mode(800, 600, 60, D3DFMT_X8R8G8B8), Mode(800, 600, 85, D3DFMT_X8R8G8B8),
                     Mode(800, 600, 70, D3DFMT_X8R8G8B8), Mode(800, 600, 60, D3DFMT_R5G6B5)};
    ASSERT_TRUE(Open());
    const std::vector<RwVideoMode> modes = ListVideoModes();
    // One windowed record for the desktop, one R5G6B5 mode and one X8R8G8B8 mode merged from
    // three.
    ASSERT_EQ(modes.size(), 3u);
    // The R5G6B5 modes come first, then X8R8G8B8.
    EXPECT_EQ(modes[1].refreshRate, 60);
    EXPECT_EQ(modes[1].format, 0x200);
    EXPECT_EQ(modes[1].depth, 16);
    EXPECT_EQ(modes[2].refreshRate, 85);
    EXPECT_EQ(modes[2].format, 0x600);
    // The flag is 1 for a full-screen mode and 0 for the windowed record.
    EXPECT_EQ(modes[2].flags, 1);
}

// Depth and format are read when a windowed record is expected, so the zeros in the other rows are
// not compared with anything.
struct DesktopCase {
    const char* name;
    D3DFORMAT desktop;
    bool windowedRecord;
    int32_t depth;
    int32_t format;
};

class DesktopRecord : public DriverFixture, public testing::WithParamInterface<DesktopCase> {};

TEST_P(DesktopRecord, OnlySixteenAndThirtyTwoBitDesktopsGiveTheWindowedRecord) {
    // The desktop's width of 1024 differs from the 640 of the modes, which tells the windowed
    // record apart from them.
    profile.desktop = Mode(1024, 768, 60, GetParam().desktop);
    profile.modes = {Mode(640, 480, 60, D3DFMT_X8R8G8B8), Mode(640, 480, 75, D3DFMT_X8R8G8B8)};
    ASSERT_TRUE(Open());
    const std::vector<RwVideoMode> modes = ListVideoModes();
    // The two 640x480 modes merge into one, leaving 2 records with the windowed one and 1 without
    // it.
    ASSERT_EQ(modes.size(), GetParam().windowedRecord ? 2u : 1u);
    if (GetParam().windowedRecord) {
        EXPECT_EQ(modes[0].width, 1024);
        EXPECT_EQ(modes[0].flags, 0);
        EXPECT_EQ(modes[0].depth, GetParam().depth);
        EXPECT_EQ(modes[0].format, GetParam().format);
    }
    // Duplicates merge whether or not the windowed record is there.
    EXPECT_EQ(modes.back().refreshRate, 75);
    EXPECT_EQ(modes.back().flags, 1);
}

// A2R10G10B10 counts as a 32-bit desktop and shares its raster format with A8R8G8B8. A4R4G4B4 gets
// no windowed record although it has sixteen bits, so the bit count alone does not decide.
INSTANTIATE_TEST_SUITE_P(
    Formats, DesktopRecord,
    testing::Values(DesktopCase{"X8R8G8B8", D3DFMT_X8R8G8B8, true, 32, 0x600},
                    DesktopCase{"A8R8G8B8", D3DFMT_A8R8G8B8, true, 32, 0x500},
                    DesktopCase{"A2R10G10B10", D3DFMT_A2R10G10B10, true, 32, 0x500},
                    DesktopCase{"R5G6B5", D3DFMT_R5G6B5, true, 16, 0x200},
                    DesktopCase{"X1R5G5B5", D3DFMT_X1R5G5B5, true, 16, 0xA00},
                    DesktopCase{"A1R5G5B5", D3DFMT_A1R5G5B5, true, 16, 0x100},
                    DesktopCase{"R8G8B8", D3DFMT_R8G8B8, false, 0, 0},
                    DesktopCase{"A4R4G4B4", D3DFMT_A4R4G4B4, false, 0, 0}),
    [](const testing::TestParamInfo<DesktopCase>& info) { return std::string(info.param.name); });

TEST_F(VideoModes, OutOfRangeIndicesAnswerZeroAndChangeNothing) {
    ASSERT_TRUE(Open());
    const int32_t count = RwEngineGetNumVideoModes();
    RwVideoMode mode{};
    // An index equal to the count is the first one past the end, and -1 lies just before the
    // beginning.
    EXPECT_EQ(RwEngineGetVideoModeInfo(&mode, count), nullptr);
    EXPECT_EQ(RwEngineGetVideoModeInfo(&mode, -1), nullptr);
    EXPECT_FALSE(RwEngineSetVideoMode(count));
    // The refused selection has left the current mode at 0, and a valid one afterwards still
    // works.
    EXPECT_EQ(RwEngineGetCurrentVideoMode(), 0);
    EXPECT_TRUE(RwEngineSetVideoMode(2));
    EXPECT_EQ(RwEngineGetCurrentVideoMode(), 2);
}

TEST_F(VideoModes, SelectingAModeIsRefusedOnceStarted) {
    ASSERT_TRUE(Open());
    // The list is not built by a selection.
    EXPECT_FALSE(RwEngineSetVideoMode(1));
    ASSERT_GT(RwEngineGetNumVideoModes(), 1);
    ASSERT_TRUE(RwEngineSetVideoMode(1));
    ASSERT_TRUE(Start());
    // The list is freed at stop and built again on demand; while started it is not there.
    EXPECT_FALSE(RwEngineSetVideoMode(0));
    // The refused selection has not disturbed the running mode. Mode 1 is a full-screen one, so
    // the device was created with Windowed at 0 and the mode's own width.
    EXPECT_EQ(RwEngineGetCurrentVideoMode(), 1);
    EXPECT_TRUE(creations.back().parameters.Windowed == 0);
    EXPECT_EQ(creations.back().parameters.BackBufferWidth, 640u);
}

// The rates belong to 800x600 modes, while the test selects a 640x480 mode that runs at 85. An
// expected rate of 0 asks Direct3D for its default.
struct RefreshCase {
    const char* name;
    std::vector<UINT> rates;
    UINT cap;
    UINT expected;
};

class RefreshRateCap : public DriverFixture, public testing::WithParamInterface<RefreshCase> {};

TEST_P(RefreshRateCap, FullScreenRateFollowsTheCap) {
    profile.modes.clear();
    for (UINT rate : GetParam().rates)
        profile.modes.push_back(Mode(800, 600, rate, D3DFMT_X8R8G8B8));
    profile.modes.push_back(Mode(640, 480, 85, D3DFMT_X8R8G8B8));
    ASSERT_TRUE(Open());
    // The cap is given after the open and before the start, in time for the present parameters of
    // the creation.
    RwD3D9SetRefreshRate(GetParam().cap);
    const std::vector<RwVideoMode> modes = ListVideoModes();
    int32_t index = -1;
    for (size_t i = 0; i < modes.size(); ++i) {
        // Testing the flag as well as the width keeps the windowed record from being chosen.
        if (modes[i].width == 640 && modes[i].flags == 1)
            index = int32_t(i);
    }
    ASSERT_GE(index, 0);
    ASSERT_TRUE(RwEngineSetVideoMode(index));
    ASSERT_TRUE(Start());
    ASSERT_EQ(creations.size(), 1u);
    EXPECT_EQ(creations[0].parameters.FullScreen_RefreshRateInHz, GetParam().expected);
    // Full screen flips, whereas a windowed start uses D3DSWAPEFFECT_COPY.
    EXPECT_EQ(creations[0].parameters.SwapEffect, D3DSWAPEFFECT_FLIP);
}

// With rates 60, 70 and 85 and a cap of 75 the result is 70. That rate exists just among the
// 800x600 modes, so the search is not bound to the selected size. With 85 alone nothing fits under
// 75 and the result is 0, while a cap of 100 lets 85 through. A cap equal to a rate allows that
// rate.
INSTANTIATE_TEST_SUITE_P(
    Rates, RefreshRateCap,
    testing::Values(RefreshCase{"HighestBelow", {60, 70, 85}, 75, 70}, RefreshCase{"Exact", {60, 75, 85}, 75, 75},
                    RefreshCase{"NoneBelow", {85}, 75, 0}, RefreshCase{"ModeBelowCap", {85}, 100, 85},
                    RefreshCase{"ZeroIsTheDefault", {60, 85}, 0, 0}),
    [](const testing::TestParamInfo<RefreshCase>& info) { return std::string(info.param.name); });

// No cap at all differs from a cap of 0: here the mode's own 85 is used, where the
// ZeroIsTheDefault row gives 0.
TEST_F(VideoModes, WithoutACapTheModesRateIsUsed) {
    profile.modes = {Mode(640, 480, 85, D3DFMT_X8R8G8B8)};
    ASSERT_TRUE(Open());
    // The windowed record and the one full-screen mode, which is therefore index 1.
    ASSERT_EQ(RwEngineGetNumVideoModes(), 2);
    ASSERT_TRUE(RwEngineSetVideoMode(1));
    ASSERT_TRUE(Start());
    EXPECT_EQ(creations[0].parameters.FullScreen_RefreshRateInHz, 85u);
}

class DeviceStart : public DriverFixture {};

// A size of zero in a windowed start makes Direct3D take the client size of the window, here 200
// by 100. The refresh rate has to be 0 for a windowed device.
TEST_F(DeviceStart, WindowedStartPassesTheWindowsSizeAsZero) {
    ASSERT_TRUE(Open(200, 100));
    ASSERT_TRUE(Start());
    const D3DPRESENT_PARAMETERS& parameters = creations[0].parameters;
    EXPECT_EQ(parameters.Windowed, 1);
    EXPECT_EQ(parameters.BackBufferWidth, 0u);
    EXPECT_EQ(parameters.BackBufferHeight, 0u);
    EXPECT_EQ(parameters.BackBufferCount, 1u);
    EXPECT_EQ(parameters.SwapEffect, D3DSWAPEFFECT_COPY);
    EXPECT_EQ(parameters.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
    EXPECT_EQ(parameters.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(parameters.hDeviceWindow, window);
    // The device took the window's client size, and so did the current mode.
    D3DSURFACE_DESC desc;
    ASSERT_EQ(RwD3D9GetDefaultRenderTarget()->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Width, 200u);
    EXPECT_EQ(desc.Height, 100u);
}

TEST_F(DeviceStart, AZeroWidthWindowAsksForOnePixel) {
    // The window layer makes no empty window, so its rectangle is handed in.
    ASSERT_TRUE(Open());
    // The fields are left, top, right and bottom. {10, 10, 10, 58} is 0 wide and 48 high, giving
    // {1, 0}: the height stays 0 and is taken from the window, while the empty width becomes 1.
    // Both sides are treated on their own, so an empty rectangle gives {1, 1}.
    const RECT rects[] = {{10, 10, 10, 58}, {0, 0, 64, 0}, {0, 0, 0, 0}};
    const UINT expected[][2] = {{1, 0}, {0, 1}, {1, 1}};
    for (size_t i = 0; i < std::size(rects); ++i) {
        RwD3D9BuildPresentParameters(D3DFMT_X8R8G8B8, &rects[i]);
        EXPECT_EQ(RwD3D9State().present.BackBufferWidth, expected[i][0]) << i;
        EXPECT_EQ(RwD3D9State().present.BackBufferHeight, expected[i][1]) << i;
    }
}

// The adapter offers the two lists of formats; the fields after them are what the driver should
// choose and then report about the depth buffer.
struct BackBufferCase {
    const char* name;
    D3DFORMAT desktop;
    std::vector<D3DFORMAT> backBuffers;
    std::vector<D3DFORMAT> depthFormats;
    D3DFORMAT backBuffer;
    D3DFORMAT depth;
    uint32_t zBufferDepth;
    bool stencil;
};

class BackBufferFormats : public DriverFixture, public testing::WithParamInterface<BackBufferCase> {};

TEST_P(BackBufferFormats, FormatsAndDepthStencil) {
    const BackBufferCase& row = GetParam();
    // Changes the desktop's format alone and leaves its size and rate as the starting profile has
    // them.
    profile.desktop.Format = row.desktop;
    profile.backBufferFormats = row.backBuffers;
    profile.depthStencilFormats = row.depthFormats;
    ASSERT_TRUE(OpenAndStart());
    const D3DPRESENT_PARAMETERS& parameters = creations[0].parameters;
    EXPECT_EQ(parameters.BackBufferFormat, row.backBuffer);
    EXPECT_EQ(parameters.EnableAutoDepthStencil, 1);
    EXPECT_EQ(parameters.AutoDepthStencilFormat, row.depth);
    EXPECT_EQ(RwD3D9GetZBufferDepth(), row.zBufferDepth);
    EXPECT_EQ(RwD3D9HasStencilBuffer(), row.stencil);
}

// An X8R8G8B8 desktop gets an A8R8G8B8 back buffer if the adapter has one. For 32-bit desktops a
// depth format with stencil wins over D32, D24X8 is still taken before D16, and D16 is the
// fallback. The 24-bit depth formats are reported as 32. For 16-bit desktops D15S1 wins over D16,
// which is also used when no stencil format is offered.
INSTANTIATE_TEST_SUITE_P(
    Cases, BackBufferFormats,
    testing::Values(
        BackBufferCase{"X8PromotedToA8", D3DFMT_X8R8G8B8, {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8},
                       {D3DFMT_D24S8, D3DFMT_D32}, D3DFMT_A8R8G8B8, D3DFMT_D24S8, 32, true},
        BackBufferCase{"X8KeptWithoutA8", D3DFMT_X8R8G8B8, {D3DFMT_X8R8G8B8}, {D3DFMT_D32, D3DFMT_D24X8},
                       D3DFMT_X8R8G8B8, D3DFMT_D32, 32, false},
        BackBufferCase{"D24X8Last", D3DFMT_X8R8G8B8, {D3DFMT_X8R8G8B8}, {D3DFMT_D24X8, D3DFMT_D16},
                       D3DFMT_X8R8G8B8, D3DFMT_D24X8, 32, false},
        BackBufferCase{"D24X4S4", D3DFMT_X8R8G8B8, {D3DFMT_X8R8G8B8}, {D3DFMT_D24X4S4, D3DFMT_D32},
                       D3DFMT_X8R8G8B8, D3DFMT_D24X4S4, 32, true},
        BackBufferCase{"ThirtyTwoFallsToSixteen", D3DFMT_X8R8G8B8, {D3DFMT_X8R8G8B8}, {D3DFMT_D16},
                       D3DFMT_X8R8G8B8, D3DFMT_D16, 16, false},
        BackBufferCase{"SixteenWithStencil", D3DFMT_R5G6B5, {D3DFMT_R5G6B5}, {D3DFMT_D15S1, D3DFMT_D16},
                       D3DFMT_R5G6B5, D3DFMT_D15S1, 16, true},
        BackBufferCase{"SixteenUntested", D3DFMT_R5G6B5, {D3DFMT_R5G6B5}, {D3DFMT_D16}, D3DFMT_R5G6B5, D3DFMT_D16,
                       16, false}),
    [](const testing::TestParamInfo<BackBufferCase>& info) { return std::string(info.param.name); });

struct FlagsCase {
    const char* name;
    DWORD devCaps;
    DWORD flags;
};

class BehaviourFlags : public DriverFixture, public testing::WithParamInterface<FlagsCase> {};

TEST_P(BehaviourFlags, FollowTransformAndPureCaps) {
    profile.caps.DevCaps = GetParam().devCaps;
    ASSERT_TRUE(OpenAndStart());
    EXPECT_EQ(creations[0].flags, GetParam().flags);
}

// The pure device cap adds 0x10 to the 0x40 of hardware transform, giving 0x50. Without hardware
// transform it changes nothing, so PureOnly and Neither both give 0x20.
INSTANTIATE_TEST_SUITE_P(
    Caps, BehaviourFlags,
    testing::Values(FlagsCase{"TransformAndPure", D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, 0x50},
                    FlagsCase{"TransformOnly", D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0x40},
                    FlagsCase{"PureOnly", D3DDEVCAPS_PUREDEVICE, 0x20}, FlagsCase{"Neither", 0, 0x20}),
    [](const testing::TestParamInfo<FlagsCase>& info) { return std::string(info.param.name); });

// The first attempt asks for the mode's 85 and is refused. The second asks for 0, the default
// rate, and succeeds, so both sets of parameters are in the list.
TEST_F(DeviceStart, AFailedCreationIsRetriedOnceWithTheDefaultRate) {
    profile.modes = {Mode(640, 480, 85, D3DFMT_X8R8G8B8)};
    failCreates = 1;
    ASSERT_TRUE(Open());
    ASSERT_EQ(RwEngineGetNumVideoModes(), 2);
    ASSERT_TRUE(RwEngineSetVideoMode(1));
    ASSERT_TRUE(Start());
    ASSERT_EQ(creations.size(), 2u);
    EXPECT_EQ(creations[0].parameters.FullScreen_RefreshRateInHz, 85u);
    EXPECT_EQ(creations[1].parameters.FullScreen_RefreshRateInHz, 0u);
    EXPECT_NE(RwD3D9GetDevice(), nullptr);
}

TEST_F(DeviceStart, TwoFailedCreationsFailTheStart) {
    // Uses up the first attempt and the single retry. Two entries in the list show that no third
    // attempt is made, and no device is left behind.
    failCreates = 2;
    ASSERT_TRUE(Open());
    EXPECT_FALSE(Start());
    EXPECT_EQ(creations.size(), 2u);
    EXPECT_EQ(RwD3D9GetDevice(), nullptr);
}

// The first fields describe the adapter; the last three are the stream offset bit, the shader
// constant count and the device type expected after the corrections.
struct CapsCase {
    const char* name;
    DWORD vendor;
    DWORD deviceId;
    DWORD driverBuild;
    const char* description;
    DWORD streamOffset;
    DWORD shaderConstants;
    D3DDEVTYPE type;
};

class CapsCorrections : public DriverFixture, public testing::WithParamInterface<CapsCase> {};

TEST_P(CapsCorrections, ByAdapterIdentifier) {
    const CapsCase& row = GetParam();
    profile.identifier.VendorId = row.vendor;
    profile.identifier.DeviceId = row.deviceId;
    // The build number is the low word of the driver version's lower half, so it is combined with
    // a fixed upper word. For build 4000 the low word is 4000 and the word above it stays 7.
    profile.identifier.DriverVersion.LowPart = 0x00070000 | row.driverBuild;
    std::strcpy(profile.identifier.Description, row.description);
    // Set to 256 so that a reduction to 96 can be seen and an untouched value can be told from it.
    profile.caps.MaxVertexShaderConst = 256;
    ASSERT_TRUE(OpenAndStart());
    EXPECT_EQ(RwD3D9GetCaps()->DevCaps2 & D3DDEVCAPS2_STREAMOFFSET, row.streamOffset);
    EXPECT_EQ(RwD3D9GetCaps()->MaxVertexShaderConst, row.shaderConstants);
    EXPECT_EQ(creations[0].type, row.type);
}

// The stream offset is withdrawn for one vendor and device pair, and the neighbouring device
// 0x5158 keeps it. For vendor 0x10DE the constants drop to 96 for builds 4000 to 5999, with 3999
// and 6000 just outside. The analysis adapter is known by its whole description: one with " 2"
// appended is created as an ordinary HAL device.
INSTANTIATE_TEST_SUITE_P(
    Adapters, CapsCorrections,
    testing::Values(CapsCase{"Plain", 0x1234, 1, 4500, "Software adapter", 1, 256, D3DDEVTYPE_HAL},
                    CapsCase{"NoStreamOffset", 0x1002, 0x5157, 1, "A", 0, 256, D3DDEVTYPE_HAL},
                    CapsCase{"OtherDeviceKeepsStreamOffset", 0x1002, 0x5158, 1, "A", 1, 256, D3DDEVTYPE_HAL},
                    CapsCase{"BuildFrom4000", 0x10DE, 1, 4000, "N", 1, 96, D3DDEVTYPE_HAL},
                    CapsCase{"BuildTo5999", 0x10DE, 1, 5999, "N", 1, 96, D3DDEVTYPE_HAL},
                    CapsCase{"Build6000", 0x10DE, 1, 6000, "N", 1, 256, D3DDEVTYPE_HAL},
                    CapsCase{"Build3999", 0x10DE, 1, 3999, "N", 1, 256, D3DDEVTYPE_HAL},
                    CapsCase{"AnalysisAdapter", 0x10DE, 1, 1, "NVIDIA NVPerfHUD", 1, 256, D3DDEVTYPE_REF},
                    CapsCase{"LongerName", 0x10DE, 1, 1, "NVIDIA NVPerfHUD 2", 1, 256, D3DDEVTYPE_HAL}),
    [](const testing::TestParamInfo<CapsCase>& info) { return std::string(info.param.name); });

// ForceFFP hides the device's shaders from the whole engine; the other caps
// stay as the device answers them.
class ForceFixedFunction : public DriverFixture, public testing::WithParamInterface<bool> {
protected:
    // The base fixture does not reset this setting, so it is cleared here to keep the tests that
    // follow from starting without shaders.
    ~ForceFixedFunction() override { RwD3D9SetForceFixedFunction(false); }
};

TEST_P(ForceFixedFunction, HidesTheShadersAtStart) {
    const bool force = GetParam();
    // Gives the adapter shaders to begin with, so that the zeros of the forced case come from the
    // setting and not from the profile.
    D3D9::OfferShaders(profile.caps);
    RwD3D9SetForceFixedFunction(force);
    ASSERT_TRUE(OpenAndStart());
    const D3DCAPS9& caps = *RwD3D9GetCaps();
    EXPECT_EQ(caps.VertexShaderVersion, force ? 0u : D3DVS_VERSION(2, 0));
    EXPECT_EQ(caps.PixelShaderVersion, force ? 0u : D3DPS_VERSION(2, 0));
    EXPECT_EQ(caps.MaxVertexShaderConst, force ? 0u : 256u);
    // Compared with the profile in both cases, since the setting must leave caps outside the
    // shaders alone.
    EXPECT_EQ(caps.MaxTextureBlendStages, profile.caps.MaxTextureBlendStages);
    EXPECT_EQ(caps.DevCaps, profile.caps.DevCaps);
}

INSTANTIATE_TEST_SUITE_P(ForceFFP, ForceFixedFunction, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Set" : "Clear"; });

TEST_F(DeviceStart, EngineQueriesAreAnsweredByTheDriver) {
    std::strcpy(profile.identifier.Description,
                "An adapter whose description runs on well past the eighty bytes of the engine's name record");
    ASSERT_TRUE(Open());
    EXPECT_EQ(RwEngineGetNumSubSystems(), 1);
    RwSubSystemInfo info;
    ASSERT_NE(RwEngineGetSubSystemInfo(&info, 0), nullptr);
    // The name record has 80 bytes, so 79 characters of the long description remain, followed by
    // the terminator.
    EXPECT_EQ(std::strlen(info.name), 79u);
    EXPECT_EQ(std::strncmp(info.name, profile.identifier.Description, 79), 0);
    EXPECT_EQ(RwEngineGetCurrentSubSystem(), 0);
    EXPECT_TRUE(RwEngineSetSubSystem(0));
    EXPECT_FALSE(RwEngineSetSubSystem(3));
    // Taken from the device block so that requests can be sent to the driver directly by number,
    // past the engine's own functions.
    RwSystemFunc system = g_rwEngineInstance->device.system;
    uint32_t largest = 0;
    EXPECT_TRUE(system(RwRequestLargestTexture, &largest, nullptr, 0));
    EXPECT_EQ(largest, 4096u);
    // This request writes a 16-bit answer, unlike the 32-bit one for the largest texture, so the
    // variable must have the matching width.
    uint16_t answer = 0;
    EXPECT_TRUE(system(22, &answer, nullptr, 0));
    EXPECT_EQ(answer, 2);
    // Requests the driver does not answer have to return false, including a negative number.
    for (int32_t request : {9, 18, 20, 21, 23, -1})
        EXPECT_FALSE(system(request, &largest, nullptr, 0)) << request;
    // Focus and texture memory need a device.
    EXPECT_FALSE(system(RwRequestFocus, nullptr, nullptr, 1));
    ASSERT_TRUE(Start());
    EXPECT_TRUE(system(RwRequestFocus, nullptr, nullptr, 1));
    uint32_t memory = 0;
    EXPECT_TRUE(system(RwRequestTextureMemory, &memory, nullptr, 0));
    // The figure comes from the adapter profile, and can be had once a device exists.
    EXPECT_EQ(memory, profile.availableTextureMemory);
}

TEST_F(DeviceStart, DeviceBlockAndStandardFunctions) {
    ASSERT_TRUE(Open());
    const RwDevice& device = g_rwEngineInstance->device;
    EXPECT_EQ(device.gammaCorrection, 1.0f);
    EXPECT_EQ(device.system, RwD3D9System);
    EXPECT_EQ(device.zBufferNear, 0.0f);
    EXPECT_EQ(device.zBufferFar, 1.0f);
    EXPECT_NE(device.setRenderState, nullptr);
    EXPECT_NE(device.getRenderState, nullptr);
    for (int32_t slot = 0; slot < RwStandardSlotCount; ++slot) {
        // Comparing the two conditions checks both directions at once: the raster show slot holds
        // the driver's function, and no other slot does.
        const RwStandardFunc function = g_rwEngineInstance->standardFunctions[slot];
        EXPECT_EQ(function == RwD3D9RasterShowRaster, slot == RwSlotRasterShow) << slot;
    }
    // Slot 0 can still be called; it reports failure, so a caller gets false and not a crash on a
    // null pointer.
    EXPECT_FALSE(g_rwEngineInstance->standardFunctions[0](nullptr, nullptr, 0));
}

TEST_F(DeviceStart, FinishStartSetsFlushToZeroUntilStop) {
    // The control register belongs to the thread and would outlast the test, so it is saved here
    // and put back at the end. Bit 0x8000 is the flush-to-zero flag of SSE.
    const unsigned before = _mm_getcsr();
    ASSERT_TRUE(OpenAndStart());
    EXPECT_NE(_mm_getcsr() & 0x8000u, 0u);
    ASSERT_TRUE(RwEngineStop());
    EXPECT_EQ(_mm_getcsr() & 0x8000u, 0u);
    EXPECT_EQ(RwD3D9GetDevice(), nullptr);
    _mm_setcsr(before);
}

TEST_F(DeviceStart, StopUnbindsAndReleasesTheDevice) {
    ASSERT_TRUE(OpenAndStart());
    IDirect3DDevice9* device = RwD3D9GetDevice();
    // The extra reference keeps the device and its log alive past the stop, so that the final
    // calls can be counted.
    device->AddRef();
    // Fetched before the stop, because Recording() asks the driver for its device and there is
    // none afterwards.
    CDevice& recording = Recording();
    recording.Log().Clear();
    ASSERT_TRUE(RwEngineStop());
    EXPECT_EQ(recording.Log().CountOf(Call::SetTexture), 8u);
    EXPECT_EQ(recording.Log().CountOf(Call::SetIndices), 1u);
    EXPECT_EQ(recording.Log().CountOf(Call::SetStreamSource), 4u);
    EXPECT_EQ(recording.Log().CountOf(Call::SetPixelShader), 1u);
    EXPECT_EQ(recording.Log().CountOf(Call::SetVertexDeclaration), 1u);
    EXPECT_EQ(recording.Log().CountOf(Call::SetVertexShader), 1u);
    // A count of 0 shows that the test held the last reference, so the driver has released all of
    // its own.
    EXPECT_EQ(device->Release(), 0u);
    EXPECT_FALSE(RwD3D9GetDevice());
    // Started again, the driver makes a new device; a second start is refused and keeps it.
    ASSERT_TRUE(Start());
    EXPECT_EQ(creations.size(), 2u);
    IDirect3DDevice9* started = RwD3D9GetDevice();
    // A second start request on a running driver fails without replacing the device, and the video
    // mode cannot be set through the driver either while it runs.
    EXPECT_FALSE(RwD3D9System(RwRequestStart, nullptr, nullptr, 0));
    EXPECT_EQ(RwD3D9GetDevice(), started);
    EXPECT_FALSE(RwD3D9System(RwRequestSetVideoMode, nullptr, nullptr, 0));
}

}  // namespace
