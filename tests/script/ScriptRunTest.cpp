/*
 * Checks how script strings, buffers and files are run, and how their failures are named,
 * formatted and logged. Most tests run Lua text through the fixture and then look at globals, the
 * stack height and the captured log. A LogCapture has to exist before the run whose messages it
 * should hold. Running by name reports errors to the log and leaves a chunk's results on the
 * stack, while DoString answers with a bool.
 */
#include "ScriptTestSupport.h"

#include "core/Exception.h"
#include "core/Log.h"

#include <cstring>

namespace {

using QNScriptTest::LogCapture;
using QNScriptTest::StateTest;

std::string FormatTop(lua_State* L, int code, const char* name) {
    char buffer[1024];
    // Reads the message from the top of the stack without popping it, so a test can format the
    // same value several times.
    EScr::FormatScriptError(L, code, name, buffer, sizeof buffer);
    return buffer;
}

TEST(ScriptRun, ErrorNamesFollowTheirMeaning) {
    struct Case {
        int code;
        const char* name;
    };
    // LUA_YIELD is a status of Lua's own but not an error, so it gets the same name as a made-up
    // 99.
    const Case cases[] = {{0, "LUA_OK"},          {LUA_ERRRUN, "LUA_ERRRUN"}, {LUA_ERRFILE, "LUA_ERRFILE"},
                          {LUA_ERRSYNTAX, "LUA_ERRSYNTAX"}, {LUA_ERRMEM, "LUA_ERRMEM"}, {LUA_ERRERR, "LUA_ERRERR"},
                          {LUA_YIELD, "LUA_UNKNOWN"}, {99, "LUA_UNKNOWN"}, {-1, "LUA_UNKNOWN"}};
    for (const Case& c : cases)
        EXPECT_STREQ(EScr::GetScriptErrorName(c.code), c.name) << c.code;
}

TEST_F(StateTest, SyntaxErrorIsReportedAndLogged) {
    LogCapture log;
    Run("Before = 1\nX = = 2");
    EXPECT_EQ(Global("Before"), "nil");
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_NE(log.Text().find("LUA_ERRSYNTAX: [string \"test\"]:2:"), std::string::npos) << log.Text();
}

TEST_F(StateTest, RunTimeErrorKeepsWhatRanBefore) {
    LogCapture log;
    Run("Before = 1\nMissing()\nAfter = 1");
    EXPECT_EQ(Global("Before"), "1");
    EXPECT_EQ(Global("After"), "nil");
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_NE(log.Text().find("LUA_ERRRUN: [string \"test\"]:2: attempt to call global 'Missing'"), std::string::npos)
        << log.Text();
}

// An error that recurs (a trigger's, every turn) is logged once; another
// message, or one of another state, is logged in its turn.
TEST_F(StateTest, ARepeatedErrorIsLoggedOnce) {
    LogCapture log;
    Run("function Broken(n) return nil + n end");
    for (int i = 0; i < 5; ++i)
        Run("Broken(1)");
    Run("Missing()");
    // The argument is not part of the message, so this repeats the first error; the different
    // error logged in between does not make it new again.
    Run("Broken(2)");
    EScr::CLuaState* other = EScr::CreateLuaState(nullptr, false);
    EScr::RunString(other, "Missing()", "test");
    EScr::CloseLuaState(other);
    const std::string text = log.Text();
    const auto count = [&text](const std::string& what) { return QNTest::CountOf(text, what); };
    // Broken once for its six failing calls, and Missing once in each of the two states.
    EXPECT_EQ(count("Script error:"), 3u) << text;
    EXPECT_EQ(count("attempt to perform arithmetic"), 1u) << text;
    EXPECT_EQ(count("attempt to call global 'Missing'"), 2u) << text;
}

TEST(ScriptRun, ReportFlagRaisesADebugErrorReport) {
    LogCapture log;  // with error reports suppressed: no dialog
    EScr::CLuaState* L = EScr::CreateLuaState(nullptr, true);
    EScr::RunString(L, "X = = 1", "Broken");
    // Here error() does not raise: the chunk runs on to set Y, and the text passed to it does not
    // reach the log.
    EScr::RunString(L, "error('ignored') Y = 1", "Fine");
    std::string text = log.Text();
    EXPECT_NE(text.find("ERROR: DEBUG ERROR!"), std::string::npos) << text;
    EXPECT_NE(text.find("Error: LUA_ERRSYNTAX: [string \"Broken\"]:1:"), std::string::npos) << text;
    // With the flag set, the failure goes out as a debug error report instead of a "Script error:"
    // line.
    EXPECT_EQ(text.find("Script error:"), std::string::npos);
    EXPECT_EQ(text.find("ignored"), std::string::npos);
    lua_getglobal(L, "Y");
    EXPECT_EQ(lua_tonumber(L, -1), 1);
    EScr::CloseLuaState(L);
}

TEST_F(StateTest, ErrorTextFallsBackToTheChunkName) {
    lua_pushnil(L);
    // A nil on top gives no text, so the chunk name stands in for the message; the number 12
    // further down is turned into text.
    EXPECT_EQ(FormatTop(L, LUA_ERRRUN, "Map Script"), "LUA_ERRRUN: Error while processing \"Map Script\"");
    EXPECT_EQ(FormatTop(L, LUA_ERRRUN, ""), "LUA_ERRRUN: Error while processing unnamed buffer");
    lua_pushnumber(L, 12);
    EXPECT_EQ(FormatTop(L, LUA_ERRMEM, nullptr), "LUA_ERRMEM: 12");
    lua_pushstring(L, std::string(2000, 'x').c_str());
    // 2000 characters are cut to the 1024-byte buffer less its terminator.
    EXPECT_EQ(FormatTop(L, LUA_ERRRUN, nullptr).size(), 1023u);
    // Code 0 is no error and pops nothing, so the three values pushed above remain. A real error
    // code takes the message off the stack.
    EScr::ReportScriptError(L, 0, nullptr);
    EXPECT_EQ(lua_gettop(L), 3);
    EScr::ReportScriptError(L, LUA_ERRRUN, nullptr);
    EXPECT_EQ(lua_gettop(L), 2);
}

TEST_F(StateTest, ChunkResultsStayOnTheStack) {
    Run("return 1, 'two'");
    // Whoever runs a chunk that returns values has to pop them.
    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_EQ(lua_tonumber(L, 1), 1);
    EXPECT_STREQ(lua_tostring(L, 2), "two");
}

TEST_F(StateTest, BinaryChunksAreRefused) {
    LogCapture log;
    ASSERT_EQ(luaL_loadstring(L, "Ran = true"), 0);
    std::string chunk;
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t size, void* data) {
            // lua_dump may hand over the chunk in several pieces, so each is appended; answering 0
            // lets it go on.
            static_cast<std::string*>(data)->append(static_cast<const char*>(p), size);
            return 0;
        },
        &chunk);
    // lua_dump leaves the function on the stack, which would upset the height check below.
    lua_pop(L, 1);
    EScr::RunBuffer(L, chunk.data(), chunk.size(), "binary");
    EXPECT_EQ(Global("Ran"), "nil");
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_NE(log.Text().find("LUA_ERRSYNTAX: binary: binary chunks are not accepted"), std::string::npos);
    // DoString gets no length, so it sees the dump only up to the first zero byte; that has to
    // fail as well.
    EXPECT_FALSE(EScr::DoString(L, chunk.c_str()));
}

TEST_F(StateTest, DoStringAnswersSuccess) {
    EXPECT_TRUE(EScr::DoString(L, "Name = 'Tower'"));
    EXPECT_EQ(Global("Name"), "Tower");
    // Failures, however many, leave nothing behind on the stack.
    for (int i = 0; i < 100; ++i) {
        // One fails to compile and the other fails while running, so both ways out have to clean
        // the stack.
        EXPECT_FALSE(EScr::DoString(L, "Name = "));
        EXPECT_FALSE(EScr::DoString(L, "Missing()"));
    }
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_FALSE(EScr::DoString(L, nullptr));
    EXPECT_FALSE(EScr::DoString(nullptr, "X = 1"));
}

TEST_F(StateTest, ScriptFileRunsAndMissingFileIsSilent) {
    QNTest::TempDir dir;
    std::string path = dir.WriteFile("Script/Menu.lua", "Menu = 'up'").string();
    // The loader has to accept backslashes as separators, whatever the platform uses.
    for (char& c : path)
        if (c == '/')
            c = '\\';
    EScr::LoadScriptFile(L, path.c_str());
    EXPECT_EQ(Global("Menu"), "up");
    EScr::LoadScriptFile(L, (dir.Path() / "missing.lua").c_str());
    EXPECT_EQ(lua_gettop(L), 0);
}

}  // namespace
