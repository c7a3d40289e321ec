/*
 * Runs whole frames of the display logic against a Direct3D 9 back end that records its calls,
 * then checks what was drawn, queued or counted. The DisplayLogic fixture builds the engine, the
 * display globals, a small world and the logic in that order and takes them down in reverse. Tests
 * look inside a frame through a step observer, which Render calls with the number of the step; the
 * recorders use that number to tag what they see. VisibilityWalk adds a placed camera and clumps
 * to the fixture, and DisplayLogicShadows puts a recording shadow map into the globals. Depth bias
 * and particle time are checked through static functions, without a fixture.
 */
#include "DisplayEngine.h"
#include "display/CameraEx.h"
#include "display/DisplayLogic.h"
#include "display/GlobalsBase.h"
#include "display/Light.h"
#include "display/GlobalsLogic.h"
#include "display/RenderOptions.h"
#include "display/RenderSettings.h"
#include "display/Synchronizer.h"
#include "display/World.h"
#include "display/shadow/ShadowMap.h"
#include "logic/engine/GameLogic.h"
#include "logic/world/AsciiWorld.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngineAccessors.h"
#include "render/core/RwFrame.h"
#include "render/ext/AtomicEffectData.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"
#include "render/ext/FrameCounter.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/sectors/RpWorld.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using D3D9::Call;
using ED::CDisplayLogic;

// The display globals over a started engine (recording back end, 64 x 48)
// and a display logic attached to a small ASCII world.
class DisplayLogic : public testing::Test {
protected:
    // A derived fixture can hand in another adapter profile. It has to come through the
    // constructor, because SetUp starts the engine with whatever m_engine was built with.
    explicit DisplayLogic(const D3D9::AdapterProfile& profile = D3D9::StartingProfile())
        : m_engine(D3D9::BackEnd::Recording, 64, 48, profile) {}
    void SetUp() override {
        // The asserts end SetUp at the first missing piece, since the lines after them use it.
        // Google Test then skips the test body but still runs TearDown, where resetting an empty
        // pointer does nothing.
        ASSERT_TRUE(m_engine.Start());
        ED::CGlobalsBase values;
        values.engine = m_engine.Engine();
        m_globals = std::make_unique<ED::CGlobalsBaseEx>(values);
        ASSERT_NE(m_globals->cameraEx, nullptr);
        // The world has to stand before the next statement, which passes the game logic that is
        // current at that moment to CreateDisplayLogic.
        m_world = std::make_unique<LogicTest::CAsciiWorld>(
            std::vector<std::string>{"######", "#....#", "#....#", "######"});
        m_logic.reset(static_cast<CDisplayLogic*>(
            ED::CreateDisplayLogic({nullptr, EGL::CGLEGameLogic::GetCurrent()})));
    }
    void TearDown() override {
        // The logic goes first, while the world and the globals it works on still exist. The
        // engine goes last, when the fixture's own members are destroyed.
        m_logic.reset();
        m_world.reset();
        m_globals.reset();
    }

    ED::CRenderSettingsEx& Settings() { return *m_globals->renderSettings; }
    D3D9::CCallLog& Log() { return m_engine.Device().Log(); }

    // The logic is handed back through Release instead of delete, so the unique_ptr needs its own
    // deleter.
    struct CLogicDeleter {
        void operator()(CDisplayLogic* logic) const {
            if (logic)
                logic->Release();
        }
    };

    DisplayTest::CDisplayEngine m_engine;
    std::unique_ptr<ED::CGlobalsBaseEx> m_globals;
    std::unique_ptr<LogicTest::CAsciiWorld> m_world;
    std::unique_ptr<CDisplayLogic, CLogicDeleter> m_logic;
};

// The device calls of one frame with a line before each render step.
struct CFrameTrace {
    explicit CFrameTrace(D3D9::CCallLog* frameLog) : log(frameLog) {}

    D3D9::CCallLog* log;
    std::ostringstream text;
    // Index of the first log entry not yet written. It never moves back, so clearing the log
    // during a trace would make Flush pass over new entries until the log had grown beyond this
    // index.
    size_t done = 0;

    // Writes the entries added since the last flush, one per line with the call's name, four
    // arguments and result, and moves `done` past them so that no entry is written twice.
    void Flush() {
        const std::vector<D3D9::CallEntry>& entries = log->Entries();
        for (; done < entries.size(); ++done) {
            const D3D9::CallEntry& e = entries[done];
            text << D3D9::CallName(e.call) << ' ' << e.args[0] << ' ' << e.args[1] << ' ' << e.args[2] << ' '
                 << e.args[3] << " -> " << e.result << '\n';
        }
    }
    // The observer is a plain function with a data pointer, so the trace travels in `data`.
    // Flushing before the step line is written keeps the order right: calls made between the
    // announcements of steps 5 and 6 end up between those two lines.
    static void OnStep(void* data, int32_t step) {
        auto* trace = static_cast<CFrameTrace*>(data);
        trace->Flush();
        trace->text << "step " << step << '\n';
    }
};

TEST_F(DisplayLogic, AFramesCallsFollowTheThirtyStepsOfTheGolden) {
    // Drops what was recorded during SetUp, so that the text holds the frame alone.
    Log().Clear();
    CFrameTrace trace(&Log());
    m_logic->SetStepObserver(&CFrameTrace::OnStep, &trace);
    m_logic->Render(1.1f, nullptr);
    // Calls made after the last step was announced have no later step to flush them.
    trace.Flush();
    const std::string actual = trace.text.str();
    // With QN_WRITE_GOLDEN set, whatever its value, the file is overwritten before the comparison,
    // which then sets the text against itself. Binary mode keeps the line ends as written, so the
    // stored bytes do not depend on the platform.
    const std::filesystem::path golden = QNTest::TestDataDir() / "display" / "DisplayLogicFrame.txt";
    if (std::getenv("QN_WRITE_GOLDEN"))
        std::ofstream(golden, std::ios::binary) << actual;
    EXPECT_EQ(actual, QNTest::ReadFile(golden)) << "rewrite with QN_WRITE_GOLDEN=1 only on purpose";
    // Looks for the steps apart from the golden, so that a frame which lost a step still fails
    // while the golden is being rewritten. The newline in the search text keeps "step 1" from
    // being found in "step 10".
    for (int step = 1; step <= 30; ++step)
        EXPECT_NE(actual.find("step " + std::to_string(step) + "\n"), std::string::npos) << step;
}

TEST_F(DisplayLogic, WithEveryOffSwitchSetOnlyTheClearResetsAndRestoresRemain) {
    // With zero frames the synchroniser issues no query, which the QueryIssue count of 0 below
    // depends on.
    m_globals->synchronizer->SetNumberOfFrames(0);
    // Starting from no bits at all makes the result independent of the default switches. The loop
    // then visits the table rows whose `on` is false; the bits of the other rows stay cleared.
    Settings().ClearSwitchBits(0xFFFFFFFF);
    for (size_t i = 0; i < ED::RenderSwitchFunctionCount; ++i) {
        if (!ED::RenderSwitchFunctions[i].on)
            Settings().SetSwitch(ED::RenderSwitchFunctions[i].bit, false, 0);
    }
    Settings().SetSwitchBits(ED::SwitchOrnamentalItemsOff | ED::SwitchShoreWavesOff);
    Log().Clear();
    m_logic->Render(1.0f, nullptr);
    for (uint32_t queue = 0; queue < CDisplayLogic::QueueCount; ++queue)
        EXPECT_EQ(m_logic->GetQueue(CDisplayLogic::EQueue(queue)).RenderCount(), 0u) << queue;
    // The single Clear shows that the frame did run and was not skipped as a whole, which would
    // also give zero draws.
    EXPECT_EQ(Log().CountOf(Call::Clear), 1u);
    for (Call call : {Call::DrawPrimitive, Call::DrawIndexedPrimitive, Call::DrawPrimitiveUP,
                      Call::DrawIndexedPrimitiveUP, Call::QueryIssue, Call::SetStreamSource})
        EXPECT_EQ(Log().CountOf(call), 0u) << D3D9::CallName(call);
    EXPECT_EQ(m_logic->GetMorphFrame(), 0u);
}

// Counterpart of the test before: with nothing switched off, each queue's render counter moves in
// one frame. The alpha-blend queue counts 2 because a frame renders it twice, and the morph frame,
// which stood still there, advances to 1.
TEST_F(DisplayLogic, TheDefaultSwitchesDrawEveryQueuesPass) {
    m_logic->Render(1.0f, nullptr);
    EXPECT_EQ(m_logic->GetQueue(CDisplayLogic::AlphaTest).RenderCount(), 1u);
    EXPECT_EQ(m_logic->GetQueue(CDisplayLogic::Opaque).RenderCount(), 1u);
    EXPECT_EQ(m_logic->GetQueue(CDisplayLogic::Decal).RenderCount(), 1u);
    EXPECT_EQ(m_logic->GetQueue(CDisplayLogic::AlphaBlend).RenderCount(), 2u);
    EXPECT_EQ(m_logic->GetMorphFrame(), 1u);
    EXPECT_EQ(m_logic->GetRenderFrame(), 1u);
    EXPECT_EQ(Log().CountOf(Call::QueryIssue), 1u) << "the synchroniser's query";
}

TEST_F(DisplayLogic, WithoutACameraNothingIsDrawnAndNoCounterMoves) {
    delete m_globals->cameraEx;
    // Cleared by hand after the delete, so that Render finds no camera and nothing later, TearDown
    // included, works on the freed object.
    m_globals->cameraEx = nullptr;
    Log().Clear();
    m_logic->Render(1.0f, nullptr);
    // An empty log means that Render returns before its first device call, so not even a Clear is
    // issued.
    EXPECT_TRUE(Log().Entries().empty()) << Log().ToText();
    EXPECT_EQ(m_logic->GetRenderFrame(), 0u);
    EXPECT_EQ(m_logic->GetPassMarker(), 0u);
    EXPECT_EQ(m_logic->GetMorphFrame(), 0u);
}

TEST_F(DisplayLogic, TheFirstUpdateAndOneGoingBackInTimeHaveNoStep) {
    // The counter is global and keeps its value from earlier tests, so the test compares against a
    // starting value instead of expecting 3.
    const uint32_t frames = ED::FrameCounter;
    m_logic->Update(10, 1.0f, 5.0f);
    EXPECT_EQ(m_logic->GetGameTimeStep(), 0.0f);
    // The step is the difference of the second argument, 1.25 - 1.0 = 0.25. The third argument
    // grows by 0.1 here and does not enter into it.
    m_logic->Update(11, 1.25f, 5.1f);
    EXPECT_FLOAT_EQ(m_logic->GetGameTimeStep(), 0.25f);
    // Time falls from 1.25 to 0.5; the step becomes 0 and not -0.75. The frame counter still
    // counts this update, hence the 3 below.
    m_logic->Update(9, 0.5f, 5.2f);
    EXPECT_EQ(m_logic->GetGameTimeStep(), 0.0f);
    EXPECT_EQ(ED::FrameCounter, frames + 3);
    // Rendering measures time on its own: the first Render has a step of 0 although updates came
    // before it, and the second gives 2.5 - 2.0 = 0.5.
    m_logic->Render(2.0f, nullptr);
    EXPECT_EQ(m_logic->GetRenderTimeStep(), 0.0f);
    m_logic->Render(2.5f, nullptr);
    EXPECT_FLOAT_EQ(m_logic->GetRenderTimeStep(), 0.5f);
}

TEST_F(DisplayLogic, TheUpdateBlendsTheGfxSets) {
    // The value 0.7 is written to gfx set 0, not to the live snow status. That it can be read from
    // GetSnowStatus after one Update shows that the update carries the set's values over.
    Settings().GfxSetSetSnowStatus(0, 0.0f, 0.0f, 0.7f);
    m_logic->Update(1, 0.1f, 0.0f);
    EXPECT_FLOAT_EQ(Settings().GetSnowStatus(), 0.7f);
}

TEST_F(DisplayLogic, TheLogicGlobalsFollowTheViewingPlayer) {
    EGL::CGLEGameLogic* engine = EGL::CGLEGameLogic::GetCurrent();
    // The pointer is fetched once and read after each change of player, without an Update or
    // Render in between, so the change has to reach the logic globals at once.
    ED::CGlobalsLogicEx* logicGlobals = m_logic->GetLogicGlobals();
    EXPECT_EQ(logicGlobals->viewingPlayer, engine->GetPlayerExplorationView(1));
    Settings().SetViewingPlayer(2);
    EXPECT_EQ(logicGlobals->viewingPlayer, engine->GetPlayerExplorationView(2));
    // An unusual player number is passed through unchanged: the globals must hold whatever the
    // game logic answers for 99, with no fallback to another player.
    Settings().SetViewingPlayer(99);
    EXPECT_EQ(logicGlobals->viewingPlayer, engine->GetPlayerExplorationView(99));
}

TEST(DisplayLogicDepthBias, ASixteenBitDepthBufferIgnoresTheScriptFactors) {
    // The script factors live outside any display, so they are saved here and put back at the end;
    // otherwise later tests in the same process would see 2 and -3.
    float before[2];
    ED::GetDepthBias32(before[0], before[1]);
    float bias[4];
    // Three different factors must give the same four numbers, which shows that the 16-bit branch
    // uses constants. They are compared exactly because nothing is computed from the factors.
    for (float factor : {0.0f, 3.0f, -100.0f}) {
        ED::SetDepthBias32(factor, factor);
        CDisplayLogic::ComputeDepthBias(true, bias);
        EXPECT_EQ(bias[0], -6.103609e-5f);
        EXPECT_EQ(bias[1], -2.3842222e-7f);
        EXPECT_EQ(bias[2], 0.0f);
        EXPECT_EQ(bias[3], 0.0f);
    }
    // In the other branch the first factor scales bias[0] (2 * 5.960465e-8 = 1.192093e-7) and the
    // second scales bias[2] (-3 * 5.960465e-8 = -1.78814e-7), while bias[1] and bias[3] keep fixed
    // values.
    ED::SetDepthBias32(2.0f, -3.0f);
    CDisplayLogic::ComputeDepthBias(false, bias);
    EXPECT_FLOAT_EQ(bias[0], 2.0f * 5.960465e-8f);
    EXPECT_FLOAT_EQ(bias[1], -5.960465e-8f);
    EXPECT_FLOAT_EQ(bias[2], -3.0f * 5.960465e-8f);
    EXPECT_FLOAT_EQ(bias[3], -1.4901163e-8f);
    ED::SetDepthBias32(before[0], before[1]);
}

// The expected times follow step * (0.95 + 0.1 * index / count). For a step of 0.1 and index 1 of
// 4 that is 0.1 * 0.975 = 0.0975. Atomics thus differ by up to a tenth of the step, and the last
// one stays below 1.05 times the step.
TEST(DisplayLogicParticles, TheStepIsSpreadEvenlyOverTheParticleAtomics) {
    EXPECT_FLOAT_EQ(CDisplayLogic::ParticleTime(0.1f, 0, 4), 0.095f);
    EXPECT_FLOAT_EQ(CDisplayLogic::ParticleTime(0.1f, 1, 4), 0.0975f);
    EXPECT_FLOAT_EQ(CDisplayLogic::ParticleTime(0.1f, 3, 4), 0.1025f);
}

// The visibility walk. The camera looks straight down from 12000 over (5000,
// 5000) with a view window of 0.5: at depth d it sees 0.5 d to each side.
// Atomics of radius 10 sit 1000 below it, their clumps' ground at 0 (depth 12000).
struct SWalkCase {
    const char* name;
    float x, z;       // offset from the camera's axis, height
    uint8_t flags;    // the atomic's object flags
    uint8_t dataFlags;
    // Stored as the atomic's destination blend, which picks the particle list: the cases expect 2
    // in the first list and 5 in the second.
    uint8_t particleKind;
    // Reaches the walk through CGroundInfo. It matters to atomics with both pass bits (0xC0):
    // 2000000 puts the atomic in the alpha-test and alpha-blend queues, 1000 in the alpha-blend
    // queue alone.
    float onePassDistance;
    // Value of the OrnamentalDetail option. At 0 the case with flag 0x20 loses its queue entry, at
    // 1 it keeps it.
    int32_t ornamentalDetail;
    // The queue sizes: alpha test, alpha blend, opaque, decal, shadow, particles 1 and 2.
    size_t expected[7];
    // Whether the clump is counted as seen. This is separate from the queues: a clump in view
    // counts even if its atomic enters none, and one outside the view may still leave a shadow
    // entry.
    bool visible;
};

// Gives each clump the same answer, ground at height 0, so where a shadow lands depends on the
// case's offset alone.
class CGroundInfo final : public ED::IClumpDisplayInfo {
public:
    void Get(const RpClump*, ED::SClumpDisplayInfo& info) override {
        info.hasGroundHeight = true;
        info.groundHeight = 0.0f;
        info.onePassDistance = onePassDistance;
    }
    float onePassDistance = 0.0f;
};

class VisibilityWalk : public DisplayLogic, public testing::WithParamInterface<SWalkCase> {
protected:
    void SetUp() override {
        // The base has to run first, since it creates the light, world and camera that are changed
        // below.
        DisplayLogic::SetUp();
        // The cases' shadows fall straight down.
        m_globals->light->SetDirection(0.0f, 0.0f, -1.0f);
        m_globals->world->SetSize(100, 100);
        RwCamera* camera = m_globals->cameraEx->GetEngineCamera();
        RwFrame* frame = RwCameraGetFrame(camera);
        const RwV3d axis{1.0f, 0.0f, 0.0f};
        const RwV3d position{5000.0f, 5000.0f, 12000.0f};
        // The half turn about x makes the camera look down instead of up. Replace discards
        // whatever the frame held, so the rotation has to come before the translation, which is
        // then added behind it; in the other order the position would be lost.
        RwFrameRotate(frame, &axis, 180.0f, RwCombineReplace);
        RwFrameTranslate(frame, &position, RwCombinePostConcat);
        const RwV2d window{0.5f, 0.5f};
        RwCameraSetViewWindow(camera, &window);
    }
    void TearDown() override {
        // The clumps hang in the world that the globals own, so they are taken out and destroyed
        // before the base frees those globals. RpClumpDestroy takes the clump's atomics with it.
        for (RpClump* clump : m_clumps) {
            RpWorldRemoveClump(m_globals->world->GetEngineWorld(), clump);
            RpClumpDestroy(clump);
        }
        DisplayLogic::TearDown();
    }

    // Builds a clump with one atomic and puts it into the world. Both share a single frame, so the
    // position is applied once, and the bounding sphere is centred on the frame's origin. The
    // clump is remembered for TearDown; the atomic is returned so that a test can extend its
    // clump.
    RpAtomic* Add(float x, float z, uint8_t flags, uint8_t dataFlags, uint8_t particleKind) {
        RpClump* clump = RpClumpCreate();
        RwFrame* frame = RwFrameCreate();
        const RwV3d position{5000.0f + x, 5000.0f, z};
        RwFrameTranslate(frame, &position, RwCombineReplace);
        RpClumpSetFrame(clump, frame);
        RpAtomic* atomic = AtomicCreate();
        RpAtomicSetFrame(atomic, frame);
        atomic->boundingSphere = {{0.0f, 0.0f, 0.0f}, 10.0f};
        atomic->object.object.flags = flags;
        // An atomic without effect data gets neither the data flags nor the particle kind; the
        // object flags above apply either way.
        if (QNRw::SAtomicEffectData* data = QNRw::GetAtomicEffectData(atomic)) {
            data->flags = dataFlags;
            data->dstBlend = particleKind;
        }
        RpClumpAddAtomic(clump, atomic);
        RpWorldAddClump(m_globals->world->GetEngineWorld(), clump);
        m_clumps.push_back(clump);
        return atomic;
    }

    // The queue sizes as the walk left them (read before the frame empties them).
    static void AtStep(void* data, int32_t step) {
        auto* test = static_cast<VisibilityWalk*>(data);
        // By step 11 the walk has filled the lists and nothing has been drawn from them yet.
        // Reading them after Render would give the emptied queues.
        if (step != 11)
            return;
        const CDisplayLogic& logic = *test->m_logic;
        for (uint32_t q = 0; q < CDisplayLogic::QueueCount; ++q)
            test->m_sizes[q] = logic.GetQueue(CDisplayLogic::EQueue(q)).Size();
        // The queues fill slots 0 to 4, so the two particle lists follow at 5 and 6, matching the
        // order of SWalkCase::expected.
        test->m_sizes[5] = logic.GetParticles(0).size();
        test->m_sizes[6] = logic.GetParticles(1).size();
        test->m_visible = logic.GetVisibleClumps().size();
    }

    std::vector<RpClump*> m_clumps;
    size_t m_sizes[7] = {};
    size_t m_visible = 0;
};

TEST_P(VisibilityWalk, SortsTheAtomicIntoItsQueues) {
    const SWalkCase& c = GetParam();
    CGroundInfo info;
    info.onePassDistance = c.onePassDistance;
    m_logic->SetClumpInfo(&info);
    m_globals->renderOptions->SetProgramOption(ED::CRenderOptions::OrnamentalDetail, c.ornamentalDetail);
    Add(c.x, c.z, c.flags, c.dataFlags, c.particleKind);
    m_logic->SetStepObserver(&VisibilityWalk::AtStep, this);
    m_logic->Render(1.0f, nullptr);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(m_sizes[i], c.expected[i]) << "list " << i;
    EXPECT_EQ(m_visible, c.visible ? 1u : 0u);
    // This list is read after the whole frame: unlike the queues it outlives the drawing, because
    // others read it between frames.
    if (c.visible)
        EXPECT_EQ(m_logic->GetLogicGlobals()->clumps.size(), 1u);
}

constexpr uint8_t R = 0x04;  // renderable
constexpr uint8_t S = 0x02;  // casts a shadow

// Most of these place the atomic at height 11000, depth 1000, where the view reaches 500 to each
// side. An offset of 800 is outside even with the radius of 10, but the shadow lands at depth
// 12000, where the view reaches 6000, so a caster still enters the shadow queue. At 7000 the
// shadow misses too. Height 1900 means depth 10100, past the far plane, and there even a caster is
// dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, VisibilityWalk,
    testing::Values(
        SWalkCase{"Opaque", 0, 11000, R, 0, 0, 0, 1, {0, 0, 1, 0, 0, 0, 0}, true},
        SWalkCase{"OpaqueShadowCaster", 0, 11000, R | S, 0, 0, 0, 1, {0, 0, 1, 0, 1, 0, 0}, true},
        SWalkCase{"BeyondTheFarPlane", 0, 1900, R | S, 0, 0, 0, 1, {0, 0, 0, 0, 0, 0, 0}, false},
        SWalkCase{"OutsideASideCastsItsShadowOnly", 800, 11000, R | S, 0, 0, 0, 1, {0, 0, 0, 0, 1, 0, 0}, false},
        SWalkCase{"OutsideASideWithoutShadowIsDropped", 800, 11000, R, 0, 0, 0, 1, {0, 0, 0, 0, 0, 0, 0}, false},
        SWalkCase{"ShadowFallingOutsideIsDropped", 7000, 11000, R | S, 0, 0, 0, 1, {0, 0, 0, 0, 0, 0, 0}, false},
        SWalkCase{"AdditiveParticles", 0, 11000, R | 0x08, 0, 2, 0, 1, {0, 0, 0, 0, 0, 1, 0}, true},
        SWalkCase{"OtherParticles", 0, 11000, R | 0x08, 0, 5, 0, 1, {0, 0, 0, 0, 0, 0, 1}, true},
        SWalkCase{"BothPassesNear", 0, 11000, R | 0xC0, 0, 0, 2000000, 1, {1, 1, 0, 0, 0, 0, 0}, true},
        SWalkCase{"BothPassesFar", 0, 11000, R | 0xC0, 0, 0, 1000, 1, {0, 1, 0, 0, 0, 0, 0}, true},
        SWalkCase{"TwoPasses", 0, 11000, R | 0x80, 0, 0, 0, 1, {1, 1, 0, 0, 0, 0, 0}, true},
        SWalkCase{"OnePass", 0, 11000, R | 0x40, 0, 0, 2000000, 1, {0, 1, 0, 0, 0, 0, 0}, true},
        SWalkCase{"Decal", 0, 11000, 0, 0x20, 0, 0, 1, {0, 0, 0, 1, 0, 0, 0}, true},
        SWalkCase{"NotRenderedNoDecal", 0, 11000, 0, 0, 0, 0, 1, {0, 0, 0, 0, 0, 0, 0}, true},
        SWalkCase{"HighQualityAtDetailOne", 0, 11000, R | 0x40 | 0x20, 0, 0, 0, 1, {0, 1, 0, 0, 0, 0, 0}, true},
        SWalkCase{"HighQualityAtDetailZero", 0, 11000, R | 0x40 | 0x20, 0, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0}, true}),
    [](const testing::TestParamInfo<SWalkCase>& info) { return std::string(info.param.name); });

// The GUI reads the list between frames while the visible entities (and their
// clumps) may have gone in the update of a frame that was then not drawn.
TEST_F(VisibilityWalk, AFrameUpdateEmptiesTheListOfClumpsSeenUntilItsWalk) {
    Add(0, 11000, R, 0, 0);
    m_logic->Render(1.0f, nullptr);
    ASSERT_EQ(m_logic->GetLogicGlobals()->clumps.size(), 1u);
    // This update has no Render after it, like a frame that is not drawn. The list must be empty
    // right away, so that a reader does not meet clumps that are already gone; the next Render
    // fills it again.
    m_logic->Update(1, 0.1f, 0.1f);
    EXPECT_TRUE(m_logic->GetLogicGlobals()->clumps.empty());
    m_logic->Render(1.1f, nullptr);
    EXPECT_EQ(m_logic->GetLogicGlobals()->clumps.size(), 1u);
}

TEST_F(VisibilityWalk, EachClumpIsHandledOncePerPass) {
    RpAtomic* first = Add(0, 11000, R, 0, 0);
    RpAtomic* second = AtomicCreate();
    // The second atomic shares the frame of the first and so lies at the same spot, in the same
    // clump.
    RpAtomicSetFrame(second, RpAtomicGetFrame(first));
    second->boundingSphere = {{0.0f, 0.0f, 0.0f}, 10.0f};
    second->object.object.flags = R;
    RpClumpAddAtomic(first->clump, second);
    // The clump entered the world inside Add, before it had this atomic, so the atomic has to be
    // added to the world separately.
    RpWorldAddAtomic(m_globals->world->GetEngineWorld(), second);
    m_logic->SetStepObserver(&VisibilityWalk::AtStep, this);
    m_logic->Render(1.0f, nullptr);
    // Two atomics are queued but one clump is seen: the clump is listed the first time one of its
    // atomics is met.
    EXPECT_EQ(m_sizes[CDisplayLogic::Opaque], 2u);
    EXPECT_EQ(m_visible, 1u);
    m_logic->Render(1.1f, nullptr);
    // The marker moves on with each pass. If it stayed the same, the clump would still look
    // handled in the second frame and the count would be 0.
    EXPECT_EQ(m_visible, 1u) << "a new pass sees it again";
    EXPECT_EQ(m_logic->GetPassMarker(), 2u);
}

// The objects step draws an opaque and an alpha-tested atomic whatever pass
// bits their effect has: an ordinary usable effect (flags 0x8 and a used
// parameter, neither 0x10 nor 0x20) is begun once for each queue, in step 19.
struct SObjectPassRecord {
    int32_t step = 0;
    std::vector<int32_t> begunInStep;
};
// Global because the operations are plain function pointers without a data argument, so their
// lambdas cannot capture a test's variables. The test resets it before use.
SObjectPassRecord g_objectPasses;
// Any address serves: the recording operations never look inside.
alignas(8) unsigned char g_usableEffect[8];

// Starts from the default operations and replaces those that would touch a real effect. Each
// atomic gets the same effect, and `begin` notes the current step and returns true, so the queue
// goes on as with a working effect.
ED::SRenderQueueOps UsableEffectOps() {
    ED::SRenderQueueOps ops = ED::DefaultRenderQueueOps();
    ops.effect = [](RpAtomic*) { return reinterpret_cast<QNRw::CEffect*>(g_usableEffect); };
    ops.flags = [](const QNRw::CEffect*) { return uint32_t(0x8 | 0x10000); };
    ops.sortKey = [](const QNRw::CEffect*) { return 0u; };
    ops.shadow = [](QNRw::CEffect*) -> QNRw::CEffect* { return nullptr; };
    ops.begin = [](QNRw::CEffect*) {
        g_objectPasses.begunInStep.push_back(g_objectPasses.step);
        return true;
    };
    ops.end = [](QNRw::CEffect*) {};
    ops.render = [](RpAtomic*) {};
    return ops;
}

TEST_F(VisibilityWalk, TheObjectsStepDrawsAnOrdinaryEffectsOpaqueAndAlphaTestedAtomics) {
    g_objectPasses = {};
    const ED::SRenderQueueOps ops = UsableEffectOps();
    // The shared queue data keeps a pointer to this local object. It is set back to the defaults
    // after the frame, because the logic lives on until TearDown.
    m_logic->GetQueueShared().ops = &ops;
    Add(0, 11000, R, 0, 0);
    // With 0x80 the atomic enters both the alpha-test and the alpha-blend queue, while the one
    // before it enters the opaque queue. That makes three begins: two in step 19 and one in step
    // 25.
    Add(10, 11000, R | 0x80, 0, 0);
    m_logic->SetStepObserver([](void*, int32_t step) { g_objectPasses.step = step; }, nullptr);
    m_logic->Render(1.0f, nullptr);
    m_logic->GetQueueShared().ops = &ED::DefaultRenderQueueOps();
    // Step 19 draws the alpha-test and the opaque queue, step 25 the alpha-blend queue's full pass.
    EXPECT_EQ(g_objectPasses.begunInStep, (std::vector<int32_t>{19, 19, 25}));
}

TEST_F(DisplayLogic, UntilTheDisplayHasALightTheEffectsGetTheLightsStartingValues) {
    // The reference is taken before the frame and read after it, so the values have to be written
    // into this same light by Render. The expected direction has length 1 and points 45 degrees
    // down along x.
    const D3D9::D3DLIGHT9& light = m_engine.Engine()->effects->GetFixedFunctionLight();
    m_logic->Render(1.0f, nullptr);
    EXPECT_EQ(light.Type, D3D9::D3DLIGHT_DIRECTIONAL);
    EXPECT_FLOAT_EQ(light.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(light.Diffuse.b, 1.0f);
    EXPECT_NEAR(light.Direction.x, 0.7071068f, 1e-6f);
    EXPECT_FLOAT_EQ(light.Direction.y, 0.0f);
    EXPECT_NEAR(light.Direction.z, -0.7071068f, 1e-6f);
}

// A shadow map that writes what the frame asks of it, with the render step
// and whether the display camera was updating at the time.
class CShadowMapRecorder final : public ED::IShadowMap {
public:
    // Keeps references to the fixture's call list and step, not copies: the list fills while the
    // frame runs, and each note sees the step the observer wrote last.
    CShadowMapRecorder(std::vector<std::string>& calls, const int32_t& step, bool generates)
        : m_calls(calls), m_step(step), m_generates(generates) {}
    // The object deletes itself, so it has to be created with new and must not be used after this
    // call.
    void Destroy() override { delete this; }
    bool BeginGenerate(const ED::CVisibleRegionGrid&) override {
        Note("BeginGenerate");
        // The case decides the answer. On false the frame is expected to leave out EndGenerate and
        // the projection.
        return m_generates;
    }
    void EndGenerate() override { Note("EndGenerate"); }
    bool BeginProjection() override {
        Note("BeginProjection");
        return true;
    }
    void EndProjection() override { Note("EndProjection"); }
    void SetUseShadow(bool use) override { Note(use ? "SetUseShadow 1" : "SetUseShadow 0"); }
    bool IsValid() const override { return true; }
    const RwBBox& GetLightBoundingBox() const override { return m_box; }
    bool Create() override { return true; }
    void Release() override {}

private:
    // Produces lines such as "16 BeginGenerate" or "21 BeginProjection (camera)". RenderWare has a
    // current camera between the begin and end of a camera's update, so the suffix tells whether a
    // call fell inside one.
    void Note(const char* call) {
        const bool updating = RwEngineGetCurrentCamera() != nullptr;
        m_calls.push_back(std::to_string(m_step) + " " + call + (updating ? " (camera)" : ""));
    }

    std::vector<std::string>& m_calls;
    const int32_t& m_step;
    bool m_generates;
    RwBBox m_box{};
};

// Raises the starting profile to shader version 2.0 in Direct3D's encoding, with 256 vertex
// constants and one more render target format. The fixture's SetUp then asserts that the effects
// left the fixed function and that a shadow map exists.
D3D9::AdapterProfile ShadowShaderProfile() {
    D3D9::AdapterProfile profile = D3D9::StartingProfile();
    profile.caps.VertexShaderVersion = 0xFFFE0200;
    profile.caps.PixelShaderVersion = 0xFFFF0200;
    profile.caps.MaxVertexShaderConst = 256;
    profile.renderTargetFormats.push_back(D3D9::D3DFMT_R3G3B2);
    return profile;
}

struct SShadowCase {
    const char* name;
    // Both are user options, and a zero in either one keeps the frame from making any call to the
    // map.
    int32_t shadows, size;
    bool generates;          // the map's BeginGenerate answer
    uint32_t switches;       // set before the frame
    std::vector<std::string> calls;
};

class DisplayLogicShadows : public DisplayLogic, public testing::WithParamInterface<SShadowCase> {
protected:
    DisplayLogicShadows() : DisplayLogic(ShadowShaderProfile()) {}
    void SetUp() override {
        DisplayLogic::SetUp();
        ASSERT_FALSE(m_engine.Engine()->effects->UsesFixedFunction());
        ASSERT_NE(m_globals->shadowMap, nullptr) << "the shader pipeline has a shadow map";
        // The map made by the globals is freed through its own Destroy before the recorder takes
        // its place, so the frame finds the recorder where it looks for the shadow map.
        m_globals->shadowMap->Destroy();
        m_globals->shadowMap = new CShadowMapRecorder(m_calls, m_step, GetParam().generates);
    }

    std::vector<std::string> m_calls;
    int32_t m_step = 0;
};

// Step 16 draws the map from its own camera between two updates of the
// display camera and says whether it may be used; step 21 projects it onto
// the terrain only when it was drawn and its switch allows.
TEST_P(DisplayLogicShadows, TheShadowMapIsDrawnInStepSixteenAndProjectedInStepTwentyOne) {
    const SShadowCase& c = GetParam();
    m_globals->renderOptions->SetUserOption(ED::CRenderOptions::Shadows, c.shadows);
    m_globals->renderOptions->SetUserOption(ED::CRenderOptions::ShadowMapSize, c.size);
    Settings().SetSwitchBits(c.switches);
    // The observer writes the step through the data pointer into m_step, the same integer the
    // recorder reads by reference.
    m_logic->SetStepObserver([](void* step, int32_t now) { *static_cast<int32_t*>(step) = now; }, &m_step);
    m_logic->Render(1.0f, nullptr);
    EXPECT_EQ(m_calls, c.calls);
}

// Without the camera suffix, generation runs outside the display camera's update; SetUseShadow
// comes after that update is open again. If generation fails, the frame says 0 and step 21 stays
// silent. The two switches suppress just the projection: the map is still drawn and reported
// usable.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayLogicShadows,
    testing::Values(
        SShadowCase{"Drawn", 1, 2, true, 0,
                    {"16 BeginGenerate", "16 EndGenerate", "16 SetUseShadow 1 (camera)", "21 BeginProjection (camera)",
                     "21 EndProjection (camera)"}},
        SShadowCase{"GenerationFails", 1, 2, false, 0, {"16 BeginGenerate", "16 SetUseShadow 0 (camera)"}},
        SShadowCase{"ProjectionSwitchedOff", 1, 1, true, ED::SwitchDecalsShadowsOff,
                    {"16 BeginGenerate", "16 EndGenerate", "16 SetUseShadow 1 (camera)"}},
        SShadowCase{"DecalsSwitchedOff", 1, 1, true, ED::SwitchDecalsOff,
                    {"16 BeginGenerate", "16 EndGenerate", "16 SetUseShadow 1 (camera)"}},
        SShadowCase{"NoShadows", 0, 2, true, 0, {}}, SShadowCase{"NoMapSize", 1, 0, true, 0, {}}),
    [](const testing::TestParamInfo<SShadowCase>& info) { return std::string(info.param.name); });

}  // namespace
