// The application camera, the camera tools' set-up, the script table
// "Camera" and the cutscene receiver over the tools' camera handler.
#include "Main/Framework/Main.h"
#include "Main/Services/AppCamera.h"
#include "Main/Services/AppCameraService.h"
#include "Main/Services/CameraScript.h"
#include "Main/Services/CutsceneService.h"
#include "Main/Services/EScrScriptService.h"
#include "NullServices.h"
#include "Main/Services/RenderTools.h"
#include "core/ClassFactory.h"
#include "core/FileSystemMgr.h"
#include "render/ext/tools/CameraTools.h"
#include "render/ext/tools/RwCameraHandler.h"
#include "render/ext/tools/ToolIds.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "support/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

using ERwTools::CRwCameraHandler;
using ERwTools::SCameraHandlerState;

// A state bound to a handler of the test's own (no engine camera).
class CameraScript : public ::testing::Test {
protected:
    // The constructor body runs after all members exist, so the handler whose address is bound
    // here is already built. Each test gets a fresh state and a fresh handler.
    CameraScript() : state(EScr::CreateLuaState(nullptr, false)) { GK3VTools::RegisterCameraLua(state, &handler); }
    ~CameraScript() override {
        // The binding is dropped first, while both the state and the handler still exist. The
        // state is a raw pointer and must be closed by hand; the handler goes only after this body
        // has run.
        GK3VTools::ShutdownCameraScript();
        EScr::CloseLuaState(state);
    }
    // Answers false when the chunk fails, so a Lua assert inside the text works as a check of the
    // test.
    bool Run(const std::string& text) { return EScr::DoString(state, text.c_str()); }
    const SCameraHandlerState& State() const { return handler.GetState(); }

    CRwCameraHandler handler;
    // Owned by the fixture. A test may close it and put another state here, since the destructor
    // closes whichever state the pointer holds at the end.
    EScr::CLuaState* state;
};

TEST_F(CameraScript, LookAtPassesInWorldUnits) {
    ASSERT_TRUE(Run("Camera.ScrollSetLookAt(1000, 2000)"));
    EXPECT_FLOAT_EQ(State().CameraInfo.LookAtX, 1000.0f);
    EXPECT_FLOAT_EQ(State().CameraInfo.LookAtY, 2000.0f);
    EXPECT_TRUE(Run("local x, y = Camera.ScrollGetLookAt() assert(x == 1000 and y == 2000)"));
    // A fraction set from C++ shows that the script's getter hands out whole numbers: 12.75 is
    // read back as 12.
    handler.ScrollSetLookAt(12.75f, 0.0f, false);
    EXPECT_TRUE(Run("local x = Camera.ScrollGetLookAt() assert(x == 12)"));
    // A script's request is no input: a flight does not refuse it.
    handler.SetControlMode(1);
    ASSERT_TRUE(Run("Camera.ScrollSetLookAt(30, 40)"));
    EXPECT_FLOAT_EQ(State().CameraInfo.LookAtX, 30.0f);
}

// The rows share one handler and run in order, so values pile up. The last row expects LookAtX 400
// from the ScrollGameTimeSynced row and ControlMode 2 from the row just before it. Moving or
// dropping a row can break a later one.
TEST_F(CameraScript, FunctionsReachTheHandle) {
    using Check = std::function<bool(const SCameraHandlerState&)>;
    // A row pairs a script call with a check of the handler's state after it. The generic lambdas
    // take the state as const through auto&, so a check can only read.
    const struct {
        const char* call;
        Check check;
    } rows[] = {
        {"Camera.ScrollSetSpeed(30)", [](auto& s) { return s.ScrollSpeed == 30.0f; }},
        {"Camera.ScrollLeft(1)", [](auto& s) { return s.ScrollXDir == -1.0f; }},
        {"Camera.ScrollRight(0)", [](auto& s) { return s.ScrollXDir == 0.0f; }},
        {"Camera.ScrollUp(1)", [](auto& s) { return s.ScrollYDir == 1.0f; }},
        {"Camera.ScrollDown(1)", [](auto& s) { return s.ScrollYDir == -1.0f; }},
        {"Camera.ScrollZUp(1)", [](auto& s) { return s.ScrollZDir == 1.0f; }},
        {"Camera.ScrollZDown(1)", [](auto& s) { return s.ScrollZDir == -1.0f; }},
        {"Camera.ScrollSetBorderFlag(1)", [](auto& s) { return s.ScrollBorderFlag; }},
        {"Camera.ScrollUpdateZMode(2)", [](auto& s) { return s.UpdateZMode == 2; }},
        {"Camera.ScrollMouseSetMode(3)", [](auto& s) { return s.ScrollMouseMode == 1; }},
        // No game: the synchronised values are for turn 0 and reached at turn 1.
        {"Camera.ScrollGameTimeSynced(400, 500)",
         [](auto& s) { return s.ScrollGTS.TargetGameTurn == 1 && s.CameraInfo.LookAtY == 500.0f; }},
        {"Camera.ZoomSetSpeed(5)", [](auto& s) { return s.ZoomSpeed == 5.0f; }},
        {"Camera.ZoomSetFactorMax(0.8)", [](auto& s) { return s.ZoomFactorMax == 0.8f; }},
        {"Camera.ZoomSetFactorMin(0.1)", [](auto& s) { return s.ZoomFactorMin == 0.1f; }},
        {"Camera.ZoomSetFactor(0.75)", [](auto& s) { return s.ZoomFactor == 0.75f; }},
        {"Camera.ZoomSetFOV(60)", [](auto& s) { return s.FOV == 60.0f; }},
        {"Camera.ZoomSetAngle(45)", [](auto& s) { return s.VerticalAngle == 45.0f; }},
        {"Camera.ZoomSetDistance(900)", [](auto& s) { return s.CameraInfo.Distance == 900.0f; }},
        {"Camera.ZoomIn(1)", [](auto& s) { return s.ZoomDir == -1.0f; }},
        {"Camera.ZoomOut(1)", [](auto& s) { return s.ZoomDir == 1.0f; }},
        {"Camera.ZoomSetAngleGameTimeSynced(30)",
         [](auto& s) { return s.VerticalAngle == 30.0f && s.ZoomAngleGTS.TargetGameTurn == 1; }},
        {"Camera.ZoomSetDistanceGameTimeSynced(800)", [](auto& s) { return s.CameraInfo.Distance == 800.0f; }},
        {"Camera.RotSetSpeed(7)", [](auto& s) { return s.RotSpeed == 7.0f; }},
        {"Camera.RotSetMaxAngle(90)", [](auto& s) { return s.RotMaxAngle == 90.0f; }},
        {"Camera.RotSetFlipBackSpeed(8)", [](auto& s) { return s.RotFlipBackSpeed == 8.0f; }},
        {"Camera.RotSetFlipBack(0)", [](auto& s) { return !s.bRotFlipBack; }},
        {"Camera.RotSetAngle(33)", [](auto& s) { return s.HorizontalAngle == 33.0f; }},
        {"Camera.RotClockwise(1)", [](auto& s) { return s.RotDir == 1.0f; }},
        {"Camera.RotCounterClockwise(1)", [](auto& s) { return s.RotDir == -1.0f; }},
        {"Camera.RotGameTimeSynced(170)", [](auto& s) { return s.HorizontalAngle == 170.0f; }},
        {"Camera.FollowEntity(65537)", [](auto& s) { return s.EntityIDToFollow == 65537; }},
        {"Camera.SetControlMode(2)", [](auto& s) { return s.ControlMode == 2; }},
        // The flights come with their own issue: accepted, nothing moves.
        {"Camera.FlyToLookAt(40, 50, 3) Camera.ZoomSetAngleFlight(20, 2) Camera.ZoomSetDistanceFlight(700, 4) "
         "Camera.RotFlight(270, 5) Camera.InitCameraFlight() Camera.StopCameraFlight()",
         [](auto& s) { return s.CameraInfo.LookAtX == 400.0f && s.ControlMode == 2; }},
    };
    // A script error ends the test at once, because later rows build on earlier ones. A wrong
    // value is only recorded, and the table goes on.
    for (const auto& row : rows) {
        ASSERT_TRUE(Run(row.call)) << row.call;
        EXPECT_TRUE(row.check(State())) << row.call;
    }
    // The 170 was left by the RotGameTimeSynced row. The RotFlight(270, 5) in the last row has not
    // turned the camera, as no Update ran.
    EXPECT_TRUE(Run("assert(Camera.RotGetAngle() == 170)"));
    EXPECT_TRUE(Run("assert(math.abs(Camera.GetZoomFactor() - 0.75) < 1e-6)"));
    // No engine camera: no screen position.
    EXPECT_TRUE(Run("local x, y = Camera.GetScreenCoord(10, 20, 5) assert(x == 0 and y == 0)"));
    // 43 functions, all of them bound.
    EXPECT_TRUE(Run("local n = 0 for _ in pairs(Camera) do n = n + 1 end assert(n == 43)"));
}

// Follows one handler through a chain of bindings: the first state, a second one, the first again,
// a replacement for it, and at last none. After each change a zoom shows which state's function is
// called.
TEST_F(CameraScript, ZoomCallbackFollowsTheBoundState) {
    double now = 1.0;
    // One zoom is a new factor followed by one Update, with the real time moved on by 0.1 on each
    // call. The game turn stays 0 throughout.
    const auto zoom = [&](const char* factor) {
        handler.ZoomSetFactor(static_cast<float>(std::atof(factor)));
        handler.Update(0, 0.0f, now += 0.1);
    };
    ASSERT_TRUE(Run("function GameCallback_Camera_CalculateZoom(z) zoomed = z end"));
    zoom("0.25");
    // Plain equality is fine in these scripts because 0.25, 0.5, 0.75 and 1 are exact in binary,
    // so nothing is lost between float and Lua number.
    EXPECT_TRUE(Run("assert(zoomed == 0.25)"));
    // The script's zoom replaces the built-in law.
    EXPECT_EQ(State().VerticalAngle, 45.0f);

    // A new state: the next zoom looks the function up there.
    EScr::CLuaState* second = EScr::CreateLuaState(nullptr, false);
    // Binding the second state takes the callback away from the first one, although that state is
    // still open.
    GK3VTools::RegisterCameraLua(second, &handler);
    ASSERT_TRUE(EScr::DoString(second, "function GameCallback_Camera_CalculateZoom(z) secondZoomed = z end"));
    zoom("0.5");
    ASSERT_TRUE(EScr::DoString(second, "assert(secondZoomed == 0.5)"));
    // The first state still holds 0.25 from its own zoom, so it was not called for 0.5. Globals
    // are separate for each state, hence secondZoomed is nil here.
    EXPECT_TRUE(Run("assert(zoomed == 0.25 and secondZoomed == nil)"));

    // The first state closes while bound; a state bound after it finds its own function.
    GK3VTools::RegisterCameraLua(state, &handler);
    zoom("0.75");
    ASSERT_TRUE(Run("assert(zoomed == 0.75)"));
    // Closed without unbinding first. No zoom runs until the new state is registered, so the
    // handler has no occasion to call into the closed one.
    EScr::CloseLuaState(state);
    // The new state goes into the fixture's own pointer, so the destructor closes this one and not
    // the one closed above.
    state = EScr::CreateLuaState(nullptr, false);
    GK3VTools::RegisterCameraLua(state, &handler);
    ASSERT_TRUE(Run("function GameCallback_Camera_CalculateZoom(z) third = z end"));
    zoom("1");
    EXPECT_TRUE(Run("assert(third == 1)"));
    // Without the function a zoom does nothing.
    ASSERT_TRUE(Run("GameCallback_Camera_CalculateZoom = nil"));
    // No check follows: the zoom only has to get through with the state bound and the function
    // gone.
    zoom("0.5");

    // Unbound, the built-in law is back.
    GK3VTools::ShutdownCameraScript();
    // The factor is the same 0.5 as in the zoom before, yet the angle now has to follow the
    // built-in law: 15 + 25 * 0.5 = 27.5.
    zoom("0.5");
    EXPECT_FLOAT_EQ(State().VerticalAngle, 27.5f);
    // The fixture knows nothing of the second state, so the test closes it itself.
    EScr::CloseLuaState(second);
}

// The fixture has bound a state, but no zoom function is defined in it, so the handler must fall
// back to its own law until a script supplies one.
TEST_F(CameraScript, WithoutAZoomFunctionTheBuiltInLawZooms) {
    double now = 1.0;
    const auto zoom = [&](float factor) {
        handler.ZoomSetFactor(factor);
        handler.Update(0, 0.0f, now += 0.1);
    };
    struct Row {
        float factor;
        float distance;
        float angle;
    };
    // The three rows lie on straight lines: distance is 1500 + 5500 * factor and angle is 15 + 25
    // * factor. For 0.5 that gives 4250 and 27.5.
    for (const Row& row : {Row{0.0f, 1500.0f, 15.0f}, Row{0.5f, 4250.0f, 27.5f}, Row{1.0f, 7000.0f, 40.0f}}) {
        zoom(row.factor);
        EXPECT_FLOAT_EQ(State().CameraInfo.Distance, row.distance) << row.factor;
        EXPECT_FLOAT_EQ(State().VerticalAngle, row.angle) << row.factor;
    }
    // A script file defining the function later takes over at the next zoom.
    ASSERT_TRUE(Run("function GameCallback_Camera_CalculateZoom(z) Camera.ZoomSetDistance(1234) end"));
    // The zooms above have already looked for the function and found none. Marking the references
    // dirty makes the next zoom look it up again.
    EScr::MarkFunctionRefsDirty(state);
    zoom(0.5f);
    EXPECT_FLOAT_EQ(State().CameraInfo.Distance, 1234.0f);
    // The script's function sets the distance only, so the angle is still the 40 left by the row
    // with factor 1. The built-in law would have made it 27.5 for factor 0.5.
    EXPECT_FLOAT_EQ(State().VerticalAngle, 40.0f);
}

// Each of the two calls lacks one half of the binding, and neither may leave a Camera table in the
// state or a zoom callback on the handler.
TEST(CameraBinding, NothingIsBoundWithoutStateOrHandle) {
    EScr::CLuaState* state = EScr::CreateLuaState(nullptr, false);
    CRwCameraHandler handler;
    GK3VTools::RegisterCameraLua(state, nullptr);
    GK3VTools::RegisterCameraLua(nullptr, &handler);
    EXPECT_TRUE(EScr::DoString(state, "assert(Camera == nil)"));
    handler.Update(0, 0.0f, 1.0);
    EXPECT_FLOAT_EQ(handler.GetState().VerticalAngle, 32.5f);  // no zoom callback: the built-in law
    EScr::CloseLuaState(state);
}

TEST(AppCamera, ClampKeepsTheCameraOverTheLandscape) {
    // The limits are the cell counts times 100 world units, so 256 cells end at 25600. Each axis
    // is clamped by itself, and a landscape of no cells pulls any point to the origin.
    const struct {
        float x, y;
        int32_t width, height;
        float clampedX, clampedY;
    } rows[] = {
        {-5.0f, 1e9f, 256, 256, 0.0f, 25600.0f},
        {300.0f, 400.0f, 256, 256, 300.0f, 400.0f},
        {30000.0f, -1.0f, 256, 128, 25600.0f, 0.0f},
        {10.0f, 10.0f, 0, 0, 0.0f, 0.0f},
    };
    for (const auto& row : rows) {
        // Copies, because ClampToLandscape changes its arguments in place and the rows are const.
        float x = row.x;
        float y = row.y;
        GK3VTools::ClampToLandscape(x, y, row.width, row.height);
        EXPECT_FLOAT_EQ(x, row.clampedX);
        EXPECT_FLOAT_EQ(y, row.clampedY);
    }
    // The landscape size comes from a function that fills width and height and answers whether
    // there is a landscape. This one reports 256 by 256 cells, so the callback can be tried with
    // no display and no game.
    GK3VTools::CAppCameraCallbacks callbacks(nullptr, [](int32_t& width, int32_t& height) {
        width = 256;
        height = 256;
        return true;
    });
    float x = -5.0f;
    float y = 1e9f;
    callbacks.ClampPosition(x, y);
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 25600.0f);
    float z = 1.0f;
    // A refusal must also clear the position: y goes in as 25600 and z as 1, and all three have to
    // add up to 0 afterwards.
    EXPECT_FALSE(callbacks.GetFollowedPosition(x, y, z));
    EXPECT_EQ(x + y + z, 0.0f);
    // No game, no landscape.
    int32_t width = 0;
    int32_t height = 0;
    EXPECT_FALSE(GK3VTools::GameLandscapeCells(width, height));
}

TEST(AppCamera, AnswersItsCameraInterface) {
    GK3VTools::CAppCamera camera;
    EXPECT_EQ(camera.GetClassIdentifier(), 0xDB2BDB04u);
    // The static_cast checks nothing at run time, so the next line compares the address with the
    // compiler's own conversion to the IRwCamera base.
    auto* part = static_cast<ERwTools::IRwCamera*>(camera.CastToIdentifier(0xCA334412));
    EXPECT_EQ(part, static_cast<ERwTools::IRwCamera*>(&camera));
    EXPECT_NE(camera.CastToIdentifier(EToolsManager::SingleInstanceMarkerId), nullptr);
    // An identifier the object does not know gives null, not the object itself.
    EXPECT_EQ(camera.CastToIdentifier(0x12345678), nullptr);
    // No framework, no display: no camera.
    EXPECT_EQ(part->GetCamera(), nullptr);
}

// The process's camera tools: set up once by the first service, kept after.
TEST(AppCamera, ServiceSetsTheToolsUpAndBindsEachGameState) {
    Framework::CNullServices nulls;
    const auto landscape = [](int32_t& width, int32_t& height) {
        width = 256;
        height = 256;
        return true;
    };
    {
        // The service lives in a block of its own so that its destructor has run before the checks
        // further down look at what it left behind.
        Framework::CAppCameraService service(true, nulls.Services().display, landscape);
        EScr::CLuaState* first = EScr::CreateLuaState(nullptr, false);
        service.RegisterScriptTables(first);
        CRwCameraHandler* handler = ERwTools::GetCameraHandlerObject();
        ASSERT_NE(handler, nullptr);
        QN::IObject* appCamera = QN::GetClassFactory()->CreateObject(GK3VTools::CAppCamera::ClassId);
        ASSERT_NE(appCamera, nullptr);
        // Asking the factory a second time gives the same address: the application camera is a
        // single instance, and the handler's camera link below is bound to it.
        EXPECT_EQ(QN::GetClassFactory()->CreateObject(GK3VTools::CAppCamera::ClassId), appCamera);
        EXPECT_EQ(handler->GetCameraLink().GetBound(), appCamera);
        EXPECT_EQ(handler->ScrollMouseGetMode(), 1);

        // The clamp callback keeps a script's point over the landscape.
        EXPECT_TRUE(EScr::DoString(first, "Camera.ScrollSetLookAt(-5, 1e9)"));
        EXPECT_EQ(handler->GetState().CameraInfo.LookAtX, 0.0f);
        EXPECT_EQ(handler->GetState().CameraInfo.LookAtY, 25600.0f);
        // The turn and the real time passed here are what the handler keeps: 3 as LastGameTurn and
        // 2.0 as LastRealTime.
        service.Update(3, 0.3f, 2.0f);
        EXPECT_EQ(handler->GetState().LastGameTurn, 3);
        EXPECT_EQ(handler->GetState().LastRealTime, 2.0);
        // Reset clears the handler's real time. Both rounds call it before the game state is
        // closed.
        service.Reset();
        EXPECT_EQ(handler->GetState().LastRealTime, 0.0);
        EScr::CloseLuaState(first);

        // A second state plays the part of the next game. It is bound to the handler fetched in
        // the first round, which shows that the tools were kept.
        EScr::CLuaState* second = EScr::CreateLuaState(nullptr, false);
        service.RegisterScriptTables(second);
        EXPECT_TRUE(EScr::DoString(second, "Camera.ScrollSetLookAt(3, 4)"));
        EXPECT_FLOAT_EQ(handler->GetState().CameraInfo.LookAtX, 3.0f);
        service.Reset();
        EScr::CloseLuaState(second);
    }
    // The service took its callbacks and link back.
    CRwCameraHandler* handler = ERwTools::GetCameraHandlerObject();
    // The handler outlives the service; only the camera link and the callbacks are gone.
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->GetCameraLink().GetBound(), nullptr);
    // The same point that was clamped to 0 and 25600 now passes unchanged, as no clamp callback is
    // left.
    handler->ScrollSetLookAt(-5.0f, 1e9f, false);
    EXPECT_EQ(handler->GetState().CameraInfo.LookAtX, -5.0f);

    // Without tools nothing is bound.
    Framework::CAppCameraService none(false, nulls.Services().display, nullptr);
    EScr::CLuaState* state = EScr::CreateLuaState(nullptr, false);
    // The first constructor argument was false, so this call must leave the state without a Camera
    // table.
    none.RegisterScriptTables(state);
    EXPECT_TRUE(EScr::DoString(state, "assert(Camera == nil)"));
    EScr::CloseLuaState(state);
}

// Greenvale's opening cutscene hands the camera over while it plays.
TEST(AppCamera, TheCutsceneReceiverHandsTheCameraOverForGreenvalesOverview) {
    ERwTools::GetCameraHandler();
    CRwCameraHandler* handler = ERwTools::GetCameraHandlerObject();
    ASSERT_NE(handler, nullptr);
    // The handler is shared by the whole process, and an earlier test may have left another mode.
    // Starting from 0 gives the last check a known value to return to.
    handler->SetControlMode(0);

    QN::CFileSystemMgr files;
    const std::filesystem::path data = QNTest::TestDataDir().parent_path().parent_path() / "data";
    files.AddDirectory(data.string().c_str(), false, {});
    Framework::CNullServices nulls;
    Framework::CRenderTools renderTools;
    Framework::CMainServices services = nulls.Services();
    // Filled in before the receiver is built from these services.
    services.renderTools = &renderTools;
    Framework::CMain::CCutsceneCallBackReceiver receiver(services);

    Framework::CEScrScriptService scripts;
    scripts.SetCutsceneCallbacks(&receiver);
    scripts.RecreateCutsceneManager();
    scripts.SetCutsceneCallbacks(&receiver);
    Framework::CCutsceneService cutscenes;
    EScr::CLuaState* L = scripts.CreateState(nullptr, false);
    cutscenes.RegisterScriptTables(L);
    cutscenes.LoadCutscenes("maps\\singleplayer\\Greenvale");
    scripts.RunText(L, "Cutscene.Start('Overview')");
    // Must stop the test here: with no cutscene running, the loop below would be skipped and the
    // closing checks would say nothing about a hand-over.
    ASSERT_TRUE(cutscenes.IsRunning());
    EXPECT_EQ(handler->GetState().ControlMode, 2);
    float gameTime = 0.0f;
    // At 0.1 a frame, 200 frames allow 20 seconds of play. A cutscene that does not end fails the
    // check below instead of hanging the test.
    for (int frame = 0; frame < 200 && cutscenes.IsRunning(); ++frame) {
        gameTime += 0.1f;
        cutscenes.Update(gameTime, gameTime);
    }
    EXPECT_FALSE(cutscenes.IsRunning());
    // The mode was 2 during the cutscene; its end has to give back the 0 set at the top.
    EXPECT_EQ(handler->GetState().ControlMode, 0);
    scripts.DestroyState(L);
}

}  // namespace
