/*
 * Walks a player's serfs with the engine's entity iterator, once to count them and once to choose
 * one to give up. Nothing is cached, so each call reflects the entities as they are, and the
 * player id is the only state saved.
 */
#include "logic/game/SerfManager.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/TypeHandler.h"
#include "logic/engine/Entity.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/interfaces/StaticCategoryIDs.h"

namespace GGL {

const QN::CFieldInfo* CSerfManager::GetFieldTable() {
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(CSerfManager, m_playerId), 4, &QN::IntFieldHandler),
        QN::CFieldInfo::End(),
    };
    return table;
}

int32_t CSerfManager::GetNumberOfSerfs() const {
    const uint32_t serf = EntityTypeSerf.GetID();
    // Type 0 would walk every type of the player.
    if (serf == 0)
        return 0;
    int32_t count = 0;
    EGL::CPlayerEntityIterator it(m_playerId, serf);
    while (it.Next())
        ++count;
    return count;
}

uint32_t CSerfManager::GetSerfToRemove() const {
    const uint32_t serf = EntityTypeSerf.GetID();
    if (serf == 0)
        return 0;
    // 0 doubles as the mark for no serf seen yet and as the answer when there is none.
    uint32_t first = 0;
    EGL::CPlayerEntityIterator it(m_playerId, serf);
    while (it.Next()) {
        const EGL::CGLEEntity* entity = it.Current();
        // The walk ends at the first idle serf. With task states 3, 0, 0 the second serf is
        // returned; with 3, 2, 5 the first.
        if (entity->GetTaskState() == 0)
            return entity->GetID();
        if (first == 0)
            first = entity->GetID();
    }
    return first;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CSerfManager);
