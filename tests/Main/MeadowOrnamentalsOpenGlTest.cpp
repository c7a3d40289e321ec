// Meadow's grass tufts and pebbles, in process on the OpenGL device offering
// shaders: the game display attached to Meadow with its ornamental-item
// system on (as the map's script asks), the camera over the village and the
// meadow. On the shader path the display statistics' ornamental draws ("OI")
// are at most a tenth of the device draws the fixed-function path (ForceFFP)
// spends on the same items one by one.
#include "GreenvaleGame.h"
#include "Main/StrategyCamera.h"
#include "Main/TestEngine.h"

#include "display/DisplayLogic.h"
#include "display/GameDisplay.h"
#include "display/GlobalsBase.h"
#include "display/GlobalsLogic.h"
#include "display/Landscape.h"
#include "display/RenderSettings.h"
#include "display/RenderStatistics.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t Width = 512;
constexpr int32_t Height = 384;
constexpr int Frames = 4;
// The map's camera target: the village in the corner, the meadow beyond it.
constexpr float LookX = 2000.0f;
constexpr float LookY = 2000.0f;

struct SDraws {
    uint64_t device = 0;       // the device's draw calls of the frames
    uint64_t ornamental = 0;   // the statistics' ornamental batch draws ("OI") of the frames
    bool vertexShaders = false;
};

class MeadowOrnamentalsOpenGl : public QNTest::GreenvaleGame {
protected:
    void TearDown() override {
        Leave();
        QNRw::SetForceFFP(false);
        GreenvaleGame::TearDown();
    }

    // Meadow's frames on a device with shaders, on the shader path or with
    // ForceFFP; with `withoutOrnamentals` the map's tufts and pebbles are
    // killed before the first frame.
    SDraws Draw(bool forceFFP, bool withoutOrnamentals) {
        SDraws draws;
        QNRw::SetForceFFP(forceFFP);
        m_engine = std::make_unique<QNTest::CTestEngine>(D3D9::BackEnd::OpenGL, Width, Height, true);
        QNRw::SEngineSettings settings;
        settings.extraPlugins = GD::RegisterDisplayPlugins;
        EXPECT_TRUE(m_engine->Start(settings)) << "no OpenGL 4.5 through EGL (Mesa llvmpipe)";
        if (!m_engine->Engine() || !Start() || !m_logic->LoadMap("Maps\\SinglePlayer\\Meadow")) {
            ADD_FAILURE() << "Meadow did not load";
            Leave();
            return draws;
        }
        draws.vertexShaders = !m_engine->Engine()->effects->UsesFixedFunction();
        m_environment->AttachGameLogic(m_logic);
        ED::CGlobalsBaseEx* globals = ED::GetDisplayGlobals();
        globals->renderSettings->SetViewingPlayer(1);
        ED::GetLogicGlobals()->RefreshViewingPlayer();
        globals->renderSettings->ClearSwitchBits(ED::SwitchOrnamentalItemsSystemOff);
        if (withoutOrnamentals)
            KillOrnamentals();
        // The first frame builds the regions in view; the others are counted.
        Frame();
        D3D9::CCallLog& log = D3D9::RecordingDevice(RwD3D9GetDevice())->Log();
        log.Clear();
        auto* logic = static_cast<ED::CDisplayLogic*>(GD::GetDisplay()->GetDisplayLogic());
        logic->MakeStatisticsSummary();
        for (int i = 0; i < Frames; ++i)
            Frame();
        draws.device = log.CountOf(D3D9::Call::DrawIndexedPrimitive) + log.CountOf(D3D9::Call::DrawPrimitive) +
                       log.CountOf(D3D9::Call::DrawIndexedPrimitiveUP) + log.CountOf(D3D9::Call::DrawPrimitiveUP);
        draws.ornamental = logic->GetStatistics().counters[ED::CRenderStatistics::OrnamentalDraws];
        Leave();
        return draws;
    }

private:
    static void KillOrnamentals() {
        const uint32_t plant = QNTest::EntityTypeId("XD_Plant1");
        const uint32_t pebble = QNTest::EntityTypeId("XD_Pebble1");
        const EGL::CGLEEntityManager& entities = *EGL::GetEntityManager();
        std::vector<EGL::CGLEEntity*> items;
        for (int32_t slot = 0; slot <= entities.GetHighestUsedSlot(); ++slot)
            if (EGL::CGLEEntity* entity = entities.GetSlot(slot).item)
                if (entity->GetType() == plant || entity->GetType() == pebble)
                    items.push_back(entity);
        EXPECT_EQ(items.size(), 320u);
        for (EGL::CGLEEntity* item : items)
            item->Kill(false);
    }

    static void PlaceCamera(RwCamera* camera) {
        const float ground = ED::GetLogicGlobals()->landscapeDisplay->GetTerrainHeight(LookX, LookY);
        QNTest::PlaceStrategyCamera(camera, LookX, LookY, ground);
    }

    void Frame() {
        m_logic->Tick();
        const int32_t turn = m_logic->GetTurn();
        const float time = 0.1f * float(turn);
        GD::CDDisplay* display = GD::GetDisplay();
        PlaceCamera(display->GetDisplayCamera());
        display->Update(turn, time, time);
        display->Render(time);
        display->Present();
    }

    void Leave() {
        if (m_environment && m_logic)
            m_environment->AttachGameLogic(nullptr);
        End();
        m_engine.reset();
    }

    std::unique_ptr<QNTest::CTestEngine> m_engine;
};

TEST_F(MeadowOrnamentalsOpenGl, TheShaderPathDrawsThePlantsAndStonesInATenthOfTheDrawCalls) {
    const SDraws fixedFunction = Draw(true, false);
    const SDraws fixedFunctionWithout = Draw(true, true);
    const SDraws shaders = Draw(false, false);
    ASSERT_FALSE(HasFailure());
    EXPECT_FALSE(fixedFunction.vertexShaders);
    EXPECT_TRUE(shaders.vertexShaders);
    // The fixed-function path has no batches: it draws the items as atomics.
    EXPECT_EQ(fixedFunction.ornamental, 0u);
    ASSERT_GT(fixedFunction.device, fixedFunctionWithout.device);
    const uint64_t oneByOne = fixedFunction.device - fixedFunctionWithout.device;
    RecordProperty("draws_one_by_one", std::to_string(oneByOne));
    RecordProperty("batch_draws", std::to_string(shaders.ornamental));
    EXPECT_GT(oneByOne, uint64_t(Frames) * 50) << "the meadow's items in view, one draw each";
    EXPECT_GT(shaders.ornamental, 0u) << "the batches draw";
    EXPECT_LE(shaders.ornamental * 10, oneByOne) << shaders.ornamental << " batch draws, " << oneByOne
                                                 << " draws one by one";
}

}  // namespace
