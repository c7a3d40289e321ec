// The display logic's water step draws frozen water as ice: with the ice
// status above 0 and no ice reflections, every frozen type in view at once
// inside the ice effect; nothing while the ice status is 0 or nothing in view
// freezes.
#include "DisplayEngine.h"
#include "display/CameraEx.h"
#include "display/DisplayLogic.h"
#include "display/GlobalsBase.h"
#include "display/GlobalsLogic.h"
#include "display/LandscapeRegions.h"
#include "display/RenderSettings.h"
#include "logic/engine/GameLogic.h"
#include "logic/world/AsciiWorld.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Water that records what the passes ask of it; `frozen` is the type it reports frozen (0: none).
class CIceRecordingWater final : public ED::IWaterRegion {
public:
    explicit CIceRecordingWater(int32_t frozenType) : frozen(frozenType) {}
    bool HasWater() const override { return true; }
    bool HasShoreWaves() const override { return false; }
    void Render() override { ++rendered; }
    void RenderShoreWaves() override {}
    void DrawAll() override {}
    void CollectFrozenTypes(std::set<int32_t>& types) override {
        if (frozen != 0)
            types.insert(frozen);
    }
    void RenderIce(int32_t type) override { ice.push_back(type); }
    void Invalidate() override {}

    int32_t frozen;
    int rendered = 0;
    std::vector<int32_t> ice;
};

// The display logic over a started engine (recording back end, the game's
// fixed-function effects) attached to a small world whose water regions
// are the recording fake; the camera looks straight down on the first one.
class WaterIcePass : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_engine.Start());
        ED::CGlobalsBase values;
        values.engine = m_engine.Engine();
        m_globals = std::make_unique<ED::CGlobalsBaseEx>(values);
        ASSERT_NE(m_globals->renderSettings, nullptr);
        // 40 cells across make a map of 64 cells: two regions each way.
        m_world = std::make_unique<LogicTest::CAsciiWorld>(
            std::vector<std::string>{std::string(40, '#'), "#" + std::string(38, '.') + "#", std::string(40, '#')});
        m_logic = ED::CreateDisplayLogic({nullptr, EGL::CGLEGameLogic::GetCurrent()});
        ED::CLandscapeRegions* regions = static_cast<ED::CDisplayLogic*>(m_logic)->GetLogicGlobals()->landscapeRegions;
        ASSERT_NE(regions, nullptr);
        regions->SetRegionMakers({nullptr, [this](int32_t, int32_t) {
                                      auto water = std::make_unique<CIceRecordingWater>(m_frozenType);
                                      m_waters.push_back(water.get());
                                      return water;
                                  }});
        RwCamera* camera = m_globals->cameraEx->GetEngineCamera();
        RwFrame* frame = RwCameraGetFrame(camera);
        const RwV3d axis{1.0f, 0.0f, 0.0f};
        const RwV3d position{1600.0f, 1600.0f, 12000.0f};
        RwFrameRotate(frame, &axis, 180.0f, RwCombineReplace);
        RwFrameTranslate(frame, &position, RwCombinePostConcat);
        const RwV2d window{0.5f, 0.5f};
        RwCameraSetViewWindow(camera, &window);
        m_globals->renderSettings->SetIceStatusIsCalculateFromSnowStatus(0);
    }
    void TearDown() override {
        if (m_logic)
            m_logic->Release();
        m_world.reset();
        m_globals.reset();
    }
    // One update and one frame with the display camera.
    void Frame(float iceStatus) {
        m_globals->renderSettings->SetIceStatus(iceStatus);
        ++m_turn;
        m_logic->Update(m_turn, 0.1f * static_cast<float>(m_turn), 0.1f * static_cast<float>(m_turn));
        m_logic->Render(0.1f * static_cast<float>(m_turn), nullptr);
    }

    DisplayTest::CDisplayEngine m_engine{D3D9::BackEnd::Recording, 64, 48};
    std::unique_ptr<ED::CGlobalsBaseEx> m_globals;
    std::unique_ptr<LogicTest::CAsciiWorld> m_world;
    ED::IDisplayLogic* m_logic = nullptr;
    int32_t m_frozenType = 1;
    std::vector<CIceRecordingWater*> m_waters;
    int32_t m_turn = 0;
};

TEST_F(WaterIcePass, AboveIceStatusZeroEveryFrozenTypeIsDrawnAtOnce) {
    Frame(0.0f);
    ASSERT_FALSE(m_waters.empty()) << "no region was seen";
    for (const CIceRecordingWater* water : m_waters) {
        EXPECT_EQ(water->rendered, 1);
        EXPECT_TRUE(water->ice.empty()) << "no ice at status 0";
    }
    Frame(0.5f);
    Frame(1.0f);
    for (const CIceRecordingWater* water : m_waters) {
        EXPECT_EQ(water->ice, (std::vector<int32_t>{-1, -1}));
        EXPECT_EQ(water->rendered, 3) << "the water pass runs as well";
    }
}

TEST_F(WaterIcePass, WithoutFrozenWaterInViewNoIceIsDrawn) {
    m_frozenType = 0;
    Frame(1.0f);
    ASSERT_FALSE(m_waters.empty());
    for (const CIceRecordingWater* water : m_waters)
        EXPECT_TRUE(water->ice.empty());
}

}  // namespace
