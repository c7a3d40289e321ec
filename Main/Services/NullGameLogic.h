#pragma once

#include "Main/Services/GameLogic.h"
#include "core/Event.h"

namespace GGL {

// A game logic that only counts its turns: its checksum is 0, it accepts any
// map and drops every event. It stands in for the game logic until that is
// built (the framework's start logs once that it is used) and drives the loop
// in benchmarks.
class CNullGameLogic : public IGLGameLogic, private EGL::IEngineLogic, private QN::IPostEvent {
public:
    // The factory the framework uses while there is no game logic.
    static std::unique_ptr<IGLGameLogic> Create(const CGameLogicInitData& init);

    uint32_t* GetCheckSum(uint32_t* checksum) override;
    void* GetGUIInterface() override { return nullptr; }
    void LogicTurn() override { ++m_turn; }
    void GetProfilingLine(char* buffer, size_t size) override;
    void ResetProfiling() override {}
    void Save(const char*) override {}
    EGL::IEngineLogic& GetEngineLogic() override { return *this; }

private:
    int32_t GetTurn() const override { return m_turn; }
    QN::IPostEvent& GetEventSink() override { return *this; }
    bool LoadMap(const char*) override { return true; }
    void ActivateUpdateOfExplorationForAllPlayers() override {}
    void PostEvent(const QN::CEvent&) override {}

    int32_t m_turn = 0;
};

}  // namespace GGL
