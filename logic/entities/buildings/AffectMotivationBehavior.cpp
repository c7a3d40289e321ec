/*
 * Adds a type's motivation amount to the owning player's status once and subtracts it again when
 * the building goes. AddHandlers notes the owner and routes two building events to Apply; Apply
 * and OnEntityDestroyed form a pair kept in balance by motivationAffected, which also decides
 * whether the effect query is answered. The amount is read from the props at each use, so it
 * counts as zero until SetProps has delivered props of the right class.
 */
#include "logic/entities/buildings/AffectMotivationBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/TypeHandler.h"
#include "logic/engine/Entity.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/Building.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/events/BuildingEventIds.h"

namespace GGL {

namespace {

// Ties the behaviour's class id to the class id of its props, the same class SetProps casts to.
const QN::CPropsRegistration s_affectMotivationBehaviorProps(CAffectMotivationBehavior::ClassId,
                                                             CAffectMotivationBehaviorProps::ClassId);

}  // namespace

const QN::CFieldInfo* CAffectMotivationBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("MotivationEffect", QN_FIELD_OFFSET(CAffectMotivationBehaviorProps, motivationEffect), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CAffectMotivationBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    // The sizes have to match the members: 4 bytes for the int32_t, 1 for the bool.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(CAffectMotivationBehavior, playerId), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("MotivationAffected", QN_FIELD_OFFSET(CAffectMotivationBehavior, motivationAffected), 1,
                           &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CAffectMotivationBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    // The owner is copied here, so Apply and the later take-back address the player noted now
    // instead of asking the entity again.
    playerId = entity->GetPlayer();
    using Self = CAffectMotivationBehavior;
    entity->AddEventHandler(
        BuildingEvents::MotivationEffect,
        new EGL::TEventHandler<BuildingEvents::MotivationEffect, QN::CEvent, Self>(this, &Self::OnQueryEffect));
    entity->AddEventHandler(
        BuildingEvents::ConstructionComplete,
        new EGL::TEventHandler<BuildingEvents::ConstructionComplete, QN::CEvent, Self>(this, &Self::Apply));
    entity->AddEventHandler(
        BuildingEvents::ApplyMotivationAgain,
        new EGL::TEventHandler<BuildingEvents::ApplyMotivationAgain, QN::CEvent, Self>(this, &Self::Apply));
}

// Props of another class leave m_props null, which GetMotivationEffect turns into 0.
void CAffectMotivationBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    m_props = dynamic_cast<const CAffectMotivationBehaviorProps*>(props);
}

CPlayerStatus* CAffectMotivationBehavior::GetPlayer() const {
    CGLGameLogic* game = GetGameLogic();
    return game && playerId != 0 ? game->GetPlayerManager().GetPlayer(playerId) : nullptr;
}

void CAffectMotivationBehavior::OnQueryEffect(QN::CEvent* event) {
    auto* query = dynamic_cast<EGL::CEventGetValueFloat*>(event);
    // Before the effect is applied the event is left untouched, and the asker reads whatever value
    // it was built with.
    if (query && motivationAffected)
        query->SetValue(GetMotivationEffect());
}

void CAffectMotivationBehavior::Apply(QN::CEvent*) {
    // Applied once: a second completion would add the amount again while
    // the destruction takes it back only once.
    if (motivationAffected)
        return;
    if (CPlayerStatus* player = GetPlayer())
        player->ChangeMotivation(GetMotivationEffect());
    motivationAffected = true;
}

void CAffectMotivationBehavior::OnEntityDestroyed(bool) {
    // Taken back with the building; at the end of a game the players may be gone already.
    if (!motivationAffected)
        return;
    // The exact opposite of Apply: an effect of 0.25 was added as 0.25 and is now added as -0.25.
    // Clearing the flag afterwards keeps a repeated call from subtracting twice.
    if (CPlayerStatus* player = GetPlayer())
        player->ChangeMotivation(-GetMotivationEffect());
    motivationAffected = false;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CAffectMotivationBehaviorProps);
QN_REGISTER_CLASS(GGL::CAffectMotivationBehavior);
