#pragma once

#include "core/FieldTable.h"
#include "logic/engine/EntityCreator.h"
#include "logic/entities/EntityProfile.h"
#include "logic/entities/EvadingEntity.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace EGL {
class CGLETaskArgs;
class CGLETaskArgsThousandths;
class CGLETaskArgsTaskListID;
class CGLETaskArgsPosAndOrientation;
class CEvent1Entity;
}

namespace GGL {

class CGLDorvainProps;
class CGLTaskArgsTargetType;

// The creation record of a person unit: the head index (0 no head, negative
// drawn at random, positive that head). Other records count as -1.
class CGLDorvainCreator : public EGL::CGLEEntityCreator {
public:
    static constexpr uint32_t ClassId = 0x8E6A1D35;
    uint32_t GetClassIdentifier() const override { return ClassId; }

    int32_t headIndex = 0;
};

// Every person of the world: serfs, workers, leaders, soldiers, heroes. The
// unit keeps what all share: its head, the idle list, waiting (task state 5
// in budget units of 1000 per turn), entering and leaving buildings (task
// state 27), stepping to free positions, the rescue from water, its armour,
// dodge and exploration through its profile, the hero auras around it, the
// bless buff (turns), the upgrade into the next type and expelling. What a
// unit does for a living lies in its behaviours. Buildings, the attraction
// bookkeeping, weather and research are reached through IDorvainServices.
class CDorvain : public CEvadingEntity {
public:
    static constexpr uint32_t ClassId = 0xEDC11EA8;
    static constexpr int WaitingState = 5;
    static constexpr int LeavingBuildingState = 27;
    static constexpr uint32_t HeadDisplayKey = 0x11111111;
    static constexpr int32_t BlessTurns = 10;

    struct CHeadParams {
        uint32_t headModel = 0;
    };
    struct CBlessBuff {
        int32_t turn = 0;
    };

    CDorvain();
    ~CDorvain() override;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Leaves the attraction bookkeeping first.
    void Destroy(bool keepLinks) override;
    // The moving entity's part, then the head choice.
    void InitFromCreator(const EGL::CGLEEntityCreator& creator) override;
    // The engine's part, then the attraction bookkeeping and "GameCallback_DorvainSpawned".
    void CreateBehaviors() override;
    int32_t GetSector() override;
    // Auras, bless countdown, profile stale, then the evading entity's turn.
    void Tick() override;
    bool CanProcessQueuedEvents() const override;
    void CopyStateFrom(EGL::CGLEEntity& other) override;
    void Drown() override;
    // The type's "Exploration" through the profile (kind 102) and the weather.
    float GetExplorationValue() const override;
    // For key 0x11111111 the head record; null otherwise.
    const void* GetDisplayData(uint32_t key) const override;

    // The unit when the entity is a person unit, else null. Asked for nearly
    // every unit every turn: the class id answers the common case inline.
    static CDorvain* FromEntity(EGL::CGLEEntity* entity) {
        if (entity && entity->GetClassIdentifier() == ClassId)
            return static_cast<CDorvain*>(entity);
        return FromOtherEntity(entity);
    }
    const CGLDorvainProps* GetProps() const;
    int32_t GetScriptInformation() const { return m_scriptInformation; }
    void SetScriptInformation(int32_t value) { m_scriptInformation = value; }
    // The building the unit is in (link 9) or leaving (link 53); 0 otherwise.
    uint32_t IsInsideBuilding();
    bool IsInsideBuildingID(uint32_t id) { return IsInsideBuilding() == id; }
    // Walks to the nearest free position when that differs from its own.
    bool MoveToFreePosition(bool ignoreSelf);
    // The nearest entity of the player in the category within the unit's sector; 0 when none.
    uint32_t FindNearestBuildingInSector(uint32_t category);
    int32_t GetDodgeChance();
    // A leader with soldiers sends them away; any other unit is removed.
    void Expel(bool showEffect);
    // Replaced by the type's upgrade type, or just removed without one.
    void Upgrade();
    // The unit loses its ground: goes idle; then expelled, its leader told,
    // its group damaged, or (a hero) set down near its headquarters.
    void OnDrowning();
    // Moves the unit off a blocked position (from its building's approach
    // position while in one); nothing while that building is gone.
    void ResolveBlockedPosition();

    int32_t GetTimeToWait() const { return m_timeToWait; }
    int32_t GetHeadIndex() const { return m_headIndex; }
    uint32_t GetHeadModel() const { return m_headParams.headModel; }
    int32_t GetBlessTurns() const { return m_blessBuff.turn; }
    uint32_t GetLeaveBuildingTurn() const { return static_cast<uint32_t>(m_leaveBuildingTurn); }
    CEntityProfile& GetProfile() { return *m_profile; }
    uint32_t GetNumberOfAuras() const { return m_numberOfAuras; }
    // Counts the unit's turns; the profile's cache holds while it stays the same.
    uint32_t GetProfileTurn() const { return m_profileTurn; }
    // Taken anew, unique among all units, whenever the unit's experience points
    // may change: a points answer kept with it holds while it stays.
    uint64_t GetExperienceStamp() const { return m_experienceStamp; }

    // The state handler of waiting, public for its budget rule.
    int OnWaitingState(int budget);

    // The evading entity's table, then "TimeToWait", "HeadIndex",
    // "HeadParams" {"HeadModel"}, "BlessBuff" {"Turn"}, "ScriptInformation",
    // "LeaveBuildingTurn".
    static const QN::CFieldInfo* GetFieldTable();

private:
    // FromEntity for an entity of another class: only classes derived from this one give a unit.
    static CDorvain* FromOtherEntity(EGL::CGLEEntity* entity);
    void RegisterHandlers();
    void ChooseHead(int32_t headIndex);
    // Counts the friendly heroes whose aura holds the unit. Kept out of the
    // turn: the turn of the many units outside any aura stays small.
    [[gnu::noinline]] void CountAuras();
    // The first entity this unit is attached to under the type; 0 when none.
    uint32_t LinkedTo(uint32_t type);
    // The building of the id; null when it is gone or no building.
    EGL::CGLEEntity* BuildingOf(uint32_t id);
    void BeginWait(int32_t milliseconds);
    void StartIdleList();

    int OnVanish(EGL::CGLETaskArgs* task);
    int OnAppear(EGL::CGLETaskArgs* task);
    int OnEnterBuilding(CGLTaskArgsTargetType* task);
    int OnLeaveBuilding(EGL::CGLETaskArgs* task);
    int OnLeftBuilding(EGL::CGLETaskArgs* task);
    int OnListDone(EGL::CGLETaskArgs* task);
    int OnSetTaskList(EGL::CGLETaskArgsTaskListID* task);
    int OnWait(EGL::CGLETaskArgsThousandths* task);
    int OnWaitUntil(EGL::CGLETaskArgsThousandths* task);
    int OnResolveCollision(EGL::CGLETaskArgs* task);
    int OnGoToFreePosition(EGL::CGLETaskArgs* task);
    int OnSetPosition(EGL::CGLETaskArgsPosAndOrientation* task);

    void OnGoIdle(QN::CEvent* event);
    void OnStartWaiting(QN::CEvent* event);
    void OnCanBeHurt(QN::CEvent* event);
    void OnArmorClass(QN::CEvent* event);
    void OnGoToBuilding(EGL::CEvent1Entity* event);
    void OnArmor(QN::CEvent* event);
    void OnFearless(QN::CEvent* event);
    void OnBless(QN::CEvent* event);
    void OnConvertible(QN::CEvent* event);
    void OnSetExperiencePoints(QN::CEvent* event);

    int OnIdleState(int budget);
    int OnLeavingBuildingState(int budget);

    int32_t m_timeToWait = 0;
    int32_t m_headIndex = 0;
    CHeadParams m_headParams;
    std::unique_ptr<CEntityProfile> m_profile;
    CBlessBuff m_blessBuff;
    int32_t m_scriptInformation = 0;
    int32_t m_leaveBuildingTurn = 0;
    uint32_t m_profileTurn = 0;  // not saved: a loaded unit's profile starts empty
    uint64_t m_experienceStamp;  // not saved: a loaded unit takes a new one
};

// Every person unit on a blocked position moves to the nearest free one
// within 10000 world units and gets 0x2000D. Answers true.
bool ResolveAllBlockedDorvains();

}  // namespace GGL
