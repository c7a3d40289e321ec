/*
 * Fits the framework's script service onto the EScr and ECS functions, mostly by handing calls
 * straight on. Debuggers arrive as general service objects and are cast to the debugger interface
 * where they are used. The service also ties the global cutscene manager to its own lifetime and
 * sets its callbacks through a bridge.
 */
#include "Main/Services/EScrScriptService.h"

#include "Main/Services/EScrInputHandler.h"
#include "Main/Services/FrameworkScriptTables.h"
#include "Main/Services/LuaDebuggerPort.h"
#include "script/LuaState.h"
#include "script/ScriptRun.h"

namespace Framework {

std::unique_ptr<IServiceObject> CEScrScriptService::CreateDebuggerPort() {
    return std::make_unique<CLuaDebuggerPort>();
}

EScr::CLuaState* CEScrScriptService::CreateState(IServiceObject* debugger, bool debugScripts) {
    // A null debugger or one of another type becomes null here.
    return EScr::CreateLuaState(dynamic_cast<EScr::ILuaDebugger*>(debugger), debugScripts);
}

void CEScrScriptService::AttachDebugger(EScr::CLuaState* state, IServiceObject* debugger) {
    EScr::CLuaStateRecord* record = EScr::GetLuaStateRecord(state);
    auto* port = dynamic_cast<EScr::ILuaDebugger*>(debugger);
    // A state that already has a debugger keeps it.
    if (record == nullptr || port == nullptr || record->Debugger() != nullptr) {
        return;
    }
    record->SetDebugger(port);
    port->AddLuaState(state);
}

void CEScrScriptService::DestroyState(EScr::CLuaState* state) {
    EScr::CloseLuaState(state);
}

void CEScrScriptService::RegisterFrameworkTables(EScr::CLuaState* state, bool withGame) {
    RegisterFrameworkScriptTables(state, withGame);
}

bool CEScrScriptService::RunFile(EScr::CLuaState* state, const char* path) {
    if (state == nullptr) {
        return false;
    }
    EScr::LoadScriptFile(state, path);
    // True means only that there was a state; the outcome of the script is not reported.
    return true;
}

bool CEScrScriptService::RunText(EScr::CLuaState* state, const char* text) {
    if (state == nullptr) {
        return false;
    }
    EScr::RunString(state, text, text);
    return true;
}

CEScrScriptService::~CEScrScriptService() {
    // Runs before the members are destroyed, so the manager goes before the bridge it may still
    // point to.
    ECS::DestroyCutsceneManager();
}

std::unique_ptr<IScriptInputHandler> CEScrScriptService::CreateInputHandler(EScr::CLuaState* state) {
    return CreateEScrInputHandler(state);
}

void CEScrScriptService::RecreateCutsceneManager() {
    ECS::RecreateCutsceneManager();
}

void CEScrScriptService::SetCutsceneCallbacks(ICutsceneCallbacks* callbacks) {
    if (!ECS::GetCutsceneManager())
        ECS::CreateCutsceneManager();
    // The target is set before the manager receives the bridge; null callbacks take the bridge off
    // the manager again.
    m_cutsceneBridge.SetTarget(callbacks);
    ECS::GetCutsceneManager()->SetCallbacks(callbacks ? &m_cutsceneBridge : nullptr);
}

}  // namespace Framework
