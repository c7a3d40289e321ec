/*
 * Checks what a state made by EScr::CreateLuaState offers to scripts and how it lives and dies.
 * Scripts find some library functions removed and others replaced by stubs that do nothing, and a
 * memory limit can stop them without ruining the state. Each state carries a record with its
 * debugger and its error setting, reached through a user slot. Creation, loaded chunks and closing
 * are announced to the debugger, and closing also detaches the function references still pointing
 * at the state.
 */
#include "ScriptTestSupport.h"

#include "script/LuaFuncRef.h"

#include <vector>

namespace {

using QNScriptTest::StateTest;

// Turns each notification into a line of text, so that a test can compare the whole sequence,
// order included.
class RecordingDebugger : public EScr::ILuaDebugger {
public:
    void NewFile(EScr::CLuaState*, const char* name, const char*, size_t size) override {
        calls.push_back("NewFile " + std::string(name ? name : "(null)") + " " + std::to_string(size));
    }
    void AddLuaState(EScr::CLuaState*) override { calls.push_back("Add"); }
    void RemoveLuaState(EScr::CLuaState*) override { calls.push_back("Remove"); }

    std::vector<std::string> calls;
};

TEST_F(StateTest, SandboxLeavesNoWayToFilesOrCode) {
    // These names are gone, whereas dofile, loadfile and require remain as functions, so scripts
    // that call them keep running.
    for (const char* name : {"io", "os", "debug", "package", "module", "load"})
        EXPECT_EQ(Global(name), "nil") << name;
    for (const char* name : {"dofile", "loadfile", "require"})
        EXPECT_EQ(Global(name), "function") << name;
    for (const char* name : {"string", "math", "table", "coroutine"})
        EXPECT_EQ(Global(name), "table") << name;
}

TEST(LuaState, SandboxHoldsInEveryState) {
    // Creates the states directly, because the restrictions must not depend on the error setting.
    for (bool reportErrors : {false, true}) {
        EScr::CLuaState* L = EScr::CreateLuaState(nullptr, reportErrors);
        for (const char* name : {"io", "os", "load"}) {
            lua_getglobal(L, name);
            EXPECT_TRUE(lua_isnil(L, -1)) << name;
            lua_pop(L, 1);
        }
        EScr::CloseLuaState(L);
    }
}

TEST_F(StateTest, FileFunctionsAreStubsTheScriptGoesOnPast) {
    QNTest::TempDir dir;
    // The file really exists and would set Loaded, so a nil there shows that it was not run.
    std::string path = dir.WriteFile("side.lua", "Loaded = true").string();
    // Handing the path over as a global avoids having to escape it inside script text.
    lua_pushstring(L, path.c_str());
    lua_setglobal(L, "Path");
    for (const char* call : {"dofile(Path)", "X = loadfile(Path)", "X = require('side')", "X = dofile()"}) {
        Run((std::string("Reached = false X = nil ") + call + " Reached = true").c_str());
        EXPECT_EQ(Global("Reached"), "true") << call;
        EXPECT_EQ(Global("X"), "nil") << call;
    }
    EXPECT_EQ(Global("Loaded"), "nil");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(StateTest, CallingLoadStopsTheScript) {
    QNScriptTest::LogCapture log;
    // load is nil and not a stub, so calling it is a runtime error and the rest of the chunk is
    // skipped.
    Run("Reached = false load(function() end) Reached = true");
    EXPECT_EQ(Global("Reached"), "false");
    EXPECT_NE(log.Text().find("LUA_ERRRUN"), std::string::npos);
}

TEST_F(StateTest, StubbedBaseFunctionsDoNothing) {
    // The stub of pcall does not call its argument, and the stub of error lets the script go on to
    // Reached.
    Run("Called = false\n"
        "pcall(function() Called = true end)\n"
        "error('stop')\n"
        "A = { loadstring('Loaded = true'), print('x') }\n"
        "B = getfenv(1)\n"
        "setfenv(1, {})\n"
        "Reached = true");
    EXPECT_EQ(Global("Called"), "false");
    EXPECT_EQ(Global("Loaded"), "nil");
    EXPECT_EQ(Global("B"), "nil");
    EXPECT_EQ(Global("Reached"), "true");
    // The stubs return no values, so the table built from their results has no entries.
    Run("N = 0 for _ in pairs(A) do N = N + 1 end");
    EXPECT_EQ(Global("N"), "0");
}

TEST_F(StateTest, MemoryLimitFailsGrowthAboveItAndTheStateGoesOn) {
    QNScriptTest::LogCapture log;
    // The limit is 4194304 bytes: a string of one million characters fits and one of eight million
    // does not. The failed allocation ends that chunk only, and later chunks still run.
    lua_qn_setmemorylimit(L, 4u << 20);
    Run("Small = #string.rep('x', 1000000)");
    EXPECT_EQ(Global("Small"), "1000000");
    Run("Big = #string.rep('x', 8000000)");
    EXPECT_EQ(Global("Big"), "nil");
    EXPECT_NE(log.Text().find("LUA_ERRMEM"), std::string::npos) << log.Text();
    Run("After = #string.rep('y', 1000)");
    EXPECT_EQ(Global("After"), "1000");
    // Zero lifts the limit, so the string that failed before can now be built.
    lua_qn_setmemorylimit(L, 0);
    Run("Big = #string.rep('x', 8000000)");
    EXPECT_EQ(Global("Big"), "8000000");
}

TEST_F(StateTest, RecordIsReachedThroughTheState) {
    EScr::CLuaStateRecord* record = EScr::GetLuaStateRecord(L);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->ReportErrors());
    EXPECT_EQ(record->Debugger(), nullptr);
    EXPECT_EQ(EScr::GetLuaStateRecord(nullptr), nullptr);
}

TEST_F(StateTest, GCCountsAreKilobytes) {
    // Starting at -1 makes an output that was not filled in show up in the checks.
    int count = -1;
    int threshold = -1;
    EScr::GetGCCounts(L, &count, &threshold);
    EXPECT_GT(count, 0);
    EXPECT_GE(threshold, count);
}

TEST(LuaState, DebuggerHearsOfCreationChunksAndClosing) {
    // Declared before the state and alive past its closing, since closing calls RemoveLuaState on
    // it.
    RecordingDebugger debugger;
    EScr::CLuaState* L = EScr::CreateLuaState(&debugger, true);
    EXPECT_TRUE(EScr::GetLuaStateRecord(L)->ReportErrors());
    // An empty string is not announced, while the null buffer below is, with size 0. "X = 1" then
    // reports its 5 characters.
    EScr::RunString(L, "", "empty");
    EScr::RunBuffer(L, nullptr, 0, "null");
    EScr::RunString(L, "X = 1", "one");
    EScr::CloseLuaState(L);
    EXPECT_EQ(debugger.calls, (std::vector<std::string>{"Add", "NewFile null 0", "NewFile one 5", "Remove"}));
}

TEST(LuaState, ClosingDetachesFunctionReferences) {
    EScr::CLuaState* L = EScr::CreateLuaState(nullptr, false);
    EScr::RunString(L, "function F() end", "test");
    // The reference outlives the state. Closing clears its state pointer, so the later call
    // returns false and the destructor has no closed state to deal with.
    EScr::CLuaFuncRefGlobal ref(L, "F");
    EXPECT_TRUE(ref.Call(0, 0));
    EScr::CloseLuaState(L);
    EXPECT_EQ(ref.GetLuaState(), nullptr);
    EXPECT_FALSE(ref.Call(0, 0));
}

TEST(LuaState, UserSlotBelongsToEachState) {
    EScr::CLuaState* a = lua_open();
    EScr::CLuaState* b = lua_open();
    ASSERT_NE(lua_qn_getuserstate(a), nullptr);
    EXPECT_NE(lua_qn_getuserstate(a), lua_qn_getuserstate(b));
    // The slot starts out null and differs between the two states, so data stored for one does not
    // show up in the other.
    EXPECT_EQ(*lua_qn_getuserstate(a), nullptr);
    lua_qn_close(a);
    lua_qn_close(b);
    // A state made by the plain Lua library has no such slot, so the lookup returns null; it is
    // closed with lua_close to match how it was made.
    lua_State* foreign = luaL_newstate();
    EXPECT_EQ(lua_qn_getuserstate(foreign), nullptr);
    lua_close(foreign);
}

}  // namespace
