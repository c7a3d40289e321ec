#include "NetScriptState.h"

#include "net/LuaCallbackSink.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using ENetworkX::CLuaCallbackSink;
using NetTest::CScriptState;

TEST(LuaCallbackSink, AStateGetsTheNetworkTablesAndNullClearsItsIndex) {
    CScriptState menu;
    CLuaCallbackSink sink;
    sink.SetLuaState(0, menu);
    EXPECT_TRUE(sink.HasState(0));
    EXPECT_FALSE(sink.HasState(1));
    menu.Run("kind = type(XNetwork) constants = XNetworkConstants.ModeNone .. XNetworkConstants.ModeServer .. "
             "XNetworkConstants.ModeClient .. XNetworkConstants.StateNone .. XNetworkConstants.StateNetworkStarted .. "
             "XNetworkConstants.StateSessionStarted .. XNetworkConstants.StateGameStarting .. "
             "XNetworkConstants.StateGameStarted");
    EXPECT_EQ(menu.Text("kind"), "table");
    EXPECT_EQ(menu.Text("constants"), "01201234");

    CScriptState other;
    sink.SetLuaState(2, other);  // no such index: the state gets the tables, the sink keeps nothing
    other.Run("kind = type(XNetworkConstants)");
    EXPECT_EQ(other.Text("kind"), "table");
    EXPECT_FALSE(sink.HasState(2));

    sink.SetLuaState(0, nullptr);
    EXPECT_FALSE(sink.HasState(0));
}

TEST(LuaCallbackSink, WithoutAGameStateAChatReachesOnlyTheMenu) {
    CScriptState menu(R"(
        function MPGame_ApplicationCallback_ReceivedChatMessage(text, allied, player)
            menuChat = text .. '/' .. allied .. '/' .. tostring(player)
        end)");
    CLuaCallbackSink sink;
    sink.SetLuaState(0, menu);
    EXPECT_TRUE(sink.CallFunctionStringNumberNumber(1, "MPGame_ApplicationCallback_ReceivedChatMessage", "hi", 1, 3));
    EXPECT_EQ(menu.Text("menuChat"), "<none>");
    EXPECT_TRUE(sink.CallFunctionStringNumber(0, "MPGame_ApplicationCallback_ReceivedChatMessage", "hi", 0));
    EXPECT_EQ(menu.Text("menuChat"), "hi/0/nil");
}

TEST(LuaCallbackSink, AGlobalHoldingANumberIsNotCalled) {
    CScriptState menu("MPMenu_ApplicationCallback_StartGame = 5 MPGame_ApplicationCallback_IsMPMapKnown = 7");
    CLuaCallbackSink sink;
    sink.SetLuaState(0, menu);
    EXPECT_TRUE(sink.CallFunction2Strings(0, "MPMenu_ApplicationCallback_StartGame", "greenvale", "0"));
    int32_t known = 42;
    EXPECT_TRUE(sink.CallFunction2StringsNumberReturningInt(0, "MPGame_ApplicationCallback_IsMPMapKnown", "greenvale",
                                                            "{guid}", 0, known));
    EXPECT_EQ(known, 0);
    EXPECT_EQ(menu.Number("MPMenu_ApplicationCallback_StartGame"), 5.0);
}

TEST(LuaCallbackSink, WithoutAStateEachCallAnswersItsDefault) {
    CLuaCallbackSink sink;
    EXPECT_TRUE(sink.CallFunction(0, "f"));
    EXPECT_TRUE(sink.CallFunction2Numbers(1, "f", 1, 2));
    EXPECT_TRUE(sink.CallFunction3Numbers(1, "f", 1, 2, 3));
    EXPECT_TRUE(sink.CallFunctionStringNumber(0, "f", "t", 1));
    EXPECT_FALSE(sink.CallFunction2Strings(0, "f", "a", "b"));
    EXPECT_TRUE(sink.CallFunctionStringNumberNumber(1, "f", "t", 1, 2));
    char buffer[8] = "keep";
    EXPECT_TRUE(sink.CallFunctionStringReturningString(0, "f", "t", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "keep");
    EXPECT_FALSE(sink.CallFunctionStringNumberReturningString(0, "f", "t", 1, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "keep");
    int32_t result = 9;
    EXPECT_TRUE(sink.CallFunction2NumbersReturningInt(0, "f", 1, 2, result));
    EXPECT_EQ(result, 9);
    EXPECT_TRUE(sink.CallFunctionNumberReturningInt(1, "f", 1, result));
    EXPECT_EQ(result, 0);
    result = 9;
    EXPECT_TRUE(sink.CallFunctionStringReturningInt(0, "f", "t", result));
    EXPECT_EQ(result, 0);
    result = 9;
    // An unknown map without a menu state: the client kicks itself.
    EXPECT_TRUE(sink.CallFunction2StringsNumberReturningInt(0, "MPGame_ApplicationCallback_IsMPMapKnown", "m", "g", 0,
                                                            result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(sink.GetGameSpeedFactor(), 0);
}

TEST(LuaCallbackSink, ResultsAreTruncatedAndTextsCutToTheBuffer) {
    CScriptState menu(R"(
        function Half(a, b) return (a + b) / -2 end
        function Name(text) return text .. '-0123456789' end
        function Missing() error('broken') end)");
    CLuaCallbackSink sink;
    sink.SetLuaState(0, menu);
    int32_t result = 1;
    EXPECT_TRUE(sink.CallFunction2NumbersReturningInt(0, "Half", 2, 3, result));
    EXPECT_EQ(result, -2);
    char buffer[8];
    EXPECT_TRUE(sink.CallFunctionStringReturningString(0, "Name", "ab", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "ab-0123");
    std::strcpy(buffer, "old");
    EXPECT_TRUE(sink.CallFunctionStringReturningString(0, "Missing", "ab", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    result = 5;
    EXPECT_TRUE(sink.CallFunctionNumberReturningInt(0, "Missing", 1, result));
    EXPECT_EQ(result, 0);
}

}  // namespace
