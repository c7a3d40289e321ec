#include "Main/Services/ENetworkXManager.h"

#include "net/NetworkContext.h"

namespace Framework {

using ENetworkX::GetNetworkManager;

void CENetworkXManager::SetSinks(QN::IPostEvent* timeManager, QN::IPostEvent* engineLogic) {
    if (ENetworkX::CNetworkManager* manager = GetNetworkManager())
        manager->SetSinks(timeManager, engineLogic);
}

void CENetworkXManager::SetGameStarted() {
    if (ENetworkX::CNetworkManager* manager = GetNetworkManager())
        manager->SetGameStarted();
}

bool CENetworkXManager::IsClosed() const {
    const ENetworkX::CNetworkManager* manager = GetNetworkManager();
    return !manager || manager->IsClosed();
}

void CENetworkXManager::QueueCommandEvent(const QN::CEvent& event) {
    if (ENetworkX::CNetworkManager* manager = GetNetworkManager())
        manager->QueueCommandEvent(event);
}

void CENetworkXManager::SendEventToAll(const QN::CEvent& event) {
    if (ENetworkX::CNetworkManager* manager = GetNetworkManager())
        manager->SendEventToAll(event);
}

void CENetworkXManager::Update() {
    if (ENetworkX::CNetworkManager* manager = GetNetworkManager())
        manager->Update();
}

bool CENetworkXManager::CanRunNextGameTick() {
    const ENetworkX::CNetworkManager* manager = GetNetworkManager();
    return manager && manager->CanRunNextGameTick();
}

void CENetworkXManager::OnGameTick(int32_t tick) {
    if (ENetworkX::CNetworkManager* manager = GetNetworkManager())
        manager->OnGameTick(tick);
}

}  // namespace Framework
