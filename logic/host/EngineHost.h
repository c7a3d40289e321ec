#pragma once

#include "Main/Services/GameLogic.h"
#include "core/Event.h"
#include "logic/engine/Handlers.h"

#include <cstdint>
#include <map>
#include <memory>

namespace EGL {
class CGLEGameLogic;
}

namespace GGL {

class CHostTypeData;

// Runs the engine logic as the game's logic until the game logic core takes
// its place: loads the type data the engine reads (CHostTypeData), makes the
// world with the game's script state in both slots, loads its task lists,
// loads maps, ticks the world once a turn, answers its checksum and saves and
// loads it. It adds no game rules. One at a time.
class CEngineHost final : public IGLGameLogic, public EGL::IEngineLogic, public QN::IPostEvent {
public:
    // The factory the framework makes its game logic with.
    static CGameLogicFactory Factory();
    // The new host; null while one exists or when the type data cannot be
    // read (logged).
    static CEngineHost* Create(const SGameLogicInitData& init);
    static CEngineHost* GetCurrent();

    ~CEngineHost() override;
    CEngineHost(const CEngineHost&) = delete;
    CEngineHost& operator=(const CEngineHost&) = delete;

    // IGLGameLogic.
    void Release() override { delete this; }
    CGLGUIInterface* GetGUIInterface() override { return nullptr; }
    COPEInterface* GetOPEInterface() override { return nullptr; }
    void Tick() override;
    // False (logged) when a part could not be written.
    bool Save(const char* folder) override;
    // After a false answer the world is not to be used: the caller ends the game.
    bool Load(const char* folder) override;
    void GetSyncChecksum(uint32_t* checksum) override;
    CWeatherHandler* GetWeatherHandler() override { return nullptr; }
    void PrintProfile(char* buffer, size_t size) override;
    void ResetProfile() override {}
    // After the handlers of equal id; the host takes the handler.
    void AddEventHandler(uint32_t eventId, EGL::IGLEHandler<QN::CEvent, void>* handler) override;
    // Every event that reaches the world comes here first: the handlers of its id, in order.
    void PostEvent(const QN::CEvent& event) override;

    // EGL::IEngineLogic.
    int32_t GetTurn() const override;
    QN::IPostEvent& GetEventSink() override;
    // False (logged) when the map cannot be read.
    bool LoadMap(const char* path) override;
    void ActivateUpdateOfExplorationForAllPlayers() override {}
    // The players the exploration update cycles through.
    void SetValidPlayerRange(int32_t first, int32_t last) override;

    EGL::CGLEGameLogic& GetWorld() { return *m_world; }

private:
    CEngineHost(std::unique_ptr<CHostTypeData> data, const SGameLogicInitData& init);

    std::unique_ptr<CHostTypeData> m_data;
    EGL::CGLEGameLogic* m_world = nullptr;
    std::multimap<uint32_t, std::unique_ptr<EGL::IEventHandler>> m_handlers;
};

}  // namespace GGL
