/*
 * Reaches an entity's battle behaviour by asking the entity itself, then sets its command,
 * releases its targets, or does both.
 */
#include "logic/behaviours/heroes/HeroBattleLink.h"

#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/engine/Entity.h"
#include "logic/interfaces/events/BattleEventIds.h"

namespace GGL::HeroBattle {

namespace {

CBattleBehavior* BattleOf(EGL::CGLEEntity& entity) {
    // The dispatch fills the query in place. The pointer is fetched anew on each call and not
    // kept, and callers treat null as having no battle behaviour.
    CEventGetValueBattle query(BattleEvents::GetBattleBehavior);
    entity.DispatchEvent(query);
    return query.GetValue();
}

}  // namespace

bool HasBattle(EGL::CGLEEntity& entity) {
    return BattleOf(entity) != nullptr;
}

bool EnterCommand(EGL::CGLEEntity& entity, int32_t command) {
    CBattleBehavior* battle = BattleOf(entity);
    if (!battle)
        return false;
    // The command is already the new one when the targets are released.
    battle->SetCommand(command);
    battle->ReleaseAttachedTargets();
    return true;
}

bool SetCommand(EGL::CGLEEntity& entity, int32_t command) {
    CBattleBehavior* battle = BattleOf(entity);
    if (!battle)
        return false;
    battle->SetCommand(command);
    return true;
}

bool ReleaseTargets(EGL::CGLEEntity& entity) {
    CBattleBehavior* battle = BattleOf(entity);
    if (!battle)
        return false;
    battle->ReleaseAttachedTargets();
    return true;
}

}  // namespace GGL::HeroBattle
