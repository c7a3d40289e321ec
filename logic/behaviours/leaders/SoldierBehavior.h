#pragma once

#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/interfaces/EventValue.h"

#include <cstdint>

namespace EGL {
class CEvent1Entity;
class CGLEEntity;
class CGLETaskArgs;
class CGLETaskArgsPosition;
}  // namespace EGL

namespace GGL {

class CSoldierBehavior;
class CSoldierBehaviorProps;

using CEventGetValueSoldier = EGL::CEventGetValue<CSoldierBehavior*, -806903129>;  // 0xCFEA4E27

// A soldier of a leader's group (the leader holds it under
// ATTACHMENT_LEADER_SOLDIER). It fights through the battle task list, chooses
// its targets among those its leader commands (the leader or one of its
// soldiers, with a cap on melee attackers of one unit), hands damage,
// attacks on it and group queries to its leader, waits for a target in task
// state 24, and destroys itself when it finds itself without a leader. It
// saves nothing beyond the battle behaviour. Game thread only; choosing a
// target allocates nothing.
class CSoldierBehavior : public CBattleBehavior {
public:
    static constexpr uint32_t ClassId = 0xB1DACA7D;
    static constexpr int StartState = 1;
    static constexpr int WaitForTargetState = 24;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // The battle part, then task state 1.
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    // The battle part; a soldier leaving the barracks goes on where it was.
    void CopyStateFrom(EGL::CGLEEntity* oldEntity) override;

    // The leader; null when there is none or it is gone.
    EGL::CGLEEntity* Leader() const;
    // The nearest acceptable of `x` (and its soldiers when it leads); 0 when none.
    uint32_t ChooseTarget(uint32_t x);

    // The battle behaviour's table as the base part.
    static const QN::CFieldInfo* GetFieldTable();

private:
    void HoldInBattle();
    void BackToFormation();
    void SendSelf(QN::CEvent& event);
    void SendSelf(uint32_t eventId);
    // Hands the event on to the leader; false without one.
    bool HandOn(QN::CEvent& event);

    int OnGoToPos(EGL::CGLETaskArgsPosition* task);
    int OnLeaveBarracks(EGL::CGLETaskArgs* task);
    void OnIgnored(QN::CEvent* event);
    void OnGroupDamage(QN::CEvent* event);
    void OnAttacked(EGL::CEvent1Entity* event);
    void OnAttackOrder(EGL::CEvent1Entity* event);
    void OnTargetLost(EGL::CEvent1Entity* event);
    void OnGetCommandTarget(QN::CEvent* event);
    void OnAttackBegins(EGL::CEvent1Entity* event);
    void OnHealthReachedZero(QN::CEvent* event);
    void OnGetBehavior(QN::CEvent* event);
    void OnSectorQuery(QN::CEvent* event);
    void OnIsSoldier(QN::CEvent* event);
    void OnGetLeader(QN::CEvent* event);
    int OnStartState(int thousandths);
    int OnWaitForTargetState(int thousandths);

    const CSoldierBehaviorProps* m_soldierProps = nullptr;
};

}  // namespace GGL
