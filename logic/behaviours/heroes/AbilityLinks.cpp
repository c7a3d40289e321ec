/*
 * Small helpers for ability code to walk an entity's typed links, query or notify it through
 * events, and start tasks on it. Links store ids, so the lookups resolve them and pass over
 * entities that no longer exist.
 */
#include "logic/behaviours/heroes/AbilityLinks.h"

#include "core/Event.h"
#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/TaskArgs.h"
#include "logic/game/LogicUtilities.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/BattleEventIds.h"

namespace GGL::AbilityLinks {

// Returns a copy of the ids, stale ones included, so callers can change the links while they walk
// the result.
std::vector<uint32_t> Held(EGL::CGLEEntity& entity, uint32_t type) {
    std::vector<uint32_t> ids;
    const auto range = entity.GetAttachable().LinksToEntities().equal_range(type);
    for (auto it = range.first; it != range.second; ++it)
        ids.push_back(it->second.id);
    return ids;
}

EGL::CGLEEntity* FirstHeld(EGL::CGLEEntity& entity, uint32_t type) {
    for (uint32_t id : Held(entity, type))
        if (EGL::CGLEEntity* held = EGL::GetEntityByID(id))
            return held;
    return nullptr;
}

// Follows the links in the other direction, from the entities that hold this one.
EGL::CGLEEntity* FirstHolder(EGL::CGLEEntity& entity, uint32_t type) {
    const auto range = entity.GetAttachable().LinksFromEntities().equal_range(type);
    for (auto it = range.first; it != range.second; ++it)
        if (EGL::CGLEEntity* holder = EGL::GetEntityByID(it->second.id))
            return holder;
    return nullptr;
}

void DropAll(EGL::CGLEEntity& entity, uint32_t type) {
    // Walks the copy from Held because detaching changes the link container, which could
    // invalidate a live iterator.
    for (uint32_t id : Held(entity, type))
        entity.GetAttachable().DetachEntity(type, id, false);
}

bool AskBool(EGL::CGLEEntity& entity, uint32_t query) {
    EGL::CEventGetValueBool ask(query);
    // If no handler writes an answer, the event's initial value is returned.
    entity.DispatchEvent(ask);
    return ask.GetValue();
}

bool IsHostileTarget(const EGL::CGLEEntity& owner, const EGL::CGLEEntity& target) {
    // Only the two owning players are compared, not the state of the entities.
    return ArePlayersHostile(owner.GetPlayer(), target.GetPlayer());
}

CBattleBehavior* BattleOf(EGL::CGLEEntity& entity) {
    CEventGetValueBattle query(BattleEvents::GetBattleBehavior);
    entity.DispatchEvent(query);
    return query.GetValue();
}

void RunTask(EGL::CGLEEntity& entity, int taskId) {
    EGL::CGLETaskArgs task;
    task.taskType = taskId;
    entity.ExecuteTask(task);
}

void Tell(EGL::CGLEEntity& entity, uint32_t eventId) {
    QN::CEvent event(eventId);
    entity.DispatchEvent(event);
}

}  // namespace GGL::AbilityLinks
