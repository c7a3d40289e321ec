/*
 * Plays the network for game mode tests without any connection: an event for all reaches the
 * time-manager sink inside the call, while a queued command waits for OnGameTick.
 */
#include "LoopbackNetwork.h"

#include "GameModeFakes.h"

namespace GameModeTest {

void CLoopbackNetworkManager::SetSinks(QN::IPostEvent* timeManager, QN::IPostEvent* engineLogic) {
    Record(timeManager ? "network.sinks" : "network.sinks null");
    m_timeManager = timeManager;
    m_engineLogic = engineLogic;
}

void CLoopbackNetworkManager::SetGameStarted() {
    Record("network.started");
}

void CLoopbackNetworkManager::QueueCommandEvent(const QN::CEvent& event) {
    m_queued.push_back(event.GetEventType());
    m_nextTick.Append(event);
}

void CLoopbackNetworkManager::SendEventToAll(const QN::CEvent& event) {
    m_sentToAll.push_back(event.GetEventType());
    if (m_timeManager)
        m_timeManager->PostEvent(event);
}

void CLoopbackNetworkManager::OnGameTick(int32_t tick) {
    Record("network.tick " + std::to_string(tick));
    m_ticks.push_back(tick);
    // Without a sink the tick is still recorded, but the queued commands stay for a later tick.
    if (m_timeManager)
        m_nextTick.Deliver(*m_timeManager);
}

}  // namespace GameModeTest
