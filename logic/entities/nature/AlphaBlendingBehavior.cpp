/*
 * Keeps the start, target, duration and start time of an entity's latest fade. AddHandlers comes
 * first: it subscribes OnStart to the entity and hands the entity this object as a slot. From then
 * on OnStart overwrites the four fields at each start event, and GetArgs copies them out
 * unchanged.
 */
#include "logic/entities/nature/AlphaBlendingBehavior.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/engine/Entity.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/game/AlphaBlendingEvent.h"
#include "logic/interfaces/events/SyncEventIds.h"

namespace GGL {

namespace {
constexpr int64_t MillisecondsPerTurn = 100;
}  // namespace

const QN::CFieldInfo* CAlphaBlendingBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CAlphaBlendingBehavior;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("StartAlpha", QN_FIELD_OFFSET(Self, startAlpha), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("TargetAlpha", QN_FIELD_OFFSET(Self, targetAlpha), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("BlendingTime", QN_FIELD_OFFSET(Self, blendingTime), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("StartTimeStamp", QN_FIELD_OFFSET(Self, startTimeStamp), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CAlphaBlendingBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return;
    using Self = CAlphaBlendingBehavior;
    entity->AddEventHandler(
        SyncEvents::StartAlphaBlending,
        new EGL::TEventHandler<SyncEvents::StartAlphaBlending, QN::CEvent, Self>(this, &Self::OnStart));
    entity->SetBehaviorSlot(this, slotIndex);
}

void CAlphaBlendingBehavior::GetArgs(SSlotArgsAlphaBlending* args) {
    if (!args)
        return;
    args->startAlpha = static_cast<int32_t>(startAlpha);
    args->targetAlpha = static_cast<int32_t>(targetAlpha);
    args->blendingTime = blendingTime;
    args->startTimeStamp = startTimeStamp;
}

void CAlphaBlendingBehavior::OnStart(QN::CEvent* event) {
    const auto* start = dynamic_cast<const CEventStartAlphaBlending*>(event);
    if (!start)
        return;
    // The order matters: the old target must be taken before the next line replaces it. It becomes
    // the start even if the last fade is still running, so a fade from 254 to 100 that is cut
    // short by one to 0 goes on from 100.
    startAlpha = targetAlpha;
    targetAlpha = static_cast<uint32_t>(start->alpha);
    blendingTime = start->value;
    const EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    const int64_t turn = world ? world->GetCurrentTurn() : 0;
    // Turns become seconds: turn 25 gives 2500 ms, stored as 2.5. Without a world the stamp is 0.
    startTimeStamp = static_cast<float>(turn * MillisecondsPerTurn) * 0.001f;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CAlphaBlendingBehavior);
