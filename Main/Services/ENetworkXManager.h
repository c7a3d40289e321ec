#pragma once

#include "Main/Services/NetworkManager.h"

namespace Framework {

// The multiplayer session's network manager as the game mode drives it: each
// call goes to the manager that exists now (ENetworkX::GetNetworkManager);
// without one the calls do nothing and the session counts as closed.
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
};

}  // namespace Framework
