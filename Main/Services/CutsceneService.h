#pragma once

#include "Main/Services/GameModeServices.h"
#include "Main/Services/ScriptService.h"
#include "script/cutscene/CutsceneManager.h"

namespace Framework {

// The game's cutscene manager (ECS) as a game mode drives it. Registering the
// script tables makes the manager when there is none yet; without a manager
// the other calls do nothing.
class CCutsceneService : public ICutsceneManager {
public:
    void RegisterScriptTables(EScr::CLuaState* state) override;
    void Update(float gameTime, float turnSeconds) override;
    bool IsRunning() const override;
    void LoadCutscenes(const char* path) override;
};

// Hands the cutscene manager's calls on to the framework's receiver. The
// camera goes as a pointer to an ECS::CCamera, valid during the call.
class CCutsceneCallbackBridge : public ECS::ICallbacks {
public:
    explicit CCutsceneCallbackBridge(ICutsceneCallbacks* target = nullptr) : m_target(target) {}
    void SetTarget(ICutsceneCallbacks* target) { m_target = target; }

    void OnStart(const char* name) override;
    void OnEnd(const char* name) override;
    void OnCamera(const ECS::CVector& position, const ECS::CVector& lookAt) override;

private:
    ICutsceneCallbacks* m_target;
};

}  // namespace Framework
