#pragma once

#include "Main/Services/ScriptService.h"

namespace Framework {

// Scripting over the script states of EScr. The framework's own tables, the
// debugger port, key bindings and cutscenes are not built yet: registering
// them logs once, and they answer null.
class CEScrScriptService : public IScriptService {
public:
    std::unique_ptr<IServiceObject> CreateDebuggerPort() override;
    EScr::CLuaState* CreateState(IServiceObject* debugger, bool debugScripts) override;
    void DestroyState(EScr::CLuaState* state) override;
    void RegisterFrameworkTables(EScr::CLuaState* state, bool withGame) override;
    bool RunFile(EScr::CLuaState* state, const char* path) override;
    bool RunText(EScr::CLuaState* state, const char* text) override;
    std::unique_ptr<IScriptInputHandler> CreateInputHandler(EScr::CLuaState* state) override;
    void RecreateCutsceneManager() override;
    void SetCutsceneCallbacks(ICutsceneCallbacks* callbacks) override;

private:
    bool m_tablesLogged = false;
};

}  // namespace Framework
