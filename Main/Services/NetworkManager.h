#pragma once

#include "core/Event.h"

#include <cstdint>
#include <memory>

namespace Framework {

// The multiplayer network manager as a game mode drives it: the lock step of
// the session's net ticks. Commands queued here travel in the next net tick
// and come back, merged with every player's, through the time-manager sink
// when their tick runs; an event sent to all reaches every member at once and
// is handled locally through the same sink. A manager is closed once its
// session is closed. Main thread only; nothing here throws.
class INetworkManager {
public:
    virtual ~INetworkManager() = default;
    // The game's time manager (where merged commands are delivered) and the
    // engine logic's sink; null clears them.
    virtual void SetSinks(QN::IPostEvent* timeManager, QN::IPostEvent* engineLogic) = 0;
    virtual void SetGameStarted() = 0;
    virtual bool IsClosed() const = 0;
    // Queues a local player command for the next net tick.
    virtual void QueueCommandEvent(const QN::CEvent& event) = 0;
    virtual void SendEventToAll(const QN::CEvent& event) = 0;
    // Polls the session once per pass.
    virtual void Update() = 0;
    // Whether every player's commands for the next game tick are there.
    virtual bool CanRunNextGameTick() = 0;
    // The game tick `tick` is about to run: delivers the commands due.
    virtual void OnGameTick(int32_t tick) = 0;
    // What a replay of this game records before its first turn so that it
    // plays back alike (the session's game information), or null.
    virtual std::unique_ptr<QN::CEvent> MakeStartRecord() { return nullptr; }
};

}  // namespace Framework
