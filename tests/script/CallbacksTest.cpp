/*
 * Calls script functions from C++ through the typed helpers in EScr, which look a global up by
 * name, push the arguments and turn the result into an integer or text. StateTest provides the
 * state L, Run executes a chunk in it, and Global reads a global back as text, so a script leaves
 * its findings in globals for C++ to compare. Checks of lua_gettop guard the stack balance,
 * because a slot left behind by one call would shift the indices used later. The last tests cover
 * the stack accessors, the number conversion under them, and a native function filling a table
 * argument.
 */
#include "ScriptTestSupport.h"

#include "script/LuaFunctionEntry.h"
#include "script/LuaValues.h"
#include "script/ScriptCallbacks.h"

#include <cmath>
#include <limits>

namespace {

using QNScriptTest::StateTest;

TEST_F(StateTest, IntegerResultsTruncateTowardZero) {
    struct Case {
        const char* result;
        int32_t expected;
    };
    // Text counts only if the whole of it is a number, so '12' gives 12 and '12abc' gives 0.
    // Fractions are dropped, so -3.9 gives -3 and not -4. Values out of range stop at the nearest
    // limit, as 1e300 does, and 0/0, which is NaN, gives 0.
    const Case cases[] = {
        {"'12abc'", 0}, {"'12'", 12},         {"3.9", 3},         {"-3.9", -3},          {"true", 0},
        {"nil", 0},     {"1e300", INT32_MAX}, {"-1e300", INT32_MIN}, {"0/0", 0},         {"2147483647", INT32_MAX},
    };
    for (const Case& c : cases) {
        Run(("function Answer() return " + std::string(c.result) + " end").c_str());
        EXPECT_EQ(EScr::CallFunctionNumberReturningInt(L, "Answer", 0), c.expected) << c.result;
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

TEST_F(StateTest, CallbacksPassTheirArguments) {
    // Args joins whatever it receives, so Got shows the number, order and values of the arguments
    // in one string.
    Run("function Args(...) Got = table.concat(arg, ',') end\n"
        "function Sum(a, b, c) return a + b + (c or 0) end\n"
        "function Join(a, b, n) return a .. b .. n end");
    EScr::CallFunction(L, "Args");
    EXPECT_EQ(Global("Got"), "");
    EScr::CallFunction2Numbers(L, "Args", 1, 2);
    EXPECT_EQ(Global("Got"), "1,2");
    EScr::CallFunction3Numbers(L, "Args", 1, 2, 3);
    EXPECT_EQ(Global("Got"), "1,2,3");
    EScr::CallFunctionStringNumber(L, "Args", "a", 4);
    EXPECT_EQ(Global("Got"), "a,4");
    EScr::CallFunction2Strings(L, "Args", "a", "b");
    EXPECT_EQ(Global("Got"), "a,b");
    EScr::CallFunctionStringNumberNumber(L, "Args", "a", 5, 6);
    EXPECT_EQ(Global("Got"), "a,5,6");
    EXPECT_EQ(EScr::CallFunction2NumbersReturningInt(L, "Sum", 2, 3), 5);
    // One argument is passed, so b is nil and the addition raises an error; a failed call yields
    // 0.
    EXPECT_EQ(EScr::CallFunctionFloatReturningInt(L, "Sum", 2.5f), 0);  // nil + ... fails
    EXPECT_EQ(EScr::CallFunctionStringReturningInt(L, "Sum", "7"), 0);
    // The script returns the text "123", which then converts to the integer 123.
    EXPECT_EQ(EScr::CallFunction2StringsNumberReturningInt(L, "Join", "1", "2", 3), 123);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(StateTest, StringResultsAreCutToTheBuffer) {
    Run("function Long(s) return string.rep(s, 300) end\n"
        "function Number(s, n) return n * 2 end\n"
        "function Fail(s) return nil .. s end");
    char buffer[256];
    EScr::CallFunctionStringReturningString(L, "Long", "x", buffer, sizeof buffer);
    // Of the 300 characters 255 fit, since the last byte of the buffer holds the terminator.
    EXPECT_EQ(std::string(buffer), std::string(255, 'x'));
    EScr::CallFunctionStringNumberReturningString(L, "Number", "", 21, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "42");
    // The buffer still holds "42" here, so an empty result proves that a failed call overwrites
    // it.
    EScr::CallFunctionStringReturningString(L, "Fail", "x", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    EScr::CallFunctionStringReturningString(L, "Missing", "x", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(StateTest, ANonFunctionGlobalIsNotCalled) {
    Run("GameCallback_NewGame = 5");
    // A value already on the stack shows that a refused call pops nothing that belongs to its
    // caller.
    lua_pushstring(L, "below");
    EScr::CallFunction(L, "GameCallback_NewGame");
    EScr::CallFunction(L, nullptr);
    EXPECT_EQ(EScr::CallFunctionNumberReturningInt(L, "GameCallback_NewGame", 1), 0);
    ASSERT_EQ(lua_gettop(L), 1);
    EXPECT_STREQ(lua_tostring(L, 1), "below");
}

int LuaFunc_Seven(lua_State* L) {
    lua_pushnumber(L, 7);
    return 1;
}

TEST_F(StateTest, TableCallbackCallsOnlyNativeFunctions) {
    EScr::RegisterTableFunction(L, "Native", "Seven", &LuaFunc_Seven, nullptr);
    // Native exists because the registration above created it. Script sits in the same table but
    // is a Lua function, so the lookup finds it and refuses it with 0, and Called stays nil.
    Run("Native.Script = function() Called = true return 9 end");
    EXPECT_EQ(EScr::CallTableCFunctionReturningInt(L, "Native", "Seven"), 7);
    EXPECT_EQ(EScr::CallTableCFunctionReturningInt(L, "Native", "Script"), 0);
    EXPECT_EQ(EScr::CallTableCFunctionReturningInt(L, "Nothing", "Seven"), 0);
    EXPECT_EQ(Global("Called"), "nil");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(StateTest, ValueAccessorsConvertAsScriptsExpect) {
    // The returned values stay on the stack, so the indices below follow their order: 1 is the
    // number 0, 5 is nil and 7 is 'text'.
    Run("return 0, '12', '12abc', -3.9, nil, {}, 'text'");
    // Lua treats 0 as true; of the values here only nil counts as false.
    EXPECT_TRUE(EScr::LuaGetBool(L, 1));
    EXPECT_FALSE(EScr::LuaGetBool(L, 5));
    EXPECT_TRUE(EScr::LuaIsNumber(L, 2));
    EXPECT_FALSE(EScr::LuaIsNumber(L, 3));
    // A number passes as a string, because Lua converts between the two.
    EXPECT_TRUE(EScr::LuaIsString(L, 1));
    EXPECT_TRUE(EScr::LuaIsTable(L, 6));
    EXPECT_EQ(EScr::LuaGetInt(L, 2), 12);
    EXPECT_EQ(EScr::LuaGetInt(L, 3), 0);
    EXPECT_EQ(EScr::LuaGetInt(L, 4), -3);
    EXPECT_FLOAT_EQ(EScr::LuaGetFloat(L, 4), -3.9f);
    EXPECT_EQ(EScr::LuaGetString(L, 5), nullptr);
    EXPECT_STREQ(EScr::LuaGetString(L, 7), "text");
    EXPECT_EQ(EScr::LuaGetTop(L), 7);
    // Emptying the stack makes the four pushes land at indices 1 to 4.
    lua_settop(L, 0);
    EScr::LuaPushInt(L, -5);
    EScr::LuaPushDouble(L, 0.5);
    EScr::LuaPushString(L, "s");
    EScr::LuaPushBool(L, 2);
    EXPECT_EQ(lua_tonumber(L, 1), -5);
    EXPECT_EQ(lua_tonumber(L, 2), 0.5);
    EXPECT_STREQ(lua_tostring(L, 3), "s");
    EXPECT_TRUE(lua_toboolean(L, 4));
}

TEST(LuaValues, NumbersSaturateAndNaNIsZero) {
    EXPECT_EQ(EScr::LuaNumberToInt(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(EScr::LuaNumberToInt(std::numeric_limits<double>::infinity()), INT32_MAX);
    EXPECT_EQ(EScr::LuaNumberToInt(-std::numeric_limits<double>::infinity()), INT32_MIN);
    // Half below the lowest int32_t still gives that lowest value.
    EXPECT_EQ(EScr::LuaNumberToInt(-2147483648.5), INT32_MIN);
    EXPECT_EQ(EScr::LuaNumberToInt(-0.99), 0);
}

// Each PushNumber writes the next index of the table at argument 1, starting from index 1, so the
// loop stores 10, 20 and 30.
int LuaFunc_FillList(lua_State* L) {
    EScr::CTableParamManipulator list(L, 1);
    for (int i = 1; i <= 3; ++i)
        list.PushNumber(i * 10);
    return 0;
}

TEST_F(StateTest, TableArgumentIsFilledFromOne) {
    EScr::RegisterTableFunction(L, "Lists", "Fill", &LuaFunc_FillList, nullptr);
    Run("T = { 1, 2, 3, 4, 5 } Lists.Fill(T) R = table.concat(T, ',')");
    // The table is overwritten in place and not cleared first, so the old entries 4 and 5 remain.
    EXPECT_EQ(Global("R"), "10,20,30,4,5");
}

}  // namespace
