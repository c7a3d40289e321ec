// The "XNetwork" script table: the start-up values, the neutral answers
// without start-up data or manager, the lobby's edits through a manager of
// an in-memory session, chat with the online chat's command seam, and the
// address tool.
#include "FakeSession.h"
#include "NetScriptState.h"

#include "net/NetworkContext.h"
#include "net/StartUpData.h"
#include "net/XNetwork.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ENetworkX;
using namespace NetTest;

// Handing the state over as the menu state puts the XNetwork table into it. The sink ends with
// this function while the scripts run later, so the table's functions must not depend on it.
void RegisterXNetwork(EScr::CLuaState* L) {
    CLuaCallbackSink sink;
    sink.SetLuaState(CLuaCallbackSink::MenuState, L);
}

// The start-up data is global, so it is created before the script runs and destroyed at the end.
TEST(XNetworkStartUp, ValuesAreKeptWithinTheirLimitsAndTheFlagToggles) {
    CreateStartUpData();
    CScriptState menu;
    RegisterXNetwork(menu);
    // The player count is held between 1 and 8 and loses its fraction: 12 becomes 8, 0 becomes 1
    // and 3.9 becomes 3. For the server flag, -1 means toggle, 0 clears and another number such as
    // 5 sets it to 1.
    menu.Run(R"(
        initialPlayers = XNetwork.StartUp_Game_GetNumberOfMPPlayers()
        XNetwork.StartUp_Game_SetNumberOfMPPlayers(12)
        many = XNetwork.StartUp_Game_GetNumberOfMPPlayers()
        XNetwork.StartUp_Game_SetNumberOfMPPlayers(0)
        few = XNetwork.StartUp_Game_GetNumberOfMPPlayers()
        XNetwork.StartUp_Game_SetNumberOfMPPlayers(3.9)
        three = XNetwork.StartUp_Game_GetNumberOfMPPlayers()
        before = XNetwork.StartUp_Network_IsServer()
        XNetwork.StartUp_Network_SetServerFlag(-1)
        toggled = XNetwork.StartUp_Network_IsServer()
        XNetwork.StartUp_Network_SetServerFlag(-1)
        after = XNetwork.StartUp_Network_IsServer()
        XNetwork.StartUp_Network_SetServerFlag(0)
        cleared = XNetwork.StartUp_Network_IsServer()
        XNetwork.StartUp_Network_SetServerFlag(5)
        set = XNetwork.StartUp_Network_IsServer()
        flagKind = type(set)
        XNetwork.StartUp_Session_SetServerIP(127, 0, 0, 9)
        ip = table.concat({XNetwork.StartUp_Session_GetServerIP()}, '.')
    )");
    EXPECT_EQ(menu.Number("initialPlayers"), 2);
    EXPECT_EQ(menu.Number("many"), 8);
    EXPECT_EQ(menu.Number("few"), 1);
    EXPECT_EQ(menu.Number("three"), 3);
    EXPECT_EQ(menu.Number("before"), 1);
    EXPECT_EQ(menu.Number("toggled"), 0);
    EXPECT_EQ(menu.Number("after"), 1);
    EXPECT_EQ(menu.Number("cleared"), 0);
    EXPECT_EQ(menu.Number("set"), 1);
    // The kind matters to scripts: in Lua the number 0 counts as true, so the flag has to be
    // compared with a number instead of being tested directly.
    EXPECT_EQ(menu.Text("flagKind"), "number");
    EXPECT_EQ(menu.Text("ip"), "127.0.0.9");
    EXPECT_EQ(GetStartUpData()->GetNumberOfPlayers(), 3);
    // Data left behind would make the test without a manager fail at its first assertion.
    DestroyStartUpData();
}

struct AddressCase {
    const char* name;
    const char* argument;  // a Lua expression
    // The four results joined by commas.
    const char* expected;
};

class XNetworkAddressText : public testing::TestWithParam<AddressCase> {};

// The argument is pasted into the script as it stands, so a case brings its own quotes and can
// also pass nil. The table constructor collects every value returned, so a missing or extra number
// shows up in the joined text.
TEST_P(XNetworkAddressText, GivesFourNumbers) {
    CScriptState menu;
    RegisterXNetwork(menu);
    const std::string script = std::string("parts = table.concat({XNetwork.Tool_ConvertStringToIPAddress(") +
                               GetParam().argument + ")}, ',')";
    menu.Run(script.c_str());
    EXPECT_EQ(menu.Text("parts"), GetParam().expected);
}

// Each dot moves on to the next part, and a part takes only its leading digits: '12ab.34' gives 12
// and 34. A part without digits is 0, absent parts are filled with 0 and a fifth is dropped. A
// number too large stops at 2147483647; parts are not limited to 255.
INSTANTIATE_TEST_SUITE_P(Texts, XNetworkAddressText,
                         testing::Values(AddressCase{"Full", "'10.0.0.7'", "10,0,0,7"},
                                         AddressCase{"ThreeParts", "'192.168.1'", "192,168,1,0"},
                                         AddressCase{"TrailingDot", "'1.2.'", "1,2,0,0"},
                                         AddressCase{"NoDigits", "'abc.x.5.6'", "0,0,5,6"},
                                         AddressCase{"EmptyPart", "'1..3.4'", "1,0,3,4"},
                                         AddressCase{"DigitsThenText", "'12ab.34'", "12,34,0,0"},
                                         AddressCase{"ExtraParts", "'1.2.3.4.5'", "1,2,3,4"},
                                         AddressCase{"Huge", "'99999999999.1'", "2147483647,1,0,0"},
                                         AddressCase{"Nil", "nil", "0,0,0,0"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every function of the table, called without start-up data and without a
// manager, answers the neutral value of its row and raises no error. A
// function missing from this list fails the test, so none is forgotten.
TEST(XNetworkWithoutManager, EveryFunctionAnswersItsNeutralValue) {
    // Both are globals that an earlier test could have left set, which would change the answers,
    // so the test stops here if either exists.
    ASSERT_EQ(GetStartUpData(), nullptr);
    ASSERT_EQ(GetNetworkManager(), nullptr);
    CScriptState menu;
    RegisterXNetwork(menu);
    // Each function gets the arguments 3, 2, 1, 4, 5 and its results are joined by spaces. Strings
    // are shown in quotes, so no result ('') differs from an empty string ('""'). Counting with
    // select('#') keeps nil results visible. A few rows reflect the arguments, such as '3 0 0 0'
    // from the address tool. An unlisted function has no expected text and so counts as wrong; the
    // last loop finds listed names that the table lacks.
    menu.Run(R"(
        local expected = {
            StartUp_Network_SetServerFlag = '', StartUp_Network_IsServer = '0',
            StartUp_Session_SetServerIP = '', StartUp_Session_GetServerIP = '0 0 0 0',
            StartUp_Game_SetNumberOfMPPlayers = '', StartUp_Game_GetNumberOfMPPlayers = '0',
            Manager_DoesExist = '0', Manager_Destroy = '0', Mode_Get = '0', State_Get = '0',
            Manager_StartNetwork = '0', Manager_StartSession = '0', Manager_StartGame = '0',
            Manager_Stop = '0', Manager_Update = '0', Manager_IsGameRunning = '0',
            Manager_GetLocalMachineNetworkAddress = '0', Manager_GetLocalMachineLogicPlayerID = '0',
            Manager_LocalPlayerWantsToLeaveGame = '0', Manager_KickPlayerOutOfSession = '',
            Manager_GetUserInSessionInfoString = '""', Manager_RestartAsServer_SinglePlayer = '0',
            Host_StartGame = '0', Host_UserInSession_GetHostNetworkAddress = '0',
            Broadcast_Start = '0', Broadcast_Update = '0', Broadcast_Stop = '0',
            Broadcast_Client_UpdateServerList = '0', Broadcast_Client_GetNumberOfServer = '0',
            Broadcast_Client_GetServerInformation = '0 0 0 0 ""', Broadcast_Client_GetServerIndex = '-1',
            Broadcast_Client_GetFoundServer = '0 0 0 0',
            GameInformation_GetMapName = '""', GameInformation_GetMapType = '0',
            GameInformation_GetMapMaximumNumberOfHumanPlayer = '0', GameInformation_GetFreeAlliancesFlag = '0',
            GameInformation_SetMap = '', GameInformation_SetMinimumNumberOfTeams = '',
            GameInformation_GetLogicPlayerIDMaximum = '8', GameInformation_GetNetworkAddressByPlayerID = '0',
            GameInformation_IsHumanPlayerAttachedToPlayerID = '0',
            GameInformation_IsHumanPlayerThatLeftAttachedToPlayerID = '0',
            GameInformation_GetPlayerIDByNetworkAddress = '0', GameInformation_SetLogicPlayerNetworkAddress = '',
            GameInformation_GetLogicPlayerUserName = '""', GameInformation_GetLogicPlayerVexlinkUserName = '""',
            GameInformation_CanStartGame = '0', GameInformation_SetLogicPlayerColor = '',
            GameInformation_GetLogicPlayerColor = '0', GameInformation_ToggleLogicPlayerTeam = '',
            GameInformation_HostSetStaticNumberOfTeams = '', GameInformation_GetPlayerTeam = '-1',
            GameInformation_GetLogicPlayerTeam = '0', GameInformation_GetNextFreeLogicPlayerColor = '3',
            GameInformation_GetMPFreeGameModeFlag = '0', GameInformation_IsMPGameOptionsFlagSet = '0',
            GameInformation_GetMPFreeGameMode = '0', GameInformation_GetMPPeaceTime = '0',
            GameInformation_GetMPFastGameFlag = '0', GameInformation_SetMPFreeGameMode = '',
            GameInformation_SetMPPeaceTime = '', GameInformation_ToggleMPFastGameFlag = '',
            UserInSession_GetNumber = '0', UserInSession_GetNetworkAddressByIndex = '0',
            UserInSession_GetUserNameByNetworkAddress = '""',
            UserInSession_GetVexlinkAccountNameByNetworkAddress = '""',
            UserInSession_IsNetworkAddressAValidUser = '0', Chat_SendMessageToAll = '',
            Chat_SendMessageToAllied = '', Tool_ConvertStringToIPAddress = '3 0 0 0', Ping_Get = '0',
            Vexlink_ConnectPellixUserWithVexlinkAccount = '', GameSystem_IsHanging = '0',
            GameSystem_GetReasonForHanging = '""',
        }
        -- Made and named apart: these change whether a manager exists.
        local skipped = { Manager_Create = true, Manager_GetLocalMachineUserName = true }
        local function show(...)
            local parts = {}
            for i = 1, select('#', ...) do
                local v = select(i, ...)
                parts[i] = type(v) == 'string' and ('"' .. v .. '"') or tostring(v)
            end
            return table.concat(parts, ' ')
        end
        wrong, count = '', 0
        for name, f in pairs(XNetwork) do
            if not skipped[name] then
                count = count + 1
                local got = show(f(3, 2, 1, 4, 5))
                if expected[name] ~= got then
                    wrong = wrong .. name .. ': ' .. tostring(got) .. ' not ' .. tostring(expected[name]) .. '\n'
                end
            end
        end
        for name in pairs(expected) do
            if XNetwork[name] == nil then wrong = wrong .. name .. ' is missing\n' end
        end
    )");
    // Holds one line per mismatch with the function's name, so a single run shows all of them.
    EXPECT_EQ(menu.Text("wrong"), "");
    // The two skipped functions are not counted. Adding a function to the table needs both a new
    // row above and a higher number here.
    EXPECT_EQ(menu.Number("count"), 74);
    EXPECT_EQ(GetNetworkManager(), nullptr);
}

TEST(XNetworkWithoutManager, CreateAndDestroyAnswerWhetherThereWasOne) {
    CNetworkContext context;
    // A factory that returns no handler is enough, because this test creates and destroys the
    // manager without starting the network.
    context.SetHandlerFactory([] { return std::unique_ptr<INetworkHandler>(); });
    SetNetworkContext(&context);
    CScriptState menu;
    RegisterXNetwork(menu);
    menu.Run(R"(
        made = XNetwork.Manager_Create()
        again = XNetwork.Manager_Create()
        exists = XNetwork.Manager_DoesExist()
        name = XNetwork.Manager_GetLocalMachineUserName()
        destroyed = XNetwork.Manager_Destroy()
        destroyedAgain = XNetwork.Manager_Destroy()
        existsAfter = XNetwork.Manager_DoesExist()
    )");
    EXPECT_EQ(menu.Number("made"), 1);
    // The second call also answers 1: the result tells that a manager exists, not that this call
    // made it. Destroy differs and answers 0 once there is nothing left.
    EXPECT_EQ(menu.Number("again"), 1);
    EXPECT_EQ(menu.Number("exists"), 1);
    // The name is not set by the test, so only its presence is checked.
    EXPECT_NE(menu.Text("name"), "");
    EXPECT_EQ(menu.Number("destroyed"), 1);
    EXPECT_EQ(menu.Number("destroyedAgain"), 0);
    EXPECT_EQ(menu.Number("existsAfter"), 0);
    // The context is a local, and the global pointer would dangle after the test.
    SetNetworkContext(nullptr);
}

// Searching backwards from position 0 can match only at the start, which makes this a prefix test.
// True means the line was taken as a command. The blank is part of the prefix, so "/who" would not
// be taken.
bool TakeWhisper(const std::string& text) {
    return text.rfind("/w ", 0) == 0;
}

// A host made by the script through the current context over the in-memory
// star, and one client machine beside it.
class XNetworkLobby : public testing::Test {
protected:
    // The order matters: the context must be complete before the script creates the manager from
    // it, and the host must be running before the client machine joins. Messages move only when
    // the star delivers them.
    void SetUp() override {
        context.SetHandlerFactory([this] {
            auto handler = std::make_unique<FakeHandler>(&star, NetworkAddress::Host);
            // The returned pointer passes ownership on; hostHandler is only a borrowed view for
            // the set-up and is valid as long as the handler lives.
            hostHandler = handler.get();
            hostHandler->users = 2;
            // The position is the index scripts use: 0 is the host and 1 the client, so
            // UserInSession_GetNetworkAddressByIndex(1) finds the client.
            hostHandler->userAddresses = {NetworkAddress::Host, ClientA};
            return handler;
        });
        context.SetEnvironment(&hostEnv);
        context.SetConfiguration(&config);
        SetNetworkContext(&context);
        RegisterXNetwork(menu);
        // Creates the manager, starts the network and then the session. The results stay in Lua
        // globals, which the first lobby test checks.
        menu.Run(R"(
            XNetwork.Manager_Create()
            started = XNetwork.Manager_StartNetwork()
            session = XNetwork.Manager_StartSession()
            mode = XNetwork.Mode_Get()
            state = XNetwork.State_Get()
        )");
        // The host's manager is made by the script, so it can be entered in the star only now.
        // Without this entry the star would have no host manager to deliver to.
        star.managers[NetworkAddress::Host] = GetNetworkManager();
        ASSERT_TRUE(client.manager->StartNetwork());
        ASSERT_TRUE(client.manager->StartSession());
        // The GUIDs are made by the managers, so they can be copied only once both exist; this
        // happens before the first delivery.
        hostHandler->guids[NetworkAddress::Host] = GetNetworkManager()->GetLocalUserGUID();
        hostHandler->guids[ClientA] = client.manager->GetLocalUserGUID();
        star.Deliver();
    }
    // Both settings are global. The context is a member of the fixture and must be detached before
    // it is destroyed, and clearing the chat handler here covers a test that stops early.
    void TearDown() override {
        SetChatCommandHandler(nullptr);
        SetNetworkContext(nullptr);
    }
    // Delivers what is waiting first, so the client's copy includes the host's latest edits. The
    // result refers to the client's own data and follows later changes.
    const CEventGameInformation& ClientView() {
        star.Deliver();
        return client.manager->GetGameInformation();
    }

    // The configuration, star and environments are declared before client because it is
    // constructed from them; destruction runs in reverse, so they also outlive it.
    CNetworkConfigurationData config;
    FakeStar star;
    FakeEnvironment hostEnv, clientEnv;
    // Not owned; the handler factory in SetUp fills it.
    FakeHandler* hostHandler = nullptr;
    CNetworkContext context;
    Machine client{&star, ClientA, clientEnv, config};
    CScriptState menu;
};

TEST_F(XNetworkLobby, TheHostsEditsReachTheClient) {
    EXPECT_EQ(menu.Number("started"), 1);
    EXPECT_EQ(menu.Number("session"), 1);
    EXPECT_EQ(menu.Number("mode"), ModeServer);
    EXPECT_EQ(menu.Number("state"), StateSessionStarted);
    // Every edit goes through the host's script table. The colour 40 is brought down to 16, and
    // the call for slot 9 has no effect and raises no error. Address 77 belongs to nobody in the
    // session, so it is no valid user.
    menu.Run(R"(
        host = XNetwork.Host_UserInSession_GetHostNetworkAddress()
        XNetwork.GameInformation_SetMap('Greenvale', 4, 0, 'guid-1', 2)
        XNetwork.GameInformation_SetLogicPlayerNetworkAddress(1, host)
        XNetwork.GameInformation_SetLogicPlayerNetworkAddress(2, XNetwork.UserInSession_GetNetworkAddressByIndex(1))
        XNetwork.GameInformation_SetLogicPlayerColor(2, 40)
        XNetwork.GameInformation_SetLogicPlayerColor(9, 5)
        slot = XNetwork.GameInformation_GetPlayerIDByNetworkAddress(host)
        color = XNetwork.GameInformation_GetLogicPlayerColor(2)
        name = XNetwork.GameInformation_GetLogicPlayerUserName(2)
        invalidName = XNetwork.GameInformation_GetLogicPlayerUserName(9)
        maximum = XNetwork.GameInformation_GetMapMaximumNumberOfHumanPlayer()
        users = XNetwork.UserInSession_GetNumber()
        valid = XNetwork.UserInSession_IsNetworkAddressAValidUser(XNetwork.UserInSession_GetNetworkAddressByIndex(1))
        unknown = XNetwork.UserInSession_IsNetworkAddressAValidUser(77)
        canStart = XNetwork.GameInformation_CanStartGame(false)
    )");
    // Script numbers are doubles, which hold each 32-bit address exactly.
    EXPECT_EQ(menu.Number("host"), double(NetworkAddress::Host));
    EXPECT_EQ(menu.Number("slot"), 1);
    EXPECT_EQ(menu.Number("color"), 16);
    EXPECT_EQ(menu.Text("name"), "Brenna");
    EXPECT_EQ(menu.Text("invalidName"), "<none>") << "nil for an invalid player";
    EXPECT_EQ(menu.Number("maximum"), 4);
    EXPECT_EQ(menu.Number("users"), 2);
    EXPECT_EQ(menu.Number("valid"), 1);
    EXPECT_EQ(menu.Number("unknown"), 0);
    EXPECT_EQ(menu.Number("canStart"), 1);
    // Delivers first; the checks below then prove that the client received the corrected colour 16
    // and not the 40 that was asked for.
    const CEventGameInformation& view = ClientView();
    EXPECT_EQ(view.GetMapName(), "Greenvale");
    EXPECT_EQ(view.GetNetworkAddressOfPlayer(1), NetworkAddress::Host);
    EXPECT_EQ(view.GetNetworkAddressOfPlayer(2), ClientA);
    EXPECT_EQ(view.GetPlayerColor(2), 16);
}

// The two getters differ on purpose here. With options 0, GetPlayerTeam answers -1 because teams
// are locked, while GetLogicPlayerTeam still shows the stored team 2, which the refused toggle
// leaves alone. Once alliances are free, slot 4 wraps from team 4 to 1.
TEST_F(XNetworkLobby, TeamsAskForFreeAlliancesAndStayWithinTheHumans) {
    menu.Run(R"(
        XNetwork.GameInformation_SetMap('Greenvale', 4, 0, 'guid-1', 2)
        lockedTeam = XNetwork.GameInformation_GetPlayerTeam(2)
        slotTeam = XNetwork.GameInformation_GetLogicPlayerTeam(2)
        XNetwork.GameInformation_ToggleLogicPlayerTeam(2)
        lockedAfterToggle = XNetwork.GameInformation_GetLogicPlayerTeam(2)

        XNetwork.GameInformation_SetMap('Greenvale', 4, 1, 'guid-1', 2)
        free = XNetwork.GameInformation_GetFreeAlliancesFlag()
        XNetwork.GameInformation_ToggleLogicPlayerTeam(4)
        wrapped = XNetwork.GameInformation_GetPlayerTeam(4)
        XNetwork.GameInformation_HostSetStaticNumberOfTeams(2)
        two = table.concat({XNetwork.GameInformation_GetPlayerTeam(1), XNetwork.GameInformation_GetPlayerTeam(2),
                            XNetwork.GameInformation_GetPlayerTeam(3), XNetwork.GameInformation_GetPlayerTeam(4)}, ',')
        XNetwork.GameInformation_HostSetStaticNumberOfTeams(0)
        XNetwork.GameInformation_HostSetStaticNumberOfTeams(5)
        XNetwork.GameInformation_HostSetStaticNumberOfTeams(-1)
        unchanged = table.concat({XNetwork.GameInformation_GetPlayerTeam(1), XNetwork.GameInformation_GetPlayerTeam(2),
                                  XNetwork.GameInformation_GetPlayerTeam(3), XNetwork.GameInformation_GetPlayerTeam(4)}, ',')
        aboveHumans = XNetwork.GameInformation_GetPlayerTeam(5)
        aboveHumansSlot = XNetwork.GameInformation_GetLogicPlayerTeam(5)
    )");
    EXPECT_EQ(menu.Number("lockedTeam"), -1);
    EXPECT_EQ(menu.Number("slotTeam"), 2);
    EXPECT_EQ(menu.Number("lockedAfterToggle"), 2);
    EXPECT_EQ(menu.Number("free"), 1);
    EXPECT_EQ(menu.Number("wrapped"), 1);
    // Four slots over two teams give two each. The counts 0, 5 and -1 that follow are refused, 5
    // because it exceeds the four humans, so the split stays.
    EXPECT_EQ(menu.Text("two"), "1,1,2,2");
    EXPECT_EQ(menu.Text("unchanged"), "1,1,2,2");
    // Slot 5 lies above the map's four humans; one getter answers -1 for it and the other 0.
    EXPECT_EQ(menu.Number("aboveHumans"), -1);
    EXPECT_EQ(menu.Number("aboveHumansSlot"), 0);
    EXPECT_EQ(ClientView().GetTeamOfPlayer(3), 2);
}

TEST_F(XNetworkLobby, PeaceTimeAndFastGameOnlyWhereTheMapAllowsThem) {
    // Bound before the scripts run and read after them, so it shows the manager's current data
    // each time.
    const CEventGameInformation& host = GetNetworkManager()->GetGameInformation();
    // The map's options say what the host may switch on. With 0 both edits are ignored; the second
    // SetMap allows 16 and 32, and the same two calls then take effect.
    menu.Run(R"(
        XNetwork.GameInformation_SetMap('Greenvale', 4, 0, 'guid-1', 2)
        XNetwork.GameInformation_SetMPPeaceTime(30)
        XNetwork.GameInformation_ToggleMPFastGameFlag()
        refusedPeace = XNetwork.GameInformation_GetMPPeaceTime()
        refusedFast = XNetwork.GameInformation_GetMPFastGameFlag()
        XNetwork.GameInformation_SetMap('Greenvale', 4, 16 + 32, 'guid-1', 2)
        XNetwork.GameInformation_SetMPPeaceTime(30)
        XNetwork.GameInformation_ToggleMPFastGameFlag()
        peace = XNetwork.GameInformation_GetMPPeaceTime()
        fast = XNetwork.GameInformation_GetMPFastGameFlag()
        allowed = XNetwork.GameInformation_IsMPGameOptionsFlagSet(16)
    )");
    EXPECT_EQ(menu.Number("refusedPeace"), 0);
    EXPECT_EQ(menu.Number("refusedFast"), 0);
    EXPECT_EQ(menu.Number("peace"), 30);
    EXPECT_EQ(menu.Number("fast"), 1);
    EXPECT_EQ(menu.Number("allowed"), 1);
    // These are the host's choices, not the map's permissions: 48 with both switched on and 0
    // again once both are off.
    EXPECT_EQ(host.GetGameOptions(), 16u + 32u);
    // A peace time of 0 also takes back its option bit, and the second toggle takes back the
    // other.
    menu.Run("XNetwork.GameInformation_SetMPPeaceTime(0) XNetwork.GameInformation_ToggleMPFastGameFlag()");
    EXPECT_EQ(host.GetGameOptions(), 0u);
    EXPECT_EQ(host.GetPeaceTime(), 0);
    EXPECT_EQ(ClientView().GetGameOptions(), 0u);
}

// The handler sees a slash line first and decides. It takes both "/w " lines, for all and for
// allies, so of five lines three arrive as chat. "/dance" is turned down by the handler and
// therefore sent like ordinary text.
TEST_F(XNetworkLobby, SlashLinesTheOnlineChatTakesAreNoChat) {
    SetChatCommandHandler(&TakeWhisper);
    menu.Run(R"(
        XNetwork.Chat_SendMessageToAll('/w Brenna hello')
        XNetwork.Chat_SendMessageToAll('/dance')
        XNetwork.Chat_SendMessageToAll('hello all')
        XNetwork.Chat_SendMessageToAllied('/w Brenna allies')
        XNetwork.Chat_SendMessageToAllied('hello allies')
    )");
    star.Deliver();
    ASSERT_EQ(clientEnv.chats.size(), 3u);
    // Only the start of each record is compared: the text, a bar and 0 for a line to all or 1 for
    // one to allies. "/dance|0" is 8 characters long.
    EXPECT_EQ(clientEnv.chats[0].substr(0, 8), "/dance|0");
    EXPECT_EQ(clientEnv.chats[1].substr(0, 11), "hello all|0");
    EXPECT_EQ(clientEnv.chats[2].substr(0, 14), "hello allies|1");
    // Without the online chat every line is chat.
    SetChatCommandHandler(nullptr);
    menu.Run("XNetwork.Chat_SendMessageToAll('/w Brenna hello')");
    star.Deliver();
    // The same line that was swallowed before now arrives as the fourth.
    EXPECT_EQ(clientEnv.chats.size(), 4u);
}

TEST_F(XNetworkLobby, TheStartTakesTheGameToItsStatesAndStopEndsTheSession) {
    // Walks the states in order. Manager_StartGame is refused while the session is still in the
    // lobby; Host_StartGame has to bring it to the starting state first, after which the same call
    // succeeds and the game runs. The host sits in slot 1, which becomes its player number.
    menu.Run(R"(
        XNetwork.GameInformation_SetMap('Greenvale', 4, 0, 'guid-1', 2)
        XNetwork.GameInformation_SetLogicPlayerNetworkAddress(1, XNetwork.Host_UserInSession_GetHostNetworkAddress())
        XNetwork.GameInformation_SetLogicPlayerNetworkAddress(2, XNetwork.UserInSession_GetNetworkAddressByIndex(1))
        earlyStart = XNetwork.Manager_StartGame()
        lobbyAlone = XNetwork.Manager_RestartAsServer_SinglePlayer()
        hostStart = XNetwork.Host_StartGame()
        starting = XNetwork.State_Get()
        gameStart = XNetwork.Manager_StartGame()
        running = XNetwork.Manager_IsGameRunning()
        player = XNetwork.Manager_GetLocalMachineLogicPlayerID()
        update = XNetwork.Manager_Update()
        stopped = XNetwork.Manager_Stop()
        afterStop = XNetwork.State_Get() .. XNetwork.Mode_Get()
    )");
    EXPECT_EQ(menu.Number("earlyStart"), 0);
    EXPECT_EQ(menu.Number("lobbyAlone"), 0) << "only a game goes on alone";
    EXPECT_EQ(menu.Number("hostStart"), 1);
    EXPECT_EQ(menu.Number("starting"), StateGameStarting);
    EXPECT_EQ(menu.Number("gameStart"), 1);
    EXPECT_EQ(menu.Number("running"), 1);
    EXPECT_EQ(menu.Number("player"), 1);
    EXPECT_EQ(menu.Number("update"), 1);
    EXPECT_EQ(menu.Number("stopped"), 1);
    // State and mode are joined as text, so "00" means both are back at 0.
    EXPECT_EQ(menu.Text("afterStop"), "00");
    star.Deliver();
    // The client learns of the start through the delivery above. It stays in the starting state
    // because nothing here calls StartGame on its own manager.
    EXPECT_EQ(client.manager->GetState(), StateGameStarting);
}

}  // namespace
