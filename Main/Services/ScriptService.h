#pragma once

#include <memory>

#include "Main/Services/ServiceTypes.h"

namespace Framework {

// Receives the input that no game mode takes: the script key bindings.
class IScriptInputHandler : public IServiceObject {
public:
    virtual void PostEvent(const QN::CEvent& event) = 0;
};

// Called back by the cutscene manager when a cutscene starts, ends and moves
// the camera.
class ICutsceneCallbacks {
public:
    virtual ~ICutsceneCallbacks() = default;
    virtual void OnCutsceneStarted() = 0;
    virtual void OnCutsceneEnded() = 0;
    // cutsceneCamera points at an ECS::CCamera (position, look-at), valid during the call.
    virtual void OnCameraChanged(const void* cutsceneCamera) = 0;
};

// Scripting, the framework's script tables, the debugger port, key bindings
// and cutscenes as the framework uses them.
class IScriptService {
public:
    virtual ~IScriptService() = default;
    // Null when the debugger library is missing.
    virtual std::unique_ptr<IServiceObject> CreateDebuggerPort() = 0;
    // The application's script state; null when it cannot be made.
    virtual EScr::CLuaState* CreateState(IServiceObject* debugger, bool debugScripts) = 0;
    virtual void DestroyState(EScr::CLuaState* state) = 0;
    // "Framework", "Script", "LuaDebugger", "Mouse", "GDB", "DisplayOptions",
    // "SoundOptions", and "Game" when withGame is set.
    virtual void RegisterFrameworkTables(EScr::CLuaState* state, bool withGame) = 0;
    // Hands a state made elsewhere (a game's) to the debugger port, when it has none yet.
    virtual void AttachDebugger(EScr::CLuaState* /*state*/, IServiceObject* /*debugger*/) {}
    // Runs a script file; throws QN::CFileException when it cannot be read.
    virtual bool RunFile(EScr::CLuaState* state, const char* path) = 0;
    virtual bool RunText(EScr::CLuaState* state, const char* text) = 0;
    virtual std::unique_ptr<IScriptInputHandler> CreateInputHandler(EScr::CLuaState* state) = 0;
    // Makes the cutscene manager anew.
    virtual void RecreateCutsceneManager() = 0;
    virtual void SetCutsceneCallbacks(ICutsceneCallbacks* callbacks) = 0;
};

}  // namespace Framework
