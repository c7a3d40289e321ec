#pragma once

#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/behaviours/leaders/LeaderShared.h"
#include "logic/entities/AgentHandle.h"
#include "logic/interfaces/C2DVector.h"
#include "logic/interfaces/EventValue.h"

#include <cstdint>
#include <vector>

namespace EGL {
class CEvent1Entity;
class CEventPosition;
class CGLEEntity;
class CGLETaskArgs;
class CGLETaskArgsPosition;
class CGLETaskArgsSubAnim;
class CTaskArgsUVAnim;
}  // namespace EGL

namespace GGL {

class CLeaderBehavior;
class CLeaderBehaviorProps;

using CEventGetValueLeader = EGL::CEventGetValue<CLeaderBehavior*, -1190255961>;  // 0xB90E22A7

// A leader commands a group of soldiers (the entities it holds under
// ATTACHMENT_LEADER_SOLDIER). It turns orders into a standing command with
// its territory, patrol route, guarded entity and defend orientation, moves
// through its movement behaviour (0x11002) and passes each command on to its
// soldiers. Once a second it checks its commanded target, looks for targets
// by itself, keeps to its guard place or territory and heals. It approaches
// distant targets with "TL_START_BATTLE" (task state 22) before its battle
// task list fights them, trains in a barracks (task state 17) and keeps the
// group's health: damage to any member is taken from the soldiers first, one
// soldier dying for each soldier's worth, and reaches the leader only when
// no soldier is left. Game thread only; the target search allocates nothing.
class CLeaderBehavior : public CBattleBehavior {
public:
    static constexpr uint32_t ClassId = 0x6DACD5ED;
    static constexpr int StartState = 1;
    static constexpr int TrainingState = 17;
    static constexpr int ApproachState = 22;
    // A person's idle state: without an idle task list it holds the current list.
    static constexpr int IdleState = 0;
    static constexpr float MinPatrolStepSquared = 90000.0f;
    static constexpr const char* StartBattleTaskList = "TL_START_BATTLE";

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // The battle part, the formation by category, then task state 1.
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;
    void CopyStateFrom(EGL::CGLEEntity* oldEntity) override;
    void OnEntityDestroyed(bool keepLinks) override;
    // The battle part's, then the same for every soldier.
    void SetCommand(int32_t command) override;
    // "TerritoryCenter" while defending, else the leader's position.
    void GetBattlePosition(EGL::C2DVector& position) override;
    // The patrol-route test.
    bool IsInTerritory(const EGL::C2DVector& position, float radius) override;

    const CLeaderBehaviorProps* GetLeaderProps() const { return m_leaderProps; }

    // Combat.
    // The base auto-attack range and the unit, building and civilian ranges.
    float GetBaseAutoAttackRange();
    float GetUnitRange();
    float GetBuildingRange();
    float GetCivilianRange();
    // The approach range towards a target.
    float GetApproachRange(EGL::CGLEEntity& target);
    // The leader's own choice of target; 0 when none.
    uint32_t FindAutoTarget();
    void AutoEngage();
    void CheckCommandedTarget();
    void ResumeIdleAttack(uint32_t targetId);
    void AttackKeepingOrder(uint32_t targetId);
    void AttackOrder(uint32_t targetId);

    // Group.
    int32_t GroupHealth();
    void AddGroupHealth(int32_t amount);
    int32_t HealthPerSoldier();
    void SyncSoldier(EGL::CGLEEntity& soldier);
    void GroupDamage(int32_t damage);
    void KillOneSoldier();
    // The soldier links in link order (also those whose entity is gone).
    LeaderShared::CIdList SoldierIds() const;

    // Orders and shared steps.
    void HoldPosition();
    void GoToPatrolPoint();

    // The base's table, then "GroupHealth" ... "IndexOfFirstChaoticPosition".
    static const QN::CFieldInfo* GetFieldTable();

    int32_t groupHealth = 0;
    int32_t healthPerSoldier = 0;
    EGL::C2DVector territoryCenter;
    float territoryRadius = 0.0f;
    int32_t experiencePoints = 0;
    std::vector<EGL::C2DVector> patrolPoints;
    int32_t nextPatrolPointIndex = 0;
    float defendOrientation = 0.0f;
    int32_t trainingStartTurn = 0;
    bool patrolIndexCountingDown = false;
    bool usingTargetOrientation = false;
    bool usingTerritory = false;
    int32_t secondsSinceHealthPointRefresh = 0;
    int32_t nudgeCount = 0;
    int32_t formationType = 1;
    EGL::C2DVector startBattlePosition;
    uint32_t indexOfFirstChaoticPosition = 0;

private:
    // Shared steps.
    void RecallSoldiers();
    void SoldiersToFormation();
    void ReturnToTerritory();
    void KeepInTerritory();
    void Heal();
    void GuardCheck();
    bool GuardInRange(EGL::CGLEEntity& guarded);
    void GuardMove(EGL::CGLEEntity& guarded);
    EGL::C2DVector GuardedPlace(EGL::CGLEEntity& guarded, bool& building);
    void AddPatrolPointAt(EGL::C2DVector point);
    bool IsTerrorized() const;
    bool IsInTraining() const;
    EGL::CGLEEntity* Barracks() const;
    uint32_t NearestBarracks();
    int32_t SoldierAttachmentLimit();
    void SendSelf(uint32_t eventId);
    void SendSelf(QN::CEvent& event);
    void MoveTo(const EGL::C2DVector& position);
    void StartTaskList(uint32_t listId);
    bool IsCurrentTaskList(uint32_t listId) const;
    uint32_t StartBattleListId() const;
    // Combat steps.
    bool ApproachDecision(EGL::CGLEEntity& target);
    void AttackTarget(uint32_t targetId);
    void SoldierAttack(EGL::CGLEEntity& soldier, uint32_t targetId);
    uint32_t GroupMember(uint32_t targetId);
    EGL::C2DVector StepAway(EGL::CGLEEntity& target);
    void DetachAllFrom(uint32_t attachmentType);
    void DropTargetLink(uint32_t targetId);
    // The cast of an entity's answer to a yes/no question.
    static bool Ask(EGL::CGLEEntity& entity, uint32_t eventId);

    // Tasks.
    int OnSetDefaultReactionType(EGL::CGLETaskArgs* task);
    int OnGoToPos(EGL::CGLETaskArgsPosition* task);
    int OnLeaveBarracks(EGL::CGLETaskArgs* task);
    int OnActivateUVAnim(EGL::CTaskArgsUVAnim* task);
    int OnSetAnimAtBarracks(EGL::CGLETaskArgsSubAnim* task);
    int OnTrain(EGL::CGLETaskArgs* task);
    int OnGetCloseToTarget(EGL::CGLETaskArgs* task);
    int OnAttackApproached(EGL::CGLETaskArgs* task);
    int OnCheckMinRadius(EGL::CGLETaskArgs* task);
    // Orders.
    void OnMove(EGL::CEventPosition* event);
    void OnAttack(EGL::CEvent1Entity* event);
    void OnAttackMove(EGL::CEventPosition* event);
    void OnAggressive(QN::CEvent* event);
    void OnStand(QN::CEvent* event);
    void OnDefend(QN::CEvent* event);
    void OnGuard(EGL::CEvent1Entity* event);
    void OnPatrol(EGL::CEventPosition* event);
    void OnAddPatrolPoint(EGL::CEventPosition* event);
    void OnNudge(EGL::CEventPosition* event);
    void OnSetTerritoryCenter(EGL::CEventPosition* event);
    void OnSetTerritoryRadius(QN::CEvent* event);
    void OnStartTraining(QN::CEvent* event);
    // Notices.
    void OnCommandTargetGone(EGL::CEvent1Entity* event);
    void OnTargetLost(EGL::CEvent1Entity* event);
    void OnGuardedAttacked(EGL::CEvent1Entity* event);
    void OnGuardLinkBroken(EGL::CEvent1Entity* event);
    void OnBarracksLinkBroken(QN::CEvent* event);
    void OnEverySecond(QN::CEvent* event);
    void OnHealthReachedZero(QN::CEvent* event);
    void OnIgnored(QN::CEvent* event);
    // Group.
    void OnTakeSoldier(EGL::CEvent1Entity* event);
    void OnGroupDamage(QN::CEvent* event);
    void OnReleaseOneSoldier(QN::CEvent* event);
    void OnChangePlayer(QN::CEvent* event);
    // Queries and settings.
    void OnGetCommand(QN::CEvent* event);
    void OnGetCommandTarget(QN::CEvent* event);
    void OnGetSoldierType(QN::CEvent* event);
    void OnGetGroupHealth(QN::CEvent* event);
    void OnGetGroupMaxHealth(QN::CEvent* event);
    void OnGetSoldierLimit(QN::CEvent* event);
    void OnGetSoldierCount(QN::CEvent* event);
    void OnGetNearestBarracks(QN::CEvent* event);
    void OnGetBehavior(QN::CEvent* event);
    void OnGetExperience(QN::CEvent* event);
    void OnSetExperience(QN::CEvent* event);
    void OnSetUsingTargetOrientation(QN::CEvent* event);
    void OnSectorQuery(QN::CEvent* event);
    void OnGetFormationType(QN::CEvent* event);
    void OnSetFormationType(QN::CEvent* event);
    void OnGetUpkeepCost(QN::CEvent* event);
    void OnIsLeader(QN::CEvent* event);
    // States.
    int OnStartState(int thousandths);
    int OnTrainingState(int thousandths);
    int OnApproachState(int thousandths);

    GAI::CAgentHandle m_agent;
    const CLeaderBehaviorProps* m_leaderProps = nullptr;
};

}  // namespace GGL
