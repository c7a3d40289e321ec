/*
 * Keeps a small world of integer entities and writes its commands and checksums to a record file.
 * PostEvent logs a command and passes it to Execute, which at most sets a target; later calls to
 * Turn do the walking. Checksum covers the resulting state, so machines agree only if they run the
 * same commands between the same turns. SetNetTick must come first, as both the log and Checksum
 * read the stored tick.
 */
#include "NetPeerGame.h"

#include "core/Crc32.h"
#include "core/MemoryStream.h"
#include "logic/interfaces/NetEvents.h"

#include <cmath>

namespace NetPeer {

// The push order must match EntityOf: player 2, index 1 gets id 5, stored at m_entities[4].
CGame::CGame(int32_t players, std::FILE* record) : m_record(record) {
    for (int32_t player = 1; player <= players; ++player)
        for (int32_t i = 0; i < EntitiesPerPlayer; ++i) {
            Entity entity;
            entity.owner = player;
            entity.x = entity.targetX = player * 10;
            entity.y = entity.targetY = i * 10;
            m_entities.push_back(entity);
        }
}

uint32_t CGame::EntityOf(int32_t player, int32_t index) {
    return uint32_t((player - 1) * EntitiesPerPlayer + index + 1);
}

void CGame::Turn() {
    for (Entity& e : m_entities) {
        // The two comparisons subtract to -1, 0 or 1, so an entity stops exactly on its target.
        e.x += (e.targetX > e.x) - (e.targetX < e.x);
        e.y += (e.targetY > e.y) - (e.targetY < e.y);
    }
}

void CGame::PostEvent(const QN::CEvent& event) {
    QN::CMemoryStream stream;
    m_writer.Append(stream, event);
    std::fprintf(m_record, "command %d %d ", m_netTick, event.GetSender());
    for (uint32_t i = 0; i < stream.GetSize(); ++i)
        std::fprintf(m_record, "%02x", stream.GetBuffer()[i]);
    std::fprintf(m_record, " %s\n", Execute(event) ? "run" : "dropped");
    // A dropped command also takes its queued time, which keeps the queue in step with later ones.
    if (event.GetSender() == m_localPlayer && !m_queued.empty() && m_clock) {
        m_latencies.push_back(m_clock() - m_queued.front());
        m_queued.pop_front();
    }
}

// The move of one of the sender's own entities to a place in the world; anything else is dropped.
bool CGame::Execute(const QN::CEvent& event) {
    if (event.GetEventType() != MoveCommandId || event.GetClassIdentifier() != EGL::CNetEventEntityAndPosArray::ClassId) {
        ++m_dropped;
        return false;
    }
    const auto& move = static_cast<const EGL::CNetEventEntityAndPosArray&>(event);
    // Id 0 must fail here, before the - 1 below indexes the vector.
    const bool known = move.entityId >= 1 && move.entityId <= m_entities.size();
    if (!known || m_entities[move.entityId - 1].owner != event.GetSender() || move.positions.empty() ||
        move.positions.size() > 64 || !std::isfinite(move.positions.back().x) ||
        !std::isfinite(move.positions.back().y)) {
        ++m_dropped;
        return false;
    }
    Entity& entity = m_entities[move.entityId - 1];
    // Clamping comes before rounding, so the result stays within 0 to 1000.
    entity.targetX = int32_t(std::lround(std::fmin(std::fmax(move.positions.back().x, 0.0f), 1000.0f)));
    entity.targetY = int32_t(std::lround(std::fmin(std::fmax(move.positions.back().y, 0.0f), 1000.0f)));
    return true;
}

uint32_t CGame::Checksum() const {
    uint32_t crc = 0;
    for (const Entity& e : m_entities) {
        const int32_t values[5] = {e.owner, e.x, e.y, e.targetX, e.targetY};
        QN::CRC32Update(crc, values, sizeof(values));
    }
    // From 10 for 5 ticks alters ticks 10 to 14; the entities themselves stay untouched.
    if (m_differFrom >= 0 && m_netTick >= m_differFrom && m_netTick < m_differFrom + m_differTicks)
        crc ^= 0x5EED5EEDu;
    return crc;
}

void CGame::RecordChecksum(int32_t netTick) {
    std::fprintf(m_record, "checksum %d %08x\n", netTick, Checksum());
}

}  // namespace NetPeer
