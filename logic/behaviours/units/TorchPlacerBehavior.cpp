/*
 * Lets a hero take an order to set up a torch at a position and carries it out in steps. OnOrder
 * hands the event to the placement base and, once that accepts it, switches the hero to the task
 * list named in the props. The place task of such a list reaches OnPlace, which sets up the torch
 * and marks the ability as placed. Both steps share the props pointer, and OnPlace relies on the
 * target that the order left behind.
 */
#include "logic/behaviours/units/TorchPlacerBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "logic/engine/Entity.h"
#include "logic/engine/Handlers.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/events/CommandIds.h"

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

// The start, target and placed rows come from helpers of the base classes; only the name of the
// last one is chosen here.
const QN::CFieldInfo* CTorchPlacerBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbility), CHeroAbility::GetFieldTable()),
        StartRow(),
        TargetRow(),
        PlacedRow("PlacedTorch"),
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
    entity->AddEventHandler(MovementEvents::PlaceTorchOrder,
                            new TTorchPlacerHandler<MovementEvents::PlaceTorchOrder>(this, &Self::OnOrder));
    AddInterruptedHandler(*entity);
    AddGoTask<GoTask>(*entity);
    entity->AddTaskHandler(PlaceTask, new TTorchPlacerTask<PlaceTask>(this, &Self::OnPlace));
}

void CTorchPlacerBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) {
    CHeroAbility::SetPropsAfterLoad(props);
    // The cast gives null for props of another class, so OnOrder and OnPlace both test the pointer
    // before they read it.
    m_torchProps = dynamic_cast<const CTorchPlacerBehaviorProperties*>(props);
}

void CTorchPlacerBehavior::OnOrder(QN::CEvent* event) {
    // A task list id of 0 means none is set, and the hero's current list is then left alone.
    if (TakePositionOrder(event, "torch") && m_torchProps && m_torchProps->taskList != 0)
        GetEntity()->SetTaskListByID(m_torchProps->taskList, true);
}

int CTorchPlacerBehavior::OnPlace(EGL::CGLETaskArgs* /*task*/) {
    if (!m_torchProps)
        return 0;
    const std::optional<uint32_t> torch = PlaceAtTarget(m_torchProps->torchEntity);
    if (!torch)
        return 0;
    // Reached only when PlaceAtTarget returned an id; after a failed placement the flag keeps its
    // old value.
    placed = true;
    const EGL::CGLEEntity* hero = GetEntity();
    QN::Log("Hero %u of player %d sets up torch %u.\n", static_cast<unsigned>(hero->GetID()), hero->GetPlayer(),
            static_cast<unsigned>(*torch));
    return 0;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CTorchPlacerBehaviorProperties);
QN_REGISTER_CLASS(GGL::CTorchPlacerBehavior);
