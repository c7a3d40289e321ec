// The multiplayer network behind the framework's network service, the game's
// texts by key, and a headless start whose menu sees the network's tables.
#include "GameRun.h"

#include "Main/GameModes/GameModeEvents.h"
#include "Main/Services/ENetworkXService.h"
#include "Main/Services/GameTexts.h"
#include "core/FileSystemMgr.h"
#include "logic/interfaces/CommandEvents.h"
#include "net/EventBase.h"
#include "net/GUID.h"
#include "net/NetworkContext.h"
#include "net/StartUpData.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The online half: records what reaches it.
class CRecordingOnline : public Framework::INetworkService {
public:
    // Only the language is noted; the other two arguments are ignored.
    void CreateApplicationInfo(const char* language, const char*, const char*) override { calls += "info:" + std::string(language) + ";"; }
    void SetOnlineConfigFolder(const char* folder) override { calls += "folder:" + std::string(folder) + ";"; }
    void DestroyApplicationInfo() override { calls += "destroy;"; }
    // The start-up data belongs to the network service. If one of these three calls were passed
    // on, its entry would break the exact comparison of the call list.
    void CreateStartUpData() override { calls += "WRONG;"; }
    void SetStartUpFolders(const char*, const char*) override { calls += "WRONG;"; }
    void DestroyStartUpData() override { calls += "WRONG;"; }
    void UpdateOnlineManager() override { calls += "update;"; }
    // Setting a state and taking it away leave different entries, so the test can tell that the
    // null is passed on too.
    void SetMenuLuaState(EScr::CLuaState* state) override { calls += state ? "menu;" : "menu-null;"; }
    void SetGameLuaState(EScr::CLuaState* state) override { calls += state ? "game;" : "game-null;"; }

    // The calls in order, each ended by a semicolon; one string comparison checks their order,
    // their number and the noted arguments.
    std::string calls;
};

// Walks through the service's life in order: application info, start-up data and folders, the two
// Lua states, then everything taken down again in reverse.
TEST(ENetworkXService, KeepsTheStartUpDataAndPassesTheOnlineCallsOn) {
    CRecordingOnline online;
    Framework::CENetworkXService service(online);
    service.CreateApplicationInfo("en", "1.0", "Game");
    service.SetOnlineConfigFolder("/tmp/online");
    service.CreateStartUpData();
    // Points to data that the service's CreateStartUpData made; it must not be used after
    // DestroyStartUpData, when the getter answers null again.
    ENetworkX::CStartUpData* data = ENetworkX::GetStartUpData();
    ASSERT_NE(data, nullptr);
    service.SetStartUpFolders("/u/Temp/Logs/Pellix", "/u/Data");
    EXPECT_EQ(data->GetNetworkLogFolder(), "/u/Temp/Logs/Pellix");
    EXPECT_EQ(data->GetUserDataFolder(), "/u/Data");

    // Peers may send the game's commands and the game-mode events, and nothing else of the game.
    const ENetworkX::CEventClassFilter& filter = data->GetEventClassFilter();
    EXPECT_TRUE(filter.Admits(GGL::GetCommandClassId(0x11003)));
    EXPECT_TRUE(filter.Admits(GGL::GetCommandClassId(GGL::LastCommandId)));
    EXPECT_TRUE(filter.Admits(Framework::CEventGameSpeed::ClassId));
    EXPECT_TRUE(filter.Admits(QN::CEvent::ClassId));
    EXPECT_TRUE(filter.Admits(ENetworkX::CEventBase::ClassId));
    // Belonging to the network library is not enough: CGUID is no event and is refused, while the
    // event base class above is admitted.
    EXPECT_FALSE(filter.Admits(ENetworkX::CGUID::ClassId));
    EXPECT_FALSE(filter.Admits(0x7E57C1A5));

    EScr::CLuaState* menu = EScr::CreateLuaState(nullptr, false);
    EScr::CLuaState* game = EScr::CreateLuaState(nullptr, false);
    service.SetMenuLuaState(menu);
    service.SetGameLuaState(game);
    // Index 0 is the menu's state and index 1 the game's.
    EXPECT_TRUE(ENetworkX::GetLuaCallbackSink()->HasState(0));
    EXPECT_TRUE(ENetworkX::GetLuaCallbackSink()->HasState(1));
    // The script can read the constant because SetGameLuaState has put the network tables into the
    // state.
    EXPECT_TRUE(EScr::DoString(game, "value = XNetworkConstants.StateGameStarting"));
    lua_getglobal(game, "value");
    EXPECT_EQ(lua_tonumber(game, -1), 3.0);
    // Takes the value off again, so that the Lua stack is left as it was.
    lua_pop(game, 1);
    service.SetGameLuaState(nullptr);
    EXPECT_FALSE(ENetworkX::GetLuaCallbackSink()->HasState(1));
    service.UpdateOnlineManager();
    service.SetMenuLuaState(nullptr);
    service.DestroyStartUpData();
    service.DestroyApplicationInfo();
    EXPECT_EQ(ENetworkX::GetStartUpData(), nullptr);
    // The three start-up data calls leave no entry. The comparison stands before the last
    // SetMenuLuaState, which would add another "menu;".
    EXPECT_EQ(online.calls, "info:en;folder:/tmp/online;menu;game;game-null;update;menu-null;destroy;");
    // Without start-up data the states go to the online half only.
    service.SetMenuLuaState(menu);
    // The test created both states and closes them itself, after the last call that hands one to
    // the service.
    EScr::CloseLuaState(game);
    EScr::CloseLuaState(menu);
}

// The game mode reaches the session's manager while it exists, in the game's
// environment; destroying the start-up data ends it.
TEST(ENetworkXService, AnswersTheManagerThatExists) {
    CRecordingOnline online;
    Framework::CENetworkXService service(online);
    EXPECT_EQ(service.GetNetworkManager(), nullptr);
    service.CreateStartUpData();
    ENetworkX::CNetworkConfigurationData configuration;
    // The context gets the address of a local object, so it is set back to null before the test
    // ends. Configuration and handler factory are both in place before the manager is created.
    ENetworkX::GetNetworkContext().SetConfiguration(&configuration);
    // A handler whose library never starts, so that no real port is opened.
    ENetworkX::GetNetworkContext().SetHandlerFactory([] { return std::unique_ptr<ENetworkX::INetworkHandler>(); });
    ENetworkX::CreateNetworkManager();
    ENetworkX::CNetworkManager* session = ENetworkX::GetNetworkManager();
    ASSERT_NE(session, nullptr);
    Framework::INetworkManager* manager = service.GetNetworkManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->IsClosed());
    // The manager exists and is open, but this alone does not allow a game tick.
    EXPECT_FALSE(manager->CanRunNextGameTick()) << "no game runs";
    // No session starts, as host or client.
    EXPECT_FALSE(session->StartNetwork());
    // The first attempt ran as host; clearing the flag makes the second one run as client. Both
    // fail because the factory gives no handler.
    ENetworkX::GetStartUpData()->SetServerFlag(false);
    EXPECT_FALSE(session->StartNetwork());
    // Ends the session's manager as well, so neither session nor manager may be used from here on.
    service.DestroyStartUpData();
    EXPECT_EQ(ENetworkX::GetNetworkManager(), nullptr);
    EXPECT_EQ(service.GetNetworkManager(), nullptr);
    ENetworkX::GetNetworkContext().SetConfiguration(nullptr);
    ENetworkX::GetNetworkContext().SetHandlerFactory(nullptr);
}

// The German file has only one of the two keys, so the second shows the fallback to English. The
// first is in both files and must come out in German.
TEST(GameTexts, KeysOfTheGamesLanguageFallBackToEnglishAndUnknownKeysAreNull) {
    QNTest::TempDir texts;
    texts.WriteFile("text/de/InGame/NetworkBasics.xml",
                    "<root><string id=\"NameUnknownUser\">&lt;UNBEKANNT&gt;</string></root>");
    texts.WriteFile("text/en/InGame/NetworkBasics.xml",
                    "<root><string id=\"NameUnknownUser\">&lt;UNKNOWN&gt;</string>"
                    "<string id=\"MessageKickedByHost\">Removed by the host.</string></root>");
    QN::CFileSystemMgr* files = QN::CFileSystemMgr::CreateInstance();
    // Drops the directories known so far, so that texts can only come from the temporary folder.
    files->RemoveAll();
    files->AddDirectory(texts.Path().string().c_str(), false, {});
    Framework::SetGameTextLanguage("de");
    EXPECT_STREQ(QN::GetText("NetworkBasics/NameUnknownUser"), "<UNBEKANNT>");
    // The file part is in lower case here although the file is NetworkBasics.xml: its case does
    // not matter.
    EXPECT_STREQ(QN::GetText("networkbasics/MessageKickedByHost"), "Removed by the host.");
    EXPECT_EQ(QN::GetText("NetworkBasics/NoSuchKey"), nullptr);
    EXPECT_EQ(QN::GetText(nullptr), nullptr);
    // Loaded once: the files may go.
    QN::CFileSystemMgr::DestroyInstance();
    EXPECT_STREQ(QN::GetText("NetworkBasics/NameUnknownUser"), "<UNBEKANNT>");
}

TEST(ENetworkXServiceRun, TheMainMenuSeesTheNetworkTables) {
    QNTest::CGameRun run;
    // The line joins the value of a constant with two type names, so "NetworkCheck 4 table
    // function" proves all three at once. Without the constants table the script would fail before
    // it writes anything.
    run.WriteScript("MainMenuUserScript.lua",
                    "Script.Debug_DumpVariables('NetworkCheck ' .. XNetworkConstants.StateGameStarted .. ' ' .. "
                    "type(XNetwork) .. ' ' .. type(MPMenu_ApplicationAccess_GetGlobalValue))\n");
    run.Run({"-AUTOSHUTDOWN:2"}, 120.0);
    const std::string log = run.Log();
    EXPECT_NE(log.find("NetworkCheck 4 table function"), std::string::npos) << log;
    // This message must not appear: the network has to be there before the menu's script runs.
    EXPECT_EQ(log.find("network and online session is not there yet"), std::string::npos) << log;
    EXPECT_NE(log.find("The program is exiting correctly"), std::string::npos) << log;
}

}  // namespace
