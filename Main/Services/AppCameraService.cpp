#include "Main/Services/AppCameraService.h"

#include "Main/Services/CameraScript.h"
#include "render/ext/tools/CameraTools.h"

namespace Framework {

CAppCameraService::CAppCameraService(bool cameraTools, IDisplayService* display,
                                     GK3VTools::CAppCameraCallbacks::LandscapeSize landscapeSize)
    : m_cameraTools(cameraTools), m_callbacks(display, std::move(landscapeSize)) {}

CAppCameraService::~CAppCameraService() {
    GK3VTools::ShutdownCameraScript();
    if (m_handle != nullptr) {
        GK3VTools::ShutdownCameraTools();
    }
}

void CAppCameraService::RegisterScriptTables(EScr::CLuaState* state) {
    if (!m_cameraTools) {
        return;
    }
    if (m_handle == nullptr) {
        m_handle = GK3VTools::SetupCameraTools(m_callbacks);
    }
    GK3VTools::RegisterCameraLua(state, m_handle);
}

void CAppCameraService::Update(int32_t turn, float gameTime, float realTime) {
    if (m_cameraTools) {
        ERwTools::UpdateCameraHandler(turn, gameTime, static_cast<double>(realTime));
    }
}

void CAppCameraService::Reset() {
    GK3VTools::ShutdownCameraScript();
    if (m_cameraTools) {
        ERwTools::ResetCameraHandler();
    }
}

}  // namespace Framework
