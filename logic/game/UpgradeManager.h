#pragma once

#include "core/Object.h"
#include "logic/game/ResourceRecord.h"

#include <cstdint>
#include <vector>

namespace QN {
struct CFieldInfo;
}

namespace EGL {
class CGLEEntity;
}

namespace GGL {

// One step of an upgrade chain as the type's upgrade record gives it.
struct SUpgradeInfo {
    float time = 0.0f;  // seconds
    CResourceRecord cost;
    uint32_t type = 0;  // the type upgraded to; 0: none
    uint32_t category = 0;
};

// An upgrade in progress of one category, 0.0 to 1.0.
struct SUpgradeJob {
    float upgradeProgress = 0.0f;
    uint32_t category = 0;
    static const QN::CFieldInfo* GetFieldTable();
};

// A player's level in one category and the type the category starts with.
struct SUpgradeCategoryInfo {
    int32_t currentLevel = 0;
    uint32_t level0TypeID = 0;
    static const QN::CFieldInfo* GetFieldTable();
};

// A player's upgrade levels by category and the upgrade jobs in progress.
// A category's chain starts at its level-0 type and follows each type's
// upgrade record; a type naming itself ends it. Reaching the next level
// upgrades every entity of the player of the old type (UpgradeEntity).
// Both maps are kept ordered by category; the subclasses say where the
// upgrade records come from and how one entity is upgraded.
class CUpgradeManager : public QN::IObject {
public:
    struct SJobEntry {
        uint32_t category = 0;
        SUpgradeJob job;
    };
    struct SCategoryEntry {
        uint32_t category = 0;
        SUpgradeCategoryInfo info;
    };

    // "JobData", "CategoryData", "PlayerID".
    static const QN::CFieldInfo* GetFieldTable();

    // The upgrade record of a type; false for a type without one.
    virtual bool GetUpgradeInfo(uint32_t entityType, SUpgradeInfo& info) const = 0;
    virtual void UpgradeEntity(EGL::CGLEEntity& entity) = 0;
    virtual void OnJobStarted(uint32_t /*category*/) {}
    virtual void OnJobFinished(uint32_t /*category*/) {}

    int32_t GetPlayerID() const { return playerId; }
    // The goods upgrades are paid from (the owning status'); not owned, not saved.
    void SetOwnerResources(CResourceRecord* resources) { ownerResources = resources; }
    // Adds a category at level 0 (a known one keeps its entry).
    void AddCategory(uint32_t category, uint32_t level0Type);

    uint32_t GetTypeOfCategory(uint32_t category) const;
    bool CanUpgrade(uint32_t category) const;
    void GetTypesInCategory(uint32_t category, std::vector<uint32_t>& types) const;
    uint32_t GetCategoryOfType(uint32_t entityType) const;
    // -1 for a category without entry.
    int32_t GetCurrentLevel(uint32_t category) const;
    bool PayUpgrade(uint32_t category);
    void StartUpgradeJob(uint32_t category);
    void UpgradeCategory(uint32_t category);
    // Adds to the category's job; at 1.0 the job ends and the category reaches its next level.
    // False without a job.
    bool AddProgress(uint32_t category, float progress);
    // The job's progress; a negative value without job.
    float GetJobProgress(uint32_t category) const;
    void RemoveJob(uint32_t category);

    // After loading: sorts both maps and drops repeated categories (a damaged save).
    void AfterLoad();

    std::vector<SJobEntry> jobData;
    std::vector<SCategoryEntry> categoryData;
    int32_t playerId = 0;

protected:
    CUpgradeManager() = default;
    explicit CUpgradeManager(int32_t player) : playerId(player) {}

private:
    CResourceRecord* ownerResources = nullptr;

    // Steps along the chain by the upgrade record; 0 when the type has none
    // or names itself.
    uint32_t NextType(uint32_t type) const;
    SCategoryEntry* FindCategory(uint32_t category);
    const SCategoryEntry* FindCategory(uint32_t category) const;
    SJobEntry* FindJob(uint32_t category);
    void CompleteLevel(uint32_t category);
};

// Upgrade categories of person units; records from the unit types' props.
class CDorvainUpgradeManager : public CUpgradeManager {
public:
    static constexpr uint32_t ClassId = 0x126CFE03;
    CDorvainUpgradeManager() = default;
    // One category per "DorvainUpgrade" record of the rules, at level 0.
    explicit CDorvainUpgradeManager(int32_t player);
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t) override { return nullptr; }
    static const QN::CFieldInfo* GetFieldTable();
    bool GetUpgradeInfo(uint32_t entityType, SUpgradeInfo& info) const override;
    void UpgradeEntity(EGL::CGLEEntity& entity) override;
};

// Scholars of a building category: the rules' number and the amount reached.
struct SScholarInfo {
    int32_t numScholars = 0;  // from the rules, not saved
    int32_t currentAmount = 0;
    static const QN::CFieldInfo* GetFieldTable();
};

// Upgrade categories of buildings; records from the building types' props.
class CBuildingUpgradeManager : public CUpgradeManager {
public:
    static constexpr uint32_t ClassId = 0x6987C1B3;
    struct SScholarEntry {
        uint32_t category = 0;
        SScholarInfo info;
    };
    CBuildingUpgradeManager() = default;
    // One category and one scholar entry per "BuildingUpgrade" record of the rules.
    explicit CBuildingUpgradeManager(int32_t player);
    uint32_t GetClassIdentifier() const override { return ClassId; }
    void* CastToIdentifier(uint32_t) override { return nullptr; }
    // The base's fields, then "ScholarInfoElement".
    static const QN::CFieldInfo* GetFieldTable();
    bool GetUpgradeInfo(uint32_t entityType, SUpgradeInfo& info) const override;
    void UpgradeEntity(EGL::CGLEEntity& entity) override;

    std::vector<SScholarEntry> scholarInfo;
};

// Where the unit and building managers read upgrade records and upgrade one
// entity: set by the entities' side; without it no type has a record and no
// entity is upgraded.
class IUpgradeEntityServices {
public:
    virtual ~IUpgradeEntityServices() = default;
    virtual bool GetDorvainUpgradeInfo(uint32_t entityType, SUpgradeInfo& info) const = 0;
    virtual bool GetBuildingUpgradeInfo(uint32_t entityType, SUpgradeInfo& info) const = 0;
    virtual void UpgradeDorvain(EGL::CGLEEntity& entity) = 0;
    virtual void UpgradeBuilding(EGL::CGLEEntity& entity) = 0;
};
// Not owned; null: none.
void SetUpgradeEntityServices(IUpgradeEntityServices* services);
IUpgradeEntityServices* GetUpgradeEntityServices();

}  // namespace GGL
