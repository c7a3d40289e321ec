/*
 * Lets an entity burn down: its exploration range shrinks a step each turn until it is 0, and on
 * the turn after that the entity is killed. SetProps turns the duration into turns and enters
 * BurnState, whose handler OnBurn does the rest. The counters and the starting range are in the
 * field table, so a loaded torch can burn on from where it was.
 */
#include "logic/behaviours/units/TorchBehavior.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/TypeHandler.h"
#include "logic/engine/Entity.h"
#include "logic/engine/Handlers.h"

namespace GGL {

namespace {

constexpr float TurnSeconds = 0.1f;

const QN::CPropsRegistration s_torchBehaviorProps(CTorchBehavior::ClassId, CTorchBehaviorProperties::ClassId);

}  // namespace

const QN::CFieldInfo* CTorchBehaviorProperties::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("Duration", QN_FIELD_OFFSET(CTorchBehaviorProperties, duration), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CTorchBehavior::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CTorchBehavior;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
        CFieldInfo::Member("RemainingTurns", QN_FIELD_OFFSET(Self, remainingTurns), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("TotalTurns", QN_FIELD_OFFSET(Self, totalTurns), 4, &QN::UIntFieldHandler),
        CFieldInfo::Member("InitialExplorationRange", QN_FIELD_OFFSET(Self, initialExplorationRange), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CTorchBehavior::AddHandlers(uint32_t id) {
    CGLEBehavior::AddHandlers(id);
    if (EGL::CGLEEntity* entity = GetEntity())
        entity->AddStateHandler(BurnState, new EGL::TStateHandler<CTorchBehavior>(this, &CTorchBehavior::OnBurn));
}

// A duration of 2.0 gives 20 turns. Without a positive duration it is 1 turn, while 0.05 is cut
// down to 0 turns and OnBurn then kills the entity on its first call.
void CTorchBehavior::SetProps(const EGL::CGLEBehaviorProps* props) {
    const auto* torch = dynamic_cast<const CTorchBehaviorProperties*>(props);
    const float duration = torch ? torch->duration : 0.0f;
    uint32_t turns = 1;
    // Durations beyond what the counter holds burn as long as it can count.
    if (duration > 0.0f)
        turns = duration / TurnSeconds >= 4294967040.0f ? UINT32_MAX
                                                         : static_cast<uint32_t>(duration / TurnSeconds);
    totalTurns = remainingTurns = turns;
    if (EGL::CGLEEntity* entity = GetEntity())
        entity->SetTaskState(BurnState);
}

// Does nothing, so the turn counts that were loaded are not started afresh.
void CTorchBehavior::SetPropsAfterLoad(const EGL::CGLEBehaviorProps* /*props*/) {}

int CTorchBehavior::OnBurn(int /*thousandths*/) {
    EGL::CGLEEntity* entity = GetEntity();
    if (!entity)
        return -1;
    // 0 stands for a range not taken yet. The fallback of 1 keeps an entity without a range from
    // being asked again on each turn.
    if (initialExplorationRange == 0.0f) {
        const float current = entity->GetExplorationValue();
        initialExplorationRange = current > 0.0f ? current : 1.0f;
    }
    // Tested before the division, so a total of 0 turns does not reach it.
    if (remainingTurns == 0) {
        entity->Kill(false);
        return -1;
    }
    --remainingTurns;
    // With 20 turns and a range of 100, the first call sets 19/20 of it, 95; the 20th sets 0 and
    // the 21st kills.
    entity->SetExplorationRange(static_cast<float>(remainingTurns) / static_cast<float>(totalTurns) *
                                initialExplorationRange);
    return -1;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CTorchBehaviorProperties);
QN_REGISTER_CLASS(GGL::CTorchBehavior);
