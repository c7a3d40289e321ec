#pragma once

#include "Main/GameModes/CommandQueue.h"
#include "Main/Services/NetworkManager.h"

#include <cstdint>
#include <vector>

namespace GameModeTest {

// A network session of one player: queued commands come back, as fresh
// copies, through the time-manager sink when the next game tick runs; events
// sent to all are handled locally at once. Whether the next tick may run is
// up to the test.
class CLoopbackNetworkManager : public Framework::INetworkManager {
public:
    void SetSinks(QN::IPostEvent* timeManager, QN::IPostEvent* engineLogic) override;
    void SetGameStarted() override;
    bool IsClosed() const override { return m_closed; }
    void QueueCommandEvent(const QN::CEvent& event) override;
    void SendEventToAll(const QN::CEvent& event) override;
    void Update() override { ++m_updates; }
    bool CanRunNextGameTick() override { return m_allowNextTick; }
    void OnGameTick(int32_t tick) override;

    QN::IPostEvent* m_timeManager = nullptr;
    QN::IPostEvent* m_engineLogic = nullptr;
    bool m_closed = false;
    bool m_allowNextTick = true;
    int32_t m_updates = 0;
    std::vector<uint32_t> m_queued;     // ids of the commands queued, in order
    std::vector<uint32_t> m_sentToAll;  // ids of the events sent to all, in order
    std::vector<int32_t> m_ticks;       // the game ticks announced

private:
    Framework::CCommandQueue m_nextTick;
};

}  // namespace GameModeTest
