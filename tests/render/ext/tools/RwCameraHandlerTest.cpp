// The game camera handler over an engine camera of the recording back end.
#include "core/Log.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"
#include "render/ext/Engine.h"
#include "render/ext/tools/CameraTools.h"
#include "render/ext/tools/RwCameraHandler.h"
#include "render/ext/tools/ToolIds.h"
#include "support/TempDir.h"
#include "tests/render/CameraTeardown.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

using ERwTools::CRwCameraHandler;

// The same size as the window and the engine settings below; the screen centre the tests expect is
// therefore 32, 24.
constexpr int32_t Width = 64;
constexpr int32_t Height = 48;

// The application camera's part: answers the test's engine camera.
class CCameraOwner : public QN::IObject, public ERwTools::IRwCamera {
public:
    uint32_t GetClassIdentifier() const override { return 0x7E570020; }
    // The cast is needed because IRwCamera is the second base: its part of the object can lie at
    // another address than the object itself, and a void pointer carries no type to correct that
    // later.
    void* CastToIdentifier(uint32_t id) override {
        return id == ERwTools::RwCameraId ? static_cast<IRwCamera*>(this) : nullptr;
    }
    RwCamera* GetCamera() override { return camera; }
    // Read anew on each GetCamera call, so a test can take the engine camera away after the link
    // has been bound.
    RwCamera* camera = nullptr;
};

// A started engine with a camera on a frame and a raster of the 64 x 48
// screen, and a
// handler whose camera link leads to it.
class CameraHandler : public testing::Test {
protected:
    CameraHandler() {
        // A static initialiser runs once per process, while each test builds a new fixture; the
        // window class is thus registered a single time.
        static const bool registered = [] {
            Win32::WNDCLASS windowClass;
            windowClass.wndProc = Win32::DefWindowProc;
            windowClass.className = "CameraHandlerTest";
            return Win32::RegisterClass(windowClass) != 0;
        }();
        (void)registered;
        // The back end has to be chosen before SetUp creates the engine.
        D3D9::SetDefaultBackEnd(D3D9::BackEnd::Recording);
        window = Win32::CreateWindow("CameraHandlerTest", "Camera", 0, 0, 0, 64, 48);
        QN::InitLog((logFolder.Path() / "camera.log").c_str(), 0);
    }
    ~CameraHandler() override {
        // The handler goes first, while the camera it moves and the owner it is linked to still
        // exist. The camera then goes before the engine, and the window last.
        handler.reset();
        QNTest::DestroyCameraAndBuffers(camera);
        // There is no engine when SetUp failed to create one, and the destructor runs even then.
        if (QNRw::GetEngine())
            QNRw::GetEngine()->Release();
        // The limits are set through a free function and would outlive the fixture, so a callback
        // left by one test could change the far clip in the next.
        ERwTools::SetDisplayFarClipLimits(nullptr);
        QN::CloseLogFile();
        Win32::DestroyWindow(window);
    }

    // The set-up that can fail is here and not in the constructor, because the ASSERT macros
    // return from the function and cannot be used in a constructor. A fatal failure here also
    // keeps the test body from running.
    void SetUp() override {
        QNRw::SEngineSettings settings;
        settings.window = window;
        settings.width = 64;
        settings.height = 48;
        settings.depth = 32;
        ASSERT_NE(QNRw::CreateEngine(settings), nullptr);
        camera = RwCameraCreate();
        ASSERT_NE(camera, nullptr);
        RwCameraSetFrame(camera, RwFrameCreate());
        camera->frameBuffer = RwRasterCreate(Width, Height, 0, rwRASTERTYPECAMERA);
        ASSERT_NE(camera->frameBuffer, nullptr);
        RwCameraSetNearClipPlane(camera, 10.0f);
        owner.camera = camera;
        handler = std::make_unique<CRwCameraHandler>();
        ASSERT_TRUE(handler->GetCameraLink().Bind(&owner));
    }

    const ERwTools::SCameraHandlerState& State() const { return handler->GetState(); }
    // The frame's own matrix, which shows a move at once. Tests that project points call
    // RwFrameSyncDirty first.
    const RwMatrix& Matrix() const { return RwCameraGetFrame(camera)->modelling; }
    // The log is closed before it is read, and a new file takes the lines that follow; a second
    // call would still return the old file.
    std::string Log() {
        QN::CloseLogFile();
        const std::string text = QNTest::ReadFile(logFolder.Path() / "camera.log");
        QN::InitLog((logFolder.Path() / "after.log").c_str(), 0);
        return text;
    }

    QNTest::TempDir logFolder;
    Win32::HWND window = nullptr;
    RwCamera* camera = nullptr;
    CCameraOwner owner;
    std::unique_ptr<CRwCameraHandler> handler;
};

class FirstUpdate : public CameraHandler, public testing::WithParamInterface<int32_t> {};

// The first update only supplies the starting time, so held keys have no elapsed time to act on:
// angle and zoom keep their initial -45 and 0.7. The height does change, from the given 500 to the
// 100 the terrain callback returns, in each of the three modes.
TEST_P(FirstUpdate, SetsTheLookAtHeightToTheGroundAndMovesNothing) {
    handler->ScrollUpdateZMode(GetParam());
    handler->SetTerrainHeightCallback([](float, float) { return 100.0f; });
    handler->ScrollSetLookAtZ(500.0f);
    handler->ScrollSetLookAt(300.0f, 400.0f, false);
    handler->ScrollRight(true);
    handler->RotClockwise(true);
    handler->ZoomOut(true);
    handler->Update(0, 0.0f, 5.0);
    EXPECT_EQ(State().CameraInfo.LookAtZ, 100.0f);
    EXPECT_EQ(State().CameraInfo.LookAtX, 300.0f);
    EXPECT_EQ(State().CameraInfo.LookAtY, 400.0f);
    EXPECT_EQ(State().HorizontalAngle, -45.0f);
    EXPECT_EQ(State().ZoomFactor, 0.7f);
    EXPECT_EQ(State().LastRealTime, 5.0);
    EXPECT_FALSE(State().Dirty);
}

INSTANTIATE_TEST_SUITE_P(ZModes, FirstUpdate, testing::Values(0, 1, 2));

TEST_F(CameraHandler, SyncedValuesJumpThenGlideAndARepeatedOrSkippedTurnJumps) {
    handler->ScrollGameTimeSynced(3, 100.0f, 10.0f);
    EXPECT_EQ(State().CameraInfo.LookAtX, 100.0f);  // the first value is applied at once
    handler->ScrollGameTimeSynced(4, 200.0f, 20.0f);
    EXPECT_EQ(State().CameraInfo.LookAtX, 100.0f);
    // The expected values fit turns of 0.1 game time: turn 4 starts at 0.4, so 0.45 is halfway and
    // X goes from 100 to 150, Y from 10 to 15.
    handler->Update(4, 0.45f, 1.0);
    EXPECT_NEAR(State().CameraInfo.LookAtX, 150.0f, 1e-3f);
    EXPECT_NEAR(State().CameraInfo.LookAtY, 15.0f, 1e-3f);
    // t is limited to 0..1.
    handler->Update(4, 0.9f, 1.1);
    EXPECT_NEAR(State().CameraInfo.LookAtX, 200.0f, 1e-3f);
    // This time lies before the start of turn 4, so the fraction is held at 0 and the point
    // returns to the previous value, 100, instead of running past it.
    handler->Update(4, 0.2f, 1.2);
    EXPECT_NEAR(State().CameraInfo.LookAtX, 100.0f, 1e-3f);

    // The same turn again jumps.
    handler->ScrollGameTimeSynced(4, 300.0f, 30.0f);
    EXPECT_EQ(State().CameraInfo.LookAtX, 300.0f);
    // A skipped turn jumps too (without flip-back, which would turn the camera back meanwhile).
    handler->RotSetFlipBack(false);
    handler->RotGameTimeSynced(10, 20.0f);
    // Turn 11 is missing between 10 and 12, so there is no neighbouring value to glide from and 60
    // applies at once.
    handler->RotGameTimeSynced(12, 60.0f);
    EXPECT_EQ(State().HorizontalAngle, 60.0f);
    handler->RotGameTimeSynced(13, 80.0f);
    // Turn 13 follows 12, so this glides again: halfway from 60 to 80 is 70.
    handler->Update(13, 1.35f, 1.3);
    EXPECT_NEAR(State().HorizontalAngle, 70.0f, 1e-3f);
    // Not due in another turn: the group does nothing.
    handler->Update(15, 1.55f, 1.4);
    EXPECT_NEAR(State().HorizontalAngle, 70.0f, 1e-3f);
}

TEST_F(CameraHandler, RangedSettersKeepTheirLimits) {
    // Lowering the maximum below the current 0.7 pulls the factor down with it.
    handler->ZoomSetFactorMax(0.5f);
    EXPECT_EQ(State().ZoomFactor, 0.5f);
    // A minimum above the maximum of 0.5 raises both the maximum and the factor, so that minimum
    // <= factor <= maximum still holds.
    handler->ZoomSetFactorMin(0.9f);
    EXPECT_EQ(State().ZoomFactorMax, 0.9f);
    EXPECT_EQ(State().ZoomFactor, 0.9f);

    // Angles are brought into -180..180 by whole turns: 190 - 360 = -170 and 3690 - 10 * 360 = 90.
    // Both ends are allowed and keep the sign of the input, so -540 gives -180 but 540 gives 180.
    const struct {
        float given, stored;
    } angles[] = {{-540.0f, -180.0f}, {540.0f, 180.0f}, {-180.0f, -180.0f}, {180.0f, 180.0f}, {190.0f, -170.0f},
                  {3690.0f, 90.0f}};
    for (const auto& row : angles) {
        handler->RotSetAngle(row.given);
        EXPECT_NEAR(State().HorizontalAngle, row.stored, 1e-3f) << row.given;
    }
    handler->RotSetAngle(INFINITY);  // ignored
    EXPECT_NEAR(State().HorizontalAngle, 90.0f, 1e-3f);

    // Bad input is handled in two ways: modes outside the known values end as 0 and a speed of 0
    // leaves 70 in place, while a maximum angle of 200 is cut to 180.
    handler->ScrollUpdateZMode(4);
    handler->SetControlMode(3);
    handler->RotSetSpeed(0.0f);
    handler->RotSetMaxAngle(200.0f);
    EXPECT_EQ(State().UpdateZMode, 0);
    EXPECT_EQ(State().ControlMode, 0);
    EXPECT_EQ(State().RotSpeed, 70.0f);
    EXPECT_EQ(State().RotMaxAngle, 180.0f);
}

TEST_F(CameraHandler, TheWheelZoomsOnlyWhileThePlayerControlsTheCamera) {
    // One wheel step of 120 takes 0.12 off the initial 0.7, which gives 0.58. Had modes 1 or 2
    // counted as well, the factor would be lower.
    for (int32_t mode : {1, 2, 0}) {
        handler->SetControlMode(mode);
        handler->ZoomWheel(120);
    }
    EXPECT_NEAR(State().ZoomFactor, 0.58f, 1e-6f);
}

TEST_F(CameraHandler, FlipBackStopsExactlyOnTheDefaultAngle) {
    handler->RotSetAngle(0.0f);
    handler->SetZoomCallback([](float) { return true; });
    double now = 1.0;
    // Supplies the starting time; the turning begins with the updates in the loop.
    handler->Update(0, 0.0f, now);
    for (int i = 0; i < 20; ++i) {
        now += 0.07;
        handler->Update(0, 0.0f, now);
        // Checked after each of the small steps, because a step that overshot -45 and came back
        // later would not show in the final value.
        EXPECT_GE(State().HorizontalAngle, -45.0f);
    }
    EXPECT_EQ(State().HorizontalAngle, -45.0f);
    // Rotating with flip-back stays within the allowed deviation.
    handler->RotSetMaxAngle(30.0f);
    handler->RotClockwise(true);
    now += 1.0;
    handler->Update(0, 0.0f, now);
    // The deviation is measured from the default angle, so the limit is -45 + 30 = -15. The exact
    // comparison shows that the turn stops on the limit.
    EXPECT_EQ(State().HorizontalAngle, -15.0f);
}

TEST_F(CameraHandler, TheZoomLawPlacesTheCameraAtItsDistanceAndPitch) {
    handler->ScrollSetLookAt(1000.0f, 2000.0f, false);
    handler->ScrollSetLookAtZ(0.0f);
    handler->Update(0, 0.0f, 1.0);
    EXPECT_EQ(State().FOV, 42.0f);
    EXPECT_FLOAT_EQ(State().VerticalAngle, 32.5f);
    // At 32.5 degrees a distance of 5350 means a height of about 2875 and about 4512 along the
    // ground, which the matrix checks below confirm.
    EXPECT_FLOAT_EQ(State().CameraInfo.Distance, 5350.0f);
    const RwMatrix& m = Matrix();
    // The look-at height was set to 0, so the camera's own z is already the difference.
    const double dx = m.pos.x - 1000.0, dy = m.pos.y - 2000.0, dz = m.pos.z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    EXPECT_NEAR(distance / 5350.0, 1.0, 1e-3);
    EXPECT_NEAR(std::asin(dz / distance) * 180.0 / M_PI, 32.5, 1e-3 * 32.5);
    // It looks at the point: the at row points from the camera to it.
    EXPECT_NEAR(m.at.x, -dx / distance, 1e-3);
    EXPECT_NEAR(m.at.y, -dy / distance, 1e-3);
    EXPECT_NEAR(m.at.z, -dz / distance, 1e-3);
    // The far plane has to lie beyond the point looked at, or that point would be clipped.
    EXPECT_GT(camera->farPlane, 5350.0f);
}

TEST_F(CameraHandler, APointBehindTheCameraHasNoScreenCoordinates) {
    handler->ScrollSetLookAt(1000.0f, 2000.0f, false);
    handler->Update(0, 0.0f, 1.0);
    // The update moved the frame; the sync carries the new position into the camera's matrices
    // before a point is projected.
    RwFrameSyncDirty();
    float sx = 5.0f, sy = 5.0f;
    EXPECT_TRUE(handler->GetScreenCoord(1000.0f, 2000.0f, 0.0f, sx, sy));
    EXPECT_NEAR(sx, Width / 2.0f, 0.05f);
    EXPECT_NEAR(sy, Height / 2.0f, 0.05f);
    const RwMatrix& m = Matrix();
    // Going 100 units against the at row from the camera's position gives a point behind it. The
    // coordinates still hold the screen centre from the call above, so the zeros show that a
    // refused point overwrites them.
    EXPECT_FALSE(handler->GetScreenCoord(m.pos.x - m.at.x * 100.0f, m.pos.y - m.at.y * 100.0f,
                                         m.pos.z - m.at.z * 100.0f, sx, sy));
    EXPECT_EQ(sx, 0.0f);
    EXPECT_EQ(sy, 0.0f);
}

TEST_F(CameraHandler, HandedOverTheCameraOnlyGetsItsFarClip) {
    // A position the handler would not choose by itself, so that any write to the matrix shows up
    // in the comparison at the end.
    const RwV3d where{1.0f, 2.0f, 3.0f};
    RwFrameTranslate(RwCameraGetFrame(camera), &where, RwCombineReplace);
    const RwMatrix before = Matrix();
    handler->SetControlMode(2);
    handler->ScrollRight(true);
    // Without a callback the far clip is 12500. A maximum of 15000 is used as it is, 30000 is cut
    // to 20000, and 200000 is not accepted and falls back to 12500.
    const struct {
        float maximum;
        float farClip;
    } rows[] = {{0.0f, 12500.0f}, {15000.0f, 15000.0f}, {30000.0f, 20000.0f}, {200000.0f, 12500.0f}};
    double now = 1.0;
    for (const auto& row : rows) {
        // Copied to a local so that the callback can capture it by value; the callback stays
        // installed after this pass of the loop has ended.
        const float maximum = row.maximum;
        if (maximum > 0.0f)
            ERwTools::SetDisplayFarClipLimits([maximum](float& low, float& high) {
                low = 100.0f;
                high = maximum;
                return true;
            });
        handler->Update(1, 0.1f, now += 0.1);
        EXPECT_EQ(camera->farPlane, row.farClip) << row.maximum;
    }
    EXPECT_EQ(std::memcmp(&before, &Matrix(), sizeof before), 0);
    // Scroll input was held through all the updates, yet in this mode it does not move the point
    // either.
    EXPECT_EQ(State().CameraInfo.LookAtX, 0.0f);
}

TEST_F(CameraHandler, OnlyAnUpdateThatMovesTheLookAtNotifies) {
    struct CCounter {
        void Changed() { ++count; }
        int count = 0;
    } counter;
    handler->GetLookAtChangedSignal().Connect(&counter, &CCounter::Changed);
    // The point is already at 0, 0, so this request starts no scrolling and the update after it
    // must not notify.
    handler->ScrollSetLookAt(0.0f, 0.0f, false);
    EXPECT_FALSE(State().bScrolling);
    handler->Update(0, 0.0f, 1.0);
    EXPECT_EQ(counter.count, 0);
    // Scroll input moves the point along the ground.
    handler->ScrollUp(true);
    handler->Update(0, 0.0f, 1.5);
    EXPECT_EQ(counter.count, 1);
    float x = 0.0f, y = 0.0f;
    handler->ScrollGetLookAt(x, y);
    // The direction on the ground depends on the camera's angle, so the length of the move is
    // checked and not a single coordinate.
    EXPECT_NEAR(std::sqrt(x * x + y * y), 1000.0f, 1.0f);  // half a second at 2000 units
    // In a flight the input's requests are refused.
    handler->SetControlMode(1);
    // The last argument marks the request as coming from input; the same call with false is obeyed
    // in the other tests.
    handler->ScrollSetLookAt(5.0f, 5.0f, true);
    handler->ScrollGetLookAt(x, y);
    EXPECT_NE(x, 5.0f);
}

TEST_F(CameraHandler, WithoutAnEngineCameraTheStateGoesOnAndOneLineIsLogged) {
    // The link stays bound and only its answer becomes null, so each call below has to cope with a
    // missing camera by itself.
    owner.camera = nullptr;
    handler->ZoomSetFOV(70.0f);
    handler->ZoomSetAngle(50.0f);
    handler->ScrollSetLookAt(10.0f, 20.0f, false);
    handler->Update(0, 0.0f, 1.0);
    handler->Update(1, 0.1f, 1.1);
    float sx = 1.0f, sy = 1.0f;
    EXPECT_FALSE(handler->GetScreenCoord(0, 0, 0, sx, sy));
    handler->Rotate(10.0f, 5.0f);
    handler->RotateAroundScreenCentre(10.0f);
    EXPECT_EQ(State().CameraInfo.LookAtX, 10.0f);
    EXPECT_EQ(State().LastGameTurn, 1);
    const std::string log = Log();
    const std::string line = "The camera handler has no engine camera to move yet";
    ASSERT_NE(log.find(line), std::string::npos) << log;
    // Searches again from one character past the first hit. Finding nothing proves the line was
    // written once, although two updates and several other calls ran without a camera.
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos) << log;
}

TEST_F(CameraHandler, ZoomSetFOVSetsTheViewWindowFromTheRaster) {
    // The half-width of the view window is the tangent of half the angle, tan(45) = 1, and the
    // height follows the raster's shape: 48 / 64 = 0.75.
    handler->ZoomSetFOV(90.0f);
    EXPECT_NEAR(camera->viewWindow.x, 1.0f, 1e-6f);
    EXPECT_NEAR(camera->viewWindow.y, 0.75f, 1e-6f);
    EXPECT_EQ(State().FOV, 90.0f);
}

TEST_F(CameraHandler, RotatingAroundTheScreenCentreKeepsThePointLookedAt) {
    handler->ScrollSetLookAt(1000.0f, 2000.0f, false);
    handler->Update(0, 0.0f, 1.0);
    RwFrameSyncDirty();
    // A quarter turn moves the camera itself a long way, so the point stays in the centre only if
    // the camera circles it and turns towards it together.
    handler->RotateAroundScreenCentre(90.0f);
    RwFrameSyncDirty();
    float sx = 0.0f, sy = 0.0f;
    ASSERT_TRUE(handler->GetScreenCoord(1000.0f, 2000.0f, 0.0f, sx, sy));
    EXPECT_NEAR(sx, Width / 2.0f, 0.1f);
    EXPECT_NEAR(sy, Height / 2.0f, 0.1f);
}

TEST_F(CameraHandler, ResetReturnsToTheStateBeforeTheFirstUpdate) {
    // This update and the calls after it move the fields checked below away from their initial
    // values, so that Reset has something to undo.
    handler->Update(3, 0.3f, 1.0);
    handler->SetControlMode(2);
    handler->FollowEntity(7);
    handler->ZoomSetAngleGameTimeSynced(3, 40.0f);
    handler->Reset();
    EXPECT_EQ(State().LastRealTime, 0.0);
    EXPECT_TRUE(State().Dirty);
    EXPECT_EQ(State().LastGameTurn, 0);
    EXPECT_EQ(State().ControlMode, 0);
    EXPECT_EQ(State().EntityIDToFollow, 0);
    // The marker for no synced value is -1, since 0 is a turn that can really occur.
    EXPECT_EQ(State().ZoomAngleGTS.LastGameTurn, -1);
    EXPECT_EQ(State().ZoomAngleGTS.TargetGameTurn, -1);
}

}  // namespace
