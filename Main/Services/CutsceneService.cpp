/*
 * Passes a game mode's cutscene calls to the one ECS manager, which is fetched anew on each call
 * because it can be destroyed or recreated between calls, and passes the manager's callbacks back
 * to the framework's receiver.
 */
#include "Main/Services/CutsceneService.h"

namespace Framework {

void CCutsceneService::RegisterScriptTables(EScr::CLuaState* state) {
    if (!ECS::GetCutsceneManager())
        ECS::CreateCutsceneManager();
    ECS::RegisterCutsceneTable(state);
}

void CCutsceneService::Update(float gameTime, float turnSeconds) {
    if (ECS::CManager* manager = ECS::GetCutsceneManager())
        manager->Update(gameTime, turnSeconds);
}

bool CCutsceneService::IsRunning() const {
    const ECS::CManager* manager = ECS::GetCutsceneManager();
    return manager && manager->IsRunning();
}

void CCutsceneService::LoadCutscenes(const char* path) {
    if (ECS::CManager* manager = ECS::GetCutsceneManager())
        manager->Load(path);
}

void CCutsceneCallbackBridge::OnStart(const char*) {
    if (m_target)
        m_target->OnCutsceneStarted();
}

void CCutsceneCallbackBridge::OnEnd(const char*) {
    if (m_target)
        m_target->OnCutsceneEnded();
}

void CCutsceneCallbackBridge::OnCamera(const ECS::CVector& position, const ECS::CVector& lookAt) {
    // The receiver takes a single pointer, so both vectors are joined in a local record that is
    // gone after the call.
    const ECS::CCamera camera{position, lookAt};
    if (m_target)
        m_target->OnCameraChanged(&camera);
}

}  // namespace Framework
