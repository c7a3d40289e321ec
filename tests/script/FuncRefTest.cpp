/*
 * Holds references to script code from C++ and calls through them: CLuaFuncRefGlobal names a
 * global function, CLuaFuncRefCommand carries script text. A reference is resolved on its first
 * call and keeps that result until it is marked dirty. Arguments are pushed by the caller and
 * consumed by the call, which reports success as a bool or hands back an integer. The record of a
 * state lists its references, which is how a reload can reach them.
 */
#include "ScriptTestSupport.h"

#include "script/LuaFuncRef.h"

namespace {

using QNScriptTest::LogCapture;
using QNScriptTest::StateTest;

TEST_F(StateTest, ReferenceResolvesOnFirstCall) {
    EScr::CLuaFuncRefGlobal ref(L, "F");
    EXPECT_TRUE(ref.IsDirty());
    EXPECT_FALSE(ref.Call(0, 0));
    Run("function F(x) Seen = x end");
    // The first call found no F. Marking the reference dirty makes the next call look the name up
    // again.
    ref.SetDirty();
    EXPECT_TRUE(ref.CallWithNumber(4));
    EXPECT_EQ(Global("Seen"), "4");
    EXPECT_FALSE(ref.IsDirty());
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(StateTest, ReloadReachesTheNewFunction) {
    Run("function F() return 1 end");
    EScr::CLuaFuncRefGlobal ref(L, "F");
    EXPECT_EQ(ref.CallReturningInt(0), 1);
    Run("function F() return 2 end");
    // Still 1: the reference keeps the function it resolved, and redefining the global does not
    // change that. Only marking the references of the state dirty brings in the new one.
    EXPECT_EQ(ref.CallReturningInt(0), 1);
    EScr::MarkFunctionRefsDirty(L);
    EXPECT_EQ(ref.CallReturningInt(0), 2);
}

TEST_F(StateTest, ReturnedValuesBecomeIntegers) {
    struct Case {
        const char* result;
        int32_t expected;
    };
    // Unlike the CallFunction helpers, which give 0 for true, a reference turns true into 1. A
    // fraction is cut toward zero, so -2.5 gives -2, and a table or nil gives 0.
    const Case cases[] = {{"true", 1}, {"false", 0}, {"'7'", 7}, {"-2.5", -2}, {"{}", 0}, {"nil", 0}};
    for (const Case& c : cases) {
        Run(("function R() return " + std::string(c.result) + " end").c_str());
        EScr::CLuaFuncRefGlobal ref(L, "R");
        EXPECT_EQ(ref.CallReturningInt(0), c.expected) << c.result;
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

TEST_F(StateTest, ArgumentsAreCalledWithAndDroppedWhenNothingIsCalled) {
    Run("function Add(a, b) Total = a + b end NotAFunction = 3");
    EScr::CLuaFuncRefGlobal ref(L, "Add");
    lua_pushnumber(L, 2);
    lua_pushnumber(L, 3);
    EXPECT_TRUE(ref.Call(2, 0));
    EXPECT_EQ(Global("Total"), "5");
    // A global that is not a function and an empty name both make Call return false. The pushed
    // argument must be dropped all the same, or the final stack check would find it.
    EScr::CLuaFuncRefGlobal missing(L, "NotAFunction");
    lua_pushnumber(L, 1);
    EXPECT_FALSE(missing.Call(1, 0));
    EScr::CLuaFuncRefGlobal empty(L, "");
    lua_pushnumber(L, 1);
    EXPECT_FALSE(empty.Call(1, 0));
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(StateTest, CommandRunsItsText) {
    EScr::CLuaFuncRefCommandPtr command(new EScr::CLuaFuncRefCommand(L, "Count = (Count or 0) + 1", 65));
    // Both pointers share one command, and each call runs its text again, so Count reaches 2.
    EScr::CLuaFuncRefCommandPtr shared = command;
    EXPECT_TRUE(shared->Call(0, 0));
    EXPECT_TRUE(command->Call(0, 0));
    EXPECT_EQ(Global("Count"), "2");
    EXPECT_EQ(command->GetValue(), 65);
}

TEST_F(StateTest, BrokenCommandIsReportedOncePerResolve) {
    LogCapture log;
    // The text does not compile. The failure is remembered after the first call, so the second one
    // returns false without logging again.
    EScr::CLuaFuncRefCommand command(L, "x = = 1", 0);
    EXPECT_FALSE(command.Call(0, 0));
    EXPECT_FALSE(command.Call(0, 0));
    std::string text = log.Text();
    size_t first = text.find("LUA_ERRSYNTAX");
    ASSERT_NE(first, std::string::npos);
    // Searching from just past the first match would find a second report.
    EXPECT_EQ(text.find("LUA_ERRSYNTAX", first + 1), std::string::npos);
}

TEST_F(StateTest, FailingCallIsReported) {
    LogCapture log;
    Run("function Bad() return nil + 1 end");
    EScr::CLuaFuncRefGlobal ref(L, "Bad");
    EXPECT_FALSE(ref.Call(0, 0));
    // The integer form has no way to signal failure apart from its result, so an error looks the
    // same as a returned 0.
    EXPECT_EQ(ref.CallReturningInt(0), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_NE(log.Text().find("LUA_ERRRUN"), std::string::npos);
}

TEST_F(StateTest, MovingAReferenceBetweenStates) {
    EScr::CLuaState* other = EScr::CreateLuaState(nullptr, false);
    EScr::RunString(other, "function F() return 3 end", "other");
    Run("function F() return 1 end");
    {
        EScr::CLuaFuncRefGlobal ref(L, "F");
        EXPECT_EQ(ref.CallReturningInt(0), 1);
        // Changing the state moves the entry from one record to the other and drops the resolved
        // function, so the next call finds the F that returns 3.
        ref.SetLuaState(other);
        EXPECT_EQ(EScr::GetLuaStateRecord(L)->FunctionRefs().size(), 0u);
        EXPECT_EQ(EScr::GetLuaStateRecord(other)->FunctionRefs().size(), 1u);
        EXPECT_EQ(ref.CallReturningInt(0), 3);
        // A new name is resolved afresh too, and `other` has no G.
        ref.SetName("G");
        EXPECT_FALSE(ref.Call(0, 0));
    }
    // The destructor took the reference off the list. The check has to come before `other` is
    // closed, since it reads the record through that state.
    EXPECT_EQ(EScr::GetLuaStateRecord(other)->FunctionRefs().size(), 0u);
    EScr::CloseLuaState(other);
}

}  // namespace
