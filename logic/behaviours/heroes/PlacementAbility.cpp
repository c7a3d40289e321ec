/*
 * Carries the steps shared by abilities that walk to a point and set something down. An order
 * spends the charge and stores start and target, tasks walk there and back, and PlaceAtTarget
 * creates the entity once the hero has arrived. The placed flag ties this together: while it is
 * false, an interruption gives the charge back. EnterAbilityCommand therefore has to run before
 * the flag is cleared for a new order.
 */
#include "logic/behaviours/heroes/PlacementAbility.h"

#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/heroes/HeroBattleLink.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/behaviours/units/AbilitySupport.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/MovingEntity.h"
#include "logic/game/LogicUtilities.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/EngineEventIds.h"

namespace GGL {

QN::CFieldInfo CPlacementAbility::StartRow() {
    return QN::CFieldInfo::Embedded("StartPosition", QN_FIELD_OFFSET(CPlacementAbility, startPosition),
                                    sizeof(EGL::C2DVector), EGL::GetPositionFieldTable());
}

QN::CFieldInfo CPlacementAbility::TargetRow() {
    return QN::CFieldInfo::Embedded("TargetPosition", QN_FIELD_OFFSET(CPlacementAbility, targetPosition),
                                    sizeof(EGL::C2DVector), EGL::GetPositionFieldTable());
}

QN::CFieldInfo CPlacementAbility::PlacedRow(const char* name) {
    // Takes the name from the caller, as each derived ability stores the flag under its own; the
    // size of 1 matches the bool.
    return QN::CFieldInfo::Member(name, QN_FIELD_OFFSET(CPlacementAbility, placed), 1, &QN::BoolFieldHandler);
}

void CPlacementAbility::AddInterruptedHandler(EGL::CGLEEntity& hero) {
    using Self = CPlacementAbility;
    hero.AddEventHandler(Interrupted,
                         new EGL::TEventHandler<Interrupted, QN::CEvent, Self>(this, &Self::OnInterrupted));
}

bool CPlacementAbility::TakePositionOrder(QN::CEvent* event, const char* thing) {
    const auto* order = EGL::EventCast<const EGL::CEventPosition>(event);
    EGL::CGLEEntity* hero = GetEntity();
    // TryUseCharge stands last, so an event of the wrong type or a missing hero costs no charge.
    if (!order || !hero || !TryUseCharge())
        return false;
    startPosition = hero->GetPosition();
    targetPosition = order->GetPosition();
    if (!AbilitySupport::AimPlacement(*hero, startPosition, targetPosition)) {
        QN::Log("Hero %u of player %d finds no place for a %s.\n", static_cast<unsigned>(hero->GetID()),
                hero->GetPlayer(), thing);
        return false;
    }
    // A new order: the thing is not set down yet.
    EnterAbilityCommand(*hero);
    placed = false;
    return true;
}

// Held while the battle behaviour leaves its last ability, so that the
// interruption it reports does not refund this order.
void CPlacementAbility::EnterAbilityCommand(EGL::CGLEEntity& hero) {
    // The old value is put back afterwards, so clearing the flag for a new order is left to the
    // caller.
    const bool wasPlaced = placed;
    placed = true;
    // The command is set only when ReleaseTargets succeeds.
    if (HeroBattle::ReleaseTargets(hero))
        HeroBattle::SetCommand(hero, HeroEvent::CommandAbility);
    placed = wasPlaced;
}

bool CPlacementAbility::LastMoveArrived() const {
    const auto* moving = dynamic_cast<const EGL::CMovingEntity*>(GetEntity());
    // False as well when the entity cannot move or is missing, since the cast then gives null.
    return moving && moving->GetMovementState() == EGL::CMovingEntity::MovementStanding;
}

std::optional<uint32_t> CPlacementAbility::PlaceAtTarget(uint32_t type) {
    EGL::CGLEEntity* hero = GetEntity();
    EGL::CGLEGameLogic* world = hero ? hero->GetWorld() : nullptr;
    if (!hero || !world)
        return std::nullopt;
    // A hero stopped on its way must not place the thing from afar, so the charge is returned
    // instead.
    if (!LastMoveArrived()) {
        ResetRecharge();
        return std::nullopt;
    }
    EGL::CGLEEntityCreator creator;
    creator.type = type;
    creator.position = targetPosition;
    creator.playerId = hero->GetPlayer();
    return world->CreateEntity(creator, true);
}

void CPlacementAbility::Walk(const EGL::C2DVector& to) {
    if (EGL::CGLEEntity* hero = GetEntity()) {
        EGL::CEventPosition walk(EGL::EventId::MoveToPosition, to);
        hero->DispatchEvent(walk);
    }
}

void CPlacementAbility::OnInterrupted(QN::CEvent* /*event*/) {
    if (!placed)
        ResetRecharge();
}

int CPlacementAbility::OnGoToTarget(EGL::CGLETaskArgs* /*task*/) {
    Walk(targetPosition);
    return 1;
}

int CPlacementAbility::OnRetreat(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero)
        return 1;
    // Preset to the start, so the hero has a destination even if the search leaves it unchanged.
    EGL::C2DVector free = startPosition;
    FindFreePositionNear(*hero, startPosition, free);
    Walk(free);
    return 1;
}

}  // namespace GGL
