#include "Main/Services/AppCameraService.h"

#include "Main/Services/CameraScript.h"

namespace Framework {

CAppCameraService::CAppCameraService(ERwTools::ICameraTools* tools, IDisplayService* display,
                                     GK3VTools::CAppCameraCallbacks::LandscapeSize landscapeSize)
    : m_tools(tools), m_callbacks(display, std::move(landscapeSize)) {}

CAppCameraService::~CAppCameraService() {
    GK3VTools::ShutdownCameraScript();
    if (m_toolsUp) {
        GK3VTools::ShutdownCameraTools(*m_tools);
    }
}

void CAppCameraService::RegisterScriptTables(EScr::CLuaState* state) {
    if (m_tools == nullptr) {
        return;
    }
    if (!m_toolsUp) {
        GK3VTools::SetupCameraTools(*m_tools, m_callbacks);
        m_toolsUp = true;
    }
    GK3VTools::RegisterCameraLua(state, m_tools->GetCameraHandle(), this);
}

void CAppCameraService::Update(int32_t, float gameTime, float) {
    m_gameTime = gameTime;
}

void CAppCameraService::Reset() {
    GK3VTools::ShutdownCameraScript();
    m_gameTime = 0.0f;
}

}  // namespace Framework
