#pragma once

#include "ai/Object.h"
#include "ai/Vector.h"

#include <cstdint>

namespace GAI {

class CPlayer;

// The base of the entity records: the computer players' view of one serf,
// leader or building of a player. The entity id follows the entity when an
// upgrade replaces it; the initial id stays the one the record was made for.
class CEntity : public CObject {
public:
    static constexpr uint32_t NoId = 0xFFFFFFFF;

    using CObject::CObject;

    // Takes the entity and its player, and activates the record.
    virtual void Init(uint32_t entityId, CPlayer* player);
    // The record's position in cells.
    virtual CVector GetPosition() const = 0;
    virtual void SetEntityId(uint32_t entityId) { m_entityId = entityId; }
    // Forgets the entity and the player.
    void Deactivate() override;

    uint32_t GetEntityId() const { return m_entityId; }
    uint32_t GetInitialEntityId() const { return m_initialEntityId; }
    uint32_t GetPlayerId() const { return m_playerId; }
    CPlayer* GetPlayer() const { return m_player; }
    int32_t GetUnitClass() const { return m_unitClass; }

protected:
    int32_t m_unitClass = 0;

private:
    uint32_t m_entityId = NoId;
    uint32_t m_initialEntityId = NoId;
    uint32_t m_playerId = NoId;
    CPlayer* m_player = nullptr;
};

}  // namespace GAI
