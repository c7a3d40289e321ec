#pragma once

#include "Main/Services/NetworkManager.h"

#include <cstdint>

namespace Framework {

// The multiplayer session's network manager as the game mode drives it: each
// call goes to the manager that exists now (ENetworkX::GetNetworkManager);
// without one the calls do nothing and the session counts as closed. From
// the game's start it counts the network library's bytes of this machine,
// which LogTraffic writes to the log once the game is over.
class CENetworkXManager final : public INetworkManager {
public:
    void SetSinks(QN::IPostEvent* timeManager, QN::IPostEvent* engineLogic) override;
    void SetGameStarted() override;
    bool IsClosed() const override;
    void QueueCommandEvent(const QN::CEvent& event) override;
    void SendEventToAll(const QN::CEvent& event) override;
    void Update() override;
    bool CanRunNextGameTick() override;
    void OnGameTick(int32_t tick) override;
    // The session's game information under the replay's start-record id.
    std::unique_ptr<QN::CEvent> MakeStartRecord() override;

    // Logs the bytes this machine sent and received since the game started,
    // and the seconds since; nothing when no game started on the network library
    // or a reconnect started the library again.
    void LogTraffic();

private:
    bool m_counting = false;
    int64_t m_startSent = 0;
    int64_t m_startReceived = 0;
    double m_startTime = 0.0;
};

}  // namespace Framework
