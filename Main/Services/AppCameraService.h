#pragma once

#include "Main/Services/AppCamera.h"
#include "Main/Services/GameModeServices.h"

namespace Framework {

class IDisplayCamera;

// The game mode's camera service: sets the camera tools up with the game's
// first script state, binds each game state to the camera handle (the table
// "Camera" and the zoom callback), updates the camera handler once per drawn
// frame and resets it when the game ends. Screenshots are grabs of the
// display's main camera. Without camera tools (false) it binds nothing,
// updates nothing and writes no screenshot.
class CAppCameraService : public ICameraHandler {
public:
    CAppCameraService(bool cameraTools, IDisplayService* display,
                      GK3VTools::CAppCameraCallbacks::LandscapeSize landscapeSize);
    ~CAppCameraService() override;
    CAppCameraService(const CAppCameraService&) = delete;
    CAppCameraService& operator=(const CAppCameraService&) = delete;

    void RegisterScriptTables(EScr::CLuaState* state) override;
    void Update(int32_t turn, float gameTime, float realTime) override;
    void Reset() override;
    // The overlay's update of the display's game camera; false without one.
    bool BeginUpdate() override;
    void EndUpdate() override;
    // Grabs the display's main camera into the file (its extension picks the
    // writer); false without a display camera or a name. A file that cannot be
    // written is logged by the grab, not answered.
    bool WriteScreenshot(const char* path) override;

private:
    bool m_cameraTools;
    IDisplayService* m_display;
    GK3VTools::CAppCameraCallbacks m_callbacks;
    ERwTools::ICameraHandle* m_handle = nullptr;
    IDisplayCamera* m_updating = nullptr;
};

}  // namespace Framework
