// The game display as the game modes drive it: nothing without the display;
// with it, the sound listener turned by the display camera's up and at
// vectors and the display's (empty) statistics line.
#include "Main/GameModes/GameDisplayAdapter.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "display/GameDisplay.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/ext/tools/CameraHandle.h"
#include "render/ext/tools/CameraTools.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct CListener {
    float position[3] = {9, 9, 9};
    float first[3] = {9, 9, 9};
    float second[3] = {9, 9, 9};
};

void ExpectVector(const float (&v)[3], float x, float y, float z) {
    EXPECT_EQ(v[0], x);
    EXPECT_EQ(v[1], y);
    EXPECT_EQ(v[2], z);
}

TEST(GameDisplayAdapter, WithoutTheDisplayEverythingIsZeroOrEmpty) {
    ASSERT_EQ(GD::GetDisplay(), nullptr);
    Framework::CGameDisplayAdapter adapter;
    adapter.Reset();
    adapter.Update(3, 0.3f, 1.0f);
    adapter.Render();
    adapter.Present();
    adapter.RefreshDebugStatistics();
    EXPECT_STREQ(adapter.GetDebugLine(), "");
    CListener listener;
    adapter.GetListener(listener.position, listener.first, listener.second);
    ExpectVector(listener.position, 0, 0, 0);
    ExpectVector(listener.first, 0, 0, 0);
    ExpectVector(listener.second, 0, 0, 0);
}

TEST(GameDisplayAdapter, TheListenerTurnsWithTheDisplayCameraUpThenAt) {
    QNTest::TempDir data;
    for (const char* name : {"Display.xml", "Models.xml", "BuildingEffects.xml"})
        data.WriteFile(std::string("Data/Config/") + name, "<root/>");
    QN::CFileSystemMgr::CreateInstance()->AddDirectory(data.Path().string().c_str(), false, {});
    QN::TReleasePtr<QN::CIDManagerEx> models(QN::CIDManagerEx::Create());
    QN::TReleasePtr<QN::CIDManagerEx> animations(QN::CIDManagerEx::Create());
    GD::SDisplayInitData init;
    init.modelIds = models.get();
    init.animationIds = animations.get();
    std::unique_ptr<GD::IDDisplay> display(GD::CreateDisplay(init));
    ASSERT_NE(display, nullptr);

    // A camera frame of the test's own (no engine): up is y, at is -x.
    RwFrame frame{};
    frame.root = &frame;
    frame.ltm.up = {0.0f, 1.0f, 0.0f};
    frame.ltm.at = {-1.0f, 0.0f, 0.0f};
    RwCamera camera{};
    camera.object.object.parent = &frame;
    GD::GetDisplay()->SetDisplayCamera(&camera);

    Framework::CGameDisplayAdapter adapter;
    CListener listener;
    adapter.GetListener(listener.position, listener.first, listener.second);
    // The position is the camera handle's look-at point; an earlier test of the
    // process may have left a handle behind, so compare with whatever it says.
    float lookAt[3] = {0, 0, 0};
    ERwTools::ICameraHandle* handle = ERwTools::GetCameraHandle();
    if (const ERwTools::SCameraInfo* info = handle ? handle->GetCameraInfo() : nullptr) {
        lookAt[0] = info->LookAtX;
        lookAt[1] = info->LookAtY;
        lookAt[2] = info->LookAtZ;
    }
    ExpectVector(listener.position, lookAt[0], lookAt[1], lookAt[2]);
    ExpectVector(listener.first, 0, 1, 0);
    ExpectVector(listener.second, -1, 0, 0);
    adapter.RefreshDebugStatistics();
    EXPECT_STREQ(adapter.GetDebugLine(), "");  // no game logic attached
    adapter.Update(1, 0.1f, 0.5f);
    adapter.Render();
    adapter.Present();
    GD::GetDisplay()->SetDisplayCamera(nullptr);
    display.reset();
    QN::CFileSystemMgr::DestroyInstance();
}

}  // namespace
