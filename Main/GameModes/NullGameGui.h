#pragma once

#include "Main/Services/GameModeServices.h"

namespace Framework {

// The game GUI until the GUI subsystem exists: it keeps what a game hands it
// (the command sink and the game logic's GUI interface) while the game runs,
// shows nothing and takes no input. Logs once that the GUI is not there yet.
class CNullGameGui final : public IGameGui {
public:
    void Init(QN::IPostEvent* commandSink, void* logicInterface, EScr::CLuaState* state) override;
    bool IsInitialised() const override { return m_initialised; }
    void Shutdown() override;
    void Update(float) override {}
    void Render(float) override {}
    void PostEvent(const QN::CEvent&) override {}

    // The game logic's GUI interface of the running game; null outside a game.
    void* GetLogicInterface() const { return m_logicInterface; }

private:
    QN::IPostEvent* m_commandSink = nullptr;
    void* m_logicInterface = nullptr;
    bool m_initialised = false;
    bool m_logged = false;
};

}  // namespace Framework
