#pragma once

#include "core/FieldTable.h"
#include "logic/engine/Behavior.h"

#include <cstdint>

namespace QN {
class CEvent;
}

namespace EGL {
class CEvent1Entity;
class CGLEEntity;
class CGLETaskArgs;
}  // namespace EGL

namespace GGL {
class CNeutralBridgeBehavior;
}

namespace GGL {

class CBuilding;
class CLogicProperties;
class CPlayerStatus;
class CWorkerBehaviorProps;

// Runs a worker through its cycle: work at the workplace, eat at the farm,
// rest at the residence (a camp fire without farm or residence, idling
// without a workplace). The work time is used up by work and restored by
// eating and resting; the motivation falls with taxes, overwork and forced
// work and rises with blessings. A worker whose motivation falls below the
// leave threshold, or who stays jobless too long, leaves the settlement. The
// task lists are data: each step's list goes on until one of its
// TASK_ADVANCE_IN_CYCLE tasks finds the step done.
class CWorkerBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0xDCDBAB9D;
    static constexpr int JoinState = 13;
    static constexpr int FoundryWaitState = 21;
    static constexpr int CycleLength = 6;
    // Step codes: 1 work, 2 eat, 3 rest, 0 end of the cycle, -1 join.
    static constexpr int32_t Cycle[CycleLength] = {1, 2, 3, 0, -1, 0};
    enum Step : int32_t { StepJoin = -1, StepEnd = 0, StepWork = 1, StepEat = 2, StepRest = 3 };

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;
    // Takes the initial motivation and work time, then joins the settlement.
    void SetProps(const EGL::CGLEBehaviorProps* props) override;
    void SetPropsAfterLoad(const EGL::CGLEBehaviorProps* props) override;

    const CWorkerBehaviorProps* GetProps() const { return m_props; }
    int32_t GetCurrentStep() const;

    // Operations of the cycle (the task handlers use them too).
    int32_t GetMaxWorkTime() const;
    int32_t GetWorkTimeShare(float fraction) const;
    // 0: the step goes on; 1: the worker waits or joins; 2: a new list started (or leaving).
    int AdvanceInCycle();
    void StartCycleStep();
    // False when the worker leaves or has left.
    bool CheckMotivation(uint32_t reason);
    void LeaveSettlement();
    bool IsAfraid() const;
    void WaitForAttackToPass();
    void EndStepOnLoss(int32_t step);
    void ReleaseBuilding(uint32_t buildingId);
    void VacateBuilding(uint32_t buildingId);
    void PayTax();
    void ReceiveBlessing();
    void ForceToWork();
    void OnBuildingStateChanged(uint32_t buildingId);
    uint32_t GetWorkTaskList() const;
    CBuilding* GetAttachedBuilding(uint32_t attachmentType) const;
    CBuilding* GetWorkplaceOrReport();
    CBuilding* GetFarmOrReport();
    CBuilding* GetResidenceOrReport();
    bool IsBuildingUsable(uint32_t buildingId) const;
    bool HasUsableWorkplace();
    bool HasUsableFarm() const;
    bool HasUsableResidence() const;
    bool IsAlarmModeOn() const;
    bool MoveFailed() const;
    // Without a workplace building: reports the loss, advances and answers
    // true; otherwise whether the workplace researches.
    bool IsWorkplaceResearchingOrLost();
    // The neutral bridge with the shortest path from the workplace's approach
    // position to a shore with a free place, within "MaximumDistanceToBridge";
    // the first in entity order wins a tie. 0 without a workplace building.
    uint32_t FindNearestBridge();

    // The behaviour's table, then the fields below in saved order.
    static const QN::CFieldInfo* GetFieldTable();

    int32_t workTimeRemaining = 0;
    int32_t targetWorkTime = 0;
    float motivation = 0.0f;
    int32_t cycleIndex = 0;
    int32_t timesWorked = 0;
    int32_t timesNoWork = 0;
    int32_t timesNoFood = 0;
    int32_t timesNoRest = 0;
    int32_t timesNoPay = 0;
    int32_t joblessSinceTurn = 0;
    bool couldConsumeResource = false;
    bool isLeaving = false;
    float carriedResourceAmount = 0.0f;

    // Not saved: the foundry wait of the task handlers.
    int32_t foundryWaitCounter = 0;

private:
    CPlayerStatus* GetPlayer() const;
    int32_t Now() const;
    uint32_t LinkOf(uint32_t attachmentType) const;
    // Leaves when jobless longer than the rules allow.
    void CheckJobless();
    bool IsStepDone(int32_t step) const;
    void StartList(uint32_t listId);
    void SendSelf(uint32_t eventId);
    void Refile();
    // A wrongly typed props record is logged once per entity type.
    void ReportWrongProps(const EGL::CGLEBehaviorProps* props) const;

    // The task handlers (WorkerCycleTasks.cpp, WorkerPlaceTasks.cpp,
    // WorkerWorkTasks.cpp, WorkerBridgeTasks.cpp).
    void AddTaskHandlers(EGL::CGLEEntity& entity);
    void AddCycleTasks(EGL::CGLEEntity& entity);
    void AddPlaceTasks(EGL::CGLEEntity& entity);
    void AddWorkTasks(EGL::CGLEEntity& entity);
    void AddBridgeTasks(EGL::CGLEEntity& entity);
    int32_t GetPlayerId() const;
    void SendToEntity(uint32_t entityId, QN::CEvent& event) const;
    // Runs one of the unit's own tasks with these arguments.
    int RunUnitTask(EGL::CGLETaskArgs& task);
    // Cycle and leaving, goods, work time.
    int OnLeaveSettlementTask(EGL::CGLETaskArgs* task);
    int OnReturnToCycle(EGL::CGLETaskArgs* task);
    int OnCheckFear(EGL::CGLETaskArgs* task);
    int OnIncreaseGood(EGL::CGLETaskArgs* task);
    int OnChangeWorkTimeAbsolute(EGL::CGLETaskArgs* task);
    int OnChangeWorkTimeRelative(EGL::CGLETaskArgs* task);
    int OnChangeWorkTimeWork(EGL::CGLETaskArgs* task);
    int OnChangeWorkTimeFarm(EGL::CGLETaskArgs* task);
    int OnChangeWorkTimeResidence(EGL::CGLETaskArgs* task);
    int OnChangeWorkTimeCamp(EGL::CGLETaskArgs* task);
    // Going to places, waits, animations at buildings.
    int OnGoToPos(EGL::CGLETaskArgs* task);
    int OnGoToWorkBuilding(EGL::CGLETaskArgs* task);
    int OnGoToEatBuilding(EGL::CGLETaskArgs* task);
    int OnGoToRestBuilding(EGL::CGLETaskArgs* task);
    int OnGoToLeaveBuilding(EGL::CGLETaskArgs* task);
    int OnCheckGoToWorkBuilding(EGL::CGLETaskArgs* task);
    int OnCheckGoToEatOrRestBuilding(EGL::CGLETaskArgs* task);
    int OnCheckGoToVillageCenter(EGL::CGLETaskArgs* task);
    int OnStartWorkIfAtWorkplace(EGL::CGLETaskArgs* task);
    int OnWorkWaitUntil(EGL::CGLETaskArgs* task);
    int OnEatWait(EGL::CGLETaskArgs* task);
    int OnRestWait(EGL::CGLETaskArgs* task);
    int OnSetAnimAtWorkplace(EGL::CGLETaskArgs* task);
    int OnSetAnimAtResidence(EGL::CGLETaskArgs* task);
    int OnSetAnimAtVillageCenter(EGL::CGLETaskArgs* task);
    int OnSetAnimAtFarm(EGL::CGLETaskArgs* task);
    int OnActivateUVAnim(EGL::CGLETaskArgs* task);
    int OnActivateParticleEffect(EGL::CGLETaskArgs* task);
    int OnDeactivateParticleEffect(EGL::CGLETaskArgs* task);
    // Work steps, the foundry and the refiner's supply.
    int OnWorkStep(EGL::CGLETaskArgs* task);
    int OnCreateCannon(EGL::CGLETaskArgs* task);
    int OnSetCannonProgress(EGL::CGLETaskArgs* task);
    int OnDoWorkAtFoundry(EGL::CGLETaskArgs* task);
    int OnFoundryWaitState(int thousandths);
    int OnGoToSupplier(EGL::CGLETaskArgs* task);
    int OnTakeFromStock(EGL::CGLETaskArgs* task);
    int OnSetCarrierModel(EGL::CGLETaskArgs* task);
    int OnCheckGoToSupplier(EGL::CGLETaskArgs* task);
    // Neutral bridges.
    CNeutralBridgeBehavior* BridgeBehaviorOf(uint32_t bridgeId) const;
    int OnGoToNearestNeutralBridge(EGL::CGLETaskArgs* task);
    int OnCheckGoToBridge(EGL::CGLETaskArgs* task);
    int OnIncreaseBridgeProgress(EGL::CGLETaskArgs* task);

    // Tasks, events and states.
    int OnAdvanceInCycleTask(EGL::CGLETaskArgs* task);
    void OnWorkplaceLost(EGL::CEvent1Entity* event);
    void OnFarmLost(EGL::CEvent1Entity* event);
    void OnResidenceLost(EGL::CEvent1Entity* event);
    void OnQueryMotivation(QN::CEvent* event);
    void OnChangeMotivation(QN::CEvent* event);
    void OnQueryIsWorker(QN::CEvent* event);
    void OnQueryWorkWaitUntil(QN::CEvent* event);
    void OnQueryWorkTaskList(QN::CEvent* event);
    void OnPayDay(QN::CEvent* event);
    void OnOvertime(QN::CEvent* event);
    void OnLeave(QN::CEvent* event);
    void OnBlessing(QN::CEvent* event);
    void OnIgnored(QN::CEvent* event);
    void OnQueryStep(QN::CEvent* event);
    void OnAdvance(QN::CEvent* event);
    void OnRestartCycle(QN::CEvent* event);
    void OnQueryWorkTime(QN::CEvent* event);
    void OnSetWorkTime(QN::CEvent* event);
    void OnQueryMaxWorkTime(QN::CEvent* event);
    void OnQueryResourceToRefine(QN::CEvent* event);
    void OnSupplierGone(EGL::CEvent1Entity* event);
    void OnBuildingNotice(EGL::CEvent1Entity* event);
    void OnQueryAfraid(QN::CEvent* event);
    void OnQueryLeaving(QN::CEvent* event);
    void OnQueryFreeSector(QN::CEvent* event);
    void OnQueryCarrying(QN::CEvent* event);
    int OnJoinState(int thousandths);

    const CWorkerBehaviorProps* m_props = nullptr;
    // Lists started inside the start of another list (StartList).
    static constexpr int MaxNestedStarts = 3;
    int m_nestedStarts = 0;
};

}  // namespace GGL
