/*
 * Passes a game mode's drawing calls on to the game display. The display is fetched anew in each
 * call and never stored, so one that appears or goes away between two calls is handled. Update has
 * to come before Render in a frame, because Render draws with the real time that Update left
 * behind.
 */
#include "Main/GameModes/GameDisplayAdapter.h"

#include "display/GameDisplay.h"
#include "display/scripting/DisplayLuaFunctions.h"

namespace Framework {

void CGameDisplayAdapter::RegisterScriptTables(EScr::CLuaState* state) {
    ED::RegisterDisplayLuaFunctions(state);
}

void CGameDisplayAdapter::Reset() {
    if (GD::CDDisplay* display = GD::GetDisplay())
        display->ResetGfxSets(false);
}

void CGameDisplayAdapter::Update(int32_t turn, float gameTime, float realTime) {
    // Stored before the display is looked up, so the time is current even if a display first
    // exists at Render.
    m_realTime = realTime;
    if (GD::CDDisplay* display = GD::GetDisplay())
        display->Update(turn, gameTime, realTime);
}

void CGameDisplayAdapter::Render() {
    if (GD::CDDisplay* display = GD::GetDisplay())
        display->Render(m_realTime);
}

void CGameDisplayAdapter::Present() {
    if (GD::CDDisplay* display = GD::GetDisplay())
        display->Present();
}

void CGameDisplayAdapter::SetFramesSeen(bool seen) {
    if (GD::CDDisplay* display = GD::GetDisplay())
        display->SetFramesSeen(seen);
}

void CGameDisplayAdapter::RefreshDebugStatistics() {
    GD::CDDisplay* display = GD::GetDisplay();
    if (!display) {
        // Without this the debug line would go on showing the text of a display that is gone.
        m_debugLine.clear();
        return;
    }
    display->MakeStatisticsSummary();
    m_debugLine = display->GetStatisticsText();
}

void CGameDisplayAdapter::GetListener(float position[3], float first[3], float second[3]) const {
    GD::CDDisplay* display = GD::GetDisplay();
    if (!display) {
        // The caller's arrays are filled in either case, so it never reads unset values; without a
        // display both direction vectors have length 0.
        for (int i = 0; i < 3; ++i)
            position[i] = first[i] = second[i] = 0.0f;
        return;
    }
    display->GetCameraTarget(position[0], position[1], position[2]);
    display->GetCameraUp(first[0], first[1], first[2]);
    display->GetCameraAt(second[0], second[1], second[2]);
}

}  // namespace Framework
