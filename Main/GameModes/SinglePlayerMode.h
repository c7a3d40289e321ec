#pragma once

#include "Main/GameModes/CommandQueue.h"
#include "Main/GameModes/GameModeBase.h"

namespace GK3VTools {
class CSaveGameInfo;
}

namespace Framework {

// The single-player game mode: commands posted during a pass wait in a queue
// and reach the logic, as fresh copies, just before the next due turn.
class CSinglePlayerMode : public AGameModeBase {
public:
    // The command sink: queues commands for the next turn, drops them while the
    // game is paused, and passes the speed and escape events on at once.
    class CNetworkEvent : public QN::IPostEvent {
    public:
        void PostEvent(const QN::CEvent& event) override;

        void Init(QN::IPostEvent* next, const CTimeManager* clock) {
            m_next = next;
            m_clock = clock;
        }
        // Hands the queued commands to the next sink in posting order.
        void DeliverQueued();
        // The player the GUI's commands are sent by (1 unless a game says otherwise).
        void SetLocalPlayer(int32_t player) { m_localPlayer = player; }
        int32_t GetLocalPlayer() const { return m_localPlayer; }
        const CCommandQueue& GetQueue() const { return m_queue; }

    private:
        QN::IPostEvent* m_next = nullptr;
        const CTimeManager* m_clock = nullptr;
        CCommandQueue m_queue;
        int32_t m_localPlayer = 1;
    };

    CSinglePlayerMode(IGameCallBacks* callbacks, const CGameModeServices& services,
                      GGL::GameLogicFactory logicFactory, SecondsSource clockSource = nullptr);
    // Ends the game before the command queue goes.
    ~CSinglePlayerMode() override;

    // Starts the map; false leaves the mode for the framework to delete. With
    // map lists the map must be listed (and match a GUID the identity
    // carries); a packed map is mounted while the map starts.
    bool Start(const CGameStartRecord& record) override;
    // Loads the saved game named by the record's map folder: its game logic
    // parts replace the map, its replay goes on recording (or the record's
    // replay plays). False (logged) when the save or its map cannot be read;
    // the framework then deletes the mode with all it loaded.
    bool Load(const CGameStartRecord& record) override;
    void Update() override;
    QN::IPostEvent& GetCommandSink() override { return m_commandSink; }
    int32_t GetLocalPlayer() const override { return m_commandSink.GetLocalPlayer(); }

private:
    // The save's information made current; null (logged) when it cannot be read.
    const GK3VTools::CSaveGameInfo* ReadSaveInfo(const std::string& name);

    CNetworkEvent m_commandSink;
    bool m_started = false;
};

}  // namespace Framework
