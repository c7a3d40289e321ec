#pragma once

#include "script/ScriptTypes.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace EScr {

class CLuaFuncRef;

// The script debugger told about states and the chunks they run. Not owned
// by the states it watches.
class ILuaDebugger {
public:
    virtual ~ILuaDebugger() = default;
    // A chunk is about to run in the state.
    virtual void NewFile(CLuaState* L, const char* name, const char* buffer, size_t size) = 0;
    virtual void AddLuaState(CLuaState* L) = 0;
    virtual void RemoveLuaState(CLuaState* L) = 0;
};

// The record attached to every script state (reached by GetLuaStateRecord):
// function descriptions, the debugger, the error-report flag and the function
// references bound to the state. It also keeps the texts of the chunks run in
// the state, so that saved globals can store script functions as source.
class CLuaStateRecord {
public:
    CLuaStateRecord(ILuaDebugger* debugger, bool reportErrors)
        : m_debugger(debugger), m_reportErrors(reportErrors) {}

    // Stores a description under "table::name" (the name alone for an empty
    // table); a null or empty description records nothing.
    void SetDescription(const char* table, const char* name, const char* description);
    // The description for a key, or null.
    const char* GetDescription(const char* key) const;

    ILuaDebugger* Debugger() const { return m_debugger; }
    // A debugger for a state made without one; it is told of the state's end.
    void SetDebugger(ILuaDebugger* debugger) { m_debugger = debugger; }
    bool ReportErrors() const { return m_reportErrors; }

    // The references bound to the state (not owned); each is listed once.
    void AddFunctionRef(CLuaFuncRef* ref);
    void RemoveFunctionRef(CLuaFuncRef* ref);
    const std::vector<CLuaFuncRef*>& FunctionRefs() const { return m_functionRefs; }

    // Remembers the text of a chunk that defines functions under its chunk
    // name (each distinct text once). Throws nothing: it runs inside script calls.
    void AddChunkSource(const char* name, const char* text, size_t size) noexcept;
    // The texts run under a chunk name, oldest first; null when there are none.
    const std::vector<std::string>* ChunkSources(std::string_view name) const;

    // True the first time an error message is logged in the state, false for
    // a repeat (an error in a trigger runs every turn). Only the first
    // MaxRememberedErrors distinct messages are remembered; any later one is new.
    bool FirstErrorReport(std::string_view message) noexcept;

private:
    static constexpr size_t MaxRememberedErrors = 256;

    std::map<std::string, const char*> m_descriptions;
    ILuaDebugger* m_debugger;
    bool m_reportErrors;
    std::vector<CLuaFuncRef*> m_functionRefs;
    std::map<std::string, std::vector<std::string>, std::less<>> m_chunkSources;
    std::set<std::string, std::less<>> m_reportedErrors;
};

}  // namespace EScr
