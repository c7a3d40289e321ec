#pragma once

#include "core/Object.h"

#include <cstdint>

namespace QN {
struct CFieldInfo;
}

namespace GGL {

// Counts a player's "PU_Serf" entities and picks the one to send away. Only
// entities of that type count, in the engine's player-entity order.
class CSerfManager : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0xFE4C40C3;

    CSerfManager() = default;
    explicit CSerfManager(int32_t player) : m_playerId(player) {}

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t) override { return nullptr; }
    // "PlayerID", the owner.
    static const QN::CFieldInfo* GetFieldTable();

    int32_t GetPlayerID() const { return m_playerId; }
    int32_t GetNumberOfSerfs() const;
    // The first idle serf (state 0), else the first serf; 0 without serfs.
    uint32_t GetSerfToRemove() const;

private:
    int32_t m_playerId = 0;
};

}  // namespace GGL
