// The session's script callbacks as the program's scripts get them.
#include "NetScriptState.h"
#include "net/ScriptSessionEnvironment.h"
#include "net/StartUpData.h"

#include <gtest/gtest.h>

namespace {

using namespace ENetworkX;
using NetTest::CScriptState;

// Holds the global start-up data for the length of a test. Declare it first, so that it is
// destroyed after the objects that rely on its callback sink.
struct CStartUp {
    CStartUp() { CreateStartUpData(); }
    ~CStartUp() { DestroyStartUpData(); }
    CLuaCallbackSink& Sink() { return GetStartUpData()->GetLuaCallbackSink(); }
};

// With no Lua state set, questions get a default answer, 0 or an empty name, and notifications
// simply return.
TEST(ScriptSessionEnvironment, WithoutAMenuTheMapIsMissingAndNothingIsCalled) {
    CStartUp startUp;
    CScriptSessionEnvironment environment;
    EXPECT_EQ(environment.IsMapKnown("Greenvale", "g-1", 2), 0);
    EXPECT_EQ(environment.AskQuitGame(2, 5), 0);
    EXPECT_EQ(environment.GetRealMapName("Greenvale", 2), "");
    environment.ReceivedChatMessage("hi", true, 2);
    environment.KickSelf("bye");
}

TEST(ScriptSessionEnvironment, CallbacksReachTheMenuAndTheGameWithTheirArguments) {
    CStartUp startUp;
    // The menu and game scripts each define their own set of callbacks and store the arguments in
    // globals. Chat and self-kick exist in both, which shows that these two reach both states.
    CScriptState menu(R"(
        function MPGame_ApplicationCallback_IsMPMapKnown(name, guid, kind)
            if name == 'Greenvale' and guid == 'g-1' and kind == 2 then return 1 end
            return 0
        end
        function MPGame_ApplicationCallback_ReceivedChatMessage(text, allied) menuChat = text .. '|' .. allied end
        function MPMenu_ApplicationCallback_LocalUserKickSelf(reason) menuKick = reason end
        function MPGame_ApplicationCallback_QuitGame(player, address) return player == 2 and address == 5 and 1 or 0 end
        function MPGame_ApplicationCallback_ClientLeftGame(address) leftAddress = address end
        function MPMenu_ApplicationAccess_GetRealMPMapName(name, kind) return 'Green Vale ' .. kind end)");
    CScriptState game(R"(
        function MPGame_ApplicationCallback_ReceivedChatMessage(text, allied, player)
            gameChat = text .. '|' .. allied .. '|' .. player
        end
        function MPGame_ApplicationCallback_ReceivedMarkerMessage(player, x, y) marker = player .. ' ' .. x .. ' ' .. y end
        function MPGame_ApplicationCallback_LocalUserKickSelf(reason) gameKick = reason end
        function MPGame_ApplicationCallback_PlayerLeftGame(player) leftPlayer = player end)");
    startUp.Sink().SetLuaState(CLuaCallbackSink::MenuState, menu);
    startUp.Sink().SetLuaState(CLuaCallbackSink::GameState, game);
    CScriptSessionEnvironment environment;
    EXPECT_EQ(environment.IsMapKnown("Greenvale", "g-1", 2), 1);
    EXPECT_EQ(environment.IsMapKnown("Greenvale", "g-2", 2), 0);
    EXPECT_EQ(environment.AskQuitGame(2, 5), 1);
    EXPECT_EQ(environment.GetRealMapName("Greenvale", 3), "Green Vale 3");
    // The two scripts see different things: the menu gets 0 for allied although true is passed,
    // while the game gets 1 and player 4. The text arrives unchanged, with its prompt and doubled
    // at signs.
    environment.ReceivedChatMessage("a> b@@c", true, 4);
    environment.ReceivedMarker(2, 1234, -20);
    environment.KickSelf("bye");
    environment.OnPlayerLeftGame(3);
    environment.OnClientLeftGame(5);
    EXPECT_EQ(menu.Text("menuChat"), "a> b@@c|0");
    EXPECT_EQ(game.Text("gameChat"), "a> b@@c|1|4");
    EXPECT_EQ(game.Text("marker"), "2 1234 -20");
    EXPECT_EQ(menu.Text("menuKick"), "bye");
    EXPECT_EQ(game.Text("gameKick"), "bye");
    EXPECT_EQ(game.Number("leftPlayer"), 3);
    EXPECT_EQ(menu.Number("leftAddress"), 5);
    // The script states are destroyed before startUp, as locals go in reverse order, so the sink
    // must let go of them first or it would keep pointers to dead states.
    startUp.Sink().SetLuaState(CLuaCallbackSink::MenuState, nullptr);
    startUp.Sink().SetLuaState(CLuaCallbackSink::GameState, nullptr);
}

}  // namespace
