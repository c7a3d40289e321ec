#pragma once

#include "Main/Services/GameModeServices.h"

#include <string>

namespace Framework {

// The game display (GD::GetDisplay) as a game mode drives it: update, render
// and present of each drawn frame, the debug line, and the sound listener at
// the camera's look-at point, turned by the camera's up and at vectors. Does
// nothing while no game display exists.
class CGameDisplayAdapter final : public IGameDisplay {
public:
    // The table "Display".
    void RegisterScriptTables(EScr::CLuaState* state) override;
    // Drops the per-gfx-set values before a map is loaded.
    void Reset() override;
    void Update(int32_t turn, float gameTime, float realTime) override;
    void Render() override;
    void Present() override;
    void SetFramesSeen(bool seen) override;
    void RefreshDebugStatistics() override;
    const char* GetDebugLine() const override { return m_debugLine.c_str(); }
    // `first` is the up vector, `second` the at vector.
    void GetListener(float position[3], float first[3], float second[3]) const override;

private:
    float m_realTime = 0.0f;
    std::string m_debugLine;
};

}  // namespace Framework
