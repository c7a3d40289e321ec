#pragma once

#include "Main/Services/GameModeServices.h"

#include <memory>

namespace Framework {

class CGameMiniMapWorld;
class CGameViewServices;

// The game GUI behind the game modes: Init hands the command sink, the game
// logic's GUI interface (a GGL::CGLGUIInterface), the engine logic's of the
// running game and the sound's feedback channel to the GUI manager, with the
// window's cursor manager and the game's view of the display and the camera
// (CGameViewServices) and the minimap's of the game (CGameMiniMapWorld), both
// on the frame's clock; the frame's update, the cursor's draw and the events
// posted to the game mode go to it while a game runs.
class CGameGui final : public IGameGui {
public:
    CGameGui();
    ~CGameGui() override;
    // The table "GUI": the game's functions and the statistics window's.
    void RegisterScriptTables(EScr::CLuaState* state) override;
    void Init(QN::IPostEvent* commandSink, void* logicInterface, EScr::CLuaState* state,
              GGUI::IFeedbackSound* feedbackSound) override;
    bool IsInitialised() const override;
    bool IsReady() const override;
    void Shutdown() override;
    void Update(float realTime) override;
    void Render(float realTime) override;
    void PostEvent(const QN::CEvent& event) override;

private:
    std::unique_ptr<CGameViewServices> m_view;
    std::unique_ptr<CGameMiniMapWorld> m_miniMapWorld;
};

}  // namespace Framework
