#pragma once

// The small deterministic game of a netpeer: each player's few entities walk
// a step per turn towards the place their last move command named. Commands
// are the game's own move command (0x11002); one that names no entity, or an
// entity of another player, is dropped as the game's sender check drops it.
// Every executed command and every net tick's checksum go to the record.
#include "core/Event.h"
#include "net/EventReader.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <vector>

namespace NetPeer {

inline constexpr int32_t EntitiesPerPlayer = 3;
inline constexpr uint32_t MoveCommandId = 0x11002;

class CGame : public QN::IPostEvent {
public:
    // record: the file of executed commands and checksums; not owned.
    CGame(int32_t players, std::FILE* record);

    // The entity of a player's index (players from 1); 0 for none.
    static uint32_t EntityOf(int32_t player, int32_t index);

    // One turn: every entity walks a step.
    void Turn();
    // A command executed at `netTick` (the game sink of the network manager).
    void PostEvent(const QN::CEvent& event) override;
    void SetNetTick(int32_t netTick) { m_netTick = netTick; }
    void RecordChecksum(int32_t netTick);
    // The CRC of every entity's place and target; another one on the net ticks made to differ.
    uint32_t Checksum() const;
    // From net tick `from` on (none when negative) for `ticks` net ticks this game differs from the others'.
    void SetDifference(int32_t from, int32_t ticks) {
        m_differFrom = from;
        m_differTicks = ticks;
    }
    int32_t GetDropped() const { return m_dropped; }

    // Latency: the clock of each command this player queued, taken back when it runs.
    void SetLocalPlayer(int32_t player) { m_localPlayer = player; }
    void OnQueued(double clock) { m_queued.push_back(clock); }
    void SetClock(double (*clock)()) { m_clock = clock; }
    const std::vector<double>& GetLatencies() const { return m_latencies; }

private:
    struct Entity {
        int32_t owner = 0;
        int32_t x = 0, y = 0;
        int32_t targetX = 0, targetY = 0;
    };
    bool Execute(const QN::CEvent& event);

    std::vector<Entity> m_entities;  // by id - 1
    std::FILE* m_record;
    ENetworkX::CEventWriter m_writer;
    int32_t m_netTick = 0;
    int32_t m_differFrom = -1;
    int32_t m_differTicks = 0;
    int32_t m_dropped = 0;
    int32_t m_localPlayer = 0;
    std::deque<double> m_queued;
    std::vector<double> m_latencies;
    double (*m_clock)() = nullptr;
};

}  // namespace NetPeer
