// Marks on Greenvale's ground, in process on the OpenGL device: the game
// display attached to Greenvale, the camera looking straight down on a spot.
// A serf put in the display's selection list gets its selection decal, a
// ring with clear ground around it, and a command acknowledgement added at a
// point shows the acknowledgement model there until its time is up. Each
// frame differs from the frame without the mark around the spot only, and
// matches its golden frame.
#include "GreenvaleDisplayGame.h"
#include "Main/PictureRun.h"

#include "display/CommandAcknowledgements.h"
#include "display/CameraEx.h"
#include "display/GameDisplay.h"
#include "display/GlobalsBase.h"
#include "display/GlobalsLogic.h"
#include "display/Landscape.h"
#include "display/RenderSettings.h"
#include "display/SelectionDecalList.h"
#include "display/SelectionList.h"
#include "logic/engine/Entity.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "support/Image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr int32_t Width = 256;
constexpr int32_t Height = 192;
// The camera's height above the spot: with a view window of 0.5 the frame
// spans 600 units across.
constexpr float CameraHeight = 600.0f;
// Open ground west of player 1's village.
constexpr float GroundX = 3000.0f;
constexpr float GroundY = 4600.0f;
// The selection decal's ring lies within this many pixels of the serf.
constexpr float RingRadius = 24.0f;

class GreenvaleDecalsOpenGl : public QNTest::GreenvaleDisplayGame {
protected:
    GreenvaleDecalsOpenGl() : GreenvaleDisplayGame(D3D9::BackEnd::OpenGL, Width, Height) {}

    void SetUp() override {
        GreenvaleDisplayGame::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NE(Start(), nullptr);
        ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
        m_environment->AttachGameLogic(m_logic);
        m_globals = ED::GetDisplayGlobals();
        m_logicGlobals = ED::GetLogicGlobals();
        ASSERT_TRUE(m_globals && m_logicGlobals && m_logicGlobals->landscapeDisplay);
        // Player 1 looks, as in the game; a few turns explore the land around the village.
        m_globals->renderSettings->SetViewingPlayer(1);
        m_logicGlobals->RefreshViewingPlayer();
        for (int32_t turn = 0; turn < 5; ++turn)
            m_logic->Tick();
    }
    // The camera looks straight down on (x, y) from CameraHeight above the ground.
    void LookDownAt(float x, float y) {
        RwCamera* camera = m_globals->cameraEx->GetEngineCamera();
        RwFrame* frame = RwCameraGetFrame(camera);
        const RwV3d axis{1.0f, 0.0f, 0.0f};
        const RwV3d position{x, y, m_logicGlobals->landscapeDisplay->GetTerrainHeight(x, y) + CameraHeight};
        RwFrameRotate(frame, &axis, 180.0f, RwCombineReplace);
        RwFrameTranslate(frame, &position, RwCombinePostConcat);
        const RwV2d window{0.5f, 0.5f};
        RwCameraSetViewWindow(camera, &window);
    }

    // Updates, draws and presents a frame at the real time; the presented frame.
    QNTest::Image Frame(float realTime) {
        const int32_t turn = m_logic->GetTurn();
        GD::CDDisplay* display = GD::GetDisplay();
        display->Update(turn, static_cast<float>(turn) * 0.1f, realTime);
        display->Render(realTime);
        display->Present();
        QNTest::Image frame;
        EXPECT_TRUE(D3D9::RecordingDevice(RwD3D9GetDevice())->ReadPresentedFrame(frame.rgba, frame.width, frame.height));
        return frame;
    }

    // The pixels that differ from the other frame by more than a little and
    // lie at least `from` and less than `to` pixels from the frame's centre.
    static int32_t Changed(const QNTest::Image& frame, const QNTest::Image& other, float from, float to) {
        int32_t changed = 0;
        for (uint32_t y = 0; y < frame.height; ++y) {
            for (uint32_t x = 0; x < frame.width; ++x) {
                const float distance = std::hypot(static_cast<float>(x) - static_cast<float>(frame.width) / 2.0f,
                                                  static_cast<float>(y) - static_cast<float>(frame.height) / 2.0f);
                const uint8_t* a = frame.At(x, y);
                const uint8_t* b = other.At(x, y);
                if (distance >= from && distance < to &&
                    std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24)
                    ++changed;
            }
        }
        return changed;
    }

    ED::CGlobalsBaseEx* m_globals = nullptr;
    ED::CGlobalsLogicEx* m_logicGlobals = nullptr;
};

TEST_F(GreenvaleDecalsOpenGl, ASelectedSerfStandsOnItsSelectionDecal) {
    EGL::CPlayerEntityIterator serfs(1, QNTest::EntityTypeId("PU_Serf"));
    ASSERT_TRUE(serfs.Next());
    const uint32_t serf = serfs.Current()->GetID();
    const EGL::C2DVector at = serfs.Current()->GetPosition();
    LookDownAt(at.x, at.y);
    Frame(0.1f);
    const QNTest::Image unselected = Frame(0.2f);
    ASSERT_EQ(unselected.width, static_cast<uint32_t>(Width));
    ASSERT_EQ(unselected.height, static_cast<uint32_t>(Height));

    m_logicGlobals->selections->Add(serf);
    const QNTest::Image selected = Frame(0.3f);
    const ED::CSelectionDecalList::SRecord* record = m_logicGlobals->selectionDecals->Find(serf);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->decal, nullptr) << "the serf is in sight";
    // The ring, 30 pixels across, and nothing of it farther out.
    const int32_t ring = Changed(selected, unselected, 0.0f, RingRadius);
    EXPECT_GT(ring, 150) << ring << " pixels: the decal shows around the serf";
    EXPECT_EQ(Changed(selected, unselected, RingRadius, 1000.0f), 0);
    QNTest::MatchesGolden(selected, "selection_decal");

    // Unselected again, the ground is as before.
    m_logicGlobals->selections->Clear();
    EXPECT_EQ(Changed(Frame(0.4f), unselected, 0.0f, 1000.0f), 0);
    EXPECT_EQ(m_logicGlobals->selectionDecals->Find(serf), nullptr);
}

TEST_F(GreenvaleDecalsOpenGl, AnAcknowledgementShowsItsModelOnTheGroundUntilItsTimeIsUp) {
    LookDownAt(GroundX, GroundY);
    Frame(0.1f);
    const QNTest::Image bare = Frame(0.2f);
    ASSERT_EQ(bare.width, static_cast<uint32_t>(Width));

    ED::CCommandAcknowledgements* acknowledgements = m_globals->commandAcknowledgements;
    ASSERT_NE(acknowledgements, nullptr);
    acknowledgements->Add(GroundX, GroundY);
    ASSERT_EQ(acknowledgements->GetEntries().size(), 1u);
    EXPECT_NE(acknowledgements->GetEntries().front().clump, nullptr) << "the acknowledgement model was made";
    const QNTest::Image acknowledged = Frame(0.3f);
    const int32_t model = Changed(acknowledged, bare, 0.0f, 40.0f);
    EXPECT_GT(model, 600) << model << " pixels: the model shows at the point";
    QNTest::MatchesGolden(acknowledged, "acknowledgement");

    // "CommandAcknowledgementDuration" (2 seconds) later it is gone.
    const QNTest::Image later = Frame(2.5f);
    EXPECT_TRUE(acknowledgements->GetEntries().empty());
    EXPECT_EQ(Changed(later, bare, 0.0f, 1000.0f), 0);
}

}  // namespace
