#include "logic/behaviours/heroes/BombPlacerBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/heroes/HeroAbilityProps.h"
#include "logic/behaviours/heroes/HeroBattleLink.h"
#include "logic/behaviours/units/AbilitySupport.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/engine/EngineEvents.h"
#include "logic/engine/EngineFieldTypes.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EventCast.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/NetEvents.h"
#include "logic/engine/PathFinder.h"
#include "logic/engine/StaticEntry.h"
#include "logic/game/LogicUtilities.h"

namespace GGL {

namespace {

const EGL::CStaticEntityTypeID EntityTypeBomb("XD_Bomb1");
const EGL::CStaticTaskListID TaskListPlaceBomb("TL_PLACE_BOMB");

const QN::CPropsRegistration s_bombPlacerBehaviorProps(CBombPlacerBehavior::ClassId, CHeroAbilityProps::ClassId);

template <uint32_t Id>
using TBombPlacerHandler = EGL::TEventHandler<Id, QN::CEvent, CBombPlacerBehavior>;
template <int Id>
using TBombPlacerTask = EGL::TTaskHandler<Id, EGL::CGLETaskArgs, CBombPlacerBehavior>;

}  // namespace

const QN::CFieldInfo* CBombPlacerBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CBombPlacerBehavior;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbility), CHeroAbility::GetFieldTable()),
        CFieldInfo::Embedded("StartPosition", QN_FIELD_OFFSET(Self, startPosition), sizeof(EGL::C2DVector),
                             EGL::GetPositionFieldTable()),
        CFieldInfo::Embedded("TargetPosition", QN_FIELD_OFFSET(Self, targetPosition), sizeof(EGL::C2DVector),
                             EGL::GetPositionFieldTable()),
        CFieldInfo::Member("PlacedBomb", QN_FIELD_OFFSET(Self, placedBomb), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CBombPlacerBehavior::AddHandlers(uint32_t id) {
    CHeroAbility::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CBombPlacerBehavior;
    entity->AddTaskHandler(PlaceBombTask, new TBombPlacerTask<PlaceBombTask>(this, &Self::OnPlaceBomb));
    entity->AddTaskHandler(GoToTargetTask, new TBombPlacerTask<GoToTargetTask>(this, &Self::OnGoToTarget));
    entity->AddTaskHandler(RetreatTask, new TBombPlacerTask<RetreatTask>(this, &Self::OnRetreat));
    entity->AddEventHandler(PlaceOrder, new TBombPlacerHandler<PlaceOrder>(this, &Self::OnOrder));
    entity->AddEventHandler(CommandPlaceOrder, new TBombPlacerHandler<CommandPlaceOrder>(this, &Self::OnOrder));
    entity->AddEventHandler(Interrupted, new TBombPlacerHandler<Interrupted>(this, &Self::OnInterrupted));
}

void CBombPlacerBehavior::Walk(const EGL::C2DVector& to) {
    if (EGL::CGLEEntity* hero = GetEntity()) {
        EGL::CEventPosition walk(EGL::EventId::MoveToPosition, to);
        hero->DispatchEvent(walk);
    }
}

void CBombPlacerBehavior::OnOrder(QN::CEvent* event) {
    const auto* order = EGL::EventCast<const EGL::CEventPosition>(event);
    EGL::CGLEEntity* hero = GetEntity();
    if (!order || !hero || !TryUseCharge())
        return;
    startPosition = hero->GetPosition();
    targetPosition = order->GetPosition();
    if (!AbilitySupport::AimPlacement(*hero, startPosition, targetPosition)) {
        QN::Log("Hero %u of player %d finds no place for a bomb.\n", static_cast<unsigned>(hero->GetID()),
                hero->GetPlayer());
        return;
    }
    // Held while the battle behaviour leaves its last ability, so that the
    // interruption it reports does not refund this order.
    placedBomb = true;
    if (HeroBattle::ReleaseTargets(*hero))
        HeroBattle::SetCommand(*hero, HeroEvent::CommandAbility);
    placedBomb = false;
    if (TaskListPlaceBomb.GetID() != 0)
        hero->SetTaskListByID(TaskListPlaceBomb.GetID(), true);
}

void CBombPlacerBehavior::OnInterrupted(QN::CEvent* /*event*/) {
    if (!placedBomb)
        ResetRecharge();
}

int CBombPlacerBehavior::OnGoToTarget(EGL::CGLETaskArgs* /*task*/) {
    Walk(targetPosition);
    return 1;
}

int CBombPlacerBehavior::OnRetreat(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* hero = GetEntity();
    if (!hero)
        return 1;
    EGL::C2DVector free = startPosition;
    FindFreePositionNear(*hero, startPosition, free);
    Walk(free);
    return 1;
}

int CBombPlacerBehavior::OnPlaceBomb(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* hero = GetEntity();
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    const auto* moving = dynamic_cast<const EGL::CMovingEntity*>(hero);
    if (!hero || !world)
        return 0;
    if (!moving || moving->GetMovementState() != EGL::CMovingEntity::MovementStanding) {
        ResetRecharge();
        return 0;
    }
    EGL::CGLEEntityCreator creator;
    creator.type = EntityTypeBomb.GetID();
    creator.position = targetPosition;
    creator.playerId = hero->GetPlayer();
    const uint32_t bomb = world->CreateEntity(creator, true);
    placedBomb = true;
    QN::Log("Hero %u of player %d sets bomb %u.\n", static_cast<unsigned>(hero->GetID()), hero->GetPlayer(),
            static_cast<unsigned>(bomb));
    return 0;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CBombPlacerBehavior);
