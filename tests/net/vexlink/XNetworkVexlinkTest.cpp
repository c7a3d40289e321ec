/*
 * Checks the script table XNetworkVexlink from Lua, with more of the session behind it each time:
 * no manager, a manager without a client, the menu and game states of the sink, and a client whose
 * lists the test fills. Most calls go through the Lua function Show, which turns all results into
 * one text, so their number and kind are checked along with their value. The fixtures create the
 * application information first and destroy it after the manager.
 */
#include "LobbyFixtures.h"
#include "VexlinkMenu.h"

#include "net/NetScriptState.h"
#include "net/vexlink/ApplicationInfo.h"
#include "net/vexlink/GameServiceClient.h"
#include "net/vexlink/LuaCallbackSink.h"
#include "net/vexlink/Manager.h"
#include "net/vexlink/XNetworkVexlinkArgs.h"
#include "online/NetTestSupport.h"
#include "script/ScriptRun.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace ENetworkVexlink;
using NetTest::CScriptState;

// Writes a call's results as "count:" and each result, texts in quotes.
constexpr const char* ShowResults = R"lua(
    function Show(...)
        local parts = {}
        for i = 1, select("#", ...) do
            local value = select(i, ...)
            if type(value) == "string" then
                parts[i] = "'" .. value .. "'"
            else
                parts[i] = tostring(value)
            end
        end
        return select("#", ...) .. ":" .. table.concat(parts, " ")
    end)lua";

// The call is the text after "XNetworkVexlink.", and the results are written as Show writes them.
// "0:" means no result at all, "1:0" the number 0, "1:''" an empty text and "1:false" a boolean,
// so a function that changes its kind of answer fails its row.
struct NeutralCase {
    const char* call;
    const char* noManager;  // the results without a manager
    const char* noClient;   // with a manager that has no client
};

// Every function that changes nothing without the service behind it, with
// arguments of the kinds it takes. Without a menu nothing is stored; the
// language is "en".
const NeutralCase NeutralCases[] = {
    {"Manager_DoesExist()", "1:0", "1:1"},
    {"Manager_Update()", "1:0", "1:1"},
    {"Manager_GetState()", "1:0", "1:1"},
    {"Manager_GetLocalUserVexlinkAccountName()", "1:''", "1:''"},
    {"Debug_GetStateString()", "1:'No instance of the online service exists.'", "1:''"},
    {"Account_IsAccountNameOk('Player_1')", "1:1", "1:1"},
    {"Account_IsPasswordOk('abc')", "1:0", "1:0"},
    {"Account_IsRealNameOk('A B')", "1:1", "1:1"},
    {"Account_IsEmailAddressOk('a@b.c')", "1:1", "1:1"},
    {"Account_IsCountryNameOk('')", "1:1", "1:1"},
    {"Account_GetLastSyntaxErrorCode()", "1:0", "1:0"},
    {"Account_Create('Player_1', 'secret1', 'A', 'B', 'a@b.c', 'GB')", "1:0", "1:0"},
    {"Account_Modify('secret1', 'A', 'B', 'a@b.c', 'GB')", "1:0", "1:0"},
    {"User_SetPassword('secret')", "1:0", "1:0"},
    {"User_GetPassword()", "1:''", "1:''"},
    {"MOTD_GetVexholdMessage()", "1:''", "1:''"},
    {"MOTD_GetGameMessage()", "1:''", "1:''"},
    {"Tool_GetCurrentLanguageShortName()", "1:'GB'", "1:'GB'"},
    {"Lobby_Group_GetTotalNumber()", "1:0", "1:0"},
    {"Lobby_Group_GetName(0)", "1:''", "1:''"},
    {"Lobby_Group_IsRoom(0)", "1:0", "1:0"},
    {"Lobby_Group_IsLadderGame(0)", "1:false", "1:false"},
    {"Lobby_Group_IsCompatibleGame(0)", "1:false", "1:false"},
    {"Lobby_Group_IsLocalUserGroupMaster(0)", "1:0", "1:0"},
    {"Lobby_Group_Enter(0)", "1:0", "1:0"},
    {"Lobby_Group_LeaveCurrent()", "1:0", "1:0"},
    {"Lobby_Disconnect()", "1:0", "1:0"},
    {"Lobby_Group_GetIndexOfCurrent()", "1:-2", "1:-2"},
    {"Lobby_Group_GetCurrentAccessibleSubGroups()", "0:", "0:"},
    {"Lobby_Group_GetCurrentUsers()", "0:", "0:"},
    {"Lobby_Group_IsOnlyLocalUserInCurrentGroup()", "1:0", "1:0"},
    {"Lobby_Group_GetNrOfPlayers()", "1:0", "1:0"},
    {"Lobby_GetNumberOfActiveGames()", "1:0", "1:0"},
    {"GroupUser_GetName(0)", "1:''", "1:''"},
    {"GroupUser_IsVersionCompatible(0)", "1:false", "1:false"},
    {"GroupUser_Ladder_GetRank1on1(0)", "1:0", "1:0"},
    {"GroupUser_Ladder_GetRank2on2(0)", "1:0", "1:0"},
    {"Lobby_State_IsInLobby()", "1:0", "1:0"},
    {"IsLadderEnabled()", "1:true", "1:true"},
    {"Lobby_Room_Create(true)", "1:0", "1:0"},
    {"Lobby_Room_HostClosesRoom()", "1:0", "1:0"},
    {"Lobby_Room_GetHostIP(0, 1)", "4:0 0 0 0", "4:0 0 0 0"},
    {"Lobby_Game_Start()", "1:0", "1:0"},
    {"Lobby_Game_Finish()", "1:0", "1:0"},
    {"Lobby_State_IsInRoom()", "1:0", "1:0"},
    {"Lobby_State_IsCreatingRoom()", "1:0", "1:0"},
    {"Lobby_State_IsJoiningRoom()", "1:0", "1:0"},
    {"Lobby_State_IsGameStarted()", "1:0", "1:0"},
    {"Lobby_SetInitialMatchInfo(1, 2)", "0:", "0:"},
    {"Lobby_IsMatch()", "1:false", "1:false"},
    {"Lobby_Match_Exit()", "0:", "0:"},
    {"Lobby_Match_Abort()", "0:", "0:"},
    {"Lobby_Match_Finish()", "0:", "0:"},
    {"Match_SetSingleResult('player', 1, 0)", "0:", "0:"},
    {"Match_OutputFinalResult()", "0:", "0:"},
    {"Match_GetNumberOfPlayers()", "1:0", "1:-1"},
    {"Chat_Send('hello')", "0:", "0:"},
    {"Chat_Send('/send bob hello')", "0:", "0:"},
    {"Chat_CanSend()", "1:0", "1:0"},
};

// The functions that change the manager, tested on their own below.
const char* const ManagerLifeFunctions[] = {
    "Manager_Create",        "Manager_Destroy",     "Manager_DestroyASAP",         "Manager_LogIn_Connect",
    "Manager_LogIn_Start",   "Manager_Lobby_Start", "Debug_PrintDebugStuff_Toggle",
};

// As the client factory, this gives a manager that exists but has no client, so the calls get past
// the manager check and stop at the next one.
CGameServiceClientClass* MakeNoClient() {
    return nullptr;
}

// The application information ("en") and a script state holding the table,
// with no menu state in the sink; the registry and the folder of the test.
class XNetworkVexlinkTest : public testing::Test {
protected:
    // The information must exist before its folder can be set. The folder is the test's own and
    // holds no "config.ini", which the failing login step below relies on. The table is registered
    // straight into the state, so the sink still has no menu.
    void SetUp() override {
        CreateApplicationInfo("en", "1.0", "Ashgrove");
        GetApplicationInfo()->SetConfigFolder(m_folder.Path().string().c_str());
        EScr::RegisterLuaFunctionList(XNetworkVexlinkFunctionList(), m_state, nullptr);
        m_state.Run(ShowResults);
    }
    // The factory is not tied to the fixture: left in place, MakeNoClient would serve the tests
    // that run later. The manager goes before the application information.
    void TearDown() override {
        DestroyManager();
        SetClientFactory(nullptr);
        DestroyApplicationInfo();
    }

    // The call is placed inside Show, which receives every result. "Manager_DoesExist()" runs as
    // results = Show(XNetworkVexlink.Manager_DoesExist()) and gives "1:0" without a manager. SetUp
    // must have defined Show before.
    std::string Results(const std::string& call) {
        m_state.Run(("results = Show(XNetworkVexlink." + call + ")").c_str());
        return m_state.Text("results");
    }

    OnlineTest::IsolatedRegistry m_registry;
    QNTest::TempDir m_folder;
    CScriptState m_state;
};

// A new function in the table needs a row in NeutralCases or an entry in ManagerLifeFunctions, and
// the total below must be raised with it.
TEST_F(XNetworkVexlinkTest, TheTableHoldsEveryFunctionOnce) {
    std::set<std::string> expected(std::begin(ManagerLifeFunctions), std::end(ManagerLifeFunctions));
    for (const NeutralCase& row : NeutralCases) {
        const std::string call = row.call;
        // Only the name before the bracket is kept. The two Chat_Send rows therefore give one
        // entry, and 59 rows make 58 names; with the 7 manager functions that is 65.
        expected.insert(call.substr(0, call.find('(')));
    }
    // A multiset keeps a name registered twice. The comparison of sets below would hide it, but
    // the sizes would differ.
    std::multiset<std::string> registered;
    for (const EScr::CLuaFunctionEntry* entry = XNetworkVexlinkFunctionList(); entry; entry = entry->next) {
        EXPECT_STREQ(entry->table, "XNetworkVexlink");
        registered.insert(entry->name);
    }
    EXPECT_EQ(registered.size(), 65u);
    EXPECT_EQ(std::set<std::string>(registered.begin(), registered.end()), expected);
    EXPECT_EQ(registered.size(), expected.size());
}

TEST_F(XNetworkVexlinkTest, WithoutAManagerEveryFunctionAnswersItsNeutralValue) {
    // The rows run in order on one script state. The password row fails, yet the syntax error
    // code, asked after the passing checks that follow it, must be 0.
    for (const NeutralCase& row : NeutralCases)
        EXPECT_EQ(Results(row.call), row.noManager) << row.call;
    // None of the calls may have created a manager on the way.
    EXPECT_FALSE(DoesManagerExist());
}

TEST_F(XNetworkVexlinkTest, AManagerWithoutAClientAnswersTheClientsNeutralValues) {
    // The factory has to be set before CreateManager, since the client is already looked for right
    // after it.
    SetClientFactory(&MakeNoClient);
    CreateManager();
    ASSERT_EQ(GetManager()->GetClient(), nullptr);
    // Few rows differ from the run without a manager: existence, update and state turn to 1, the
    // state string becomes empty, and the number of match players is -1 instead of 0.
    for (const NeutralCase& row : NeutralCases)
        EXPECT_EQ(Results(row.call), row.noClient) << row.call;
}

// Calls every function but those that make or end the manager with
// arguments of every kind; a script error ends the chunk before "finished".
constexpr const char* CallWithAnyArguments = R"lua(
    finished = "no"
    local skip = {Manager_Create = true, Manager_Destroy = true, Manager_DestroyASAP = true}
    local arguments = {{}, {{}, {}, {}, {}, {}, {}}, {nil, Show, true, 1e300, -1e300, 0/0},
                       {string.rep("x", 100000), "", "\0", -5, 2^40, "/send"},
                       {"/send " .. string.rep("y", 5000) .. " hi", 2, 2, "", "", ""}}
    for name, f in pairs(XNetworkVexlink) do
        if not skip[name] then
            for _, args in ipairs(arguments) do
                last = name
                f(unpack(args, 1, 6))
            end
        end
    end
    finished = "yes")lua";

// Each function gets six arguments per round, the absent ones as nil: tables, a function, numbers
// too large for an integer, not-a-number, and very long texts. "last" is set before each call, so
// on a failure it names the function that raised the error.
TEST_F(XNetworkVexlinkTest, NoArgumentOfAnyKindRaisesAScriptError) {
    m_state.Run(CallWithAnyArguments);
    EXPECT_EQ(m_state.Text("finished"), "yes") << m_state.Text("last");
}

TEST_F(XNetworkVexlinkTest, TheManagerFunctionsMakeStepAndDestroyIt) {
    // Without a manager these calls answer 0, and the debug toggle gives no result at all.
    EXPECT_EQ(Results("Manager_Destroy()"), "1:0");
    EXPECT_EQ(Results("Manager_DestroyASAP()"), "1:0");
    EXPECT_EQ(Results("Manager_LogIn_Connect()"), "1:0");
    EXPECT_EQ(Results("Debug_PrintDebugStuff_Toggle()"), "0:");
    EXPECT_EQ(Results("Manager_Create()"), "1:1");
    CManager* manager = GetManager();
    ASSERT_NE(manager, nullptr);
    // A second create also answers 1 but must keep the manager there is, so the pointers are
    // compared.
    EXPECT_EQ(Results("Manager_Create()"), "1:1");
    EXPECT_EQ(GetManager(), manager);
    EXPECT_EQ(Results("Manager_GetState()"), "1:1");

    // The state string stays empty until the debug output is switched on; the toggle itself
    // returns nothing, so the string is the only sign of it.
    EXPECT_EQ(Results("Debug_GetStateString()"), "1:''");
    EXPECT_EQ(Results("Debug_PrintDebugStuff_Toggle()"), "0:");
    EXPECT_NE(Results("Debug_GetStateString()"), "1:''");

    // No router in "config.ini": the step fails and the manager is in error.
    EXPECT_EQ(Results("Manager_LogIn_Connect()"), "1:0");
    EXPECT_EQ(Results("Manager_GetState()"), "1:-1");
    // Once the manager is in error, the later login steps answer 0 as well.
    EXPECT_EQ(Results("Manager_LogIn_Start()"), "1:0");
    EXPECT_EQ(Results("Manager_Lobby_Start()"), "1:0");

    // This only marks the manager. It still exists until the next update, which answers 1 and then
    // ends it.
    EXPECT_EQ(Results("Manager_DestroyASAP()"), "1:1");
    EXPECT_TRUE(DoesManagerExist());
    EXPECT_EQ(Results("Manager_Update()"), "1:1");
    EXPECT_FALSE(DoesManagerExist());
    // A new manager can be made after the delayed end, and Manager_Destroy ends it at once,
    // without an update.
    EXPECT_EQ(Results("Manager_Create()"), "1:1");
    EXPECT_EQ(Results("Manager_Destroy()"), "1:1");
    EXPECT_FALSE(DoesManagerExist());
}

struct LanguageCase {
    const char* language;
    const char* shortName;
};

class XNetworkVexlinkLanguageTest : public testing::TestWithParam<LanguageCase> {};

// The test makes and destroys the application information itself, because this fixture has no
// SetUp and each row needs another language.
TEST_P(XNetworkVexlinkLanguageTest, EnglishIsGBAndEveryOtherCodeStays) {
    CreateApplicationInfo(GetParam().language, "1.0", "Ashgrove");
    CScriptState state;
    EScr::RegisterLuaFunctionList(XNetworkVexlinkFunctionList(), state, nullptr);
    state.Run("name = XNetworkVexlink.Tool_GetCurrentLanguageShortName()");
    EXPECT_EQ(state.Text("name"), GetParam().shortName);
    DestroyApplicationInfo();
}

// Case does not matter for "en", but the whole code must match: "eng" stays "eng". Other codes
// keep their case, so "DE" and "de" come back as given.
INSTANTIATE_TEST_SUITE_P(Codes, XNetworkVexlinkLanguageTest,
                         testing::Values(LanguageCase{"en", "GB"}, LanguageCase{"EN", "GB"}, LanguageCase{"eN", "GB"},
                                         LanguageCase{"DE", "DE"}, LanguageCase{"de", "de"},
                                         LanguageCase{"eng", "eng"}, LanguageCase{"", ""}));

// Without the information the answer is an empty text, not the "GB" of English.
TEST(XNetworkVexlinkNoInformation, TheLanguageIsEmptyWithoutTheApplicationInformation) {
    CScriptState state;
    EScr::RegisterLuaFunctionList(XNetworkVexlinkFunctionList(), state, nullptr);
    state.Run("name = XNetworkVexlink.Tool_GetCurrentLanguageShortName()");
    EXPECT_EQ(state.Text("name"), "");
}

// The menu of the sample scripts (account "player") and a game state, both
// given to the sink as the framework gives them.
class XNetworkVexlinkMenuTest : public testing::Test {
protected:
    // Nothing is registered by hand here: the game state gets the table through SetLuaState. The
    // menu object hands its own state to the sink when it is constructed.
    void SetUp() override {
        CreateApplicationInfo("en", "1.0", "Ashgrove");
        GetApplicationInfo()->SetConfigFolder(m_folder.Path().string().c_str());
        m_menu = std::make_unique<VexlinkTest::CVexlinkMenu>();
        GetLuaCallbackSink()->SetLuaState(CLuaCallbackSink::GameState, m_game);
    }
    // The sink must let go of the game state while that state still lives. The manager ends while
    // the menu is still there, and the menu's destructor then takes its own state out of the sink.
    void TearDown() override {
        GetLuaCallbackSink()->SetLuaState(CLuaCallbackSink::GameState, nullptr);
        DestroyManager();
        m_menu.reset();
        DestroyApplicationInfo();
    }

    std::string MenuText(const char* text) {
        m_menu->Run(text);
        return m_menu->Text("seen");
    }

    OnlineTest::IsolatedRegistry m_registry;
    QNTest::TempDir m_folder;
    std::unique_ptr<VexlinkTest::CVexlinkMenu> m_menu;
    CScriptState m_game;
};

TEST_F(XNetworkVexlinkMenuTest, TheAccountAndThePasswordWorkBeforeTheManager) {
    // Results are stored in the options table because the menu's Text and Number read only from
    // there.
    m_menu->Run(R"(
        options.seen = XNetworkVexlink.Manager_GetLocalUserVexlinkAccountName()
        options.stored = XNetworkVexlink.User_SetPassword("pass-Word.1")
        options.password = XNetworkVexlink.User_GetPassword())");
    EXPECT_FALSE(DoesManagerExist());
    EXPECT_EQ(m_menu->Text("seen"), "player");
    EXPECT_EQ(m_menu->Number("stored"), 1.0);
    EXPECT_EQ(m_menu->Text("password"), "pass-Word.1");
    EXPECT_EQ(m_menu->Text("Config\\Vexlink\\Password"), "<none>");  // kept scrambled only
}

// 99 characters are the longest password taken, 100 the first length refused. The refusal answers
// 0 and leaves "old" readable; it does not shorten the new text.
TEST_F(XNetworkVexlinkMenuTest, APasswordOverNinetyNineCharactersIsRefusedAndTheOldOneStays) {
    m_menu->Run(R"(
        XNetworkVexlink.User_SetPassword("old")
        options.long = XNetworkVexlink.User_SetPassword(string.rep("p", 100))
        options.after = XNetworkVexlink.User_GetPassword()
        options.longest = XNetworkVexlink.User_SetPassword(string.rep("q", 99))
        options.last = XNetworkVexlink.User_GetPassword())");
    EXPECT_EQ(m_menu->Number("long"), 0.0);
    EXPECT_EQ(m_menu->Text("after"), "old");
    EXPECT_EQ(m_menu->Number("longest"), 1.0);
    EXPECT_EQ(m_menu->Text("last"), std::string(99, 'q'));
}

TEST_F(XNetworkVexlinkMenuTest, TheGameStateGetsTheTableButNoPassword) {
    m_menu->Run(R"(XNetworkVexlink.User_SetPassword("secret7"))");
    // select("#", ...) counts the results, so 0 means that not even nil or an empty text came
    // back. The account name is given to the game state as usual.
    m_game.Run(R"(
        count = select("#", XNetworkVexlink.User_GetPassword())
        account = XNetworkVexlink.Manager_GetLocalUserVexlinkAccountName())");
    EXPECT_EQ(m_game.Number("count"), 0.0);
    EXPECT_EQ(m_game.Text("account"), "player");
    // The menu is asked again to show that the password was there all along and only the game
    // state goes without it.
    m_menu->Run("options.seen = XNetworkVexlink.User_GetPassword()");
    EXPECT_EQ(m_menu->Text("seen"), "secret7");
}

// The lobby's lists as the scripts read them: a client with no service
// behind it, whose notices come from the test; the menu runs the calls.
class XNetworkVexlinkLobbyTest : public VexlinkTest::LobbyListTest {
protected:
    // The base SetUp creates m_menu, so Show can only be defined after it.
    void SetUp() override {
        LobbyListTest::SetUp();
        m_menu->Run(ShowResults);
    }
    // Unlike the fixture above, this one runs the call in the menu's state and leaves the text in
    // options.seen, where the menu's Text finds it.
    std::string Results(const std::string& call) {
        m_menu->Run(("options.seen = Show(XNetworkVexlink." + call + ")").c_str());
        return m_menu->Text("seen");
    }
    // The master is "player", the menu's account, so the local user is master of every room made
    // here. The 3 is the same number the tests pass to SetLobby.
    void Room(int32_t id, const char* name, int32_t parent, const char* address1, const char* address2) {
        Client().AddOrUpdateGroup(id, 3, parent, name, address1, address2, "player", false, true, 0, true, 0);
    }
};

// The kind of answer matters to the scripts: in Lua the number 0 counts as true, so IsRoom has to
// be compared with 1, while IsLadderGame can be tested directly.
TEST_F(XNetworkVexlinkLobbyTest, ARoomIsTheNumberOneAndALobbyTheNumberZero) {
    Group(5, "Lobby");
    Room(VexlinkTest::Room9, "Room", 5, "10.1.2.3", "192.168.0.7");
    EXPECT_EQ(Results("Lobby_Group_GetTotalNumber()"), "1:2");
    EXPECT_EQ(Results("Lobby_Group_GetName(0)"), "1:'Lobby'");
    EXPECT_EQ(Results("Lobby_Group_IsRoom(0)"), "1:0");
    EXPECT_EQ(Results("Lobby_Group_IsRoom(1)"), "1:1");
    // Index 2 is past the two groups and gives the same 0 as a lobby.
    EXPECT_EQ(Results("Lobby_Group_IsRoom(2)"), "1:0");
    EXPECT_EQ(Results("Lobby_Group_IsLadderGame(1)"), "1:true");
    // A lobby counts as compatible, but of the two groups only the room counts as an active game.
    EXPECT_EQ(Results("Lobby_Group_IsCompatibleGame(0)"), "1:true");
    EXPECT_EQ(Results("Lobby_Group_IsLocalUserGroupMaster(1)"), "1:1");
    EXPECT_EQ(Results("Lobby_GetNumberOfActiveGames()"), "1:1");
    EXPECT_EQ(Results("Lobby_IsMatch()"), "1:false");
    Client().SetMatch(3);
    EXPECT_EQ(Results("Lobby_IsMatch()"), "1:true");
}

// Four numbers come back in each case, so a script can always take all four. Neither a lobby nor
// index 7, past the list, has an address.
TEST_F(XNetworkVexlinkLobbyTest, TheHostAddressIsTheRoomsAndFourZerosForALobby) {
    Group(5, "Lobby");
    Room(VexlinkTest::Room9, "Room", 5, "10.1.2.3", "192.168.0.7");
    EXPECT_EQ(Results("Lobby_Room_GetHostIP(0, 1)"), "4:0 0 0 0");
    EXPECT_EQ(Results("Lobby_Room_GetHostIP(1, 1)"), "4:10 1 2 3");
    EXPECT_EQ(Results("Lobby_Room_GetHostIP(1, 2)"), "4:192 168 0 7");
    EXPECT_EQ(Results("Lobby_Room_GetHostIP(7, 1)"), "4:0 0 0 0");
}

TEST_F(XNetworkVexlinkLobbyTest, EveryAccessibleGroupAndUserIsAResultOfItsOwn) {
    // The current group is set before the list knows it, so there are no subgroups to give yet.
    Client().SetLobby(LobbyStateInLobby, 5, 3);
    EXPECT_EQ(Results("Lobby_Group_GetCurrentAccessibleSubGroups()"), "0:");
    Group(5, "Lobby");
    Group(6, "A", 5);
    Group(7, "B", 5);
    Group(8, "C", 5);
    Group(9, "Closed", 5, true);
    // Indexes do not follow the order of arrival. The lobby came first but is at 4, A, B and C are
    // at 0 to 2, and the closed group at 3 is left out.
    EXPECT_EQ(Results("Lobby_Group_GetCurrentAccessibleSubGroups()"), "3:0 1 2");
    EXPECT_EQ(Results("Lobby_Group_GetIndexOfCurrent()"), "1:4");

    // No member is known yet, and an empty group does not count as the local user being alone.
    EXPECT_EQ(Results("Lobby_Group_IsOnlyLocalUserInCurrentGroup()"), "1:0");
    // The capital letter does no harm: "Player" alone in the lobby counts as the account "player".
    Member("Player", {5});
    EXPECT_EQ(Results("Lobby_Group_IsOnlyLocalUserInCurrentGroup()"), "1:1");
    Member("other", {6});
    Member("third", {5});
    // "other" is in group 6, so its index 1 is skipped. The number of players below still counts
    // all three members, whatever their group.
    EXPECT_EQ(Results("Lobby_Group_GetCurrentUsers()"), "2:0 2");
    EXPECT_EQ(Results("Lobby_Group_IsOnlyLocalUserInCurrentGroup()"), "1:0");
    EXPECT_EQ(Results("Lobby_Group_GetNrOfPlayers()"), "1:3");
    EXPECT_EQ(Results("GroupUser_GetName(1)"), "1:'other'");
    // Index 3 is one past the last member and gives an empty text.
    EXPECT_EQ(Results("GroupUser_GetName(3)"), "1:''");
    EXPECT_EQ(Results("Lobby_State_IsInLobby()"), "1:1");
}

TEST_F(XNetworkVexlinkLobbyTest, NoArgumentOfAnyKindRaisesAScriptErrorWithAClient) {
    // With a client, a lobby, a room and a member in place, the same calls get beyond the checks
    // that stop them in the test without a manager.
    Client().SetLobby(LobbyStateInLobby, 5, 3);
    Group(5, "Lobby");
    Room(VexlinkTest::Room9, "Room", 5, "10.1.2.3", "");
    Member("Player", {5});
    m_menu->Run(CallWithAnyArguments);
    // The chunk leaves "finished" and "last" as globals and not in options, so the menu's Text
    // cannot read them and they are taken from the Lua stack.
    EScr::CLuaState* L = m_menu->Get();
    lua_getglobal(L, "finished");
    lua_getglobal(L, "last");
    // "last" was pushed second and lies on top at -1, with "finished" below it at -2. Both are
    // popped afterwards to leave the stack as it was.
    EXPECT_STREQ(lua_tostring(L, -2), "yes") << lua_tostring(L, -1);
    lua_pop(L, 2);
}

TEST_F(XNetworkVexlinkLobbyTest, AResultsNameTooLongToKeepIsNotPassedOn) {
    Client().SetLobby(LobbyStateGameStarted, VexlinkTest::Room9, 3);
    m_menu->Run("XNetworkVexlink.Match_SetSingleResult(string.rep('n', 16), 1, 0)");
    // The unchanged state proves that the name of 16 characters was stopped early: had it been
    // passed on, the lobby would have failed as it does for 15.
    EXPECT_EQ(Client().GetLobbyState(), LobbyStateGameStarted);
    // A name that fits reaches the results, which are not open here: the lobby fails.
    m_menu->Run("XNetworkVexlink.Match_SetSingleResult(string.rep('n', 15), 1, 0)");
    EXPECT_EQ(Client().GetLobbyState(), LobbyStateError);
}

}  // namespace
