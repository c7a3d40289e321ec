#pragma once

#include "logic/interfaces/GameLogicInterface.h"
#include "core/Event.h"

namespace GGL {

// A game logic that only counts its turns: its checksum is 0, it accepts any
// map and drops every event and handler. The framework's tests and the game
// loop's benchmark run the game modes on it; the program never has it.
class CNullGameLogic : public IGLGameLogic, private EGL::IEngineLogic, private QN::IPostEvent {
public:
    // The factory to hand the game modes.
    static CGameLogicFactory Factory();
    // Null when one exists.
    static IGLGameLogic* Create(const SGameLogicInitData& init);
    static EGL::IEngineLogic* GetEngine();

    ~CNullGameLogic() override;
    void Release() override { delete this; }
    CGLGUIInterface* GetGUIInterface() override { return nullptr; }
    COPEInterface* GetOPEInterface() override { return nullptr; }
    void Tick() override { ++m_turn; }
    bool Save(const char*) override { return false; }
    bool Load(const char*) override { return false; }
    void GetSyncChecksum(uint32_t* checksum) override { *checksum = 0; }
    CWeatherHandler* GetWeatherHandler() override { return nullptr; }
    IWeatherSystem* GetWeatherSystem() override { return nullptr; }
    void PrintProfile(char* buffer, size_t size) override;
    void ResetProfile() override {}
    void AddEventHandler(uint32_t eventId, EGL::IGLEHandler<QN::CEvent, void>* handler) override;
    void PostEvent(const QN::CEvent&) override {}

private:
    int32_t GetTurn() const override { return m_turn; }
    QN::IPostEvent& GetEventSink() override { return *this; }
    bool LoadMap(const char*) override { return true; }
    void ActivateUpdateOfExplorationForAllPlayers() override {}

    int32_t m_turn = 0;
};

}  // namespace GGL
