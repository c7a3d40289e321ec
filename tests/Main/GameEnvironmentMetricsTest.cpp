// The game environment's statistics overlay: made for the display's main
// camera, none without one.
#include "GreenvaleGame.h"

#include "Main/Services/DisplayService.h"
#include "render/core/RwCamera.h"
#include "render/ext/Metrics.h"

namespace {

// Answers with inert values except for GetMainRwCamera, the one value these tests vary. The camera
// pointer is borrowed, so the camera has to outlive this object.
class MainCameraDisplay final : public Framework::IDisplayService {
public:
    explicit MainCameraDisplay(RwCamera* camera) : m_camera(camera) {}
    void* GetFrameCallback() override { return nullptr; }
    std::unique_ptr<Framework::IMainMenuDisplay> CreateMainMenuDisplay(int, int, int) override { return nullptr; }
    Framework::IDisplayCamera* GetGameCamera() override { return nullptr; }
    void SetGameDisplayFlag(bool) override {}
    int GetCameraCount() override { return 0; }
    void RegisterTables(EScr::CLuaState*) override {}
    void PositionCamera(const void*) override {}
    void ShutDown() override {}
    void* GetMainRwCamera() override { return m_camera; }

private:
    RwCamera* m_camera;
};

using GameEnvironmentMetrics = QNTest::GreenvaleGame;

TEST_F(GameEnvironmentMetrics, TheOverlayFollowsTheMainCamera) {
    RwCamera camera{};
    camera.nearPlane = 1.0f;
    // Declared after the camera and outside the block, so the environment is destroyed first, then
    // this service, then the camera: nothing is left holding a dangling pointer.
    MainCameraDisplay withCamera(&camera);
    {
        Framework::CGameEnvironment environment(&withCamera);
        ASSERT_NE(environment.GetMetrics(), nullptr);
        environment.GetMetrics()->Render();  // the engine keeps no statistics: draws nothing
    }
    {
        // A display service that exists but has no main camera, which is a different case from
        // having no service at all.
        MainCameraDisplay withoutCamera(nullptr);
        Framework::CGameEnvironment environment(&withoutCamera);
        EXPECT_EQ(environment.GetMetrics(), nullptr);
    }
    // Built without a display argument: the constructor must cope with there being no service to
    // ask for a camera.
    Framework::CGameEnvironment noDisplay;
    EXPECT_EQ(noDisplay.GetMetrics(), nullptr);
}

}  // namespace
