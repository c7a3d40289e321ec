/*
 * Runs a display logic for whole frames on the recording device and checks what its statistics
 * count and time. SetUp builds the globals, the world and the logic over a started engine, points
 * the camera down and adds two clumps in its view. Frame calls Update and then Render, and the
 * figures add up from frame to frame until MakeStatisticsSummary turns them into a text of
 * averages and starts again from zero. TearDown removes the clumps before the globals, whose world
 * holds them.
 */
#include "DisplayEngine.h"
#include "display/CameraEx.h"
#include "display/DisplayLogic.h"
#include "display/GlobalsBase.h"
#include "display/GlobalsLogic.h"
#include "display/Light.h"
#include "display/RenderStatistics.h"
#include "display/World.h"
#include "logic/engine/GameLogic.h"
#include "logic/world/AsciiWorld.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/ext/AtomicEffectData.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/sectors/RpWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ED::CDisplayLogic;
using LogicStats = ED::CRenderStatistics;

// A display logic on the recording back end whose camera looks straight down
// at a unit's opaque atomic and a two-pass alpha atomic.
class DisplayLogicStatistics : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_engine.Start());
        ED::CGlobalsBase values;
        values.engine = m_engine.Engine();
        m_globals = std::make_unique<ED::CGlobalsBaseEx>(values);
        ASSERT_NE(m_globals->cameraEx, nullptr);
        m_world = std::make_unique<LogicTest::CAsciiWorld>(
            std::vector<std::string>{"######", "#....#", "#....#", "######"});
        m_logic = static_cast<CDisplayLogic*>(ED::CreateDisplayLogic({nullptr, EGL::CGLEGameLogic::GetCurrent()}));
        m_globals->world->SetSize(100, 100);
        RwCamera* camera = m_globals->cameraEx->GetEngineCamera();
        RwFrame* frame = RwCameraGetFrame(camera);
        const RwV3d axis{1.0f, 0.0f, 0.0f};
        const RwV3d position{5000.0f, 5000.0f, 12000.0f};
        // Half a turn about x makes the camera look down the z axis, from 12000 to the atomics at
        // 11000. The rotation replaces the frame's matrix, so it has to come before the
        // translation, which would otherwise be lost.
        RwFrameRotate(frame, &axis, 180.0f, RwCombineReplace);
        RwFrameTranslate(frame, &position, RwCombinePostConcat);
        // At the clumps' distance of 1000 this window reaches 500 to each side, so the offsets 0
        // and 10 are well in view.
        const RwV2d window{0.5f, 0.5f};
        RwCameraSetViewWindow(camera, &window);
        // Both atomics carry 0x04, RenderWare's render flag. The first is the unit's, through the
        // data flag 0x10; the second adds 0x80 and so is drawn in two alpha passes.
        Add(0.0f, 0x04, 0x10);
        Add(10.0f, 0x04 | 0x80, 0);
    }
    void TearDown() override {
        for (RpClump* clump : m_clumps) {
            RpWorldRemoveClump(m_globals->world->GetEngineWorld(), clump);
            RpClumpDestroy(clump);
        }
        // Stays null when an assertion ends SetUp early, as TearDown runs even then.
        if (m_logic)
            m_logic->Release();
        m_world.reset();
        m_globals.reset();
    }

    void Add(float x, uint8_t flags, uint8_t dataFlags) {
        RpClump* clump = RpClumpCreate();
        RwFrame* frame = RwFrameCreate();
        const RwV3d position{5000.0f + x, 5000.0f, 11000.0f};
        RwFrameTranslate(frame, &position, RwCombineReplace);
        RpClumpSetFrame(clump, frame);
        RpAtomic* atomic = AtomicCreate();
        RpAtomicSetFrame(atomic, frame);
        // The atomic has no geometry to take a bounding sphere from, so it is given one by hand
        // for the visibility test.
        atomic->boundingSphere = {{0.0f, 0.0f, 0.0f}, 10.0f};
        atomic->object.object.flags = flags;
        if (QNRw::SAtomicEffectData* data = QNRw::GetAtomicEffectData(atomic))
            data->flags = dataFlags;
        RpClumpAddAtomic(clump, atomic);
        RpWorldAddClump(m_globals->world->GetEngineWorld(), clump);
        m_clumps.push_back(clump);
    }

    void Frame(float time) {
        m_logic->Update(1, time, time);
        m_logic->Render(time, nullptr);
    }

    DisplayTest::CDisplayEngine m_engine{D3D9::BackEnd::Recording, 64, 48};
    std::unique_ptr<ED::CGlobalsBaseEx> m_globals;
    std::unique_ptr<LogicTest::CAsciiWorld> m_world;
    CDisplayLogic* m_logic = nullptr;
    std::vector<RpClump*> m_clumps;
};

TEST_F(DisplayLogicStatistics, EachRenderCountsWhatItQueuedAndTimesItsPhases) {
    Frame(1.0f);
    Frame(1.1f);
    const LogicStats& stats = m_logic->GetStatistics();
    EXPECT_EQ(stats.frameCount, 2u);
    // Two atomics in each of two frames. The counters are sums until the summary.
    EXPECT_EQ(stats.counters[LogicStats::AtomicsInWorld], 4u);
    EXPECT_EQ(stats.counters[LogicStats::Clumps], 4u);
    EXPECT_EQ(stats.counters[LogicStats::UnitAtomics], 2u);
    EXPECT_EQ(stats.counters[LogicStats::OpaqueAtomics], 2u);
    // The alpha atomic counts once as tested and once as blended in each frame, so the three kinds
    // add up to 6 for 4 atomics.
    EXPECT_EQ(stats.counters[LogicStats::AlphaTestAtomics], 2u);
    EXPECT_EQ(stats.counters[LogicStats::AlphaBlendAtomics], 2u);
    EXPECT_EQ(stats.counters[LogicStats::ShadowCasters], 0u);
    EXPECT_GT(stats.frameTimer.GetAccumulated(), 0u);
    EXPECT_GT(stats.phases[LogicStats::PhaseAtomicWalk], 0u);
    EXPECT_GT(stats.phases[LogicStats::PhaseRender], 0u);
    // The render's three phases make up its timer (read a moment before it stops).
    EXPECT_LE(stats.phases[LogicStats::PhaseRender] + stats.phases[LogicStats::PhaseAtomicWalk] + stats.phases[LogicStats::PhaseSynchronize],
              stats.frameTimer.GetAccumulated());
    EXPECT_EQ(stats.historyIndex, 2u);
    EXPECT_GT(stats.history[1][LogicStats::PhaseRender], 0u);

    EXPECT_EQ(m_logic->GetStatisticsText(), "");
    m_logic->MakeStatisticsSummary();
    const std::string text = m_logic->GetStatisticsText();
    // Averages over the two frames: 4 atomics and 4 clumps become 2 each, and 2 unit atomics
    // become 1.
    EXPECT_NE(text.find("CiW: 2 C: 2 Unit: 1 (max 0) A: 2 = 1 (1) A, 0 D, 0 P, 1 R SA: 0 Ice: 0 OI: 0 FSD: "),
              std::string::npos)
        << text;
    EXPECT_EQ(m_logic->GetStatistics().frameCount, 0u);
}

TEST_F(DisplayLogicStatistics, AFrameWithoutACameraCountsNothing) {
    delete m_globals->cameraEx;
    // Set to null as well, so that neither the render nor the globals' destruction touches the
    // deleted camera.
    m_globals->cameraEx = nullptr;
    Frame(1.0f);
    const LogicStats& stats = m_logic->GetStatistics();
    EXPECT_EQ(stats.frameCount, 0u);
    EXPECT_EQ(stats.counters[LogicStats::AtomicsInWorld], 0u);
    EXPECT_EQ(stats.frameTimer.GetAccumulated(), 0u);
    EXPECT_EQ(stats.historyIndex, 0u);
    // With no frames counted there is nothing to average, so the summary must leave the text
    // empty.
    m_logic->MakeStatisticsSummary();
    EXPECT_EQ(m_logic->GetStatisticsText(), "");
}

}  // namespace
