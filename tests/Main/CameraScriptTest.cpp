// The application camera, the camera tools' set-up and the script table
// "Camera" over a recording camera handle.
#include "Main/Services/AppCamera.h"
#include "Main/Services/AppCameraService.h"
#include "Main/Services/CameraScript.h"
#include "Main/Services/NullServices.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ERwTools::ICameraHandle;

// Keeps what the scripts set and logs every call.
class CFakeHandle : public ICameraHandle {
public:
    void SetCallbacks(ERwTools::ICameraCallbacks* value) override { callbacks = value; }
    void SetZoomCallback(ERwTools::IZoomCallback* value) override { zoom = value; }
    void SetMode(int32_t mode, bool on) override { Log("mode " + std::to_string(mode) + (on ? " on" : " off")); }
    void Init() override { Log("init"); }
    void SetLookAt(float x, float y) override {
        lookX = x;
        lookY = y;
    }
    void GetLookAt(float& x, float& y) override {
        x = lookX;
        y = lookY;
    }
    void SetScrollSpeed(float speed) override { Log("scroll speed " + Num(speed)); }
    void Scroll(ScrollDirection direction, bool on) override {
        Log("scroll " + std::to_string(direction) + (on ? " on" : " off"));
    }
    void SetBorderScrolling(bool on) override { Log(on ? "border on" : "border off"); }
    void SetUpdateZMode(int32_t mode) override { Log("z mode " + std::to_string(mode)); }
    void SetMouseScrollMode(int32_t mode) override { Log("mouse mode " + std::to_string(mode)); }
    void ScrollGameTimeSynced(float x, float y, const ERwTools::IGameClock* clock) override {
        Log("scroll synced " + Num(x) + " " + Num(y) + Clock(clock));
    }
    void FlyToLookAt(float x, float y, float duration, const ERwTools::IGameClock* clock) override {
        Log("fly " + Num(x) + " " + Num(y) + " " + Num(duration) + Clock(clock));
    }
    void SetZoomValue(ZoomValue which, float value) override {
        Log("zoom value " + std::to_string(which) + " " + Num(value));
        if (which == ZoomFactor) {
            factor = value;
            if (zoom)
                zoom->OnZoom(value);
        }
    }
    void Zoom(bool in, bool on) override { Log(std::string(in ? "zoom in" : "zoom out") + (on ? " on" : " off")); }
    float GetZoomFactor() override { return factor; }
    void ZoomGameTimeSynced(ZoomValue which, float value, const ERwTools::IGameClock* clock) override {
        Log("zoom synced " + std::to_string(which) + " " + Num(value) + Clock(clock));
    }
    void ZoomFlight(ZoomValue which, float value, float duration, const ERwTools::IGameClock* clock) override {
        Log("zoom flight " + std::to_string(which) + " " + Num(value) + " " + Num(duration) + Clock(clock));
    }
    void SetRotValue(RotValue which, float value) override {
        Log("rot value " + std::to_string(which) + " " + Num(value));
        if (which == RotAngle)
            angle = value;
    }
    void SetFlipBack(bool on) override { Log(on ? "flip back on" : "flip back off"); }
    float GetRotAngle() override { return angle; }
    void Rotate(bool clockwise, bool on) override {
        Log(std::string(clockwise ? "clockwise" : "counterclockwise") + (on ? " on" : " off"));
    }
    void RotGameTimeSynced(float value, const ERwTools::IGameClock* clock) override {
        Log("rot synced " + Num(value) + Clock(clock));
    }
    void RotFlight(float value, float duration, const ERwTools::IGameClock* clock) override {
        Log("rot flight " + Num(value) + " " + Num(duration) + Clock(clock));
    }
    void FollowEntity(int32_t id) override { Log("follow " + std::to_string(id)); }
    void SetControlMode(int32_t mode) override { Log("control " + std::to_string(mode)); }
    void GetScreenCoord(float x, float y, float z, float& screenX, float& screenY) override {
        screenX = x + z;
        screenY = y;
    }
    void InitCameraFlight() override { Log("flight init"); }
    void StopCameraFlight() override { Log("flight stop"); }

    static std::string Num(float value) { return std::to_string(static_cast<int>(value)); }
    static std::string Clock(const ERwTools::IGameClock* clock) { return clock ? " game time" : ""; }
    void Log(const std::string& text) { log.push_back(text); }

    std::vector<std::string> log;
    ERwTools::ICameraCallbacks* callbacks = nullptr;
    ERwTools::IZoomCallback* zoom = nullptr;
    float lookX = 0.0f;
    float lookY = 0.0f;
    float factor = 0.0f;
    float angle = 0.0f;
};

class CFakeClock : public ERwTools::IGameClock {
public:
    float GetGameTime() const override { return 0.0f; }
};

class CameraScript : public ::testing::Test {
protected:
    CameraScript() : state(EScr::CreateLuaState(nullptr, false)) {
        GK3VTools::RegisterCameraLua(state, &handle, &clock);
    }
    ~CameraScript() override {
        GK3VTools::ShutdownCameraScript();
        EScr::CloseLuaState(state);
    }
    bool Run(const std::string& text) { return EScr::DoString(state, text.c_str()); }

    CFakeHandle handle;
    CFakeClock clock;
    EScr::CLuaState* state;
};

TEST_F(CameraScript, LookAtPassesInWorldUnits) {
    ASSERT_TRUE(Run("Camera.ScrollSetLookAt(1000, 2000)"));
    EXPECT_FLOAT_EQ(handle.lookX, 1000.0f);
    EXPECT_FLOAT_EQ(handle.lookY, 2000.0f);
    EXPECT_TRUE(Run("local x, y = Camera.ScrollGetLookAt() assert(x == 1000 and y == 2000)"));
    handle.lookX = 12.75f;
    EXPECT_TRUE(Run("local x = Camera.ScrollGetLookAt() assert(x == 12)"));
}

TEST_F(CameraScript, FunctionsForwardToTheHandle) {
    const struct {
        const char* call;
        const char* logged;
    } rows[] = {
        {"Camera.ScrollSetSpeed(30)", "scroll speed 30"},
        {"Camera.ScrollLeft(1)", "scroll 0 on"},
        {"Camera.ScrollRight(0)", "scroll 1 off"},
        {"Camera.ScrollUp(1)", "scroll 2 on"},
        {"Camera.ScrollDown(1)", "scroll 3 on"},
        {"Camera.ScrollZUp(1)", "scroll 4 on"},
        {"Camera.ScrollZDown(1)", "scroll 5 on"},
        {"Camera.ScrollSetBorderFlag(1)", "border on"},
        {"Camera.ScrollUpdateZMode(2)", "z mode 2"},
        {"Camera.ScrollMouseSetMode(3)", "mouse mode 3"},
        {"Camera.ScrollGameTimeSynced(400, 500)", "scroll synced 400 500 game time"},
        {"Camera.FlyToLookAt(40, 50, 3)", "fly 40 50 3 game time"},
        {"Camera.ZoomSetSpeed(5)", "zoom value 0 5"},
        {"Camera.ZoomSetFactorMax(9)", "zoom value 2 9"},
        {"Camera.ZoomSetFactorMin(1)", "zoom value 3 1"},
        {"Camera.ZoomSetFOV(60)", "zoom value 4 60"},
        {"Camera.ZoomSetAngle(45)", "zoom value 5 45"},
        {"Camera.ZoomSetDistance(900)", "zoom value 6 900"},
        {"Camera.ZoomIn(1)", "zoom in on"},
        {"Camera.ZoomOut(0)", "zoom out off"},
        {"Camera.ZoomSetAngleGameTimeSynced(30)", "zoom synced 5 30 game time"},
        {"Camera.ZoomSetDistanceGameTimeSynced(800)", "zoom synced 6 800 game time"},
        {"Camera.ZoomSetAngleFlight(20, 2)", "zoom flight 5 20 2 game time"},
        {"Camera.ZoomSetDistanceFlight(700, 4)", "zoom flight 6 700 4 game time"},
        {"Camera.RotSetSpeed(7)", "rot value 0 7"},
        {"Camera.RotSetMaxAngle(90)", "rot value 1 90"},
        {"Camera.RotSetFlipBackSpeed(8)", "rot value 2 8"},
        {"Camera.RotSetFlipBack(1)", "flip back on"},
        {"Camera.RotClockwise(1)", "clockwise on"},
        {"Camera.RotCounterClockwise(0)", "counterclockwise off"},
        {"Camera.RotGameTimeSynced(180)", "rot synced 180 game time"},
        {"Camera.RotFlight(270, 5)", "rot flight 270 5 game time"},
        {"Camera.FollowEntity(65537)", "follow 65537"},
        {"Camera.SetControlMode(1)", "control 1"},
        {"Camera.InitCameraFlight()", "flight init"},
        {"Camera.StopCameraFlight()", "flight stop"},
    };
    for (const auto& row : rows) {
        handle.log.clear();
        EXPECT_TRUE(Run(row.call)) << row.call;
        ASSERT_EQ(handle.log.size(), 1u) << row.call;
        EXPECT_EQ(handle.log[0], row.logged);
    }
    EXPECT_TRUE(Run("Camera.RotSetAngle(33) assert(Camera.RotGetAngle() == 33)"));
    EXPECT_TRUE(Run("Camera.ZoomSetFactor(2) assert(Camera.GetZoomFactor() == 2)"));
    EXPECT_TRUE(Run("local x, y = Camera.GetScreenCoord(10, 20, 5) assert(x == 15 and y == 20)"));
    // 43 functions, all of them bound.
    EXPECT_TRUE(Run("local n = 0 for _ in pairs(Camera) do n = n + 1 end assert(n == 43)"));
}

TEST_F(CameraScript, ZoomCallbackFollowsTheBoundState) {
    ASSERT_TRUE(Run("function GameCallback_Camera_CalculateZoom(z) zoomed = z end"));
    ASSERT_TRUE(Run("Camera.ZoomSetFactor(3) assert(zoomed == 3)"));

    // A new state: the next zoom looks the function up there.
    EScr::CLuaState* second = EScr::CreateLuaState(nullptr, false);
    GK3VTools::RegisterCameraLua(second, &handle, &clock);
    ASSERT_TRUE(EScr::DoString(second, "function GameCallback_Camera_CalculateZoom(z) secondZoomed = z end"));
    ASSERT_TRUE(EScr::DoString(second, "Camera.ZoomSetFactor(4) assert(secondZoomed == 4)"));
    EXPECT_TRUE(Run("assert(zoomed == 3 and secondZoomed == nil)"));

    // The first state closes while bound; a state bound after it finds its own function.
    GK3VTools::RegisterCameraLua(state, &handle, &clock);
    ASSERT_TRUE(Run("Camera.ZoomSetFactor(5) assert(zoomed == 5)"));
    EScr::CloseLuaState(state);
    state = EScr::CreateLuaState(nullptr, false);
    GK3VTools::RegisterCameraLua(state, &handle, &clock);
    ASSERT_TRUE(Run("function GameCallback_Camera_CalculateZoom(z) third = z end Camera.ZoomSetFactor(6)"));
    EXPECT_TRUE(Run("assert(third == 6)"));
    // Without the function a zoom does nothing.
    ASSERT_TRUE(Run("GameCallback_Camera_CalculateZoom = nil Camera.ZoomSetFactor(7)"));

    GK3VTools::ShutdownCameraScript();
    EXPECT_EQ(handle.zoom, nullptr);
    EScr::CloseLuaState(second);
}

TEST(CameraBinding, NothingIsBoundWithoutStateOrHandle) {
    EScr::CLuaState* state = EScr::CreateLuaState(nullptr, false);
    CFakeHandle handle;
    GK3VTools::RegisterCameraLua(state, nullptr);
    GK3VTools::RegisterCameraLua(nullptr, &handle);
    EXPECT_TRUE(EScr::DoString(state, "assert(Camera == nil)"));
    EXPECT_EQ(handle.zoom, nullptr);
    EScr::CloseLuaState(state);
}

TEST(AppCamera, ClampKeepsTheCameraOverTheLandscape) {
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
        float x = row.x;
        float y = row.y;
        GK3VTools::ClampToLandscape(x, y, row.width, row.height);
        EXPECT_FLOAT_EQ(x, row.clampedX);
        EXPECT_FLOAT_EQ(y, row.clampedY);
    }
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
    EXPECT_FALSE(callbacks.GetFollowedPosition(x, y, z));
    EXPECT_EQ(x + y + z, 0.0f);
}

TEST(AppCamera, AnswersItsCameraInterface) {
    GK3VTools::CAppCamera camera;
    EXPECT_EQ(camera.GetClassIdentifier(), 0xDB2BDB04u);
    auto* part = static_cast<ERwTools::IRwCamera*>(camera.CastToIdentifier(0xCA334412));
    EXPECT_EQ(part, static_cast<ERwTools::IRwCamera*>(&camera));
    EXPECT_EQ(camera.CastToIdentifier(0x12345678), nullptr);
    // No framework, no display: no camera.
    EXPECT_EQ(part->GetCamera(), nullptr);
}

// Records the tools manager's calls.
class CFakeTools : public ERwTools::ICameraTools {
public:
    void RegisterToolClass(uint32_t classId, QN::IObject* (*factory)()) override {
        std::unique_ptr<QN::IObject> made(factory());
        log.push_back("class " + Hex(classId) + " makes " + Hex(made->GetClassIdentifier()));
    }
    void LinkTools(uint32_t from, uint32_t to) override { log.push_back("link " + Hex(from) + " " + Hex(to)); }
    void UnlinkTool(uint32_t classId) override { log.push_back("unlink " + Hex(classId)); }
    void DestroyTool(uint32_t classId) override { log.push_back("destroy " + Hex(classId)); }
    void SetCoordTransformer(std::unique_ptr<ERwTools::ICoordTransformer> value) override {
        transformer = std::move(value);
        log.push_back("transformer");
    }
    ICameraHandle* GetCameraHandle() override { return &handle; }

    static std::string Hex(uint32_t value) {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", value);
        return text;
    }

    std::vector<std::string> log;
    std::unique_ptr<ERwTools::ICoordTransformer> transformer;
    CFakeHandle handle;
};

TEST(AppCamera, ServiceSetsTheToolsUpOnceAndBindsEachGameState) {
    CFakeTools tools;
    Framework::CNullServices nulls;
    {
        Framework::CAppCameraService service(&tools, nulls.Services().display, nullptr);
        EScr::CLuaState* first = EScr::CreateLuaState(nullptr, false);
        service.RegisterScriptTables(first);
        const std::vector<std::string> setUp = {"class DB2BDB04 makes DB2BDB04", "link 45CAFEBB 45CAFEB1",
                                                "link 45CAFEB1 DB2BDB04", "transformer"};
        EXPECT_EQ(tools.log, setUp);
        EXPECT_EQ(tools.handle.log, (std::vector<std::string>{"mode 1 on", "init"}));
        ASSERT_NE(tools.handle.callbacks, nullptr);
        EXPECT_NE(tools.handle.zoom, nullptr);
        EXPECT_TRUE(EScr::DoString(first, "Camera.ScrollSetLookAt(1, 2)"));
        service.Reset();
        EXPECT_EQ(tools.handle.zoom, nullptr);
        EScr::CloseLuaState(first);

        EScr::CLuaState* second = EScr::CreateLuaState(nullptr, false);
        service.RegisterScriptTables(second);
        EXPECT_EQ(tools.log.size(), setUp.size());
        EXPECT_TRUE(EScr::DoString(second, "Camera.ScrollSetLookAt(3, 4)"));
        EXPECT_FLOAT_EQ(tools.handle.lookX, 3.0f);
        service.Reset();
        EScr::CloseLuaState(second);

        float x = 250.0f;
        float y = 350.0f;
        tools.transformer->WorldToTerrain(x, y);
        EXPECT_FLOAT_EQ(x, 2.5f);
        tools.transformer->TerrainToWorld(x, y);
        EXPECT_FLOAT_EQ(y, 350.0f);
    }
    EXPECT_EQ(tools.log.back(), "destroy 45CAFEBB");
    EXPECT_EQ(tools.log[tools.log.size() - 3], "unlink 45CAFEBB");
}

}  // namespace
