/*
 * Ties a record to its entity and player; the ids are set before activation and cleared before the
 * base class deactivates it.
 */
#include "ai/Entity.h"

#include "ai/Player.h"

namespace GAI {

void CEntity::Init(uint32_t entityId, CPlayer* player) {
    m_entityId = entityId;
    m_initialEntityId = entityId;
    m_playerId = player ? player->GetPlayerId() : NoId;
    m_player = player;
    Activate();
}

void CEntity::Deactivate() {
    m_entityId = NoId;
    m_initialEntityId = NoId;
    m_playerId = NoId;
    m_player = nullptr;
    CObject::Deactivate();
}

}  // namespace GAI
