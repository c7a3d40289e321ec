#pragma once

#include "logic/behaviours/workers/CivilianBattleBehavior.h"

#include <cstdint>

namespace GGL {

class CWorkerBattleBehaviorProps;

// Lets a civilian defend itself: the battle behaviour with command 9
// (civilian defence) as its standing rule, set at creation and again by
// TASK_SET_DEFAULT_REACTION_TYPE or 0x1503C. The first attacker of an idle
// unit becomes its command target (held under
// ATTACHMENT_ATTACKER_COMMAND_TARGET) and fixes the territory centre where
// the unit was hit; once a second a unit farther than the rules'
// "CivilianDefenseRadius" from that centre, and not walking back inside it,
// is sent home. Move orders set command 8 and drop both targets; attack
// orders set command 0 (a soldier's leader stands in for the soldier).
class CWorkerBattleBehavior : public CCivilianBattleBehavior {
public:
    static constexpr uint32_t ClassId = 0x4D7BF2AD;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // Stores the props and sets command 9.
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // Only stores them: a loaded unit keeps its saved command.
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;

private:
    int OnSetDefaultReactionType(EGL::CGLETaskArgs* task);
    void OnMoveOrder(QN::CEvent* event);
    void OnAttackOrder(EGL::CEvent1Entity* event);
    void OnStopFighting(QN::CEvent* event);
    void OnCommandTargetLost(EGL::CEvent1Entity* event);
    void OnTargetLost(EGL::CEvent1Entity* event);
    void OnAttacked(EGL::CEvent1Entity* event);
    void OnEverySecond(QN::CEvent* event);

    const CWorkerBattleBehaviorProps* m_workerBattleProps = nullptr;
};

}  // namespace GGL
