#pragma once

#include "Main/Services/GameModeServices.h"

namespace Framework {

// The game's script state over the script states of EScr: a state with the
// standard libraries only, script files read through the file-system manager
// (a missing file runs nothing; one below the user's documents folder runs
// under its name relative to that folder), callbacks by global name (a
// missing function runs nothing). Script errors are logged by EScr; nothing
// here throws.
class CGameScriptHost : public IGameScriptHost {
public:
    // `reportErrors`: script errors also raise a debug error report ("-DEBUGSCRIPT").
    explicit CGameScriptHost(bool reportErrors = false) : m_reportErrors(reportErrors) {}

    EScr::CLuaState* CreateState() override;
    void CloseState(EScr::CLuaState* state) override;
    bool RunFile(EScr::CLuaState* state, const char* path) override;
    void Call(EScr::CLuaState* state, const char* function) override;
    void CallNumber(EScr::CLuaState* state, const char* function, double value) override;
    void GetGCCounts(EScr::CLuaState* state, int32_t& count, int32_t& threshold) override;
    void RegisterFolderVariables(EScr::CLuaState* state) override;
    void RegisterMapFolder(EScr::CLuaState* state, const char* mapName, const char* mapFolder) override;
    void ListGlobals(EScr::CLuaState* state) override;
    std::unique_ptr<IScriptInputHandler> CreateInputHandler(EScr::CLuaState* state) override;

private:
    bool m_reportErrors;
};

}  // namespace Framework
