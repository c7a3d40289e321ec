#pragma once

#include "logic/engine/Behavior.h"
#include "logic/interfaces/BehaviorSlot.h"
#include "logic/engine/MovementBehavior.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace EGL {
class CGLEEntity;
class CGLETaskArgs;
}

namespace GGL {

class CAutoCannonBehaviorProps;

// A gun standing on a foundation (held under ATTACHMENT_TOP_ENTITY_FOUNDATION)
// that fights on its own: every ten turns while idle it looks for the best
// hostile target in range (a leader, else a building with military ones
// first, else a unit that is no fighter or a worker in battle), holds it under
// ATTACHMENT_ATTACKER_TARGET, turns its barrel to it (task state 6), fires
// cannon balls or strikes the area around itself, and reloads (task states 5
// and 20). It dies after its last shot or when its foundation goes. The
// display reads its position and barrel orientation through the slot. The
// search allocates nothing.
class CAutoCannonBehavior : public EGL::CGLEBehavior, public EGL::IMovingEntitySlot {
public:
    static constexpr uint32_t ClassId = 0x143C5EFD;
    static constexpr int IdleState = 0;
    static constexpr int ReloadState = 5;
    static constexpr int TurnState = 6;
    static constexpr int LatestAttackState = 20;

    // The classes of a target, best first; 0 is none.
    enum TargetClass : int { NoTarget = 0, LeaderTarget = 1, BuildingTarget = 2, UnitTarget = 3 };

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // Keeps the props; ShotsLeft = "NumberOfShots".
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    // Keeps the props only.
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    // The cannon's position and LastTurnOrientation.
    void GetArgs(EGL::SSlotArgsMovingEntity* args) override;

    // "MaxAttackRange" through modifier 105, scaled by rain or snow unless the type is "Melee".
    float GetRange() const;
    // The best target in range (see the class comment); 0 when none. Sets LastTargetCheckTurn.
    uint32_t SearchTarget();
    // Makes t (or the foundation it stands on) the target under 32.
    void SetTarget(uint32_t entityId);
    // The entity held under 32; null when none or gone.
    EGL::CGLEEntity* GetTarget() const;
    // Still worth aiming at: there, outside "MinRange" and in range.
    bool IsTargetValid(EGL::CGLEEntity* target) const;
    // Runs "BattleTaskList".
    void StartBattleList();
    const CAutoCannonBehaviorProps* GetCannonProps() const { return m_props; }

    // The base's fields, then "LatestHitTurn", "LatestAttackerID", "WaitMS",
    // "LastTargetCheckTurn", "ShotsLeft", "LastTurnOrientation",
    // "LatestAttackTurn", "MilliSecondsToWait".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t latestHitTurn = 0;
    uint32_t latestAttackerId = 0;
    int32_t waitMS = 0;
    int32_t lastTargetCheckTurn = 0;
    int32_t shotsLeft = 0;
    float lastTurnOrientation = 0.0f;
    int32_t latestAttackTurn = 0;
    int32_t milliSecondsToWait = 0;

private:
    EGL::CGLEEntity* GetFoundation() const;
    void DropTargets();
    // Searches; none: idle in state 0; else the target and, unless reloading, the battle list.
    void SearchAndRestart();
    // Hurts itself by its whole health; sure to die.
    void DestroySelf();

    void OnAttackOrder(QN::CEvent* event);
    void OnFoundationGone(QN::CEvent* event);
    void OnHurt(QN::CEvent* event);
    void OnSetTarget(QN::CEvent* event);
    void OnTargetLost(QN::CEvent* event);
    void OnGetDamageClass(QN::CEvent* event);
    void OnEnterBattle(QN::CEvent* event);
    void OnGetLatestAttacker(QN::CEvent* event);
    void OnGetLatestHitTurn(QN::CEvent* event);
    void OnShiftTurns(QN::CEvent* event);
    void OnGetDamage(QN::CEvent* event);
    void OnIsFighter(QN::CEvent* event);

    int OnSetOrientationToTarget(EGL::CGLETaskArgs* task);
    int OnCheckRange(EGL::CGLETaskArgs* task);
    int OnFireProjectile(EGL::CGLETaskArgs* task);
    int OnBattleWaitUntil(EGL::CGLETaskArgs* task);
    int OnSetLatestAttackTurn(EGL::CGLETaskArgs* task);
    int OnWaitForLatestAttack(EGL::CGLETaskArgs* task);

    int OnIdleState(int thousandths);
    int OnReloadState(int thousandths);
    int OnTurnState(int thousandths);
    int OnLatestAttackState(int thousandths);

    const CAutoCannonBehaviorProps* m_props = nullptr;
};

}  // namespace GGL
