#pragma once

#include "Main/Services/CutsceneService.h"
#include "Main/Services/ScriptService.h"

namespace Framework {

// Scripting over the script states of EScr, with its key bindings and the
// game's cutscene manager, the framework's own script tables and the
// debugger port.
class CEScrScriptService : public IScriptService {
public:
    CEScrScriptService() = default;
    ~CEScrScriptService() override;
    CEScrScriptService(const CEScrScriptService&) = delete;
    CEScrScriptService& operator=(const CEScrScriptService&) = delete;

    std::unique_ptr<IServiceObject> CreateDebuggerPort() override;
    EScr::CLuaState* CreateState(IServiceObject* debugger, bool debugScripts) override;
    void DestroyState(EScr::CLuaState* state) override;
    void RegisterFrameworkTables(EScr::CLuaState* state, bool withGame) override;
    void AttachDebugger(EScr::CLuaState* state, IServiceObject* debugger) override;
    bool RunFile(EScr::CLuaState* state, const char* path) override;
    bool RunText(EScr::CLuaState* state, const char* text) override;
    std::unique_ptr<IScriptInputHandler> CreateInputHandler(EScr::CLuaState* state) override;
    void RecreateCutsceneManager() override;
    void SetCutsceneCallbacks(ICutsceneCallbacks* callbacks) override;

private:
    CCutsceneCallbackBridge m_cutsceneBridge;
};

}  // namespace Framework
