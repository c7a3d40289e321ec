#pragma once

#include "core/Object.h"
#include "logic/interfaces/C2DVector.h"

#include <cstdint>
#include <vector>

namespace QN {
struct CFieldInfo;
}

namespace EGL {
class CGLEEntity;
}

namespace GGL {

class CPlayerStatus;

// Timing and distances of attraction and payday, read once from
// "Data\Config\PlayerAttraction.xml" and shared by every player's handler.
class CPlayerAttractionProps : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x19227118;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t) override { return nullptr; }
    static const QN::CFieldInfo* GetFieldTable();
    // Frequencies of 0 or below are read as 1 (a period of 0 turns divides
    // by zero), with a log line; re-attachment below 0 as 0 (every turn).
    void Sanitize();

    int32_t attractionFrequency = 10;  // seconds
    int32_t paydayFrequency = 120;
    int32_t entityTypeBanTime = 30;
    int32_t reAttachWorkerFrequency = 10;  // 0: every turn
    int32_t playerMoneyDispo = 0;
    float maximumDistanceWorkerToFarm = 0.0f;
    float maximumDistanceWorkerToResidence = 0.0f;
};

// The player props class; no members.
class CGLPlayerProps : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x4193665D;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t) override { return nullptr; }
    static const QN::CFieldInfo* GetFieldTable();
};

// What the attraction needs to know of buildings and units, answered by the
// entities' side (without it: no entity is a building or a unit).
class IAttractionEntityServices {
public:
    enum EKind { Other, Building, PersonUnit };
    virtual ~IAttractionEntityServices() = default;
    virtual EKind GetKind(EGL::CGLEEntity& entity) = 0;
    // Buildings.
    virtual int32_t GetAttractableDorvains(EGL::CGLEEntity& building) = 0;
    virtual uint32_t GetWorkerType(EGL::CGLEEntity& building) = 0;
    virtual int32_t GetMaxWorkers(EGL::CGLEEntity& building) = 0;
    // Finished and not being upgraded.
    virtual bool IsReadyForWorkers(EGL::CGLEEntity& building) = 0;
    virtual bool IsBelowClosedHealth(EGL::CGLEEntity& building) = 0;
    virtual bool IsWorkerAlarmModeActive(EGL::CGLEEntity& building) = 0;
    virtual EGL::C2DVector GetApproachPosition(EGL::CGLEEntity& building) = 0;
    virtual EGL::C2DVector GetDoorPosition(EGL::CGLEEntity& building) = 0;
    virtual void AddWorker(EGL::CGLEEntity& building, uint32_t worker) = 0;
    // Units.
    virtual bool IsSerf(EGL::CGLEEntity& unit) = 0;
    virtual int32_t GetAttractionSlots(uint32_t unitType) = 0;
};
// Not owned; null: none.
void SetAttractionEntityServices(IAttractionEntityServices* services);
IAttractionEntityServices* GetAttractionEntityServices();

// One player's settlement bookkeeping: its headquarters, village centres,
// work buildings, residences, farms, barracks and units by kind; it gives
// free workers a workplace, a bed and a seat, attracts new workers to the
// village centres and runs paydays. Saved with the player status.
class CPlayerAttractionHandler : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x5EFAC113;
    struct SEntityInSystem {
        int32_t entityId = 0;
        int32_t gameTurn = 0;
    };
    struct STypeCount {
        uint32_t entityType = 0;
        int32_t count = 0;
    };
    struct STypeLeft {
        uint32_t entityType = 0;
        int32_t gameTurn = 0;
    };

    // The empty handler that loading fills (it shares the props too).
    CPlayerAttractionHandler();
    explicit CPlayerAttractionHandler(int32_t player);
    ~CPlayerAttractionHandler() override;
    CPlayerAttractionHandler(const CPlayerAttractionHandler&) = delete;
    CPlayerAttractionHandler& operator=(const CPlayerAttractionHandler&) = delete;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t) override { return nullptr; }
    static const QN::CFieldInfo* GetFieldTable();
    // The shared props; null while no handler exists.
    static const CPlayerAttractionProps* GetProps();

    bool AddEntity(uint32_t id);
    bool RemoveEntity(uint32_t id, bool announceLeaving);
    bool NoteEntityTypeLeft(uint32_t entityType);
    int32_t GetTimeEntityTypeLeft(uint32_t entityType) const;

    uint32_t GetPopulation() const;
    uint32_t GetAttractionCapacity() const;
    bool AreVillageCentersLocked() const;
    bool HasFreeAttraction() const;
    int32_t GetNumberOfWorkers() const {
        return static_cast<int32_t>(freeWorkerArray.size() + employedWorkerArray.size());
    }
    int32_t GetNumberOfSoldiers() const { return static_cast<int32_t>(soldierArray.size() + leaderArray.size()); }
    int32_t GetNumberOfLeaders() const { return static_cast<int32_t>(leaderArray.size()); }
    int32_t GetNumberOfUnits() const;
    // Employed and free workers of one type.
    void GetWorkersOfType(uint32_t entityType, int32_t& employed, int32_t& free) const;
    int32_t GetSleepPlacesLimit() const;
    int32_t GetSleepPlacesUsage() const;
    int32_t GetEatPlacesLimit() const;
    int32_t GetEatPlacesUsage() const;
    int32_t GetWorkersWithout(uint32_t attachmentType) const;
    uint32_t GetHeadquarter() const { return headquarterArray.empty() ? 0 : headquarterArray.front(); }
    int32_t GetPaydayFrequency() const;  // milliseconds
    int32_t GetPaydayTimeLeft() const;   // milliseconds
    int32_t GetPaydayCost() const;
    float GetLeaderCosts() const;

    // The status the handler belongs to (taxes, goods, motivation); not owned, not saved.
    void SetOwner(CPlayerStatus* status) { owner = status; }

    // Once a turn from the player status.
    void Tick();
    void ReAttachAllWorkers(bool force);
    void AssignFreeWorkers();
    bool AttachWorkerToWorkplace(uint32_t worker, uint32_t building);
    void AttractWorker();
    void Payday();

    // Saved members, in saved order.
    int32_t playerId = 0;
    bool paydayActive = false;
    int32_t paydayFirstOccuraceGameTurn = 0;
    bool aiPlayerFlag = false;
    bool payLeaderFlag = true;
    int32_t workersWithoutSleepPlace = 0;
    int32_t workersWithoutEatPlace = 0;
    std::vector<SEntityInSystem> entityInSystem;
    std::vector<uint32_t> headquarterArray;
    std::vector<uint32_t> villageCenterArray;
    std::vector<uint32_t> workBuildingsArray;
    std::vector<uint32_t> residenceBuildingArray;
    std::vector<uint32_t> farmBuildingArray;
    std::vector<uint32_t> barrackBuildingArray;
    std::vector<uint32_t> freeWorkerArray;
    std::vector<uint32_t> employedWorkerArray;
    std::vector<uint32_t> soldierArray;
    std::vector<uint32_t> leaderArray;
    std::vector<uint32_t> heroArray;
    std::vector<uint32_t> serfArray;
    std::vector<STypeCount> entityTypeCountMap;
    std::vector<STypeLeft> entityTypeThatLeft;

private:
    CPlayerStatus* owner = nullptr;

    // Residences (22) or farms (21) for the workers.
    void FindPlaces(const std::vector<uint32_t>& workers, uint32_t attachmentType);
    uint32_t ChoosePlace(const EGL::C2DVector& from, uint32_t attachmentType) const;
    uint32_t NearestSpawnBuilding(const EGL::C2DVector& target) const;
    int32_t Period(int32_t seconds) const;
};

}  // namespace GGL
