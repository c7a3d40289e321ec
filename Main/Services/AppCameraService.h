#pragma once

#include "Main/Services/AppCamera.h"
#include "Main/Services/GameModeServices.h"

namespace Framework {

// The game mode's camera service: sets the camera tools up with the game's
// first script state, binds each game state to the camera handle (the table
// "Camera" and the zoom callback) and undoes the binding when the game ends.
// Without camera tools (null) it binds nothing, begins no camera update and
// writes no screenshot.
class CAppCameraService : public ICameraHandler, public ERwTools::IGameClock {
public:
    CAppCameraService(ERwTools::ICameraTools* tools, IDisplayService* display,
                      GK3VTools::CAppCameraCallbacks::LandscapeSize landscapeSize);
    ~CAppCameraService() override;
    CAppCameraService(const CAppCameraService&) = delete;
    CAppCameraService& operator=(const CAppCameraService&) = delete;

    void RegisterScriptTables(EScr::CLuaState* state) override;
    void Update(int32_t turn, float gameTime, float realTime) override;
    void Reset() override;
    bool BeginUpdate() override { return false; }
    void EndUpdate() override {}
    bool WriteScreenshot(const char*) override { return false; }

    // The game time of the last update, which game-time camera motions follow.
    float GetGameTime() const override { return m_gameTime; }

private:
    ERwTools::ICameraTools* m_tools;
    GK3VTools::CAppCameraCallbacks m_callbacks;
    bool m_toolsUp = false;
    float m_gameTime = 0.0f;
};

}  // namespace Framework
