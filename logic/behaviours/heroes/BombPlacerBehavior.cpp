/*
 * Lets a hero carry out an order to set a bomb down at a point. OnOrder has the placement base
 * check and take the order, then starts the task list; the tasks registered here do the walk, the
 * placing and the way back. The target and the placed flag live in the base and connect these
 * steps.
 */
#include "logic/behaviours/heroes/BombPlacerBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/behaviours/heroes/HeroAbilityProps.h"
#include "logic/engine/Entity.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/StaticEntry.h"
#include "logic/interfaces/events/BattleEventIds.h"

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
    // The base row names CHeroAbility, not the direct parent CPlacementAbility, so the placement
    // fields are listed here one by one through the parent's row helpers.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbility), CHeroAbility::GetFieldTable()),
        StartRow(),
        TargetRow(),
        PlacedRow("PlacedBomb"),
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
    AddGoTask<GoToTargetTask>(*entity);
    AddRetreatTask<RetreatTask>(*entity);
    // This event and the next lead to the same method, so either one starts the whole order.
    entity->AddEventHandler(BattleEvents::PlaceBombTask,
                            new TBombPlacerHandler<BattleEvents::PlaceBombTask>(this, &Self::OnOrder));
    entity->AddEventHandler(BattleEvents::PlaceBombOrder,
                            new TBombPlacerHandler<BattleEvents::PlaceBombOrder>(this, &Self::OnOrder));
    AddInterruptedHandler(*entity);
}

void CBombPlacerBehavior::OnOrder(QN::CEvent* event) {
    // TakePositionOrder stands first in the condition: a refused order leaves the hero's current
    // task list untouched.
    if (TakePositionOrder(event, "bomb") && TaskListPlaceBomb.GetID() != 0)
        GetEntity()->SetTaskListByID(TaskListPlaceBomb.GetID(), true);
}

int CBombPlacerBehavior::OnPlaceBomb(EGL::CGLETaskArgs* /*task*/) {
    const std::optional<uint32_t> bomb = PlaceAtTarget(EntityTypeBomb.GetID());
    // The task returns 0 with or without a bomb; the difference is kept in the placed flag, which
    // is set only after PlaceAtTarget has returned an id.
    if (!bomb)
        return 0;
    placed = true;
    const EGL::CGLEEntity* hero = GetEntity();
    QN::Log("Hero %u of player %d sets bomb %u.\n", static_cast<unsigned>(hero->GetID()), hero->GetPlayer(),
            static_cast<unsigned>(*bomb));
    return 0;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CBombPlacerBehavior);
