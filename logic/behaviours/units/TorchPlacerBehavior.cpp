#include "logic/behaviours/units/TorchPlacerBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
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
#include "logic/game/LogicUtilities.h"

namespace GGL {

namespace {

const QN::CPropsRegistration s_torchPlacerBehaviorProps(CTorchPlacerBehavior::ClassId,
                                                        CTorchPlacerBehaviorProperties::ClassId);

template <uint32_t Id>
using TTorchPlacerHandler = EGL::TEventHandler<Id, QN::CEvent, CTorchPlacerBehavior>;
template <int Id>
using TTorchPlacerTask = EGL::TTaskHandler<Id, EGL::CGLETaskArgs, CTorchPlacerBehavior>;

}  // namespace

const QN::CFieldInfo* CTorchPlacerBehaviorProperties::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CTorchPlacerBehaviorProperties;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbilityProps), CHeroAbilityProps::GetFieldTable()),
        CFieldInfo::Member("TorchEntity", QN_FIELD_OFFSET(P, torchEntity), 4, &EGL::EntityTypeFieldHandler),
        CFieldInfo::Member("TaskList", QN_FIELD_OFFSET(P, taskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CTorchPlacerBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CTorchPlacerBehavior;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbility), CHeroAbility::GetFieldTable()),
        CFieldInfo::Embedded("StartPosition", QN_FIELD_OFFSET(Self, startPosition), sizeof(EGL::C2DVector),
                             EGL::GetPositionFieldTable()),
        CFieldInfo::Embedded("TargetPosition", QN_FIELD_OFFSET(Self, targetPosition), sizeof(EGL::C2DVector),
                             EGL::GetPositionFieldTable()),
        CFieldInfo::Member("PlacedTorch", QN_FIELD_OFFSET(Self, placedTorch), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CTorchPlacerBehavior::AddHandlers(uint32_t id) {
    CHeroAbility::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CTorchPlacerBehavior;
    entity->AddEventHandler(OrderEvent, new TTorchPlacerHandler<OrderEvent>(this, &Self::OnOrder));
    entity->AddEventHandler(Interrupted, new TTorchPlacerHandler<Interrupted>(this, &Self::OnInterrupted));
    entity->AddTaskHandler(GoTask, new TTorchPlacerTask<GoTask>(this, &Self::OnGo));
    entity->AddTaskHandler(PlaceTask, new TTorchPlacerTask<PlaceTask>(this, &Self::OnPlace));
}

void CTorchPlacerBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CHeroAbility::SetPropsAfterLoad(props);
    m_torchProps = dynamic_cast<const CTorchPlacerBehaviorProperties*>(props);
}

void CTorchPlacerBehavior::OnOrder(QN::CEvent* event) {
    const auto* order = EGL::EventCast<const EGL::CEventPosition>(event);
    EGL::CGLEEntity* hero = GetEntity();
    if (!order || !hero || !TryUseCharge())
        return;
    startPosition = hero->GetPosition();
    targetPosition = order->GetPosition();
    if (!AbilitySupport::AimPlacement(*hero, startPosition, targetPosition)) {
        QN::Log("Hero %u of player %d finds no place for a torch.\n", static_cast<unsigned>(hero->GetID()),
                hero->GetPlayer());
        return;
    }
    // Held while the battle behaviour leaves its last ability, so that the
    // interruption it reports does not refund this order.
    placedTorch = true;
    if (HeroBattle::ReleaseTargets(*hero))
        HeroBattle::SetCommand(*hero, HeroEvent::CommandAbility);
    placedTorch = false;
    if (m_torchProps && m_torchProps->taskList != 0)
        hero->SetTaskListByID(m_torchProps->taskList, true);
}

void CTorchPlacerBehavior::OnInterrupted(QN::CEvent* /*event*/) {
    if (!placedTorch)
        ResetRecharge();
}

int CTorchPlacerBehavior::OnGo(EGL::CGLETaskArgs* /*task*/) {
    if (EGL::CGLEEntity* hero = GetEntity()) {
        EGL::CEventPosition walk(EGL::EventId::MoveToPosition, targetPosition);
        hero->DispatchEvent(walk);
    }
    return 1;
}

int CTorchPlacerBehavior::OnPlace(EGL::CGLETaskArgs* /*task*/) {
    EGL::CGLEEntity* hero = GetEntity();
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    const auto* moving = dynamic_cast<const EGL::CMovingEntity*>(hero);
    if (!hero || !world || !m_torchProps)
        return 0;
    if (!moving || moving->GetMovementState() != EGL::CMovingEntity::MovementStanding) {
        ResetRecharge();
        return 0;
    }
    EGL::CGLEEntityCreator creator;
    creator.type = m_torchProps->torchEntity;
    creator.position = targetPosition;
    creator.playerId = hero->GetPlayer();
    const uint32_t torch = world->CreateEntity(creator, true);
    placedTorch = true;
    QN::Log("Hero %u of player %d sets up torch %u.\n", static_cast<unsigned>(hero->GetID()), hero->GetPlayer(),
            static_cast<unsigned>(torch));
    return 0;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CTorchPlacerBehaviorProperties);
QN_REGISTER_CLASS(GGL::CTorchPlacerBehavior);
