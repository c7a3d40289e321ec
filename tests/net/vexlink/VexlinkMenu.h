#pragma once

#include "net/NetScriptState.h"
#include "net/vexlink/LuaCallbackSink.h"
#include "script/ScriptRun.h"
#include "support/Paths.h"

#include <string>

namespace VexlinkTest {

// The main menu's script state as the online session sees it: the sample
// "XMainMenu.lua" over a GDB of the test (options in the Lua table
// `options`), and the session's menu callbacks written down in `calls` as
// "name(arguments)" one after the other. Installed as the sink's menu state
// while it lives.
class CVexlinkMenu {
public:
    CVexlinkMenu() {
        m_state.Run(R"lua(
            options = {}
            GDB = {}
            function GDB.GetString(key) return type(options[key]) == "string" and options[key] or "" end
            function GDB.SetString(key, text) options[key] = text end
            function GDB.GetValue(key) return type(options[key]) == "number" and options[key] or 0 end
            function GDB.SetValue(key, value) options[key] = value end
            function GDB.IsKeyValid(key) return options[key] ~= nil end
            calls = ""
            local function Note(name, ...)
                local parts = {}
                for i = 1, select("#", ...) do parts[i] = tostring(select(i, ...)) end
                calls = calls .. name .. "(" .. table.concat(parts, "|") .. ")"
            end
            function MPMenu_ApplicationCallback_VexlinkCriticalErrorOccured(...) Note("critical", ...) end
            function MPMenu_ApplicationCallback_VexlinkVersionUpdateNeeded(...) Note("version", ...) end
            function MPMenu_ApplicationCallback_VexlinkAccountCreated(...) Note("created", ...) end
            function MPMenu_ApplicationCallback_VexlinkAccountModified(...) Note("modified", ...) end
            function MPMenu_ApplicationCallback_VexlinkMOTD(...) Note("motd", ...) end
        )lua");
        const std::string script =
            (QNTest::TestDataDir().parent_path().parent_path() / "data" / "script" / "XMainMenu.lua").string();
        EScr::LoadScriptFile(m_state, script.c_str());
        Run(R"(options["Config\\Vexlink\\Account"] = "player")");
        if (ENetworkVexlink::CLuaCallbackSink* sink = ENetworkVexlink::GetLuaCallbackSink())
            sink->SetLuaState(ENetworkVexlink::CLuaCallbackSink::MenuState, m_state);
    }
    ~CVexlinkMenu() {
        if (ENetworkVexlink::CLuaCallbackSink* sink = ENetworkVexlink::GetLuaCallbackSink())
            sink->SetLuaState(ENetworkVexlink::CLuaCallbackSink::MenuState, nullptr);
    }
    CVexlinkMenu(const CVexlinkMenu&) = delete;
    CVexlinkMenu& operator=(const CVexlinkMenu&) = delete;

    void Run(const char* text) { m_state.Run(text); }
    std::string Calls() const { return m_state.Text("calls"); }
    void ClearCalls() { m_state.Run("calls = ''"); }
    // An option as a text ("<none>" when it is not a text) or a number (-1 when not a number).
    std::string Text(const std::string& key) {
        Fetch(key);
        return m_state.Text("seen");
    }
    double Number(const std::string& key) {
        Fetch(key);
        return m_state.Number("seen");
    }
    bool Has(const std::string& key) {
        Fetch(key);
        return m_state.Text("seen") != "<none>" || m_state.Number("seen") != -1.0;
    }
    void SetText(const std::string& key, const std::string& text) {
        lua_getglobal(m_state.Get(), "options");
        lua_pushstring(m_state.Get(), text.c_str());
        lua_setfield(m_state.Get(), -2, key.c_str());
        lua_pop(m_state.Get(), 1);
    }
    EScr::CLuaState* Get() const { return m_state.Get(); }

private:
    void Fetch(const std::string& key) {
        lua_getglobal(m_state.Get(), "options");
        lua_getfield(m_state.Get(), -1, key.c_str());
        lua_setglobal(m_state.Get(), "seen");
        lua_pop(m_state.Get(), 1);
    }

    NetTest::CScriptState m_state;
};

}  // namespace VexlinkTest
