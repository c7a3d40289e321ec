// The framework's script service and the game mode's cutscene service over
// the real key bindings and cutscene manager.
#include "Main/Services/CutsceneService.h"
#include "Main/Services/EScrScriptService.h"
#include "core/FileSystemMgr.h"
#include "core/InputEvent.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Appends one entry per callback to a single string, so comparing that string checks which
// callbacks came, how often and in what order.
class RecordingCallbacks : public Framework::ICutsceneCallbacks {
public:
    void OnCutsceneStarted() override { log += "started;"; }
    void OnCutsceneEnded() override { log += "ended;"; }
    void OnCameraChanged(const void* cutsceneCamera) override {
        // The camera arrives untyped, so the cast relies on the sender passing an ECS::CCamera.
        // Only the two x values are logged, cut to whole numbers: 7.5 would also read as 7.
        const auto* camera = static_cast<const ECS::CCamera*>(cutsceneCamera);
        log += "camera " + std::to_string(static_cast<int>(camera->position.x)) + " " +
               std::to_string(static_cast<int>(camera->lookAt.x)) + ";";
    }

    std::string log;
};

// Evaluates a Lua expression by storing its tostring in the global "text", which it overwrites in
// the script's state. The result is copied before the pop, because Lua owns the characters.
std::string Number(EScr::CLuaState* L, const char* name) {
    EScr::RunString(L, (std::string("text = tostring(") + name + ")").c_str(), "test");
    lua_getglobal(L, "text");
    std::string text = lua_tostring(L, -1);
    lua_pop(L, 1);
    return text;
}

TEST(ScriptWiring, FrameworkInputHandlerRunsBindings) {
    Framework::CEScrScriptService service;
    EXPECT_EQ(service.CreateInputHandler(nullptr), nullptr);
    EScr::CLuaState* L = service.CreateState(nullptr, false);
    {
        // The inner block ends the handler's scope before DestroyState takes away the Lua state it
        // was created with.
        auto handler = service.CreateInputHandler(L);
        ASSERT_NE(handler, nullptr);
        service.RunText(L, "hits = 0 Input.KeyBindDown(Keys.F5, 'hits = hits + 1', 2)");
        // 116 has to be the code behind Keys.F5. The count starts at 0, so "1" means the bound
        // text ran exactly once.
        handler->PostEvent(QN::CKeyEvent(QN::EventKeyDown, 116));
        EXPECT_EQ(Number(L, "hits"), "1");
    }
    service.DestroyState(L);
}

TEST(ScriptWiring, CutsceneServiceDrivesTheManagerAndTheFrameworkReceiver) {
    QNTest::TempDir dir;
    // "Gone" is listed but gets no file of its own; "Fly" must still load and start.
    dir.WriteFile("Map/CutsceneNames.xml", "<root><Name>Fly</Name><Name>Gone</Name></root>");
    dir.WriteFile("Map/CutScene_Fly.xml",
                  "<root><CameraPos><Flights><Element><Time>0</Time><Data><Positios><Element><Time>0</Time>"
                  "<Data><Position><x>7</x></Position></Data></Element><Element><Time>1</Time><Data>"
                  "<Position><x>8</x></Position></Data></Element></Positios></Data></Element></Flights>"
                  "</CameraPos><CameraLookAt><Flights><Element><Time>0</Time><Data><Positios><Element>"
                  "<Time>0</Time><Data><Position><x>3</x></Position></Data></Element></Positios></Data>"
                  "</Element></Flights></CameraLookAt></root>");
    QN::CFileSystemMgr files;
    files.AddDirectory(dir.Path().string().c_str(), false, {});

    Framework::CEScrScriptService scripts;
    RecordingCallbacks receiver;
    scripts.SetCutsceneCallbacks(&receiver);
    scripts.RecreateCutsceneManager();
    // Set on both sides of the recreation, so the test does not depend on a receiver outliving the
    // manager.
    scripts.SetCutsceneCallbacks(&receiver);

    Framework::CCutsceneService cutscenes;
    EScr::CLuaState* L = scripts.CreateState(nullptr, false);
    cutscenes.RegisterScriptTables(L);
    cutscenes.LoadCutscenes("Map");
    scripts.RunText(L, "Cutscene.Start('Fly')");
    EXPECT_TRUE(cutscenes.IsRunning());
    cutscenes.Update(0.5f, 0.0f);
    cutscenes.Update(1.0f, 0.1f);
    EXPECT_FALSE(cutscenes.IsRunning());
    // The start and both updates together give one camera entry: x 7 from the position key at time
    // 0, x 3 from the only look-at key.
    EXPECT_EQ(receiver.log, "started;camera 7 3;ended;");
    scripts.DestroyState(L);
}

}  // namespace
