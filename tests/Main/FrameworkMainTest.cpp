/*
 * Drives the framework's main object through requests, frames, input events and script calls, with
 * fakes in place of its services, and checks the calls that arrive and the state that follows. The
 * recording fakes write plain strings into one log owned by the fixture. A test makes the main
 * object, sets a request, lets Update carry it out and looks for the exact string. Switches on the
 * fakes decide whether a step succeeds and must be set before that step. Tests needing real Lua or
 * a real game mode put that service into the fixture's record before making the main object.
 */
#include "Main/Framework/Main.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Main/GameModes/GameModeEvents.h"
#include "Main/GameModes/GameModeProvider.h"
#include "Main/Services/FrameworkScriptTables.h"
#include "Main/Services/EScrScriptService.h"
#include "Main/Services/NullFrameworkParts.h"
#include "Main/NullGameLogic.h"
#include "NullServices.h"
#include "core/Exception.h"
#include "core/InputEvent.h"
#include "core/Log.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "support/TempDir.h"

namespace {

using Framework::CMain;

// Calls that the fakes saw, in order.
using CallLog = std::vector<std::string>;

// A game mode that records its calls and keeps settable values for speed, time and turn. One
// result answers both Start and Load. The destructor writes to the log too, so the log must
// outlive the mode; the fixture's log does, since the main object owning the mode is local to the
// test.
class FakeMode : public Framework::IGameMode {
public:
    FakeMode(CallLog& log, bool startResult) : m_log(log), m_startResult(startResult) {}
    ~FakeMode() override { m_log.push_back("mode deleted"); }
    bool Start(const Framework::CGameStartRecord& record) override {
        // The replay name is a pointer that may be null, so it is appended only when set. HILLS
        // with replay R1 gives "mode start maps\HILLS replay R1", without one just "mode start
        // maps\HILLS".
        m_log.push_back(std::string("mode start ") + record.mapFolder +
                        (record.replayName ? std::string(" replay ") + record.replayName : std::string()));
        return m_startResult;
    }
    bool Load(const Framework::CGameStartRecord& record) override {
        m_log.push_back("mode load " + record.mapFolder);
        return m_startResult;
    }
    void Update() override {
        m_log.push_back("mode update");
        // The hook is optional, and calling an empty std::function would throw.
        if (onUpdate) {
            onUpdate();
        }
    }
    void PostEvent(const QN::CEvent&) override { m_log.push_back("mode event"); }
    void PostCommand(const QN::CEvent& event) override {
        // The event type is checked first because static_cast does not verify the class. The speed
        // is kept, so that GetSpeed answers the next script call with the value just posted, as a
        // running mode would.
        if (event.GetEventType() == Framework::EventIdGameSpeed) {
            speed = static_cast<const Framework::CEventGameSpeed&>(event).GetSpeed();
            m_log.push_back("speed " + std::to_string(speed));
            return;
        }
        m_log.push_back("command " + std::to_string(event.GetEventType()));
    }
    double GetSpeed() override { return speed; }
    bool GetShowGui() override { return showGui; }
    void SetShowGui(bool show) override { showGui = show; }
    bool GetShowDebugStatistics() override { return showStatistics; }
    void SetShowDebugStatistics(bool show) override { showStatistics = show; }
    bool WriteScreenshot(const char* path) override {
        m_log.push_back(std::string("screenshot ") + path);
        return true;
    }
    void DumpLoopCounters() override { m_log.push_back("dump counters"); }
    void SetScreenshotMode(int mode) override { m_log.push_back("screenshots " + std::to_string(mode)); }
    void SetFixedStep(double ms) override { m_log.push_back("step " + std::to_string(static_cast<int>(ms))); }
    double GetTime() override { return time; }
    void SetHideGui(bool) override {}
    int32_t GetCurrentTurn() override { return turn; }
    std::function<void()> onUpdate;
    int32_t turn = 0;
    double speed = 1.0;
    double time = 0.0;
    bool showGui = true;
    bool showStatistics = false;

private:
    CallLog& m_log;
    bool m_startResult;
};

// Makes fake modes and plays the engine environment. environmentWorks decides the next
// InitEnvironment, and startWorks is copied into a mode when it is made, so changing it later
// affects the next mode and not the running one.
class FakeGameModes : public Framework::IGameModeService {
public:
    explicit FakeGameModes(CallLog& log) : m_log(log) {}
    bool InitEnvironment(const Framework::CEngineStartRecord&, Framework::ISoundSystem*,
                         Framework::IServiceObject*) override {
        m_log.push_back("environment init");
        environmentUp = environmentWorks;
        return environmentWorks;
    }
    bool IsEnvironmentUp() override { return environmentUp; }
    void DestroyEnvironment() override { environmentUp = false; }
    void ApplyDisplayOptions() override {}
    std::unique_ptr<Framework::IGameMode> CreateSinglePlayerMode(Framework::IGameCallBacks&) override {
        auto mode = std::make_unique<FakeMode>(m_log, startWorks);
        // The caller owns the mode; lastMode is a bare pointer that dangles once the main object
        // drops the mode. Tests may use it while the game runs and not after leaving it.
        lastMode = mode.get();
        return mode;
    }
    std::unique_ptr<Framework::IGameMode> CreateMultiPlayerMode(Framework::IGameCallBacks& callbacks) override {
        // Multiplayer gets the same kind of fake, so a failing start can be tested alike on both
        // routes.
        return CreateSinglePlayerMode(callbacks);
    }
    bool environmentWorks = true;
    bool environmentUp = false;
    bool startWorks = true;
    FakeMode* lastMode = nullptr;

private:
    CallLog& m_log;
};

// Records project loads and frames, and lets a test run code in the middle of a frame through
// onUpdate.
class FakeGui : public Framework::IGuiEngineService {
public:
    explicit FakeGui(CallLog& log) : m_log(log) {}
    void Create(Framework::IDisplayCamera*, EScr::CLuaState*, const char*, const char*) override {}
    void Destroy() override {}
    bool Exists() override { return true; }
    void SetLuaState(EScr::CLuaState*) override {}
    bool HandleInputEvent(const QN::CEvent&) override { return consumes; }
    bool LoadProject(const char* path) override {
        m_log.push_back(std::string("load ") + path);
        return loadWorks;
    }
    bool LoadBaseProject(const char* path) override {
        m_log.push_back(std::string("load base ") + path);
        return baseWorks;
    }
    void Update(double) override {
        m_log.push_back("gui update");
        if (onUpdate) {
            onUpdate();
        }
    }
    void Render() override {}
    // With loadWorks off and baseWorks left at its default, neither source gives the main menu and
    // it fails. Turning baseWorks on as well leaves the base data as the way out.
    bool loadWorks = true;
    bool baseWorks = false;
    // The answer to every input event, mouse or key; what a consumed event still reaches is up to
    // the main object.
    bool consumes = false;
    std::function<void()> onUpdate;

private:
    CallLog& m_log;
};

class FakeScript : public Framework::IScriptService {
public:
    explicit FakeScript(CallLog& log) : m_log(log) {}
    std::unique_ptr<Framework::IServiceObject> CreateDebuggerPort() override { return nullptr; }
    // No Lua is needed when scripts are merely logged, so the state is null. Tests that run real
    // script text use CEScrScriptService instead.
    EScr::CLuaState* CreateState(Framework::IServiceObject*, bool) override { return nullptr; }
    void DestroyState(EScr::CLuaState*) override {}
    void RegisterFrameworkTables(EScr::CLuaState*, bool) override {}
    bool RunFile(EScr::CLuaState*, const char* path) override {
        m_log.push_back(std::string("run file ") + path);
        // The user's menu script is reported missing by an exception, after the call was logged.
        // Tests that expect StateMainMenu with this fake thus also show that the exception does
        // not stop the menu.
        if (std::string(path).find("MainMenuUserScript") != std::string::npos) {
            throw QN::CFileException(QN::CFileException::KindNotFound, path);
        }
        return true;
    }
    bool RunText(EScr::CLuaState*, const char* text) override {
        m_log.push_back(std::string("run ") + text);
        return true;
    }
    std::unique_ptr<Framework::IScriptInputHandler> CreateInputHandler(EScr::CLuaState*) override {
        return nullptr;
    }
    void RecreateCutsceneManager() override {}
    void SetCutsceneCallbacks(Framework::ICutsceneCallbacks*) override {}

private:
    CallLog& m_log;
};

class FakeGameLogic : public Framework::IGameLogicService {
public:
    void* GetGameLogic() override { return nullptr; }
};

// The framework parts with a settable clock; the rest answers as the stand-in does.
class FakeParts : public Framework::CNullFrameworkParts {
public:
    // This folder is the front part of the logged path "user\script\MainMenuUserScript.lua".
    explicit FakeParts(CallLog& log) : m_log(log) { m_folders.script = "user\\script"; }
    void SetScreenshotFolder(const std::string& folder) { m_folders.screenshots = folder; }
    void ShowDebugView() override { m_log.push_back("show debug view"); }
    // An absent name returns false and leaves value untouched, so a caller sees the difference
    // between a setting of 0 and no setting.
    bool ReadDevelopmentDword(const char* name, uint32_t& value) override {
        const auto found = dwords.find(name);
        if (found == dwords.end()) {
            return false;
        }
        value = found->second;
        return true;
    }
    std::map<std::string, uint32_t> dwords;
    double GetTimeSeconds() override { return now; }
    void PostQuitMessage(int code) override {
        m_log.push_back("quit " + std::to_string(code));
        quitCode = code;
    }
    void PostVideoEndMessage() override { ++videoEnds; }
    // DefaultMap is the one name answered, and an empty value counts as not set, so by default no
    // map is suggested.
    bool ReadDevelopmentString(const char* name, std::string& value) override {
        if (std::string(name) != "DefaultMap" || defaultMap.empty()) {
            return false;
        }
        value = defaultMap;
        return true;
    }
    void WriteOptionInt(const char* key, int32_t value) override {
        m_log.push_back(std::string("option ") + key + " " + std::to_string(value));
    }
    // Exactly one map exists, compared with case. Other names, such as NOWHERE, leave map
    // unchanged and return false.
    bool FindMap(const std::string& name, GK3VTools::CMapData& map) override {
        if (name != knownMap) {
            return false;
        }
        map.mapName = name;
        map.mapType = 0;
        return true;
    }
    std::string ResolveMapFolder(const GK3VTools::CMapData& map) override { return "maps\\" + map.mapName; }
    // The list is the same for any folder; the folder asked for shows up in the log. Choosing
    // among the names is left to the caller.
    std::vector<std::string> ListMaps(const std::string& folder) override {
        m_log.push_back("list " + folder);
        return maps;
    }
    bool SavedGameExists(const std::string& name) override { return name == knownSave; }
    // The fixed name lets a test recognise that the map named in the loading message came from the
    // saved game and not from the start options.
    GK3VTools::CMapData GetSavedGameMapData() override {
        GK3VTools::CMapData map;
        map.mapName = "SAVEDMAP";
        return map;
    }
    bool SaveGame(const std::string& name, const std::string&, const GK3VTools::CMapData&,
                  GGL::IGLGameLogic*, bool) override {
        m_log.push_back("save " + name);
        return true;
    }
    bool ReadReplayHeader(const std::string& name, GK3VTools::CMapData&) override {
        m_log.push_back("replay header " + name);
        // The header is never readable, so the log entry before this shows whether a name was let
        // through to the reading at all.
        return false;
    }

    double now = 0.0;
    // -1 means that no quit message was posted; a normal quit posts 0. Tests that make several
    // main objects must set it back themselves.
    int quitCode = -1;
    int videoEnds = 0;
    std::string knownMap = "HILLS";
    std::string knownSave = "QUICK";
    std::string defaultMap;
    std::vector<std::string> maps;

private:
    CallLog& m_log;
};

// Holds the fakes and the record of service pointers given to the main object. The log is declared
// first because the fakes keep references to it: members are built in this order and destroyed in
// reverse. The main object belongs to the test body and so is gone before anything it points to
// here.
class FrameworkMain : public testing::Test {
protected:
    FrameworkMain() : parts(log), gameModes(log), gui(log), script(log) {
        // The null services fill the whole record first, and then the five fakes replace their
        // entries. In the other order the fakes would be overwritten.
        services = nulls.Services();
        services.parts = &parts;
        services.gameModes = &gameModes;
        services.gui = &gui;
        services.script = &script;
        services.gameLogic = &gameLogic;
    }

    // A main object started into the main menu with the given command line options.
    std::unique_ptr<CMain> Start(const std::function<void(Framework::CStartOptions&)>& setOptions = {}) {
        auto main = std::make_unique<CMain>([] { return true; }, services);
        if (setOptions) {
            // Options must be in place before StartUp, which already acts on them: a known map or
            // saved game named here starts at once instead of the menu.
            setOptions(main->GetStartOptions());
        }
        main->StartUp(Framework::CEngineStartRecord(), true);
        return main;
    }

    // Compares whole entries, not beginnings, and ignores order and number. "mode start
    // maps\HILLS" is therefore not found when the entry goes on with a replay name. To tie a call
    // to one step, clear the log before that step.
    bool Saw(const std::string& call) const {
        for (const std::string& entry : log) {
            if (entry == call) {
                return true;
            }
        }
        return false;
    }

    CallLog log;
    Framework::CNullServices nulls;
    FakeParts parts;
    FakeGameModes gameModes;
    FakeGui gui;
    FakeScript script;
    FakeGameLogic gameLogic;
    Framework::CMainServices services;
};

TEST_F(FrameworkMain, StartsIntoMainMenuAndRunsItsScriptsOnce) {
    auto main = Start();
    EXPECT_EQ(main->GetState(), CMain::StateMainMenu);
    EXPECT_EQ(CMain::GetInstance(), main.get());
    EXPECT_TRUE(Saw("run file Data\\Script\\XMainMenu.lua"));
    EXPECT_TRUE(Saw("run LuaMainMenu.Init()"));
    EXPECT_TRUE(Saw("run file user\\script\\MainMenuUserScript.lua"));
    EXPECT_TRUE(Saw("option Config\\Display\\TextureResolution 1"));
    EXPECT_EQ(main->GetEngineStartRecord().textureResolution, 1);
    EXPECT_EQ(main->GetEngineStartRecord().gameStartUp, 1);
    // Coming back to a menu that was already opened calls Reinit, not Init.
    main->LeaveGame();
    EXPECT_TRUE(Saw("run LuaMainMenu.Reinit()"));
    // The instance pointer must be cleared with the object, or script functions that go through it
    // would reach freed memory.
    main.reset();
    EXPECT_EQ(CMain::GetInstance(), nullptr);
}

TEST_F(FrameworkMain, MainMenuThatFailsToLoadLeavesOnlyTheRequest) {
    gui.loadWorks = false;
    auto main = Start();
    EXPECT_EQ(main->GetState(), CMain::StateMainMenuFailed);
    EXPECT_FALSE(Saw("run LuaMainMenu.Init()"));
    // Clearing the log makes the next check cover this Update alone. A failed menu must not be
    // updated, yet requests are still carried out, so that the program can be quit.
    log.clear();
    main->Update();
    EXPECT_FALSE(Saw("gui update"));
    main->SetRequest(CMain::RequestQuit);
    main->Update();
    EXPECT_EQ(parts.quitCode, 0);
}

// A main menu that the mounted data cannot give (a broken copy in a patch)
// is loaded as the base data hold it, and the menu starts as usual.
TEST_F(FrameworkMain, MainMenuThatFailsToLoadFallsBackToTheBaseData) {
    gui.loadWorks = false;
    gui.baseWorks = true;
    auto main = Start();
    EXPECT_EQ(main->GetState(), CMain::StateMainMenu);
    EXPECT_TRUE(Saw("load Data\\Menu\\Projects\\MainMenu.xml"));
    EXPECT_TRUE(Saw("load base Data\\Menu\\Projects\\MainMenu.xml"));
    EXPECT_TRUE(Saw("run LuaMainMenu.Init()"));
    // Without this the entry from the first opening would satisfy the check below. LeaveGame has
    // to fall back to the base data again by itself.
    log.clear();
    main->LeaveGame();
    EXPECT_TRUE(Saw("load base Data\\Menu\\Projects\\MainMenu.xml"));
    EXPECT_TRUE(Saw("run LuaMainMenu.Reinit()"));
}

TEST_F(FrameworkMain, QuitAskedDuringFrameIsCarriedOutAtItsEnd) {
    auto main = Start();
    bool quitBeforeFrameEnded = false;
    // The hook asks for the quit and looks at the quit code at once, still inside the frame. This
    // tells a request carried out immediately from one held until the frame's end.
    gui.onUpdate = [&] {
        CMain::GetInstance()->SetRequest(CMain::RequestQuit);
        quitBeforeFrameEnded = parts.quitCode != -1;
    };
    // The main loop: frames until the quit message.
    int frames = 0;
    // The limit of ten frames keeps the test from hanging if the quit never comes.
    while (parts.quitCode == -1 && frames < 10) {
        main->Update();
        ++frames;
    }
    EXPECT_FALSE(quitBeforeFrameEnded);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(parts.quitCode, 0);
    EXPECT_EQ(main->GetRequest(), CMain::RequestNone);
}

TEST_F(FrameworkMain, UnknownRequestWaits) {
    auto main = Start();
    // A number without a handler is neither carried out nor reset to RequestNone by the frame.
    main->SetRequest(9);
    main->Update();
    EXPECT_EQ(main->GetRequest(), 9);
}

TEST_F(FrameworkMain, RequestOneStartsSinglePlayerWithFixedStep) {
    // The option is in seconds and the mode takes milliseconds, so 0.05 arrives as "step 50".
    // Grabbing screenshots is passed on as mode 2.
    auto main = Start([](Framework::CStartOptions& o) { o.fixedUpdateStep = 0.05; o.grabScreenshots = true; });
    // The map is named after Start, because naming it in the options before StartUp would start
    // the game without the request under test.
    main->GetStartOptions().startMap.mapName = "HILLS";
    main->SetRequest(CMain::RequestStartSinglePlayerMap);
    main->Update();
    EXPECT_EQ(main->GetState(), CMain::StateSinglePlayer);
    EXPECT_TRUE(Saw("mode start maps\\HILLS"));
    EXPECT_TRUE(Saw("step 50"));
    EXPECT_TRUE(Saw("screenshots 2"));
    log.clear();
    main->Update();
    EXPECT_TRUE(Saw("mode update"));
    main->SetRequest(CMain::RequestLeaveGame);
    main->Update();
    EXPECT_EQ(main->GetState(), CMain::StateMainMenu);
    EXPECT_EQ(main->GetGameMode(), nullptr);
}

TEST_F(FrameworkMain, FailedGameStartDropsModeAndReturnsToMainMenu) {
    gameModes.startWorks = false;
    auto main = Start();
    main->SetRequest(CMain::RequestStartSinglePlayerMap);
    main->Update();
    EXPECT_EQ(main->GetGameMode(), nullptr);
    // The entry comes from the mode's destructor, so it shows that the refused mode was really
    // destroyed and not just left unused.
    EXPECT_TRUE(Saw("mode deleted"));
    EXPECT_EQ(main->GetState(), CMain::StateMainMenu);
}

// Every kind of game start that fails after its mode was made drops that
// mode and goes back to the main menu, from the menu and from a running game.
TEST_F(FrameworkMain, FailedStartOfEveryKindReturnsToMainMenu) {
    for (const bool fromGame : {false, true}) {
        for (const int32_t request : {CMain::RequestStartSinglePlayerMap, CMain::RequestLoadSavedGame,
                                      CMain::RequestStartMultiPlayerMap, CMain::RequestRestart}) {
            // The fakes live through all rounds while the main object is new in each, so what the
            // round before left in them is set back first.
            gameModes.environmentUp = false;
            gameModes.startWorks = true;
            auto main = Start([](Framework::CStartOptions& o) {
                o.startMap.mapName = "HILLS";
                o.savedGameName = "";
            });
            if (fromGame) {
                main->SetRequest(CMain::RequestStartSinglePlayerMap);
                main->Update();
                ASSERT_EQ(main->GetState(), CMain::StateSinglePlayer);
            }
            // The saved game is named now because a name present at StartUp would be loaded right
            // there, before the request being tested.
            main->GetStartOptions().savedGameName = "QUICK";
            gameModes.startWorks = false;
            // From here on the log holds what this request caused, so the deleted mode and the
            // menu's project cannot stem from the preparation.
            log.clear();
            main->SetRequest(request);
            main->Update();
            EXPECT_TRUE(Saw("mode deleted")) << fromGame << " " << request;
            EXPECT_TRUE(Saw("load Data\\Menu\\Projects\\MainMenu.xml")) << fromGame << " " << request;
            EXPECT_EQ(main->GetGameMode(), nullptr) << fromGame << " " << request;
            EXPECT_EQ(main->GetState(), CMain::StateMainMenu) << fromGame << " " << request;
            log.clear();
            // One more frame shows that no mode is updated after the failure.
            main->Update();
            EXPECT_FALSE(Saw("mode update")) << fromGame << " " << request;
        }
    }
}

// A saved game that is refused (its mode cannot be made, or its parts do not
// load) is logged as failed, without a line that says it finished loading.
TEST_F(FrameworkMain, RefusedSavedGameLogsOnlyTheFailure) {
    struct Case {
        const char* name;
        bool environmentWorks;
        bool loadWorks;
        const char* expected;
    };
    // The first row fails before a mode can load, the second in the mode's own Load, and both must
    // give the same message. The third succeeds and names the map that the saved game's data give.
    const Case cases[] = {
        {"no environment", false, true, "Loading Game from \"QUICK\" failed."},
        {"damaged part", true, false, "Loading Game from \"QUICK\" failed."},
        {"whole", true, true, "Finished loading Game from \"QUICK\". The map name is \"SAVEDMAP\""},
    };
    for (const Case& c : cases) {
        gameModes.environmentUp = false;
        gameModes.environmentWorks = c.environmentWorks;
        gameModes.startWorks = c.loadWorks;
        auto main = Start();
        QNTest::TempDir folder;
        const std::filesystem::path logPath = folder.Path() / "load.log";
        QN::InitLog(logPath.c_str(), 0);
        main->GetStartOptions().savedGameName = "QUICK";
        main->SetRequest(CMain::RequestLoadSavedGame);
        main->Update();
        // The log file is closed before it is read, so that its whole text is on disk.
        QN::CloseLogFile();
        const std::string text = QNTest::ReadFile(logPath);
        EXPECT_NE(text.find(c.expected), std::string::npos) << c.name << "\n" << text;
        const bool finished = text.find("Finished loading Game") != std::string::npos;
        // The finishing line must appear exactly when both steps worked. With an environment that
        // fails and a load that would work, false && true gives false, and the line must be
        // absent.
        EXPECT_EQ(finished, c.loadWorks && c.environmentWorks) << c.name << "\n" << text;
        EXPECT_EQ(main->GetState(), finished ? CMain::StateSinglePlayer : CMain::StateMainMenu) << c.name;
    }
}

TEST_F(FrameworkMain, FailedEnvironmentLeavesNoGameState) {
    // An environment that does not come up ends the start with no mode held and the menu as the
    // state.
    gameModes.environmentWorks = false;
    auto main = Start();
    main->SetRequest(CMain::RequestStartSinglePlayerMap);
    main->Update();
    EXPECT_EQ(main->GetState(), CMain::StateMainMenu);
    EXPECT_EQ(main->GetGameMode(), nullptr);
}

TEST_F(FrameworkMain, RestartInMainMenuReopensMenuBeforeStarting) {
    auto main = Start();
    // The entries from opening the menu are dropped, so the Reinit found below belongs to the
    // restart. The menu is opened again before the game starts, and the game's state is the one
    // that remains.
    log.clear();
    main->SetRequest(CMain::RequestRestart);
    main->Update();
    ASSERT_GE(log.size(), 2u);
    EXPECT_TRUE(Saw("run LuaMainMenu.Reinit()"));
    EXPECT_EQ(main->GetState(), CMain::StateSinglePlayer);
}

TEST_F(FrameworkMain, FirstScreenTable) {
    struct Case {
        const char* map;
        const char* replay;
        const char* save;
        const char* expectedCall;
        CMain::State state;
    };
    // A known map starts, with its replay if one is named, and an unknown one leads to the menu. A
    // saved game goes before the map: HILLS with QUICK loads QUICK, and the save's name arrives in
    // the record's mapFolder. A save that is missing or whose name climbs out of its folder leads
    // to the menu, and HILLS is not started in the place of MISSING.
    const Case cases[] = {
        {"HILLS", "", "", "mode start maps\\HILLS", CMain::StateSinglePlayer},
        {"HILLS", "R1", "", "mode start maps\\HILLS replay R1", CMain::StateSinglePlayer},
        {"NOWHERE", "", "", "load Data\\Menu\\Projects\\MainMenu.xml", CMain::StateMainMenu},
        {"HILLS", "", "QUICK", "mode load QUICK", CMain::StateSinglePlayer},
        {"", "", "..\\..\\etc", "load Data\\Menu\\Projects\\MainMenu.xml", CMain::StateMainMenu},
        {"HILLS", "", "MISSING", "load Data\\Menu\\Projects\\MainMenu.xml", CMain::StateMainMenu},
    };
    for (const Case& c : cases) {
        log.clear();
        gameModes.environmentUp = false;
        auto main = Start([&](Framework::CStartOptions& o) {
            o.startMap.mapName = c.map;
            o.replayName = c.replay;
            o.savedGameName = c.save;
        });
        EXPECT_TRUE(Saw(c.expectedCall)) << c.map << " " << c.save;
        EXPECT_EQ(main->GetState(), c.state) << c.map << " " << c.save;
    }
}

// Once the whole seconds since the framework's creation are above the
// limit, the quit message comes: in the menu, in a menu that failed to load,
// and in a game alike.
TEST_F(FrameworkMain, AutoShutDownEndsTheMenuTheFailedMenuAndAGame) {
    struct Case {
        const char* name;
        bool menuLoads;
        bool inGame;
        CMain::State state;
    };
    const Case cases[] = {{"menu", true, false, CMain::StateMainMenu},
                          {"failed menu", false, false, CMain::StateMainMenuFailed},
                          {"game", true, true, CMain::StateSinglePlayer}};
    for (const Case& c : cases) {
        gui.loadWorks = c.menuLoads;
        parts.quitCode = -1;
        // The clock goes back before the main object is made, as the limit counts from its
        // creation.
        parts.now = 0.0;
        auto main = Start([](Framework::CStartOptions& o) { o.autoShutdownSeconds = 5; });
        if (c.inGame)
            main->SetRequest(CMain::RequestStartSinglePlayerMap);
        main->Update();
        EXPECT_EQ(main->GetState(), c.state) << c.name;
        // 5.9 seconds count as 5 whole seconds, which is not above the limit of 5. At 6.0 the
        // count is 6 and the quit message is due.
        parts.now = 5.9;
        main->Update();
        EXPECT_EQ(parts.quitCode, -1) << c.name;
        parts.now = 6.0;
        main->Update();
        EXPECT_EQ(parts.quitCode, 0) << c.name;
        gameModes.environmentUp = false;
    }
}

TEST_F(FrameworkMain, SaveAfterSecondsSavesOnceAfterGameTime) {
    auto main = Start([](Framework::CStartOptions& o) {
        o.saveAfterSeconds = 30;
        o.saveAfterName = "QUICK30";
    });
    main->SetRequest(CMain::RequestStartSinglePlayerMap);
    main->Update();
    EXPECT_TRUE(main->IsSavePending());
    // Game time is counted in turns, ten to the second: 30 seconds are 300 turns, and the turn
    // must be above that. Turn 300 does not save yet, turn 301 does, and the pending mark is then
    // cleared.
    gameModes.lastMode->turn = 300;
    main->Update();
    EXPECT_FALSE(Saw("save QUICK30"));
    gameModes.lastMode->turn = 301;
    main->Update();
    EXPECT_TRUE(Saw("save QUICK30"));
    EXPECT_FALSE(main->IsSavePending());
}

TEST_F(FrameworkMain, SaveNamesThatArePathsAreRefused) {
    for (const char* name : {"..", "a\\b", "../x", "c:x"}) {
        log.clear();
        auto main = Start([&](Framework::CStartOptions& o) {
            o.saveAfterSeconds = 0;
            o.saveAfterName = name;
        });
        main->SetRequest(CMain::RequestStartSinglePlayerMap);
        main->Update();
        for (const std::string& entry : log) {
            // With position 0, rfind can match at the very start and nowhere else, so this finds
            // an entry beginning with "save " whatever name follows.
            EXPECT_NE(entry.rfind("save ", 0), 0u) << name;
        }
        gameModes.environmentUp = false;
    }
}

TEST_F(FrameworkMain, DefaultMapIsFirstListedMatch) {
    // The setting is a folder and the beginning of a map name. "Development" is listed, and "gr"
    // is compared without regard to case: Desert does not fit, GREENHILLS does and is taken before
    // Grove, which would fit too.
    parts.defaultMap = "Development\\gr";
    parts.maps = {"Desert", "GREENHILLS", "Grove"};
    auto main = Start();
    EXPECT_TRUE(Saw("list Development"));
    EXPECT_EQ(main->GetStartOptions().startMap.mapName, "GREENHILLS");
}

}  // namespace

namespace {

// Counts what reaches the game mode and the video's end.
class FrameworkMainInput : public FrameworkMain {
protected:
    // ASSERT_NE needs a function returning void, and on failure it leaves this helper only; the
    // calling test goes on.
    void SetUpGame(std::unique_ptr<CMain>& main) {
        main->SetRequest(CMain::RequestStartSinglePlayerMap);
        main->Update();
        ASSERT_NE(main->GetGameMode(), nullptr);
    }
};

TEST_F(FrameworkMainInput, VideoEndsByClickOnlyInMainMenu) {
    struct Case {
        bool inGame;
        uint32_t eventId;
        uint32_t keyData;
        bool mouse;
        bool ends;
    };
    // In the menu a mouse button or a pressed key ends the video. In a game those go by without
    // effect, except key 27, which counts even with the shift bit set in its key data. Releasing a
    // key ends nothing.
    const Case cases[] = {
        {false, QN::EventButtonDown, 1, true, true},
        {true, QN::EventButtonDown, 1, true, false},
        {false, QN::EventKeyDown, 'A', false, true},
        {true, QN::EventKeyDown, 'A', false, false},
        {true, QN::EventKeyDown, 27 | QN::ModifierShift, false, true},
        {false, QN::EventKeyUp, 27, false, false},
    };
    for (const Case& c : cases) {
        gameModes.environmentUp = false;
        auto main = Start();
        if (c.inGame) {
            SetUpGame(main);
        }
        // The mark is set after the game has started, so that it is this event, and not the way
        // there, that meets a playing video.
        main->SetVideoPlaying(true);
        // The count belongs to the fixture and would otherwise add up over the rows; one event
        // must end the video once at most.
        parts.videoEnds = 0;
        if (c.mouse) {
            main->PostEvent(QN::CMouseEvent(c.eventId, c.keyData, 1, 10, 10, 0));
        } else {
            main->PostEvent(QN::CKeyEvent(c.eventId, c.keyData));
        }
        EXPECT_EQ(parts.videoEnds, c.ends ? 1 : 0) << c.inGame << " " << std::hex << c.eventId << " " << c.keyData;
    }
}

}  // namespace

namespace {

TEST_F(FrameworkMainInput, GuiConsumesKeysButMouseGoesOn) {
    auto main = Start();
    SetUpGame(main);
    // The GUI now claims whatever it is given. A claimed key stops there, while a mouse event is
    // passed on to the mode all the same.
    gui.consumes = true;
    log.clear();
    main->PostEvent(QN::CKeyEvent(QN::EventKeyDown, 'A'));
    EXPECT_FALSE(Saw("mode event"));
    // The check before this found no "mode event", so the one found next can only be the mouse's.
    main->PostEvent(QN::CMouseEvent(QN::EventButtonDown, 1, 1, 5, 5, 0));
    EXPECT_TRUE(Saw("mode event"));
    gui.consumes = false;
    log.clear();
    main->PostEvent(QN::CKeyEvent(QN::EventKeyDown, 'A'));
    EXPECT_TRUE(Saw("mode event"));
}

}  // namespace

namespace {

TEST(EScrScriptService, RunsTextsInTheApplicationState) {
    Framework::CEScrScriptService script;
    EScr::CLuaState* state = script.CreateState(nullptr, false);
    ASSERT_NE(state, nullptr);
    // The global Visits set inside Init is read by a later, separate text, which works only if all
    // three run in the same Lua state. A failing assert is a Lua error and makes DoString return
    // false.
    EXPECT_TRUE(script.RunText(state, "LuaMainMenu = { Init = function() Visits = 7 end }"));
    EXPECT_TRUE(script.RunText(state, "LuaMainMenu.Init()"));
    EXPECT_TRUE(EScr::DoString(state, "assert(Visits == 7)"));
    // A missing file runs nothing.
    EXPECT_TRUE(script.RunFile(state, "user\\script\\MainMenuUserScript.lua"));
    script.DestroyState(state);
    // A null state is answered with false instead of being used.
    EXPECT_FALSE(script.RunText(nullptr, "x = 1"));
}

}  // namespace

namespace {

TEST_F(FrameworkMain, ReplayPathsStayBelowTheDataFolder) {
    struct Case {
        const char* name;
        bool read;
    };
    // Folders are counted along the name: "A/../../X.RPL" goes down one and up two, so it would
    // end above the starting folder and is not read. A leading slash or a drive letter does not
    // stop the reading, and the name is passed on as it was given.
    const Case cases[] = {
        {"REPLAY_1.RPL", true},   {"SUB\\X.RPL", true},      {"/HOME/X.RPL", true},
        {"C:\\X.RPL", true},     {"..\\..\\X.RPL", false}, {"A/../../X.RPL", false},
    };
    for (const Case& c : cases) {
        log.clear();
        auto main = Start([&](Framework::CStartOptions& o) { o.replayName = c.name; });
        EXPECT_EQ(Saw(std::string("replay header ") + c.name), c.read) << c.name;
        // The fake never gives a header, so all rows end in the menu. The log entry, not the
        // state, tells a name that was read from one that was refused.
        EXPECT_EQ(main->GetState(), CMain::StateMainMenu) << c.name;
    }
}

}  // namespace

namespace {

// The main object with the real single-player mode over the null game logic.
TEST_F(FrameworkMain, SinglePlayerModeRunsTurnsAndSavesAfterGameTime) {
    // Declared before the main object so that it is destroyed after it; the main object's mode
    // comes from this provider.
    Framework::CGameModeProvider provider(Framework::CGameModeServices(), GGL::CNullGameLogic::Factory());
    services.gameModes = &provider;
    auto main = Start([](Framework::CStartOptions& o) {
        o.startMap.mapName = "HILLS";
        // With ten turns to the second, a step of 0.1 seconds makes about one turn a frame. One
        // second of game time is over after turn 10, so the save comes long before the hundred
        // frames that limit the loop.
        o.fixedUpdateStep = 0.1;
        o.saveAfterSeconds = 1;
        o.saveAfterName = "AFTERONE";
    });
    EXPECT_EQ(main->GetState(), CMain::StateSinglePlayer);
    ASSERT_NE(main->GetGameMode(), nullptr);
    int frames = 0;
    while (!Saw("save AFTERONE") && frames < 100) {
        main->Update();
        ++frames;
    }
    EXPECT_TRUE(Saw("save AFTERONE"));
    EXPECT_GT(main->GetGameMode()->GetCurrentTurn(), 10);
    EXPECT_LT(frames, 100);
    main->SetRequest(CMain::RequestLeaveGame);
    main->Update();
    EXPECT_EQ(main->GetGameMode(), nullptr);
    EXPECT_EQ(main->GetState(), CMain::StateMainMenu);
}

}  // namespace

namespace {

// A script function that asks the main object to quit, as the framework's
// script table does.
int LuaFunc_QuitForTest(lua_State*) {
    // A Lua function is a plain C function without access to the test's variables, so it finds the
    // main object through the instance pointer.
    CMain::GetInstance()->SetRequest(CMain::RequestQuit);
    return 0;
}

TEST_F(FrameworkMain, QuitAskedByScriptDuringFrameEndsLoopAfterIt) {
    // The real service gives the main object a real Lua state, where the fake gives null. It must
    // be put in before Start and outlive the main object, hence its place above it.
    Framework::CEScrScriptService realScript;
    services.script = &realScript;
    auto main = Start();
    EScr::CLuaState* state = main->GetScriptState();
    ASSERT_NE(state, nullptr);
    lua_register(state, "QuitForTest", LuaFunc_QuitForTest);
    bool quitBeforeFrameEnded = false;
    gui.onUpdate = [&] {
        realScript.RunText(state, "QuitForTest()");
        quitBeforeFrameEnded = parts.quitCode != -1;
    };
    int frames = 0;
    while (parts.quitCode == -1 && frames < 10) {
        main->Update();
        ++frames;
    }
    EXPECT_EQ(frames, 1);
    EXPECT_FALSE(quitBeforeFrameEnded);
    EXPECT_EQ(parts.quitCode, 0);
    EXPECT_EQ(main->GetRequest(), CMain::RequestNone);
}

TEST_F(FrameworkMain, ScriptRequestsLastOneOfFrameWins) {
    Framework::CEScrScriptService realScript;
    services.script = &realScript;
    auto main = Start();
    EScr::CLuaState* state = main->GetScriptState();
    ASSERT_NE(state, nullptr);
    // Both calls happen in one frame, and there is room for a single request, so ExitGame replaces
    // the one set by StartMap before either is carried out. The map name, however, is written to
    // the start options at once and stays.
    gui.onUpdate = [&] { realScript.RunText(state, "Framework.StartMap('HILLS', 0, '') Framework.ExitGame()"); };
    main->Update();
    EXPECT_EQ(parts.quitCode, 0);
    EXPECT_EQ(main->GetState(), CMain::StateMainMenu);
    EXPECT_FALSE(Saw("mode start maps\\HILLS"));
    // The map named by the script stays the start map.
    EXPECT_EQ(main->GetStartOptions().startMap.mapName, "HILLS");
    // An empty name requests nothing.
    EXPECT_TRUE(realScript.RunText(state, "Framework.StartMap('', 0, '') Framework.LoadGame()"));
    // StartMap with an empty name and LoadGame without a name both leave the request at
    // RequestNone.
    EXPECT_EQ(main->GetRequest(), CMain::RequestNone);
    EXPECT_TRUE(realScript.RunText(state, "Framework.StartMap('Grove', 1, 'Saga')"));
    EXPECT_EQ(main->GetRequest(), CMain::RequestStartSinglePlayerMap);
    EXPECT_EQ(main->GetStartOptions().startMap.campaignName, "Saga");
    EXPECT_EQ(main->GetStartOptions().startMap.mapType, 1);
    // The application state has no "Game" table.
    EXPECT_TRUE(EScr::DoString(state, "assert(Game == nil and type(Framework.GetMapNames) == 'function')"));
}

TEST_F(FrameworkMain, ScriptSpeedChangesPostOnlyChanges) {
    auto main = Start();
    main->SetRequest(CMain::RequestStartSinglePlayerMap);
    main->Update();
    ASSERT_NE(gameModes.lastMode, nullptr);
    EScr::CLuaState* state = EScr::CreateLuaState(nullptr, false);
    // Registered with true, the state gets the "Game" table, which the main object's own state
    // does not have. The functions act on the running mode even though this state was made apart
    // from the main object.
    Framework::RegisterFrameworkScriptTables(state, true);
    // Below 1.0 the speed changes by 0.05, from 1.0 up by 0.5, and slowing down stops at 0.05. A
    // set factor is held between 0 and 20, so 25 becomes 20 and -3 becomes 0. A call that leaves
    // the speed as it was, such as 25 when it is already 20, must not post a command.
    const struct {
        double before;
        const char* call;
        double after;
        bool posted;
    } rows[] = {
        {0.05, "Game.GameTimeSlowDown()", 0.05, false},
        {0.04, "Game.GameTimeSlowDown()", 0.04, false},
        {0.95, "Game.GameTimeSpeedUp()", 0.95 + static_cast<double>(0.05f), true},
        {1.0, "Game.GameTimeSpeedUp()", 1.5, true},
        {1.5, "Game.GameTimeSlowDown()", 1.0, true},
        {1.0, "Game.GameTimeSetFactor(25)", 20.0, true},
        {1.0, "Game.GameTimeSetFactor(-3)", 0.0, true},
        {20.0, "Game.GameTimeSetFactor(25)", 20.0, false},
        {3.0, "Game.GameTimeReset()", 1.0, true},
        {1.0, "Game.GameTimeReset()", 1.0, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.call);
        gameModes.lastMode->speed = row.before;
        log.clear();
        EXPECT_TRUE(EScr::DoString(state, row.call));
        EXPECT_DOUBLE_EQ(gameModes.lastMode->speed, row.after);
        // The exact count matters: one speed command for a change, and nothing at all otherwise.
        EXPECT_EQ(log.size(), row.posted ? 1u : 0u);
    }
    // From 0.95 up twice: 1.0 as double arithmetic gives it, then 1.5.
    gameModes.lastMode->speed = 0.95;
    EXPECT_TRUE(EScr::DoString(state, "Game.GameTimeSpeedUp() Game.GameTimeSpeedUp()"));
    // The small step is a float, whose value as a double is slightly above 0.05. 0.95 thus becomes
    // a hair more than 1.0, enough for the next step to be 0.5, and the tiny excess needs the
    // tolerance.
    EXPECT_NEAR(gameModes.lastMode->speed, 1.5, 1e-6);
    EXPECT_TRUE(EScr::DoString(state, "assert(Game.GameTimeGetFactor() > 1.49)"));
    EScr::CloseLuaState(state);
}

}  // namespace

namespace {

TEST_F(FrameworkMain, ScriptGameFunctionsReachTheMode) {
    QNTest::TempDir folder;
    const std::string shots = (folder.Path() / "Shots").string();
    // The folder is named but not made; creating it is left to the script's screenshot call.
    parts.SetScreenshotFolder(shots);
    auto main = Start();
    main->SetRequest(CMain::RequestStartSinglePlayerMap);
    main->Update();
    // The pointer stays good to the end of the test because the game is never left.
    FakeMode* mode = gameModes.lastMode;
    ASSERT_NE(mode, nullptr);
    EScr::CLuaState* state = EScr::CreateLuaState(nullptr, false);
    Framework::RegisterFrameworkScriptTables(state, true);
    mode->time = 2.5;
    // The argument 0 switches off, -1 turns the present value round, and 1 or 3 switch on. The
    // rows build on each other: after 0 the GUI is hidden, the first -1 shows it and the second
    // hides it again. GUI and statistics must not influence one another.
    const struct {
        const char* call;
        bool gui;
        bool statistics;
    } flags[] = {
        {"Game.GUIActivate(0)", false, false},  {"Game.GUIActivate(-1)", true, false},
        {"Game.GUIActivate(-1)", false, false}, {"Game.GUIActivate(3)", true, false},
        {"Game.ShowFPS(1)", true, true},        {"Game.ShowFPS(-1)", true, false},
        {"Game.ShowFPS(0)", true, false},
    };
    for (const auto& row : flags) {
        SCOPED_TRACE(row.call);
        EXPECT_TRUE(EScr::DoString(state, row.call));
        EXPECT_EQ(mode->showGui, row.gui);
        EXPECT_EQ(mode->showStatistics, row.statistics);
    }
    log.clear();
    // The mode's 2.5 seconds come back to the script as 2500 milliseconds.
    EXPECT_TRUE(EScr::DoString(state, "assert(Game.RealTimeGetMs() == 2500) Game.Escape() Game.DbgDumpLoopCounters() "
                                      "Game.ShowTriggerDlg() Game.SaveScreenShot()"));
    EXPECT_TRUE(Saw("command " + std::to_string(Framework::EventIdEscape)));
    EXPECT_TRUE(Saw("dump counters"));
    EXPECT_TRUE(Saw("show debug view"));
    // The first picture in a folder without any gets number 1, padded to five digits. The fake
    // mode writes no file, so the path in the log is what can be checked.
    EXPECT_TRUE(Saw("screenshot " + shots + "\\K3V00001.bmp"));
    EXPECT_TRUE(std::filesystem::is_directory(shots));
    EXPECT_TRUE(EScr::DoString(state, "assert(Game.IsMapDebugSet() == false and Game.IsDebugVersion() == 0)"));
    // The setting is looked up when the function is called, so adding it now changes the answer in
    // the same Lua state from false to true.
    parts.dwords["MapDebug"] = 1;
    EXPECT_TRUE(EScr::DoString(state, "assert(Game.IsMapDebugSet() == true)"));
    EScr::CloseLuaState(state);
}

}  // namespace

namespace {

// "Framework.DbgCppException" asks for a fatal error; it is thrown after the
// frame, outside every script call, and only once.
TEST_F(FrameworkMain, ErrorAskedDuringFrameIsThrownAfterIt) {
    auto main = Start();
    main->ThrowAfterFrame("Debug error");
    try {
        main->Update();
        // Reached when Update returns normally, which would mean that the requested error was
        // lost.
        ADD_FAILURE() << "nothing was thrown";
    } catch (const QN::CMessageException& exception) {
        EXPECT_STREQ(exception.Message(), "Debug error");
    }
    // The second frame must pass quietly, which shows that the request was cleared when it was
    // thrown.
    EXPECT_NO_THROW(main->Update());
}

}  // namespace
