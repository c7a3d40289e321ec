/*
 * Checks the calls from the network session into Lua. A sink holds one state for the menu and one
 * for the game, calls a global function there by name and hands back a number or a text. The
 * returned bool tells whether the index had a state, not whether the function existed or
 * succeeded: a global that is no function and a script that raises an error both still answer
 * true. The typed tests put the sinks of both sessions through the same checks.
 */
#include "NetScriptState.h"

#include "net/LuaCallbackSink.h"
#include "net/vexlink/LuaCallbackSink.h"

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
    // Joins the constants into one text, so "01201234" reads as the modes 0 to 2 followed by the
    // states 0 to 4. Scripts see these numbers, so they must not shift.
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
    // A call for the game's index is not passed on to the menu, even though the menu has a
    // function of that name. The menu hears the chat only when it is called itself.
    EXPECT_FALSE(sink.CallFunctionStringNumberNumber(1, "MPGame_ApplicationCallback_ReceivedChatMessage", "hi", 1, 3));
    EXPECT_EQ(menu.Text("menuChat"), "<none>");
    EXPECT_TRUE(sink.CallFunctionStringNumber(0, "MPGame_ApplicationCallback_ReceivedChatMessage", "hi", 0));
    // The second call passes two arguments, so the script's third parameter is nil.
    EXPECT_EQ(menu.Text("menuChat"), "hi/0/nil");
}

TEST(LuaCallbackSink, AGlobalHoldingANumberIsNotCalled) {
    CScriptState menu("MPMenu_ApplicationCallback_StartGame = 5 MPGame_ApplicationCallback_IsMPMapKnown = 7");
    CLuaCallbackSink sink;
    sink.SetLuaState(0, menu);
    EXPECT_TRUE(sink.CallFunction2Strings(0, "MPMenu_ApplicationCallback_StartGame", "greenvale", "0"));
    // Starts at a value that cannot be the answer, which proves that the result is overwritten
    // with 0 even when nothing could be called.
    int32_t known = 42;
    EXPECT_TRUE(sink.CallFunction2StringsNumberReturningInt(0, "MPGame_ApplicationCallback_IsMPMapKnown", "greenvale",
                                                            "{guid}", 0, known));
    EXPECT_EQ(known, 0);
    EXPECT_EQ(menu.Number("MPMenu_ApplicationCallback_StartGame"), 5.0);
}

// Both sessions' sinks answer alike: a call into an index without a state
// runs nothing and answers false, a number result 0, a text buffer kept.
template <class Sink>
class CallbackSinks : public ::testing::Test {};
using SinkTypes = ::testing::Types<ENetworkX::CLuaCallbackSink, ENetworkVexlink::CLuaCallbackSink>;
TYPED_TEST_SUITE(CallbackSinks, SinkTypes);

TYPED_TEST(CallbackSinks, WithoutAStateACallRunsNothingAndAnswersFalse) {
    // The function counts its calls and returns 7, so a call that reached the wrong state would
    // show in the counter and in the results.
    CScriptState menu("calls = 0 function f() calls = calls + 1 return 7 end");
    TypeParam sink;
    sink.SetLuaState(TypeParam::MenuState, menu);
    const int none = TypeParam::GameState;
    EXPECT_FALSE(sink.CallFunction(none, "f"));
    EXPECT_FALSE(sink.CallFunction2Numbers(none, "f", 1, 2));
    EXPECT_FALSE(sink.CallFunction3Numbers(none, "f", 1, 2, 3));
    EXPECT_FALSE(sink.CallFunctionStringNumber(none, "f", "t", 1));
    EXPECT_FALSE(sink.CallFunction2Strings(none, "f", "a", "b"));
    EXPECT_FALSE(sink.CallFunctionStringNumberNumber(none, "f", "t", 1, 2));
    // Without a state the buffer is left untouched. That differs from a function that fails in an
    // existing state, which empties it.
    char buffer[8] = "keep";
    EXPECT_FALSE(sink.CallFunctionStringReturningString(none, "f", "t", buffer, sizeof buffer));
    EXPECT_FALSE(sink.CallFunctionStringNumberReturningString(none, "f", "t", 1, buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "keep");
    // Filled with 9 so that the zeros expected below must have been written by the calls.
    int32_t results[4] = {9, 9, 9, 9};
    EXPECT_FALSE(sink.CallFunction2NumbersReturningInt(none, "f", 1, 2, results[0]));
    EXPECT_FALSE(sink.CallFunctionNumberReturningInt(none, "f", 1, results[1]));
    EXPECT_FALSE(sink.CallFunctionStringReturningInt(none, "f", "t", results[2]));
    // An unknown map without a menu state: the client kicks itself.
    EXPECT_FALSE(sink.CallFunction2StringsNumberReturningInt(none, "f", "m", "g", 0, results[3]));
    for (int32_t result : results)
        EXPECT_EQ(result, 0);
    // An index beyond both states is answered like an empty one.
    EXPECT_FALSE(sink.CallFunction(2, "f"));
    EXPECT_EQ(menu.Number("calls"), 0.0);

    // Shows that f can be called at all; otherwise the counter of 0 above would prove nothing.
    EXPECT_TRUE(sink.CallFunction(TypeParam::MenuState, "f"));
    EXPECT_EQ(menu.Number("calls"), 1.0);
}

TEST(LuaCallbackSink, WithoutAGameStateTheSpeedFactorIsZero) {
    CLuaCallbackSink sink;
    // No state means factor 0, not the normal speed of 1.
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
    // (2 + 3) / -2 is -2.5. The result is cut towards zero to -2, where rounding down would give
    // -3.
    EXPECT_TRUE(sink.CallFunction2NumbersReturningInt(0, "Half", 2, 3, result));
    EXPECT_EQ(result, -2);
    char buffer[8];
    EXPECT_TRUE(sink.CallFunctionStringReturningString(0, "Name", "ab", buffer, sizeof buffer));
    // Of the eight bytes one is needed for the terminator, so seven characters of "ab-0123456789"
    // remain.
    EXPECT_STREQ(buffer, "ab-0123");
    std::strcpy(buffer, "old");
    // The script raises an error, yet the answer is true because the state exists. A caller can
    // recognise the failure only by the emptied text or, below, by the 0.
    EXPECT_TRUE(sink.CallFunctionStringReturningString(0, "Missing", "ab", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "");
    result = 5;
    EXPECT_TRUE(sink.CallFunctionNumberReturningInt(0, "Missing", 1, result));
    EXPECT_EQ(result, 0);
}

}  // namespace
