/*
 * Takes the online manager through its states, from 1 (ready) to 5 (lobby started) and -1 (error),
 * mostly with a client whose steps succeed without a network, and checks what other code sees of
 * it through the access interface, the network session and the Lua callbacks. The manager, the
 * application information and the callback sink are single objects reached through free functions.
 * The sink lives and dies with the application information, and the manager takes its client from
 * the factory when it is created, so the factory is set before CreateManager.
 */
#include "FakeStringTable.h"
#include "net/NetScriptState.h"
#include "net/OnlineSessionAccess.h"

#include "net/vexlink/AccessInterface.h"
#include "net/vexlink/ApplicationInfo.h"
#include "net/vexlink/GameServiceClient.h"
#include "net/vexlink/LuaCallbackSink.h"
#include "net/vexlink/Manager.h"
#include "online/ConfigFile.h"
#include "script/LuaCompat.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ENetworkVexlink;
using NetTest::CScriptState;

// A client whose steps succeed and whose pumps the test counts.
class CStepClient : public CGameServiceClientClass {
public:
    bool ConnectRouter() override { return true; }
    bool LogIn() override { return true; }
    bool StartLobby() override { return true; }
    bool KickPlayer(const char* name, const char* reason) override {
        kicked = std::string(name) + "/" + reason;
        return true;
    }
    void SetMatchState(int32_t state) { m_matchState = state; }
    void SetLobby(int32_t lobbyState, int32_t group, int32_t server) {
        m_lobbyState = lobbyState;
        m_currentGroupId = group;
        m_currentLobbyServerId = server;
    }
    void AddUser(const char* name, int32_t group, int32_t server) {
        CUserRecord user;
        user.name = name;
        user.lobbyId = group;
        user.lobbyServerId = server;
        m_users.push_back(user);
    }

    // Static, so a test can read it without reaching into the client. It keeps its value from test
    // to test, so a test should expect a text that no earlier one left behind.
    static inline std::string kicked;
};

CGameServiceClientClass* MakeStepClient() {
    return new CStepClient;
}

// The application information with a configuration folder of the test, and
// the manager's client replaced by a test client when asked.
class ManagerTest : public testing::Test {
protected:
    void SetUp() override {
        CreateApplicationInfo("en", "1.0", "Ashgrove");
        GetApplicationInfo()->SetConfigFolder(m_folder.Path().string().c_str());
    }
    // Also runs after tests that have already destroyed the manager or the application
    // information, so both calls have to accept that there is none.
    void TearDown() override {
        DestroyManager();
        SetClientFactory(nullptr);
        DestroyApplicationInfo();
    }

    CManager& CreateWithStepClient() {
        SetClientFactory(&MakeStepClient);
        CreateManager();
        return *GetManager();
    }
    // The cast holds only for a manager made by CreateWithStepClient; other factories give another
    // class or null.
    CStepClient& Client() { return *static_cast<CStepClient*>(GetManager()->GetClient()); }

    // Takes the manager through its steps up to `state` (1 to 5).
    void ReachState(int32_t state) {
        // The steps add up: creation gives 1, the connect 2, the start 3. No call leads to 4;
        // there the client is set to log-in state 5 and the next Update takes it over. The last
        // check catches a step that succeeded but left another state.
        CManager& manager = CreateWithStepClient();
        if (state >= 2)
            ASSERT_TRUE(manager.LogInConnect());
        if (state >= 3)
            ASSERT_TRUE(manager.LogInStart());
        if (state >= 4) {
            Client().SetLogInState(5);
            manager.Update();
        }
        if (state >= 5)
            ASSERT_TRUE(manager.LobbyStart());
        ASSERT_EQ(manager.GetState(), state);
    }

    QNTest::TempDir m_folder;
};

TEST_F(ManagerTest, CreatingTwiceKeepsTheFirstReadyManager) {
    CreateManager();
    CManager* first = GetManager();
    ASSERT_NE(first, nullptr);
    CreateManager();
    EXPECT_EQ(GetManager(), first);
    EXPECT_EQ(first->GetState(), CManager::StateReady);
    EXPECT_NE(first->GetClient(), nullptr);
    EXPECT_NE(GetAccessInterfaceHandler(), nullptr);
    DestroyManager();
    EXPECT_FALSE(DoesManagerExist());
    EXPECT_EQ(GetAccessInterfaceHandler(), nullptr);
    DestroyManager();  // none: nothing
}

TEST_F(ManagerTest, TheManagerReadsConfigIniOfTheConfigurationFolder) {
    m_folder.WriteFile("config.ini", "[Servers]\nRouterIP0=router.test\nRouterPort0=41000\n");
    CreateManager();
    // The default passed is 40000, so 41000 can only come from the file. After the manager is gone
    // the same call gives 0: with no file open, not even the default is returned.
    EXPECT_EQ(ConfigFileGetValue("Servers", "RouterPort0", 40000), 41000);
    DestroyManager();
    EXPECT_EQ(ConfigFileGetValue("Servers", "RouterPort0", 40000), 0);  // closed with the manager
}

TEST_F(ManagerTest, AManagerMarkedToGoExistsUntilTheNextUpdate) {
    CreateManager();
    GetManager()->DestroySoon();
    EXPECT_TRUE(DoesManagerExist());
    GetManager()->Update();
    EXPECT_FALSE(DoesManagerExist());
}

TEST_F(ManagerTest, DestroyingFromInsideACallbackWaitsForTheNextUpdate) {
    CScriptState menu;
    lua_register(menu.Get(), "DestroyOnlineManager", [](lua_State*) {
        // This runs inside the manager's own OnConnectionLost. Deleting the manager at once would
        // pull it away under that method, so the destruction is put off and the next Update
        // carries it out, with the error state still readable in between.
        DestroyManager();
        return 0;
    });
    menu.Run("function MPMenu_ApplicationCallback_LostVexlinkConnection(text, n) DestroyOnlineManager() end");
    GetLuaCallbackSink()->SetLuaState(CLuaCallbackSink::MenuState, menu);
    CreateManager();
    GetManager()->OnConnectionLost();
    ASSERT_TRUE(DoesManagerExist());
    EXPECT_EQ(GetManager()->GetState(), CManager::StateError);
    GetManager()->Update();
    EXPECT_FALSE(DoesManagerExist());
    // The sink lives until TearDown, longer than `menu`, so the state is taken out before the
    // script state closes.
    GetLuaCallbackSink()->SetLuaState(CLuaCallbackSink::MenuState, nullptr);
}

TEST_F(ManagerTest, AStepInTheWrongStateIsAnError) {
    CreateWithStepClient();
    // LogInStart needs state 2 and the manager is in 1. The error then sticks: the connect, which
    // state 1 would have allowed, now fails as well.
    EXPECT_FALSE(GetManager()->LogInStart());
    EXPECT_EQ(GetManager()->GetState(), CManager::StateError);
    EXPECT_FALSE(GetManager()->LogInConnect());
    EXPECT_FALSE(GetManager()->LobbyStart());
    EXPECT_EQ(GetManager()->GetState(), CManager::StateError);
}

TEST_F(ManagerTest, WithoutTheServiceStepsTheConnectFails) {
    CreateManager();  // the service client, whose router connection is not there yet
    EXPECT_FALSE(GetManager()->LogInConnect());
    EXPECT_EQ(GetManager()->GetState(), CManager::StateError);
}

TEST_F(ManagerTest, WithoutMemoryForTheClientTheConnectFails) {
    // A null client does not stop the creation: the manager still reports ready, and the lack
    // shows at the first step. KickPlayer answers false in place of using the null pointer.
    SetClientFactory([]() -> CGameServiceClientClass* { return nullptr; });
    CreateManager();
    EXPECT_EQ(GetManager()->GetState(), CManager::StateReady);
    EXPECT_FALSE(GetManager()->LogInConnect());
    EXPECT_EQ(GetManager()->GetState(), CManager::StateError);
    EXPECT_FALSE(GetManager()->KickPlayer("someone", "reason"));
}

TEST_F(ManagerTest, LoggingInFollowsTheClientsLogInState) {
    ReachState(3);
    // 4 is not yet the end of the client's log-in, so the manager stays in 3; 5 would move it on
    // to 4, and -1 moves it to the error state.
    Client().SetLogInState(4);
    GetManager()->Update();
    EXPECT_EQ(GetManager()->GetState(), 3);
    Client().SetLogInState(-1);
    GetManager()->Update();
    EXPECT_EQ(GetManager()->GetState(), CManager::StateError);
}

TEST_F(ManagerTest, TheStateFollowsTheLogInOnlyWhileLoggingIn) {
    ReachState(2);
    Client().SetLogInState(-1);
    GetManager()->Update();
    EXPECT_EQ(GetManager()->GetState(), 2);
}

TEST_F(ManagerTest, KickPlayerGoesToTheClient) {
    ReachState(5);
    EXPECT_TRUE(GetManager()->KickPlayer("Ada", "left"));
    EXPECT_EQ(CStepClient::kicked, "Ada/left");
}

// The network session reaches the online session through the manager while
// the application information lives; before and after, there is none.
TEST_F(ManagerTest, TheNetworkSessionReachesTheManagerThroughTheApplicationInformation) {
    // SetUp has already made the application information, so the two false answers here come from
    // the missing manager alone.
    ENetworkX::IOnlineSessionAccess& access = ENetworkX::GetOnlineSessionAccess();
    EXPECT_FALSE(access.Exists());
    EXPECT_FALSE(access.KickPlayer("Ada", "left"));
    ReachState(5);
    EXPECT_TRUE(ENetworkX::GetOnlineSessionAccess().Exists());
    EXPECT_TRUE(ENetworkX::GetOnlineSessionAccess().KickPlayer("Bob", "kicked"));
    EXPECT_EQ(CStepClient::kicked, "Bob/kicked");
    DestroyManager();
    DestroyApplicationInfo();
    EXPECT_FALSE(ENetworkX::GetOnlineSessionAccess().Exists());
    EXPECT_FALSE(ENetworkX::GetOnlineSessionAccess().KickPlayer("Bob", "kicked"));
}

class AccessInterfaceStateTest : public ManagerTest, public testing::WithParamInterface<int32_t> {};

TEST_P(AccessInterfaceStateTest, LogInStartedFromState2AndErrorOnlyInMinus1) {
    const int32_t state = GetParam();
    // ReachState cannot lead to the error state, so it is set by hand from state 1. A log-in
    // counts as started once the router is connected (2), and an error counts as not started.
    if (state == -1) {
        ReachState(1);
        GetManager()->SetError();
    } else {
        ReachState(state);
    }
    CAccessInterface* access = GetAccessInterfaceHandler();
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->IsLogInStarted(), state >= 2);
    EXPECT_EQ(access->IsError(), state == -1);
}

INSTANTIATE_TEST_SUITE_P(States, AccessInterfaceStateTest, testing::Values(-1, 1, 2, 3, 4, 5));

TEST_F(ManagerTest, TheAccessInterfaceTellsAMatchAndTheAccountName) {
    // In the raw string the doubled backslashes reach Lua as they stand, and Lua turns them into
    // single ones, so the path compared has one backslash between its parts.
    CScriptState menu(R"(
        function MPMenu_ApplicationAccess_GetGlobalString(path)
            if path == "Config\\Vexlink\\Account" then return "Ada" end
        end)");
    GetLuaCallbackSink()->SetLuaState(CLuaCallbackSink::MenuState, menu);
    ReachState(5);
    CAccessInterface* access = GetAccessInterfaceHandler();
    EXPECT_FALSE(access->IsInMatch());
    Client().SetMatchState(1);
    EXPECT_TRUE(access->IsInMatch());
    EXPECT_EQ(access->GetAccountName(), "Ada");
    // The name is asked of the menu script at each call and not kept, so without the menu state it
    // becomes empty.
    GetLuaCallbackSink()->SetLuaState(CLuaCallbackSink::MenuState, nullptr);
    EXPECT_EQ(access->GetAccountName(), "");
}

TEST_F(ManagerTest, TheStateTextShowsOnlyWhileTheDebugTextIsOn) {
    ReachState(5);
    std::string text = "old";
    GetManager()->GetStateText(text);
    EXPECT_EQ(text, "");
    GetManager()->ToggleDebugText();
    // The player list holds those whose group and server both match the current ones: Ada and Bob
    // are in group 12 on server 3, while Elsewhere is in 11 and is left out. The closing pair puts
    // the server first, (3,12). Keys missing from the table below appear as themselves.
    Client().SetLobby(7, 12, 3);
    Client().AddUser("Ada", 12, 3);
    Client().AddUser("Elsewhere", 11, 3);
    Client().AddUser("Bob", 12, 3);
    VexlinkTest::CFakeStringTable tables({{"NetworkVexlink/MessageVexlinkName", "Vexlink"},
                                          {"NetworkVexlink/MessageLogInState", "Log-in"},
                                          {"NetworkVexlink/DebugLogInStateLoggedIn", "logged in"},
                                          {"NetworkVexlink/MessageUser", "Players"}});
    ASSERT_TRUE(GetAccessInterfaceHandler()->GetStateText(text));
    EXPECT_EQ(text,
              "Vexlink - Log-in: logged in - NetworkVexlink/MessageLobbyState: "
              "NetworkVexlink/DebugLobbyStateInRoom - Players: Ada Bob - (3,12)");
    GetManager()->ToggleDebugText();
    GetManager()->GetStateText(text);
    EXPECT_EQ(text, "");
}

TEST_F(ManagerTest, TheStateTextWithoutAClientSaysSo) {
    SetClientFactory([]() -> CGameServiceClientClass* { return nullptr; });
    CreateManager();
    GetManager()->ToggleDebugText();
    std::string text;
    GetManager()->GetStateText(text);
    EXPECT_EQ(text, "NetworkVexlink/MessageVexlinkName - NetworkVexlink/MessageModuleNotExisting");
}

TEST_F(ManagerTest, ALostConnectionWithOnlyTheMenuStateCallsOnlyTheMenu) {
    CScriptState menu(R"(
        function MPMenu_ApplicationCallback_LostVexlinkConnection(text, n) menuText = text menuN = n end
        function MPGame_ApplicationCallback_LostVexlinkConnection(text, n) gameText = text end)");
    GetLuaCallbackSink()->SetLuaState(CLuaCallbackSink::MenuState, menu);
    ReachState(5);
    GetManager()->OnConnectionLost();
    EXPECT_EQ(menu.Text("menuText"), LostConnectionFallbackText);
    EXPECT_EQ(menu.Number("menuN"), 0.0);
    EXPECT_EQ(menu.Text("gameText"), "<none>");
    EXPECT_EQ(GetManager()->GetState(), CManager::StateError);
    GetLuaCallbackSink()->SetLuaState(CLuaCallbackSink::MenuState, nullptr);
}

TEST_F(ManagerTest, ALostConnectionUsesTheKeysTextInBothStates) {
    CScriptState menu("function MPMenu_ApplicationCallback_LostVexlinkConnection(text, n) seen = text end");
    CScriptState game("function MPGame_ApplicationCallback_LostVexlinkConnection(text, n) seen = text end");
    GetLuaCallbackSink()->SetLuaState(CLuaCallbackSink::MenuState, menu);
    GetLuaCallbackSink()->SetLuaState(CLuaCallbackSink::GameState, game);
    VexlinkTest::CFakeStringTable tables({{"NetworkVexlink/ErrorLostConnectionToVexlink", "Lost."}});
    CreateManager();
    GetManager()->OnConnectionLost();
    EXPECT_EQ(menu.Text("seen"), "Lost.");
    EXPECT_EQ(game.Text("seen"), "Lost.");
    GetLuaCallbackSink()->SetLuaState(CLuaCallbackSink::MenuState, nullptr);
    GetLuaCallbackSink()->SetLuaState(CLuaCallbackSink::GameState, nullptr);
}

TEST_F(ManagerTest, TheApplicationInformationKeepsItsTextsAndTheSink) {
    CApplicationInfo* info = GetApplicationInfo();
    CreateApplicationInfo("de", "2.0", "Other");  // exists: nothing
    EXPECT_EQ(GetApplicationInfo(), info);
    EXPECT_EQ(info->GetLanguage(), "en");
    EXPECT_EQ(info->GetVersion(), "1.0");
    EXPECT_EQ(info->GetGameName(), "Ashgrove");
    EXPECT_NE(GetLuaCallbackSink(), nullptr);
    DestroyApplicationInfo();
    EXPECT_EQ(GetLuaCallbackSink(), nullptr);
    // Null texts are accepted and read back as empty ones.
    CreateApplicationInfo(nullptr, nullptr, nullptr);
    EXPECT_EQ(GetApplicationInfo()->GetLanguage(), "");
}

// The scripts' password reader, as the script table registers it.
int AnswerPassword(lua_State* L) {
    lua_pushstring(L, "secret");
    return 1;
}

TEST(VexlinkLuaCallbackSink, GameScriptsCannotReadThePassword) {
    // Linked last, so that it is registered after the table's own reader.
    EScr::CLuaFunctionEntry* last = XNetworkVexlinkFunctionList();
    while (last && last->next)
        last = last->next;
    // Refers to the pointer that ends the list: the last entry's `next`, or the head when the list
    // is empty. Writing null through it later unlinks the new entry in either case.
    EScr::CLuaFunctionEntry*& tail = last ? last->next : XNetworkVexlinkFunctionList();
    EScr::CLuaFunctionEntry entry(tail, "XNetworkVexlink", "User_GetPassword", &AnswerPassword);
    CScriptState menu;
    CScriptState game;
    CLuaCallbackSink sink;
    sink.SetLuaState(0, menu);
    sink.SetLuaState(1, game);
    // Both states registered their functions in SetLuaState, so the entry is no longer needed. It
    // lives on the stack and must not stay in a list that outlives the test.
    tail = nullptr;
    menu.Run("menuPassword = XNetworkVexlink.User_GetPassword()");
    // select('#', ...) counts the returned values, so 0 means that the game gets nothing at all,
    // not even a nil.
    game.Run("gameCount = select('#', XNetworkVexlink.User_GetPassword())");
    EXPECT_EQ(menu.Text("menuPassword"), "secret");
    EXPECT_EQ(game.Number("gameCount"), 0.0);
}

TEST(VexlinkLuaCallbackSink, CallsRunOnlyInASetState) {
    CScriptState menu(R"(
        function Note(text, n) noted = text .. n end
        function Two(a, b) two = a .. b end
        function Three(text, a, b) three = text .. a .. b end
        function Read(text) return text .. "!" end
        function Count(text) return 7.9 end)");
    CLuaCallbackSink sink;
    EXPECT_FALSE(sink.CallFunctionStringNumber(0, "Note", "a", 1));
    EXPECT_FALSE(sink.CallFunction2Strings(0, "Two", "a", "b"));
    EXPECT_FALSE(sink.CallFunctionStringNumberNumber(1, "Three", "a", 1, 2));
    // The two returning calls differ when no state is set: the string call leaves the caller's
    // buffer as it was, while the number call resets its result to 0, here from 5.
    char buffer[4] = "old";
    EXPECT_FALSE(sink.CallFunctionStringReturningString(0, "Read", "x", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "old");
    int32_t count = 5;
    EXPECT_FALSE(sink.CallFunctionStringReturningInt(0, "Count", "x", count));
    EXPECT_EQ(count, 0);

    sink.SetLuaState(0, menu);
    EXPECT_TRUE(sink.CallFunctionStringNumber(0, "Note", "a", 1));
    EXPECT_TRUE(sink.CallFunction2Strings(0, "Two", "a", "b"));
    EXPECT_TRUE(sink.CallFunctionStringNumberNumber(0, "Three", "a", 1, 2));
    EXPECT_EQ(menu.Text("noted"), "a1");
    EXPECT_EQ(menu.Text("two"), "ab");
    EXPECT_EQ(menu.Text("three"), "a12");
    // Read returns "long!", of which three characters and the terminator fit into the 4 bytes.
    // Count's 7.9 is cut to 7, not rounded.
    EXPECT_TRUE(sink.CallFunctionStringReturningString(0, "Read", "long", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "lon");
    EXPECT_TRUE(sink.CallFunctionStringReturningInt(0, "Count", "x", count));
    EXPECT_EQ(count, 7);
    // True means that the state was set, not that the function exists: a missing function also
    // answers true, with 0 as its number.
    EXPECT_TRUE(sink.CallFunctionStringReturningInt(0, "Missing", "x", count));
    EXPECT_EQ(count, 0);
}

}  // namespace
