/*
 * Turns a walk order into a stored target and a running move task list. The order event and the
 * takeover from a replaced unit both end in WalkTo, which checks the point, may shift it to a free
 * cell and then starts the list. The walk task in that list later passes walkTarget on to the
 * movement as an event, so the target must be stored before the list starts. An order that is
 * turned down leaves target and task list as they were.
 */
#include "logic/behaviours/units/BehaviorWalkCommand.h"

#include "core/ClassFactory.h"
#include "core/Event.h"
#include "core/TypeHandler.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EventCast.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/RegionLists.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/EngineEventIds.h"

#include <cmath>

namespace GGL {

namespace {

constexpr uint32_t PersonUnitMask = 2;

// Asks the entity itself through an event, so the list can differ from one entity to another.
// Callers take 0 as having no move list.
int32_t MoveTaskListOf(EGL::CGLEEntity& entity) {
    EGL::CEventGetValueInt query(EGL::EventId::GetMoveTaskList);
    entity.DispatchEvent(query);
    return query.GetValue();
}

}  // namespace

const QN::CFieldInfo* CBehaviorWalkCommand::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Embedded("WalkTarget", QN_FIELD_OFFSET(CBehaviorWalkCommand, walkTarget), sizeof(EGL::C2DVector),
                             EGL::GetPositionFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

void CBehaviorWalkCommand::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CBehaviorWalkCommand;
    entity->AddTaskHandler(WalkTask, new EGL::TTaskHandler<WalkTask, EGL::CGLETaskArgs, Self>(this, &Self::OnWalk));
    entity->AddEventHandler(
        MovementEvents::WalkOrder,
        new EGL::TEventHandler<MovementEvents::WalkOrder, QN::CEvent, Self>(this, &Self::OnWalkOrder));
}

// Repeats the old unit's walk as a new order on this entity, with all of WalkTo's checks. The goal
// is read from the old unit's movement, and a null or non-moving old entity fails the cast and is
// ignored.
void CBehaviorWalkCommand::CopyStateFrom(EGL::CGLEEntity* oldEntity) {
    auto* old = dynamic_cast<EGL::CMovingEntity*>(oldEntity);
    if (!old)
        return;
    const int32_t moveList = MoveTaskListOf(*old);
    // The old unit counts as walking only while its current list is its move list. Testing for 0
    // first keeps a unit without a move list from matching a task list id of 0.
    if (moveList != 0 && old->GetTaskListID() == static_cast<uint32_t>(moveList))
        WalkTo(old->GetTargetPosition());
}

int CBehaviorWalkCommand::OnWalk(EGL::CGLETaskArgs* /*task*/) {
    if (EGL::CGLEEntity* entity = GetEntity()) {
        EGL::CEventPosition move(EGL::EventId::MoveToPosition, walkTarget);
        entity->DispatchEvent(move);
    }
    return 1;
}

void CBehaviorWalkCommand::OnWalkOrder(QN::CEvent* event) {
    if (const auto* order = EGL::EventCast<const EGL::CEventPosition>(event))
        WalkTo(order->GetPosition());
}

// Compares where other units are heading, not where they stand. Units farther than SearchRadius
// from the point are not looked at, even if they are on their way to it.
bool CBehaviorWalkCommand::IsPointTaken(const EGL::CGLEEntity& self, const EGL::C2DVector& point) const {
    EGL::CNearbyEntityIterator search(point, SearchRadius, PersonUnitMask, nullptr, 0);
    while (search.Next()) {
        const EGL::CMovingEntity* moving = search.Current()->AsMovingEntity();
        // Leaving out the unit itself lets it repeat an order without being pushed off its own
        // target. The limit is strict: a target 24 and 32 away gives 576 + 1024 = 1600 and does
        // not count as taken.
        if (moving && moving != &self && moving->GetTargetPosition().DistanceSquared(point) < TakenDistanceSquared)
            return true;
    }
    return false;
}

void CBehaviorWalkCommand::WalkTo(const EGL::C2DVector& point) {
    EGL::CGLEEntity* entity = GetEntity();
    EGL::CGLEGameLogic* world = entity ? entity->GetWorld() : nullptr;
    const EGL::CGLELandscape* landscape = world ? world->GetLandscape() : nullptr;
    if (!entity || !landscape || !std::isfinite(point.x) || !std::isfinite(point.y))
        return;
    // Held by a hero's fear.
    if (EGL::Count(entity->GetAttachable().LinksFromEntities(), ATTACHMENT_INFLICTOR_TERRORIZED.GetFixedID()) != 0)
        return;
    // A blocked point is refused outright; only a point that is free but already taken is replaced
    // by another cell.
    if (!landscape->IsInWorld(point) || landscape->IsPositionBlocked(point, EGL::CGrid::Blocked))
        return;
    walkTarget = IsPointTaken(*entity, point) ? landscape->FindFreePosition(point, EGL::CGrid::Blocked, entity)
                                              : point;
    const int32_t moveList = MoveTaskListOf(*entity);
    if (moveList != 0)
        entity->SetTaskListByID(static_cast<uint32_t>(moveList), true);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CBehaviorWalkCommand);
