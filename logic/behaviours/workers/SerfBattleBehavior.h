#pragma once

#include "logic/behaviours/workers/CivilianBattleBehavior.h"

#include <cstdint>

namespace GGL {

class CSerfBattleBehaviorProps;

// Lets a serf defend itself and attack on order. The battle command tells
// what the serf does: 9 at peace, 10 on a job (build, repair, extract),
// 0 attacking on order, 8 walking on order. A serf hurt at peace takes its
// attacker as command target (ATTACHMENT_ATTACKER_COMMAND_TARGET) and keeps
// the spot as its territory centre; once a second a serf that was drawn
// farther than the rules' "CivilianDefenseRadius" from the centre, and does
// not walk back inside it, is sent home. An attack order on a soldier goes
// to its leader; a target in another landscape sector is not taken. A serf
// inside a building ignores walk and attack orders.
class CSerfBattleBehavior : public CCivilianBattleBehavior {
public:
    static constexpr uint32_t ClassId = 0xAAB009AD;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The battle behaviour's handlers, then the serf's.
    void AddHandlers(uint32_t entityId) override;
    // Stores the props and sets command 9.
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // Only stores them: a loaded serf keeps its saved command.
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;

private:
    int OnSetDefaultReactionType(EGL::CGLETaskArgs* task);
    void OnWalkOrder(QN::CEvent* event);
    void OnIdle(QN::CEvent* event);
    void OnJobOrder(QN::CEvent* event);
    void OnAttackOrder(EGL::CEvent1Entity* event);
    void OnCommandTargetLost(EGL::CEvent1Entity* event);
    void OnTargetLost(EGL::CEvent1Entity* event);
    void OnAttacked(EGL::CEvent1Entity* event);
    void OnStopFighting(QN::CEvent* event);
    void OnEverySecond(QN::CEvent* event);

    // Entered a building or leaving one.
    bool IsInsideBuilding() const;
    // Starts the battle task list unless the serf already runs it.
    void StartBattleList(EGL::CGLEEntity& serf);
    void SendWalkOrder(EGL::CGLEEntity& serf, const EGL::C2DVector& position);

    const CSerfBattleBehaviorProps* m_serfBattleProps = nullptr;
};

}  // namespace GGL
