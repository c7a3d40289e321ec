/*
 * Takes an entity from zero health to its removal. OnHealthZero marks it as dying and announces
 * it, then either kills it at once or starts the dying task list from the props. The task handlers
 * are steps for such a list: creating an entity, spawning an effect and deleting the owner. The
 * first two read the owner's position, so they belong before the deletion.
 */
#include "logic/entities/nature/BehaviorDying.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "logic/engine/Effect.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/TaskArgs.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

namespace GGL {

namespace {
// Built at static initialisation; it pairs the behavior's class id with that of its props.
const QN::CPropsRegistration s_behaviorDyingProps(CGLBehaviorDying::ClassId, CGLBehaviorPropsDying::ClassId);
}  // namespace

const QN::CFieldInfo* CGLBehaviorPropsDying::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("DyingTaskList", QN_FIELD_OFFSET(CGLBehaviorPropsDying, dyingTaskList), 4,
                           &EGL::TaskListFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CGLBehaviorDying::GetFieldTable() {
    // The behavior adds no fields of its own. The props pointer is not in the table, so it has to
    // come from SetProps.
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        QN::CFieldInfo::End(),
    };
    return table;
}

void CGLBehaviorDying::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CGLBehaviorDying;
    entity->AddTaskHandler(DeleteSelfTask, new EGL::TTaskHandler<DeleteSelfTask, EGL::CGLETaskArgs, Self>(
                                               this, &Self::OnDeleteSelf));
    entity->AddTaskHandler(CreateEntityTask,
                           new EGL::TTaskHandler<CreateEntityTask, EGL::CGLETaskArgsEntityTypeAndPos, Self>(
                               this, &Self::OnCreateEntity));
    entity->AddTaskHandler(SpawnPlayerEffectTask,
                           new EGL::TTaskHandler<SpawnPlayerEffectTask, EGL::CTaskArgsEffectType, Self>(
                               this, &Self::OnSpawnPlayerEffect));
    entity->AddEventHandler(EGL::EventId::HealthReachedZero,
                            new EGL::TEventHandler<EGL::EventId::HealthReachedZero, QN::CEvent, Self>(
                                this, &Self::OnHealthZero));
}

void CGLBehaviorDying::SetProps(const EGL::CGLEBehaviorProps* props) {
    // Props of another class give null, and OnHealthZero then acts as if no dying list were set.
    m_props = dynamic_cast<const CGLBehaviorPropsDying*>(props);
}

void CGLBehaviorDying::OnHealthZero(QN::CEvent* /*event*/) {
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    // Health and state are set before the event is posted and before a task list starts, so the
    // entity is already marked as dying by then.
    entity->SetHealth(0);
    entity->SetEntityState(EGL::CGLEEntity::StateDying);
    // Posted when dying starts, not when the entity is deleted: with a dying list it goes out
    // while the entity still exists, and OnDeleteSelf does not post it again.
    EGL::CNetEventEntityID died(FeedbackEvents::EntityRemoved);
    died.entityId = entity->GetID();
    EGL::CGlobalEventPoster::GetInstance().Post(died);
    const uint32_t list = m_props ? m_props->dyingTaskList : 0;
    // Without a list no delete task would ever come, so the entity is killed here. With one, this
    // handler leaves the removal to the list.
    if (list == 0)
        entity->Kill(false);
    else
        entity->SetTaskListByID(list, false);
}

int CGLBehaviorDying::OnDeleteSelf(EGL::CGLETaskArgs* /*task*/) {
    if (EGL::CGLEEntity* entity = GetEntity())
        entity->Kill(false);
    return 1;
}

int CGLBehaviorDying::OnCreateEntity(EGL::CGLETaskArgsEntityTypeAndPos* task) {
    const EGL::CGLEEntity* entity = GetEntity();
    EGL::CGLEGameLogic* world = entity ? entity->GetWorld() : nullptr;
    if (!entity || !world || !task)
        return 0;
    EGL::CGLEEntityCreator creator;
    creator.type = task->entityType;
    // The offset is in world axes: it does not turn with the owner.
    creator.position = {entity->GetPosition().x + task->position.x, entity->GetPosition().y + task->position.y};
    // The new entity faces as the owner does but goes to player 0, whoever owned the dying one.
    // The effect below keeps the owner's player instead.
    creator.orientation = entity->GetOrientation();
    creator.playerId = 0;
    world->CreateEntity(creator, true);
    return 0;
}

int CGLBehaviorDying::OnSpawnPlayerEffect(EGL::CTaskArgsEffectType* task) {
    const EGL::CGLEEntity* entity = GetEntity();
    EGL::CGLEGameLogic* world = entity ? entity->GetWorld() : nullptr;
    // Effect type 0 means no effect: nothing is created, and the result is 0 as after a success.
    if (!entity || !world || !task || task->effectType == 0)
        return 0;
    EGL::CGLEEffectCreator creator;
    creator.effectType = task->effectType;
    creator.position = entity->GetPosition();
    creator.playerId = entity->GetPlayer();
    world->CreateEffect(creator);
    return 0;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CGLBehaviorPropsDying);
QN_REGISTER_CLASS(GGL::CGLBehaviorDying);
