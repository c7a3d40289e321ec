#pragma once

#include "Main/GameModes/GameModeBase.h"

namespace Framework {

class INetworkManager;

// The multiplayer game mode: commands travel in the network session's net
// ticks instead of a local queue, a logic turn runs only when the session
// lets the next tick run, and the session delivers the merged commands into
// the clock, so they pass the whole chain like single-player commands.
// Without an open network manager no turn runs: frames go on with the game
// time held. There is no saved-game loading.
class CMultiPlayerMode : public AGameModeBase {
public:
    // The command sink: the speed and escape events go to every member of the
    // session at once; other commands are dropped while the game is paused and
    // otherwise queued for the next net tick.
    class CNetworkEvent : public QN::IPostEvent {
    public:
        void PostEvent(const QN::CEvent& event) override;

        void Init(const CTimeManager* clock, INetworkService* network) {
            m_clock = clock;
            m_network = network;
        }

    private:
        const CTimeManager* m_clock = nullptr;
        INetworkService* m_network = nullptr;
    };

    CMultiPlayerMode(IGameCallBacks* callbacks, const CGameModeServices& services,
                     GGL::GameLogicFactory logicFactory, SecondsSource clockSource = nullptr);
    // Ends the game and takes the mode's sinks from the network manager.
    ~CMultiPlayerMode() override;

    // Starts the map; the record's replay name is ignored. False leaves the
    // mode for the framework to delete.
    bool Start(const CGameStartRecord& record) override;
    bool Load(const CGameStartRecord&) override { return false; }
    void Update() override;
    QN::IPostEvent& GetCommandSink() override { return m_commandSink; }

private:
    // The session's network manager, or null.
    INetworkManager* GetNetworkManager() const;

    CNetworkEvent m_commandSink;
    bool m_started = false;
};

}  // namespace Framework
