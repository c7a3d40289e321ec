// The main menu's multiplayer and online pages in process: the real
// "MainMenu.xml" and menu scripts, with tables of the test in place of the
// options database and the online session. The whole way through the
// network is played by the game processes of LanPagesRunTest and the
// online test of test_net_vexlink_game.
#include "Main/MainMenuFixture.h"
#include "script/LuaCompat.h"
#include "script/ScriptRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* TestTables = R"(
    Stored = { ['Config\\User\\Callsign'] = 'Ada' }
    GDB = {
        GetString = function(key) return Stored[key] end,
        SetString = function(key, text) Stored[key] = text end,
    }
    Script = { Load = function(file) NetPagesLoad(file) end }
    -- The session's passwords, out of the globals' reach.
    local passwords = {}
    function PasswordsGiven() return table.concat(passwords, ',') end
    XNetwork = { Manager_DoesExist = function() return 0 end }
    -- An online session whose log-in finds no server.
    XNetworkVexlink = {
        Manager_DoesExist = function() return 0 end,
        Manager_Create = function() return 1 end,
        Manager_Destroy = function() return 1 end,
        Manager_LogIn_Connect = function() return 0 end,
        Manager_LogIn_Start = function() return 0 end,
        Account_IsAccountNameOk = function(name) if name == 'bad name' then return 0 end return 1 end,
        User_SetPassword = function(text) table.insert(passwords, text) return 1 end,
    }
)";

int Load(lua_State* L) {
    EScr::LoadScriptFile(L, lua_tostring(L, 1));
    return 0;
}

// Centres of buttons in GUI units (1024 x 768, no renderer).
constexpr int32_t MultiplayerX = 830, MultiplayerY = 320;
constexpr int32_t OnlineX = 830, OnlineY = 380;
constexpr int32_t LanBackX = 210, LanBackY = 670;
constexpr uint32_t KeyEnter = 13;

class NetworkPages : public QNTest::MainMenuFixture {
protected:
    std::string Tables() const override { return MainMenuFixture::Tables() + TestTables; }
    void RegisterTables() override { lua_register(L, "NetPagesLoad", &Load); }

    static void TypeLine(const std::string& text) {
        for (char c : text)
            Type(c);
        Press(KeyEnter);
    }
    // Whether a string value of the script's globals, or of tables under them, holds the text.
    bool GlobalsHold(const std::string& text) {
        const std::string search = R"(
            local seen = {}
            local function Holds(value, depth)
                if type(value) == 'string' then return string.find(value, ')" + text + R"(', 1, true) ~= nil end
                if type(value) ~= 'table' or seen[value] or depth > 6 then return false end
                seen[value] = true
                for key, inner in pairs(value) do
                    if Holds(key, depth + 1) or Holds(inner, depth + 1) then return true end
                end
                return false
            end
            return Holds(_G, 0))";
        return Eval("(function() " + search + " end)()") == "true";
    }
};

TEST_F(NetworkPages, MultiplayerOpensTheLanPageWithThePlayersNameAndBackReturns) {
    EXPECT_EQ(TextOf("MainMenuMultiplayer"), "Multiplayer");
    EXPECT_EQ(TextOf("MainMenuOnline"), "Online");
    Click(MultiplayerX, MultiplayerY);
    EXPECT_TRUE(Shown("NetworkMenuLanPage"));
    EXPECT_FALSE(Shown("MainMenuStart"));
    EXPECT_FALSE(Shown("NetworkMenuLanLobby"));
    EXPECT_FALSE(Shown("NetworkMenuLanServer0"));
    EXPECT_EQ(Eval("XGUIEng.GetStringInputCustomWidgetString('NetworkMenuLanName')"), "Ada");
    Type('x');
    Press(KeyEnter);
    EXPECT_EQ(Eval("Stored['Config\\\\User\\\\Callsign']"), "Adax");
    Click(LanBackX, LanBackY);
    EXPECT_TRUE(Shown("MainMenuStart"));
    EXPECT_FALSE(Shown("NetworkMenuLanPage"));
}

// The account, then the password, each entered with Enter: the password goes
// to the online session and stays nowhere in the script, and the log-in's
// failure is on the screen.
TEST_F(NetworkPages, ThePasswordGoesOnlyToTheSessionAndTheLogInsFailureIsShown) {
    Click(OnlineX, OnlineY);
    EXPECT_TRUE(Shown("NetworkMenuOnlinePage"));
    EXPECT_TRUE(Shown("NetworkMenuOnlineAccountBox"));
    EXPECT_FALSE(Shown("NetworkMenuOnlinePasswordBox"));
    TypeLine("beta");
    EXPECT_EQ(Eval("Stored['Config\\\\Vexlink\\\\Account']"), "beta");
    EXPECT_EQ(TextOf("NetworkMenuOnlineAccountText"), "beta");
    EXPECT_FALSE(Shown("NetworkMenuOnlineAccountBox"));
    EXPECT_TRUE(Shown("NetworkMenuOnlinePasswordBox"));
    TypeLine("s3cret-pw");
    EXPECT_EQ(Eval("PasswordsGiven()"), "s3cret-pw");
    EXPECT_EQ(Eval("XGUIEng.GetStringInputCustomWidgetString('NetworkMenuOnlinePassword')"), "");
    EXPECT_FALSE(GlobalsHold("s3cret-pw"));
    EXPECT_TRUE(GlobalsHold("beta"));  // the search finds what is there
    EScr::RunString(L, "LuaNetworkMenu.Online.Update()", "test");
    EXPECT_EQ(TextOf("NetworkMenuOnlineStatus"), "No server of the online service answered.");
}

TEST_F(NetworkPages, TheOnlineSessionsErrorsAreShownOnThePage) {
    Click(OnlineX, OnlineY);
    TypeLine("bad name");
    EScr::RunString(L, "LuaNetworkMenu.Online.Update()", "test");
    EXPECT_EQ(TextOf("NetworkMenuOnlineStatus"), "That is no valid account name.");
    EXPECT_TRUE(Shown("NetworkMenuOnlineAccountBox"));
    EScr::RunString(L,
                    "MPMenu_ApplicationCallback_VexlinkCriticalErrorOccured('Log-in failed.', 'Wrong password.') "
                    "LuaNetworkMenu.Online.Update()",
                    "test");
    EXPECT_EQ(TextOf("NetworkMenuOnlineStatus"), "Log-in failed. Wrong password.");
    EScr::RunString(L, "MPMenu_ApplicationCallback_LostVexlinkConnection('Lost.') LuaNetworkMenu.Online.Update()", "test");
    EXPECT_EQ(TextOf("NetworkMenuOnlineStatus"), "Lost.");
    EXPECT_TRUE(Shown("NetworkMenuOnlineLogIn"));
}

// A log-in tells why it failed, not what went wrong before it.
TEST_F(NetworkPages, ALogInsFailureReplacesAnEarlierError) {
    Click(OnlineX, OnlineY);
    TypeLine("bad name");
    Press(27);  // the input keeps its text: Escape empties it
    TypeLine("beta");
    EScr::RunString(L, "LuaNetworkMenu.Online.Update()", "test");
    EXPECT_EQ(TextOf("NetworkMenuOnlineStatus"), "") << "the account is good";
    TypeLine("pw");
    EScr::RunString(L, "LuaNetworkMenu.Online.Update()", "test");
    EXPECT_EQ(TextOf("NetworkMenuOnlineStatus"), "No server of the online service answered.");
}

// The service's final results of a match arrive in the menu while the game
// runs; the online page shows them, one line each.
TEST_F(NetworkPages, TheMatchResultsAreShownOnTheOnlinePage) {
    Click(OnlineX, OnlineY);
    EXPECT_FALSE(Shown("NetworkMenuOnlineResults"));
    EScr::RunString(L,
                    "MPGame_ApplicationCallback_PGChatMessage('The match result was recorded.\\nalpha won (25 points).\\n') "
                    "LuaNetworkMenu.Online.Update()",
                    "test");
    EXPECT_TRUE(Shown("NetworkMenuOnlineResults"));
    EXPECT_EQ(TextOf("NetworkMenuOnlineResults"), "The match result was recorded. @cr alpha won (25 points). @cr ");
}

// What other machines and the online service name (a player in a slot, a
// session found, a lobby or room and its users) stands on the pages as it
// is: each "@" is doubled, so a name starts no markup (colours, line
// breaks) on this screen, as chat lines do not.
TEST_F(NetworkPages, NamesOfOthersCarryNoMarkupOntoThePages) {
    EScr::RunString(L, R"(
        Framework.GetMapNameAndDescription = function() return '' end
        local marked = '@cr@color:9,9,9 Eve @ra eve@home'
        XNetwork = {
            Manager_DoesExist = function() return 0 end,
            GameInformation_GetMapName = function() return 'Greenvale' end,
            GameInformation_GetMapType = function() return 2 end,
            GameInformation_GetMapMaximumNumberOfHumanPlayer = function() return 2 end,
            GameInformation_IsHumanPlayerAttachedToPlayerID = function() return 1 end,
            GameInformation_GetLogicPlayerUserName = function(player) return marked end,
            GameInformation_GetLogicPlayerColor = function(player) return player end,
            Broadcast_Client_GetNumberOfServer = function() return 1 end,
            Broadcast_Client_GetServerInformation = function() return 127, 0, 0, 5, marked end,
        }
        XNetworkVexlink.Lobby_Group_GetIndexOfCurrent = function() return 1 end
        XNetworkVexlink.Lobby_Group_GetCurrentAccessibleSubGroups = function() return 2 end
        XNetworkVexlink.Lobby_Group_IsRoom = function(group) if group == 2 then return 1 end return 0 end
        XNetworkVexlink.Lobby_Group_GetName = function(group) return marked .. group end
        XNetworkVexlink.Lobby_Group_GetCurrentUsers = function() return 1, 2 end
        XNetworkVexlink.GroupUser_GetName = function(user) return marked .. user end
        XNetworkVexlink.Lobby_Group_IsLocalUserGroupMaster = function() return 0 end
        LuaNetworkMenu.Lan.Mode = 'client'
        LuaNetworkMenu.Lan.ShowLobby()
        LuaNetworkMenu.Lan.FindServers()
        LuaNetworkMenu.Online.ShowGroups()
    )", "test");
    // Drawn as they are: only the "@" that begins a word starts a code; one inside a word is drawn once.
    const std::string plain = "@@cr@color:9,9,9 Eve @@ra eve@home";
    EXPECT_EQ(TextOf("NetworkMenuLanPlayer2").rfind("2. " + plain + " - ", 0), 0u) << TextOf("NetworkMenuLanPlayer2");
    EXPECT_EQ(TextOf("NetworkMenuLanServer0"), plain + "  127.0.0.5");
    EXPECT_EQ(TextOf("NetworkMenuOnlineGroupName"), plain + "1");
    EXPECT_EQ(TextOf("NetworkMenuOnlineGroup0"), Eval("LuaNetworkMenu.Text('Room')") + " " + plain + "2");
    EXPECT_EQ(TextOf("NetworkMenuOnlineUsers"), plain + "1 @cr " + plain + "2");
}

}  // namespace
