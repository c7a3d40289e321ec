#pragma once

#include "core/FieldTable.h"
#include "logic/engine/Entity.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>
#include <map>
#include <vector>

namespace EGL {
class CEvent1Entity;
}

namespace GGL {

class CGLBuildingProps;

// The builder slots of a building with the serf that holds each, saved as a
// list of {"Index", "SerfID"} records.
struct CBuilderSlotMap {
    struct CRecord {
        int32_t index = 0;
        int32_t serfId = 0;
    };
    static constexpr size_t MaxSlots = 256;

    std::map<int32_t, int32_t> slots;
    CRecord pending;  // the record being read
};

// The entity of every building. What makes a building a farm or a keep are
// the behaviours of its type; the building carries construction progress and
// its completion, repair by serfs, its geometry on the ground (door, approach
// and leave points, builder slots, its rectangle, the clearing of the ground
// when placed), and the clean-up when it is destroyed. The type's props are
// CGLBuildingProps. Worker, upgrade and overtime steps are hooks that other
// parts of the game fill in.
class CBuilding : public EGL::CGLEEntity {
public:
    static constexpr uint32_t ClassId = 0x15EBDB60;
    // Task state of a destroyed building.
    static constexpr int DestroyedTaskState = 10;

    CBuilding();
    ~CBuilding() override;

    // The entity as a building (sites included); null for null and other classes.
    static CBuilding* FromEntity(EGL::CGLEEntity* entity);

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void Destroy(bool keepLinks) override;
    void InitFromCreator(const EGL::CGLEEntityCreator& creator) override;
    void CreateBehaviors() override;
    void SetPosition(const EGL::C2DVector& position) override;
    void SetOrientation(float angle) override;
    int32_t GetSector() override;
    void Tick() override;
    EGL::C2DVector GetApproachPos() const override;
    bool IsComplete() const override { return IsConstructionFinished(); }
    float GetExplorationValue() const override { return GetExploration(); }
    void ReapplyBlocking() override { ApplyBlocking(); }
    void CopyStateFrom(EGL::CGLEEntity& other) override;
    void OnHealthChanged(int32_t oldHealth) override;

    // Own operations.
    virtual uint32_t GetIdleWorker();
    virtual bool ReservedQuery() { return false; }
    virtual EGL::C2DVector GetBuilderSlotOffset(int32_t index) const;
    virtual EGL::C2DVector GetBuilderSlotPosition(int32_t index);
    virtual float GetBuilderSlotOrientation(int32_t index) const;
    // Stores p clamped to 0..1; reaching 1.0 from below completes the building.
    virtual void SetConstructionProgress(float progress);
    virtual float GetConstructionProgress() const { return m_constructionProgress; }
    virtual EGL::C2DVector GetDoorOffset() const;
    virtual EGL::C2DVector GetDoorPosition() const;
    virtual EGL::C2DVector GetAttackPosition(bool twoSidesOnly);
    virtual EGL::C2DVector GetFreePositionNear(const EGL::C2DVector& target);
    virtual bool CanBeHurt() const { return m_player != 0; }
    virtual void RegisterWithPlayer();
    virtual int32_t GetNumberOfBuilderSlots() const;

    bool IsConstructionFinished() const { return m_constructionProgress >= 1.0f; }
    void ExpelInhabitants();
    float GetExploration() const;
    void ApplyBlocking();

    bool IsDestroyedBuilding() const { return m_taskState == DestroyedTaskState; }
    // health / MaxHealth below the rules' "BuildingClosedHealthFactor"; false for MaxHealth 0.
    bool IsBelowClosedHealth(int32_t health) const;
    bool IsIdle() const;
    int32_t GetMaxHealthNow() const;
    const CGLBuildingProps* GetProps() const;
    int32_t GetMaxWorkersOfType() const;
    uint32_t GetWorkerType() const;
    uint32_t GetUpgradeCategory() const;
    float GetKegEffectFactor() const;
    float GetUpgradeTime() const;
    // The entity attached under type 20 when it is a construction site; null otherwise.
    CBuilding* GetConstructionSite() const;
    virtual bool IsConstructionSite() const { return false; }
    // 0x1301D with the building's id to residents, eaters and workers, in that order.
    void NotifyInhabitants();
    // Called by the building behaviour when the building is destroyed.
    void OnDestroyed();
    // Cuts a worker's workplace link; 0x17004 tells the building once the worker exists.
    void RemoveWorker(uint32_t workerId);
    // One repair step (serfs attached under type 19 raise RepairProgress).
    void RepairStep();

    // Geometry (BuildingGeometry.cpp).
    EGL::C2DVector GetApproachOffset();
    EGL::C2DVector GetApproachPosition();
    EGL::C2DVector GetLeaveOffset();
    EGL::C2DVector GetLeavePosition();
    void GetRectangle(EGL::C2DVector& lower, EGL::C2DVector& upper) const;
    float GetInnerRadius() const;
    bool IsPositionInArea(const EGL::C2DVector& position) const;
    std::vector<EGL::CGLEEntity*> GetEntitiesInArea(uint32_t accessMask, float margin) const;
    bool IsLeavePositionClear();
    void PlaceOnGround(bool clearGround);
    void AttachToBuildOnBase(bool clearGround);
    void ClearBuildBlock();
    void MoveUnitsOut();
    void RemoveObjects();
    void RemoveBuiltOverEntities();
    // A point of the building's frame in the world, and back.
    EGL::C2DVector ToWorld(const EGL::C2DVector& offset) const;
    EGL::C2DVector ToFrame(const EGL::C2DVector& world) const;

    // Workers, departures, overtime, research and thieves (BuildingWorkers.cpp).
    // AddWorker answers 0 when attached, else the number of workers (full)
    // or the id of the worker's present workplace.
    int32_t AddWorker(uint32_t workerId);
    void SetCurrentMaxNumWorkers(int32_t count);
    uint32_t GetFreeWorkTaskList() const;
    // The turn at which the next worker leaves; one random draw.
    int32_t ScheduleDeparture();
    void StartOvertime();
    void StopOvertime();
    int32_t GetOvertimeRechargeTime() const { return overtimeRechargeTime; }
    virtual void TickOvertime();
    void StartResearch(uint32_t technology);
    void CancelResearch();
    uint32_t GetTechnologyInResearch() const;
    bool CanGoodsBeStolen() const;
    bool CanSecureStolenGoods() const;
    uint32_t GetGoodToSteal();

    // Builder slots (BuildingSlots.cpp). They act on the entity they are
    // called for: the site while the building is built, else the building.
    bool IsSerfApproaching(uint32_t serfId) const;
    bool IsSerfAtConstructionSite(uint32_t serfId) const;
    bool HasSerfsWorkingAtSite() const;
    bool IsSlotFree(int32_t index) const;
    // The free slot nearest the position that a path reaches; -1 for none.
    int32_t FindNearestFreeSlot(const EGL::C2DVector& position);
    void AssignSerfToSlot(uint32_t serfId, int32_t index);
    void SerfArrivedAtSlot(uint32_t serfId, int32_t index);
    void RemoveSerfFromSlot(uint32_t serfId);
    virtual void ReleaseBuilders();

    // Upgrade (BuildingUpgrade.cpp).
    bool IsUpgradePossible() const;
    bool CanStartUpgrade();
    void StartUpgrade();
    void CancelUpgrade();
    // Clamped to 0..1; 1.0 completes the upgrade.
    void SetUpgradeProgress(float progress);
    virtual void AdvanceUpgrade(float seconds);
    // Replaces the building by the next type of its upgrade category.
    void CompleteUpgrade();
    float GetRemainingUpgradeTime() const;
    int32_t GetUpgradeLevel() const;
    // Cuts the link to the upgrade site (type 57), then kills the site.
    void RemoveUpgradeSite();

    // The entities attached to the building under a type, in link order.
    std::vector<uint32_t> GetAttachedEntities(uint32_t type) const;
    // The first entity the building is attached to under a type; 0 when none.
    uint32_t GetAttachedTo(uint32_t type) const;

    // Saved state.
    EGL::C2DVector approachPosition;
    EGL::C2DVector leavePosition;
    bool isActive = true;
    bool isRegistered = false;
    bool isBeingUpgraded = false;
    bool isOvertimeActive = false;
    bool workerAlarmModeActive = false;
    int32_t maxNumWorkers = 0;
    uint32_t currentTechnology = 0;
    int32_t latestAttackTurn = 0;
    int32_t mostRecentDepartureTurn = 0;
    float repairProgress = 1.0f;
    float upgradeProgress = 0.0f;
    CBuilderSlotMap slots;
    int32_t overtimeRechargeTime = 0;

    // The entity's table, then the building's fields in saved order.
    static const QN::CFieldInfo* GetFieldTable();

private:
    friend struct CBuildingFields;

    void Complete();
    void LeaveAttraction();
    void ReleaseBase();
    void MoveInhabitantsOut();
    EGL::C2DVector FindApproachCell(const EGL::C2DVector& typeOffset, int32_t rings) const;
    EGL::C2DVector ResolveFreeOffset(EGL::C2DVector& storedOffset);
    bool IsWall() const;

    void OnCanBeHurt(QN::CEvent* event);
    void OnConvertible(QN::CEvent* event);
    void OnArmorClass(QN::CEvent* event);
    void OnArmorAmount(QN::CEvent* event);
    void OnAttacked(EGL::CEvent1Entity* event);
    void OnAlarmOn(QN::CEvent* event);
    void OnAlarmOff(QN::CEvent* event);
    void OnIsMilitary(QN::CEvent* event);

    float m_constructionProgress = 1.0f;
};

}  // namespace GGL
