/*
 * Starts the engine on a recording Direct3D 9 adapter and checks its video mode, managers,
 * callbacks, device-loss chains and gamma, and what remains after a release or a failed start.
 * Further tests take single steps of the start alone, with fakes in place of plugins, adapters and
 * texture readers. The callbacks are plain functions without captures, so fakes and tests talk
 * through globals, which a test sets before the call and reads after it. Engine, callbacks and log
 * are shared by the whole process, so the fixture puts them back after each test.
 */
#include "core/Log.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwEngine.h"
#include "render/core/RwImage.h"
#include "render/core/RwTexture.h"
#include "render/core/RwWorldServices.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/Engine.h"
#include "render/ext/EngineStartSteps.h"
#include "render/ext/GammaRamp.h"
#include "render/ext/RwException.h"
#include "render/world/objects/RpAtomicPlugins.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using QNRw::SEngineSettings;

// The style the window is created with; a windowed engine must leave it, a full-screen one
// replaces it.
constexpr uint32_t FramedStyle = Win32::WS_CAPTION | Win32::WS_SYSMENU;

// Global because the create function takes no user data. The fixture sets it afresh for each test,
// and a test that changes it must do so before CreateEngine.
D3D9::AdapterProfile g_profile;

// The version argument is ignored, and the profile is read at the time of the call.
D3D9::IDirect3D9* CreateRecording(D3D9::UINT) {
    return D3D9::CreateDirect3D(D3D9::BackEnd::Recording, g_profile);
}

// The engine object over a recording adapter of the starting profile (with
// every declaration type), drawing into a window of 64 x 48; the log goes to
// a file of its own.
class EngineStart : public testing::Test {
protected:
    EngineStart() {
        // The static initialiser registers the window class once for all tests of the process,
        // since the class name stays registered between them.
        static const bool registered = [] {
            Win32::WNDCLASS windowClass;
            windowClass.wndProc = Win32::DefWindowProc;
            windowClass.className = "EngineStartTest";
            return Win32::RegisterClass(windowClass) != 0;
        }();
        (void)registered;
        g_profile = D3D9::StartingProfile();
        // Bit 0x80 is among these, which lets a later test see that the started engine no longer
        // reports it.
        g_profile.caps.DeclTypes = 0x3FF;
        RwD3D9SetDirect3DCreate(CreateRecording);
        window = Win32::CreateWindow("EngineStartTest", "Engine", FramedStyle, 0, 0, 64, 48);
        QN::InitLog((logFolder.Path() / "engine.log").c_str(), 0);
    }
    // Releases an engine that a test left running, also after a failed assertion, while its
    // window, log and create function are still in place.
    ~EngineStart() override {
        if (QNRw::GetEngine())
            QNRw::GetEngine()->Release();
        QN::CloseLogFile();
        RwD3D9SetDirect3DCreate(nullptr);
        // The callbacks are global; clearing them keeps those of the device-loss test from being
        // taken as the previous ones by the next engine.
        RwD3D9SetDeviceReleaseCallBack(nullptr);
        RwD3D9SetDeviceRestoreCallBack(nullptr);
        Win32::DestroyWindow(window);
    }

    // The size counts for full screen only: the windowed test passes 1024 x 768 here and still
    // gets the window's 64 x 48.
    SEngineSettings Settings(bool fullScreen, int32_t width = 1024, int32_t height = 768, int32_t depth = 32) {
        SEngineSettings settings;
        settings.window = window;
        settings.fullScreen = fullScreen ? 1 : 0;
        settings.width = width;
        settings.height = height;
        settings.depth = depth;
        return settings;
    }

    // Closes the log so that its lines are in the file, reads it, and opens it again so that the
    // engine can go on logging.
    std::string Log() {
        QN::CloseLogFile();
        const std::string text = QNTest::ReadFile(logFolder.Path() / "engine.log");
        QN::InitLog((logFolder.Path() / "engine.log").c_str(), 0);
        return text;
    }

    // Without an instance the state reads as 0, so it can be asked after the engine is gone.
    static int32_t EngineState() { return g_rwEngineInstance ? g_rwEngineInstance->state : 0; }

    QNTest::TempDir logFolder;
    Win32::HWND window = nullptr;
};

TEST_F(EngineStart, AWindowedEngineUsesModeZeroAndLeavesTheWindowStyle) {
    QNRw::IEngine* engine = QNRw::CreateEngine(Settings(false));
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine, QNRw::GetEngine());
    EXPECT_EQ(EngineState(), RwEngineStateStarted);
    EXPECT_EQ(RwEngineGetCurrentVideoMode(), 0);
    EXPECT_NE(Log().find("Using video mode 0 (windowed).\r\n"), std::string::npos);
    EXPECT_EQ(uint32_t(Win32::GetWindowLongPtr(window, Win32::GWL_STYLE)), FramedStyle);
    uint32_t width = 0, height = 0, depth = 0;
    engine->GetScreenSize(width, height, depth);
    // The size comes from the window and not from the 1024 x 768 in the settings.
    EXPECT_EQ(width, 64u);
    EXPECT_EQ(height, 48u);
    EXPECT_EQ(depth, 32u);
}

// The window of 64 x 48 at the corner becomes the screen: the mode's size,
// and so the camera's rasters, fit it.
TEST_F(EngineStart, AFullScreenEngineUsesTheMatchingModeAndABarePopUpWindowCoveringTheScreen) {
    QNRw::IEngine* engine = QNRw::CreateEngine(Settings(true, 1280, 1024, 32));
    ASSERT_NE(engine, nullptr);
    // The index depends on the adapter's mode list, so it is read back and its mode compared, not
    // assumed.
    const int32_t index = RwEngineGetCurrentVideoMode();
    RwVideoMode mode{};
    ASSERT_NE(RwEngineGetVideoModeInfo(&mode, index), nullptr);
    EXPECT_EQ(mode.width, 1280);
    EXPECT_EQ(mode.height, 1024);
    EXPECT_EQ(mode.depth, 32);
    EXPECT_NE(Log().find("Using video mode " + std::to_string(index) + " (1280 x 1024 x 32).\r\n"),
              std::string::npos);
    // Only the pop-up bit is left; the caption and system-menu bits of FramedStyle are gone.
    EXPECT_EQ(uint32_t(Win32::GetWindowLongPtr(window, Win32::GWL_STYLE)), 0x80000000u);
    uint32_t width = 0, height = 0, depth = 0;
    engine->GetScreenSize(width, height, depth);
    EXPECT_EQ(width, 1280u);
    EXPECT_EQ(height, 1024u);
    EXPECT_EQ(depth, 32u);
    Win32::RECT rect;
    ASSERT_TRUE(Win32::GetWindowRect(window, rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 1280);
    EXPECT_EQ(rect.bottom, 1024);
}

TEST_F(EngineStart, AFullScreenSizeWithoutAModeFailsNamingTheOfferedModesAndLeavesTheEngineClosed) {
    // Neither mode is 1280 x 960. The log gives X8R8G8B8 as 32 and R5G6B5 as 16, and names the
    // second mode of this list first.
    g_profile.modes = {{1024, 768, 60, D3D9::D3DFMT_X8R8G8B8}, {1280, 1024, 75, D3D9::D3DFMT_R5G6B5}};
    try {
        QNRw::CreateEngine(Settings(true, 1280, 960, 32));
        FAIL() << "no exception";
    } catch (const QNRw::CRwException& exception) {
        // The message is the text of the step that failed, which tells this failure from one in
        // another step.
        EXPECT_STREQ(exception.Message(), "RwEngineSetVideoMode(VideoMode)");
        EXPECT_GT(exception.Line(), 0u);
    }
    EXPECT_NE(Log().find("The video mode 1280 x 960 x 32 is not offered; the adapter offers 1280 x 1024 x 16, "
                         "1024 x 768 x 32.\r\n"),
              std::string::npos)
        << Log();
    // A start that throws halfway must undo the steps already done: no engine object, a terminated
    // core and no device callback.
    EXPECT_EQ(QNRw::GetEngine(), nullptr);
    EXPECT_EQ(EngineState(), RwEngineStateTerminated);
    EXPECT_EQ(RwD3D9GetDeviceReleaseCallBack(), nullptr);
    // The file-system manager is closed with it: the engine core has no files.
    EXPECT_EQ(FSManagerFileOpen("any", "rb"), nullptr);
    // A second start works.
    EXPECT_NE(QNRw::CreateEngine(Settings(false)), nullptr);
}

TEST_F(EngineStart, TheStartedEngineHasItsManagersAndReadsTexturesItself) {
    QNRw::IEngine* engine = QNRw::CreateEngine(Settings(false));
    ASSERT_NE(engine, nullptr);
    EXPECT_NE(engine->effects, nullptr);
    EXPECT_NE(engine->textures, nullptr);
    EXPECT_NE(engine->dynamicIB, nullptr);
    EXPECT_NE(engine->dynTexMgr, nullptr);
    // One slot on each signal comes from the start itself, before any test connects its own.
    EXPECT_EQ(engine->deviceReleased.GetSlotCount(), 1u);
    EXPECT_EQ(engine->deviceRestored.GetSlotCount(), 1u);
    EXPECT_EQ(RwTextureGetReadCallBack(), QNRw::OurTextureCallBackRead);
    // An empty name gives null from the callback itself.
    EXPECT_EQ(QNRw::OurTextureCallBackRead("", nullptr), nullptr);
    EXPECT_EQ(RwD3D9GetCaps()->DeclTypes & 0x80, 0u);
    // The offset kept by the engine must be the one registered under this plugin number; a
    // registered plugin has an offset of zero or more.
    EXPECT_EQ(RpAtomicGetPluginOffset(0x44574D02), QNRw::AtomicEffectDataOffset());
    EXPECT_GE(QNRw::AtomicEffectDataOffset(), 0);
    engine->Release();
    EXPECT_EQ(QNRw::GetEngine(), nullptr);
    EXPECT_EQ(EngineState(), RwEngineStateTerminated);
}

// The second start fails at its first engine-core call. Its clean-up must not touch what the first
// engine owns, so the object, the state and the texture callback are checked afterwards.
TEST_F(EngineStart, ASecondEngineFailsAndLeavesTheFirstRunning) {
    QNRw::IEngine* first = QNRw::CreateEngine(Settings(false));
    ASSERT_NE(first, nullptr);
    try {
        QNRw::CreateEngine(Settings(false));
        FAIL() << "no exception";
    } catch (const QNRw::CRwException& exception) {
        EXPECT_STREQ(exception.Message(), "RwEngineInit(0, 0, EngineDefaultArenaSize)");
    }
    EXPECT_EQ(QNRw::GetEngine(), first);
    EXPECT_EQ(EngineState(), RwEngineStateStarted);
    EXPECT_EQ(RwTextureGetReadCallBack(), QNRw::OurTextureCallBackRead);
}

// Globals, since the extra plugin function below has no captures to carry results out.
uint32_t g_extraCalls = 0;
// Starts at -1, which fails the check for zero or more if the function never stores an offset.
int32_t g_offsetAtExtra = -1;

TEST_F(EngineStart, TheExtraPluginFunctionRunsAfterTheAtomicExtension) {
    SEngineSettings settings = Settings(false);
    g_extraCalls = 0;
    settings.extraPlugins = [] {
        ++g_extraCalls;
        // Asked for during the call: a valid offset at this moment proves that the atomic
        // extension was attached earlier.
        g_offsetAtExtra = RpAtomicGetPluginOffset(0x44574D02);
        return 0u;
    };
    ASSERT_NE(QNRw::CreateEngine(settings), nullptr);
    EXPECT_EQ(g_extraCalls, 1u);
    EXPECT_GE(g_offsetAtExtra, 0);
}

// A resolution setting with the image path and the log line it must lead to.
struct ResolutionCase {
    int32_t resolution;
    const char* path;
    const char* line;
};

class TextureResolution : public EngineStart, public testing::WithParamInterface<ResolutionCase> {};

TEST_P(TextureResolution, ChoosesTheTextureFolders) {
    SEngineSettings settings = Settings(false);
    settings.textureResolution = GetParam().resolution;
    ASSERT_NE(QNRw::CreateEngine(settings), nullptr);
    EXPECT_STREQ(RwImageGetPath(), GetParam().path);
    EXPECT_NE(Log().find(GetParam().line), std::string::npos);
}

// 0 is high, 2 is low and 1 is medium. The 7 shows that a value outside this range falls back to
// medium.
INSTANTIATE_TEST_SUITE_P(
    Resolutions, TextureResolution,
    testing::Values(ResolutionCase{0, "graphics\\textures\\;graphics\\textures\\terrain\\",
                                   "Using high resolution textures.\r\n"},
                    ResolutionCase{2, "graphics\\textureslow\\;graphics\\textureslow\\terrain\\",
                                   "Using low resolution textures.\r\n"},
                    ResolutionCase{1, "graphics\\texturesmed\\;graphics\\texturesmed\\terrain\\",
                                   "Using medium resolution textures.\r\n"},
                    ResolutionCase{7, "graphics\\texturesmed\\;graphics\\texturesmed\\terrain\\",
                                   "Using medium resolution textures.\r\n"}),
    [](const testing::TestParamInfo<ResolutionCase>& info) {
        // The value becomes part of the test name, so each case needs a different resolution.
        return "Resolution" + std::to_string(info.param.resolution);
    });

// What the release and restore chains reached, in order.
std::vector<std::string> g_chain;

// Stands in for the engine's effects and only notes when each half of the device loss reaches it.
class CChainEffects final : public QNRw::IEffects {
public:
    void OnDeviceLost() override { g_chain.push_back("effects lost"); }
    void OnDeviceReset() override { g_chain.push_back("effects reset"); }
};

class CChainIndexBuffer final : public QNRw::IDynamicIB16Ex {
public:
    bool Lock(uint32_t, uint16_t**, uint32_t*) override { return false; }
    void Unlock() override {}
    void Bind() override {}
    void OnDeviceLost() override { g_chain.push_back("index buffer lost"); }
    void OnDeviceReset() override { g_chain.push_back("index buffer reset"); }
    // Does nothing because the test keeps the object on the stack.
    void Release() override {}
};

struct SChainSlots {
    void Released() { g_chain.push_back("slot released"); }
    void Restored() { g_chain.push_back("slot restored"); }
};

// Losing the device must release in one order and restore in exactly the opposite one, with the
// callbacks that were set before the engine innermost.
TEST_F(EngineStart, ADeviceLossRunsTheReleaseChainAndTheRestoreChainReversed) {
    g_chain.clear();
    // Set before CreateEngine, so the engine finds them in place and has to call them from its own
    // callbacks.
    RwD3D9SetDeviceReleaseCallBack([] { g_chain.push_back("previous release"); });
    RwD3D9SetDeviceRestoreCallBack([] { g_chain.push_back("previous restore"); });
    QNRw::IEngine* engine = QNRw::CreateEngine(Settings(false));
    ASSERT_NE(engine, nullptr);
    // The real effects are kept aside and not destroyed, so that they can be put back for the
    // engine's release.
    std::unique_ptr<QNRw::IEffects> effects = std::exchange(engine->effects, std::make_unique<CChainEffects>());
    CChainIndexBuffer indexBuffer;
    QNRw::IDynamicIB16Ex* ownBuffer = std::exchange(engine->dynamicIB, &indexBuffer);
    ownBuffer->OnDeviceLost();  // out of the chain now: its device buffer would keep the reset from working
    SChainSlots slots;
    engine->deviceReleased.Connect(&slots, &SChainSlots::Released);
    engine->deviceRestored.Connect(&slots, &SChainSlots::Restored);

    D3D9::RecordingDevice(RwD3D9GetDevice())->LoseDevice(0);
    // This is the only driver call between the loss and the check, so both chains must have run by
    // the time it returns.
    ASSERT_TRUE(RwD3D9BeginScene());
    EXPECT_EQ(g_chain, (std::vector<std::string>{"slot released", "index buffer lost", "effects lost",
                                                 "previous release", "previous restore", "effects reset",
                                                 "index buffer reset", "slot restored"}));
    // The slots live on this stack frame while the engine lives until the fixture's destructor, so
    // they must be disconnected here.
    engine->deviceReleased.DisconnectTarget(&slots);
    engine->deviceRestored.DisconnectTarget(&slots);
    // Pairs with the OnDeviceLost above: the buffer sat out the chain and has to be made usable
    // again before it returns to the engine.
    ownBuffer->OnDeviceReset();
    // The fake buffer ends with this function, so the engine must not be left pointing to it.
    engine->dynamicIB = ownBuffer;
    engine->effects = std::move(effects);
}

TEST_F(EngineStart, TheGammaSettingSetsTheCalibratedRampAtStart) {
    // 0x100 is not zero, but its low byte is, so no ramp is set for it; 1 has a low byte that is
    // set. Only that byte decides.
    for (uint32_t gamma : {0u, 0x100u, 1u}) {
        SEngineSettings settings = Settings(false);
        settings.gamma = gamma;
        QNRw::IEngine* engine = QNRw::CreateEngine(settings);
        ASSERT_NE(engine, nullptr);
        D3D9::CDevice& device = *D3D9::RecordingDevice(RwD3D9GetDevice());
        const bool applied = (gamma & 0xFF) != 0;
        // The count starts from nothing in each round because each engine has a device of its own.
        EXPECT_EQ(device.Log().CountOf(D3D9::Call::SetGammaRamp), applied ? 1u : 0u) << gamma;
        if (applied) {
            const D3D9::D3DGAMMARAMP expected = QNRw::ComputeGammaRamp(1.0f, 1.2f, 1.25f);
            D3D9::D3DGAMMARAMP ramp;
            device.GetGammaRamp(0, &ramp);
            EXPECT_EQ(std::memcmp(&ramp, &expected, sizeof ramp), 0);
            EXPECT_EQ(device.GammaFlags(), D3D9::DWORD(D3D9::D3DSGR_CALIBRATE));
        }
        // Needed inside the loop, because CreateEngine throws while another engine is running.
        engine->Release();
    }
}

// Calls of the fake attaches, in order; the one numbered g_failing fails.
std::vector<int> g_attached;
// The numbers start at 1, so the initial 0 makes no fake fail.
int g_failing = 0;

// Each N gives a separate plain function, which the table needs because its entries carry no
// argument to tell them apart.
template <int N>
RwBool FakeAttach() {
    g_attached.push_back(N);
    return N != g_failing;
}

class PluginAttach : public testing::TestWithParam<int> {};

// With 4 as the parameter, fakes 1 to 4 run, the fourth fails, its message at index 3 is thrown,
// and the count of calls is 4.
TEST_P(PluginAttach, TheFirstFailingAttachThrowsItsMessageAndNoLaterOneRuns) {
    static RwBool (*const fakes[])() = {FakeAttach<1>, FakeAttach<2>,  FakeAttach<3>,  FakeAttach<4>, FakeAttach<5>,
                                        FakeAttach<6>, FakeAttach<7>,  FakeAttach<8>,  FakeAttach<9>, FakeAttach<10>,
                                        FakeAttach<11>, FakeAttach<12>, FakeAttach<13>};
    // Joins the fakes to the real messages by index, so the real plugins are not attached but the
    // real texts are tested.
    std::vector<QNRw::SPluginAttach> table;
    for (size_t i = 0; i < std::size(fakes); ++i)
        table.push_back({fakes[i], QNRw::EnginePluginAttaches()[i].message});
    g_attached.clear();
    g_failing = GetParam();
    try {
        QNRw::AttachPluginList(table);
        FAIL() << "no exception";
    } catch (const QNRw::CRwException& exception) {
        EXPECT_STREQ(exception.Message(), QNRw::EnginePluginAttaches()[size_t(GetParam() - 1)].message);
    }
    EXPECT_EQ(g_attached.size(), size_t(GetParam()));
}

// The upper bound is left out, so this gives 1 to 13, one case for each fake. A longer table needs
// more fakes and a higher bound.
INSTANTIATE_TEST_SUITE_P(Plugins, PluginAttach, testing::Range(1, 14));

// Compares the complete list, so adding, removing or moving a plugin has to be repeated here.
TEST(PluginAttachOrder, WorldFirstCompressedKeysLast) {
    std::vector<std::string> messages;
    for (const QNRw::SPluginAttach& plugin : QNRw::EnginePluginAttaches())
        messages.push_back(plugin.message);
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "RpWorldPluginAttach()", "RpMorphPluginAttach()", "RtAnimInitialize()",
                            "RpHAnimPluginAttach()", "RpSkinPluginAttach()", "RpPTankPluginAttach()",
                            "RpPrtStdPluginAttach()", "RpPrtAdvPluginAttach()", "RpCollisionPluginAttach()",
                            "RpMatFXPluginAttach()", "RpUVAnimPluginAttach()", "RpUserDataPluginAttach()",
                            "RtCompressedKeyFrameRegister()"}));
}

// `names` holds the adapters by index, and `chosen` is the index expected back.
struct SubSystemCase {
    const char* label;
    bool developmentMachine;
    std::vector<std::string> names;
    int32_t chosen;
};

class SubSystem : public testing::TestWithParam<SubSystemCase> {};

TEST_P(SubSystem, OnADevelopmentMachineTheLastAnalysisAdapterWins) {
    // The 1 is the subsystem chosen beforehand, and it comes back unless an analysis adapter
    // replaces it.
    EXPECT_EQ(QNRw::ChooseSubSystem(1, GetParam().developmentMachine, GetParam().names), GetParam().chosen);
}

const std::string Analysis = QNRw::AnalysisAdapterName;

// In the first case indexes 0 and 2 both match and 2 wins. The other cases keep the 1, and the
// last of them shows that the name is compared with its case.
INSTANTIATE_TEST_SUITE_P(
    Adapters, SubSystem,
    testing::Values(SubSystemCase{"TwoAnalysisAdapters", true, {Analysis, "Main", Analysis, "Other"}, 2},
                    SubSystemCase{"NotADevelopmentMachine", false, {Analysis, "Main", Analysis}, 1},
                    SubSystemCase{"NoAnalysisAdapter", true, {"Main", "Other"}, 1},
                    SubSystemCase{"NameDiffersInCase", true, {"Main", "nvidia nvperfhud"}, 1}),
    [](const testing::TestParamInfo<SubSystemCase>& info) { return std::string(info.param.label); });

// What the texture reader reached.
std::vector<std::string> g_readers;
// What the fake finder answers: the extension of the file found, or null for none.
const char* g_found = nullptr;
bool g_ddsReads = true;
// Made-up addresses that differ from each other and from null. The tests only compare them, so
// they must never be followed.
RwTexture* const DdsTexture = reinterpret_cast<RwTexture*>(0x10);
RwTexture* const PreviousTexture = reinterpret_cast<RwTexture*>(0x20);

// `reached` lists the readers that must be called, in order; an empty list means that none may be.
struct TextureCase {
    const char* label;
    const char* name;
    const char* found;
    bool ddsReads;
    bool withPrevious;
    RwTexture* result;
    std::vector<std::string> reached;
};

class TextureRead : public testing::TestWithParam<TextureCase> {};

TEST_P(TextureRead, DdsFilesGoToTheDdsReaderAndTheRestToThePreviousReader) {
    const TextureCase& row = GetParam();
    g_readers.clear();
    g_found = row.found;
    g_ddsReads = row.ddsReads;
    // Takes the finder, the DDS reader and the previous reader in this order. The lambdas capture
    // nothing and read the row through the globals set above. The cast gives the lambda and
    // nullptr a common type for the conditional.
    const QNRw::STextureReaders readers{
        [](const char*) { return g_found; },
        [](const char*, const char*) {
            g_readers.push_back("dds");
            return g_ddsReads ? DdsTexture : nullptr;
        },
        row.withPrevious ? RwTextureCallBackRead([](const char*, const char*) {
            g_readers.push_back("previous");
            return PreviousTexture;
        })
                         : nullptr};
    EXPECT_EQ(QNRw::ReadTexture(row.name, "mask", readers), row.result);
    EXPECT_EQ(g_readers, row.reached);
}

// A DDS file that cannot be read still goes on to the previous reader, while ".DDS" in capitals
// goes there at once. An empty or null name reaches no reader, even though the finder would answer
// ".dds".
INSTANTIATE_TEST_SUITE_P(
    Names, TextureRead,
    testing::Values(TextureCase{"Dds", "rock", ".dds", true, true, DdsTexture, {"dds"}},
                    TextureCase{"DdsUnread", "rock", ".dds", false, true, PreviousTexture, {"dds", "previous"}},
                    TextureCase{"Png", "rock", ".png", true, true, PreviousTexture, {"previous"}},
                    TextureCase{"UpperCaseDds", "rock", ".DDS", true, true, PreviousTexture, {"previous"}},
                    TextureCase{"NotFound", "rock", nullptr, true, true, PreviousTexture, {"previous"}},
                    TextureCase{"NoPrevious", "rock", ".png", true, false, nullptr, {}},
                    TextureCase{"EmptyName", "", ".dds", true, true, nullptr, {}},
                    TextureCase{"NullName", nullptr, ".dds", true, true, nullptr, {}}),
    [](const testing::TestParamInfo<TextureCase>& info) { return std::string(info.param.label); });

}  // namespace
