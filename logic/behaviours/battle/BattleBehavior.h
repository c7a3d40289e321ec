#pragma once

#include "logic/behaviours/battle/BehaviorFollow.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/EventValue.h"

#include <cstdint>

namespace EGL {
class CEvent1Entity;
class CGLEEntity;
class CGLETaskArgs;
}

namespace GGL {

class CBattleBehavior;
class CBattleBehaviorProps;

using CEventGetValueBattle = EGL::CEventGetValue<CBattleBehavior*, 0x6E3B9C21>;

// The fighting half of every unit that can attack (leaders, soldiers, serfs
// and workers in battle, heroes derive from it). It holds the current target
// under ATTACHMENT_ATTACKER_TARGET (the link's 0x1500D tells it when the
// target goes), the standing command that decides whom it engages by itself
// and how far it chases, its latest attacker and the timing of its hit
// animation, and it provides the tasks of the "BattleTaskList" (check range,
// move, face, swing, hit or shoot, wait, collisions) whose order is data.
// It chases a unit target in task state 23 through the follow part it
// derives from and waits in task state 20. Ranges are world units, waits
// milliseconds (100 per turn), turns 100 ms. The command is set only through
// SetCommand. Every random number comes from the world's generator. Game
// thread only; target handling allocates nothing per turn.
class CBattleBehavior : public CBehaviorFollow {
public:
    static constexpr uint32_t ClassId = 0xC4F1C42D;
    static constexpr int WaitState = 20;
    static constexpr int BattleFollowState = 23;

    // Standing orders.
    enum Command : int32_t {
        CommandAttack = 0,
        CommandAggressive = 2,
        CommandDefend = 3,
        CommandPatrol = 4,
        CommandAttackMove = 5,
        CommandGuard = 6,
        CommandStand = 7,
        CommandMove = 8,
        CommandCivilianDefense = 9,
        CommandAbility = 10,
    };
    // "BattleStatus": 7 after a melee hit, 6 when moving or stopped.
    static constexpr int32_t StatusMoving = 6;
    static constexpr int32_t StatusHitting = 7;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The follow handlers, then the battle tasks, events and states.
    void AddHandlers(uint32_t entityId) override;
    // Stores the props and their battle cast (null for other props: the unit does not fight).
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    // The follow part, then the battle members, animation and task list of the replaced unit.
    void CopyStateFrom(EGL::CGLEEntity* oldEntity) override;

    // Leaving command 10 posts 0x1600D first (also for 10 again); then stores it.
    virtual void SetCommand(int32_t command);
    // A target that replaces the current one; 0 (none) in the whole family.
    virtual uint32_t GetReplacingTarget() { return 0; }
    virtual void OnOneArgumentHook(uint32_t /*argument*/) {}
    // Where the unit stands for engage distances (the leader answers its own).
    virtual void GetBattlePosition(EGL::C2DVector& position);
    // Whether an attacker should replace the current target.
    virtual bool ShouldSwitchTarget(uint32_t attackerId, uint32_t targetId);
    // The answer of the leader's battle behaviour; false without a leader.
    virtual bool IsInTerritory(const EGL::C2DVector& position, float radius);

    int32_t GetCommand() const { return command; }
    const CBattleBehaviorProps* GetBattleProps() const { return m_battleProps; }

    // Modified "MaxRange" (105), scaled by the rain or snow factor for "Melee" units.
    float GetAttackRange();
    // The command's engage range squared; negative means unlimited.
    float GetEngageRangeSquared();
    bool IsTargetInCommandZone(EGL::CGLEEntity* target);
    // Units: within the attack range; buildings: within it of their inner
    // circle or inside their area; anything else: false.
    bool IsTargetInRange(EGL::CGLEEntity* target);
    // The entity held under 32; null when none or gone.
    EGL::CGLEEntity* GetCurrentTarget() const;
    // Makes the entity (or the foundation it stands on) the target.
    void SetAttackTarget(uint32_t entityId);
    // Detaches everything held under 32, then 35, then 37.
    void ReleaseAttachedTargets();
    // Starts "BattleTaskList" (unless in training or already hitting in it); clears "Helping".
    void EnterBattleTaskList();
    // Posts 0x1500D with the current target (0 when none) to the unit.
    void PostTargetLost();
    bool IsOwnerMelee() const;
    // The type has the category "Melee", "Sword" or "Spear".
    static bool IsMelee(const EGL::CGLEEntity* entity);
    float GetMinRange() const;
    // Command 0, 2 or 3.
    bool HasFreeTargetChoice() const;
    // Not commands 0, 8, 10; alive; not a soldier of a leader.
    bool IsFreeToFight();
    // Not terrorised, not commands 0, 6, 8, 10, alive and not camouflaged.
    bool MayAutoAttack();
    void PlayBattleWalkAnimation();
    void PlayBattleIdleAnimation();
    // Keeps a free position inside the world, else the nearest free one.
    void FindFreePositionNear(EGL::C2DVector& position);
    void FreeAttackMoveTarget();
    // The unit's position plus ("ProjectileOffsetFront", -"ProjectileOffsetRight") turned by its orientation.
    void GetProjectileStartPosition(EGL::C2DVector& position) const;

    // The damage rule with this unit's props (0 without them).
    int32_t ComputeDamage(EGL::CGLEEntity& target);
    float GetDamageClassFactor(EGL::CGLEEntity& target);

    // The follow part's table, then "LatestHitTurn" ... "LatestAttackTurn".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t latestHitTurn = 0;
    uint32_t latestAttackerId = 0;
    int32_t battleStatus = StatusMoving;
    bool noMoveNecessary = false;
    bool normalRangeCheckNecessary = false;
    EGL::C2DVector attackMoveTarget;
    bool helping = false;
    int32_t milliSecondsToWait = 0;
    int32_t msToPlayHitAnimation = 0;
    bool hitPlayed = false;
    int32_t latestAttackTurn = -1;

protected:
    // Runs a task on the owner outside its task list.
    void RunAnimationTask(uint32_t animation);
    void RunPlainTask(int taskId);
    // Detaches the target and posts 0x1500D with its id.
    void DropTarget(EGL::CGLEEntity& target);
    uint32_t HeldUnder(uint32_t attachmentType) const;
    void DetachAllUnder(uint32_t attachmentType);

    const CBattleBehaviorProps* m_battleProps = nullptr;

private:
    int32_t command = CommandDefend;
    // IsOwnerMelee's answer once asked (unsaved: asked again after a load).
    enum : int8_t { MeleeUnknown, MeleeNo, MeleeYes };
    mutable int8_t m_ownerMelee = MeleeUnknown;

    // Tasks.
    int OnMoveToTarget(EGL::CGLETaskArgs* task);
    int OnCheckRange(EGL::CGLETaskArgs* task);
    int OnSetOrientationToTarget(EGL::CGLETaskArgs* task);
    int OnSetAttackAnim(EGL::CGLETaskArgs* task);
    int OnHurt(EGL::CGLETaskArgs* task);
    int OnFireProjectile(EGL::CGLETaskArgs* task);
    int OnSetBattleIdleAnim(EGL::CGLETaskArgs* task);
    int OnBattleWaitUntil(EGL::CGLETaskArgs* task);
    int OnSetLatestAttackTurn(EGL::CGLETaskArgs* task);
    int OnWaitForLatestAttack(EGL::CGLETaskArgs* task);
    int OnResolveBattleCollision(EGL::CGLETaskArgs* task);
    // Events.
    void OnCallForHelp(EGL::CEvent1Entity* event);
    void OnAttacked(EGL::CEvent1Entity* event);
    void OnSetTarget(EGL::CEvent1Entity* event);
    void OnGetDamageClass(QN::CEvent* event);
    void OnGetBattleStatus(QN::CEvent* event);
    void OnSetBattleStatus(QN::CEvent* event);
    void OnEnterBattle(QN::CEvent* event);
    void OnGetLatestAttacker(QN::CEvent* event);
    void OnGetLatestHitTurn(QN::CEvent* event);
    void OnResumed(QN::CEvent* event);
    void OnGetDamage(QN::CEvent* event);
    void OnGetBehavior(QN::CEvent* event);
    void OnPlayWalkAnimation(QN::CEvent* event);
    void OnHasBattleBehavior(QN::CEvent* event);
    // States.
    int OnBattleFollowState(int thousandths);
    int OnWaitState(int thousandths);

    void PlayHitAnimationStep(int32_t ms);
    int32_t HitAnimationLength() const;
    // The point toward a building from which the unit can hit it.
    EGL::C2DVector StandOffPosition(EGL::CGLEEntity& building);
};

}  // namespace GGL
