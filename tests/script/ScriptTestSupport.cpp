/*
 * Turns script globals into text for comparison, and keeps a log file in a temporary directory
 * open from LogCapture's constructor to its destructor.
 */
#include "ScriptTestSupport.h"

#include "core/Log.h"

namespace QNScriptTest {

std::string GlobalText(EScr::CLuaState* L, const char* name) {
    lua_getglobal(L, name);
    std::string text;
    switch (lua_type(L, -1)) {
    case LUA_TNIL:
        text = "nil";
        break;
    case LUA_TBOOLEAN:
        text = lua_toboolean(L, -1) ? "true" : "false";
        break;
    case LUA_TNUMBER:
    case LUA_TSTRING: {
        size_t length = 0;
        // Converts a number in place, which changes the pushed copy and not the global. The length
        // keeps strings with embedded zeros whole.
        const char* value = lua_tolstring(L, -1, &length);
        text.assign(value, length);
        break;
    }
    default:
        text = lua_typename(L, lua_type(L, -1));
        break;
    }
    lua_pop(L, 1);
    return text;
}

LogCapture::LogCapture() {
    QN::InitLog((m_dir.Path() / "test.log").c_str(), QN::SuppressErrorReports);
}

LogCapture::~LogCapture() {
    QN::CloseLogFile();
}

std::string LogCapture::Text() const {
    return QNTest::ReadFile(m_dir.Path() / "test.log");
}

}  // namespace QNScriptTest
