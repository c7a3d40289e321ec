/*
 * Ties the camera tools to the life of a game mode. The first RegisterScriptTables call creates
 * the camera handle, and later script states are bound to that same handle; Update then drives the
 * handler, and Reset ends the script binding but keeps the handle for the next game. BeginUpdate
 * and EndUpdate form a pair that shares the remembered display camera.
 */
#include "Main/Services/AppCameraService.h"

#include "Main/Services/CameraScript.h"
#include "Main/Services/DisplayService.h"
#include "render/ext/tools/CameraTools.h"
#include "render/ext/tools/RWGrabImage.h"

namespace Framework {

CAppCameraService::CAppCameraService(bool cameraTools, IDisplayService* display,
                                     GK3VTools::CAppCameraCallbacks::LandscapeSize landscapeSize)
    : m_cameraTools(cameraTools), m_display(display), m_callbacks(display, std::move(landscapeSize)) {}

CAppCameraService::~CAppCameraService() {
    // The script side goes first, as it was bound to the handle that the tools' shutdown takes out
    // of use.
    GK3VTools::ShutdownCameraScript();
    if (m_handle != nullptr) {
        GK3VTools::ShutdownCameraTools();
    }
}

void CAppCameraService::RegisterScriptTables(EScr::CLuaState* state) {
    if (!m_cameraTools) {
        return;
    }
    // A set-up that answered null is tried again with the next script state.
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

bool CAppCameraService::BeginUpdate() {
    IDisplayCamera* camera = m_display ? m_display->GetGameCamera() : nullptr;
    // Remembered only when its update really began, so EndUpdate ends that same camera and does
    // nothing after a failed begin.
    m_updating = camera && camera->BeginUpdate() ? camera : nullptr;
    return m_updating != nullptr;
}

void CAppCameraService::EndUpdate() {
    if (m_updating)
        m_updating->EndUpdate();
    m_updating = nullptr;
}

bool CAppCameraService::WriteScreenshot(const char* path) {
    // Null and empty paths are refused before a grabber is created.
    if (!m_cameraTools || m_display == nullptr || path == nullptr || *path == '\0') {
        return false;
    }
    auto* camera = static_cast<RwCamera*>(m_display->GetMainRwCamera());
    if (camera == nullptr) {
        return false;
    }
    ERwTools::CRWGrabImage* grabber = ERwTools::CRWGrabImage::Create();
    if (grabber == nullptr) {
        return false;
    }
    grabber->GrabCamera(camera, path);
    // The grabber is reference-counted, so it is released and not deleted.
    grabber->Release();
    return true;
}

}  // namespace Framework
