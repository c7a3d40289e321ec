/*
 * Drives the cutscene manager through whole runs and compares two records of them: Lua functions
 * named after the cutscenes append to the global `calls`, and the receiver appends to its own log.
 * The fixture writes one cutscene with a flight and one without, defines the Lua functions, makes
 * the manager, attaches the receiver and loads the folder, in that order. Tests start a cutscene
 * through the manager or the script table, move the camera and logic clocks with Update, and then
 * read the records.
 */
#include "../ScriptTestSupport.h"

#include "core/FileSystemMgr.h"
#include "script/cutscene/CutsceneManager.h"

#include <memory>

namespace {

using namespace ECS;

// Puts the callbacks into one string, so that a single comparison checks their order as well as
// their content.
class RecordingReceiver : public ICallbacks {
public:
    void OnStart(const char* name) override { log += std::string("start ") + name + ";"; }
    void OnEnd(const char* name) override { log += std::string("end ") + name + ";"; }
    void OnCamera(const CVector& position, const CVector& lookAt) override {
        // Cutting x to a whole number keeps the text free of float digits; y and z are left out,
        // as the test tracks do not set them.
        log += "camera " + std::to_string(static_cast<int>(position.x)) + " " +
               std::to_string(static_cast<int>(lookAt.x)) + ";";
    }

    std::string log;
};

// A flight of two keys, x from `x` to `x` + 2 over 2 s, holding each key.
std::string Track(const char* element, int x) {
    // The key has no OutTangent element, and that is what keeps the camera on it until the next
    // key.
    auto key = [](int time, int value) {
        return "<Element><Time>" + std::to_string(time) + "</Time><Data><Position><x>" + std::to_string(value) +
               "</x></Position></Data></Element>";
    };
    return "<" + std::string(element) + "><Flights><Element><Time>0</Time><Data><Positios>" + key(0, x) +
           key(2, x + 2) + "</Positios></Data></Element></Flights></" + element + ">";
}

class CutsceneManager : public QNScriptTest::StateTest {
protected:
    void SetUp() override {
        StateTest::SetUp();
        m_dir.WriteFile("Map/CutsceneNames.xml", "<root><Name>Fly</Name><Name>Empty</Name></root>");
        m_dir.WriteFile("Map/CutScene_Fly.xml",
                        "<root>" + Track("CameraPos", 10) + Track("CameraLookAt", 50) +
                            "<LuaFunctions><Flights><Element><Time>0</Time><Data><Element><Time>0</Time>"
                            "<FuncName>Hello</FuncName></Element></Data></Element></Flights></LuaFunctions></root>");
        m_dir.WriteFile("Map/CutScene_Empty.xml", "<root/>");
        m_files.AddDirectory(m_dir.Path().string().c_str(), false, {});
        // Each function adds its own name to `calls`. The Lua loop makes a new `name` for each
        // round, so the functions do not end up sharing the last one.
        Run("calls = '' "
            "for _, name in ipairs({'Fly_Start', 'Fly_Finished', 'Fly_Cancel', 'Fly_Hello', 'Empty_Start', "
            "'Empty_Finished', 'Empty_Cancel'}) do "
            "  _G['Cutscene_' .. name] = function() calls = calls .. name .. ';' end "
            "end");
        CreateCutsceneManager();
        RecreateCutsceneManager();
        RegisterCutsceneTable(L);
        // The pointer is fetched after RecreateCutsceneManager, so none from before that call is
        // kept.
        manager = GetCutsceneManager();
        manager->SetCallbacks(&receiver);
        manager->Load("Map");
    }
    void TearDown() override {
        // The manager goes before the base class cleans up, the reverse of the order in SetUp.
        DestroyCutsceneManager();
        StateTest::TearDown();
    }

    CManager* manager = nullptr;
    RecordingReceiver receiver;

private:
    QNTest::TempDir m_dir;
    // Declared after m_dir and so destroyed before it: the folder outlives the file system that
    // reads from it.
    QN::CFileSystemMgr m_files;
};

TEST_F(CutsceneManager, RunsFlightAndCallsUntilFinished) {
    EXPECT_EQ(manager->GetCutscenes().size(), 2u);
    // Sets both clocks before the start. Fly then begins at camera time 100 and, with keys over 2
    // s, ends at 102.
    manager->Update(100.0f, 10.0f);
    EXPECT_FALSE(manager->Start("Nothing"));
    ASSERT_TRUE(manager->Start("Fly"));
    EXPECT_TRUE(manager->IsRunning());
    // This update repeats the logic time of the start, so its step is empty. Hello, due at 0 s,
    // runs in the next one, from 10.0 to 10.1.
    manager->Update(101.0f, 10.0f);
    manager->Update(101.5f, 10.1f);
    manager->Update(101.9f, 10.2f);
    // Exactly 2 s after the start the run ends without another camera call, so x 12 of the last
    // key never reaches the log.
    manager->Update(102.0f, 10.3f);
    EXPECT_FALSE(manager->IsRunning());
    EXPECT_EQ(Global("calls"), "Fly_Start;Fly_Hello;Fly_Finished;");
    EXPECT_EQ(receiver.log, "start Fly;camera 10 50;camera 10 50;camera 10 50;end Fly;");
}

// Without tracks the length is 0, so the run is over at the first update even though no time has
// passed, and no camera is reported.
TEST_F(CutsceneManager, EmptyFlightsFinishAtTheFirstUpdate) {
    ASSERT_TRUE(manager->Start("Empty"));
    manager->Update(0.0f, 0.0f);
    EXPECT_FALSE(manager->IsRunning());
    EXPECT_EQ(Global("calls"), "Empty_Start;Empty_Finished;");
    EXPECT_EQ(receiver.log, "start Empty;end Empty;");
}

// The receiver gets the same OnEnd as after a full run, while the script hears Cancel in place of
// Finished. A later Update and a second Cancel add nothing to either record.
TEST_F(CutsceneManager, CancelCallsCancelNeverFinished) {
    ASSERT_TRUE(manager->Start("Fly"));
    manager->Cancel();
    EXPECT_FALSE(manager->IsRunning());
    manager->Update(10.0f, 10.0f);
    manager->Cancel();
    EXPECT_EQ(Global("calls"), "Fly_Start;Fly_Cancel;");
    EXPECT_EQ(receiver.log, "start Fly;end Fly;");
}

TEST_F(CutsceneManager, RunsWithoutReceiver) {
    manager->SetCallbacks(nullptr);
    ASSERT_TRUE(manager->Start("Fly"));
    manager->Update(0.5f, 0.1f);
    // 3 s is past the 2 s of the flight, so this update ends the run.
    manager->Update(3.0f, 0.2f);
    EXPECT_EQ(Global("calls"), "Fly_Start;Fly_Hello;Fly_Finished;");
}

TEST_F(CutsceneManager, ScriptStartIgnoresEmptyNamesAndARunningCutscene) {
    Run("Cutscene.Start('') Cutscene.Start()");
    EXPECT_FALSE(manager->IsRunning());
    // Fly is already running at the second Start, which changes nothing: no Empty_Start is
    // recorded and Fly goes on to its Hello call.
    Run("Cutscene.Start('Fly') Cutscene.Start('Empty')");
    manager->Update(0.5f, 0.1f);
    Run("Cutscene.Cancel() Cutscene.Cancel()");
    EXPECT_EQ(Global("calls"), "Fly_Start;Fly_Hello;Fly_Cancel;");
    EXPECT_EQ(GetCutsceneManager(), manager);
    DestroyCutsceneManager();
    // The table stays in Lua after the manager is gone, so its functions have to cope with there
    // being none, and must not make a new one.
    Run("Cutscene.Start('Fly') Cutscene.Cancel()");
    EXPECT_EQ(GetCutsceneManager(), nullptr);
}

TEST_F(CutsceneManager, LoadReplacesTheCutscenes) {
    // Nothing was written to this folder, so no names are found, and the two cutscenes from SetUp
    // have to be gone.
    manager->Load("Elsewhere");
    EXPECT_TRUE(manager->GetCutscenes().empty());
    EXPECT_FALSE(manager->Start("Fly"));
}

}  // namespace
