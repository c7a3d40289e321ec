/*
 * Tracks how far each upgrade category of a player has advanced and swaps the player's entities
 * when a level is completed. A category stores only its first entity type and a level; the current
 * type is found by following the chain of upgrade infos, which the derived managers fetch from the
 * shared entity services. Upgrades either run as jobs fed by AddProgress or happen at once through
 * UpgradeCategory, and both end in CompleteLevel. Jobs, categories and scholar entries are vectors
 * sorted by category for binary search, so AfterLoad has to restore that order for jobs and
 * categories once they are read.
 */
#include "logic/game/UpgradeManager.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/game/LogicProperties.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlueIDManagers.h"

#include <algorithm>

namespace GGL {

namespace {

// Shared by all managers of all players and not owned here. While it is null the derived managers
// find no upgrade info, so each chain ends at its first type and entities are left alone.
IUpgradeEntityServices* g_upgradeEntityServices = nullptr;

// A chain longer than the number of types loops; no category is that long.
constexpr int MaxChainLength = 4096;

// The sort has to be stable, because unique keeps the first of equal neighbours: of two entries
// for one category, the one that came first survives. Categories 3, 1, 3 become 1 and the first 3.
template <class Entry>
void SortAndDedupe(std::vector<Entry>& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.category < b.category; });
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const Entry& a, const Entry& b) { return a.category == b.category; }),
                  entries.end());
}

// Binary search that is correct only on a vector sorted by category. The pointer refers into the
// vector and goes stale with the next insertion or removal.
template <class Entry>
auto Find(std::vector<Entry>& entries, uint32_t category) {
    auto it = std::lower_bound(entries.begin(), entries.end(), category,
                               [](const Entry& e, uint32_t c) { return e.category < c; });
    return it != entries.end() && it->category == category ? &*it : nullptr;
}

}  // namespace

void SetUpgradeEntityServices(IUpgradeEntityServices* services) { g_upgradeEntityServices = services; }
IUpgradeEntityServices* GetUpgradeEntityServices() { return g_upgradeEntityServices; }

const QN::CFieldInfo* SUpgradeJob::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("UpgradeProgress", QN_FIELD_OFFSET(SUpgradeJob, upgradeProgress), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("Category", QN_FIELD_OFFSET(SUpgradeJob, category), 4,
                           &GetUpgradeCategoryIdFieldHandler()),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* SUpgradeCategoryInfo::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("CurrentLevel", QN_FIELD_OFFSET(SUpgradeCategoryInfo, currentLevel), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("Level0TypeID", QN_FIELD_OFFSET(SUpgradeCategoryInfo, level0TypeID), 4,
                           &EGL::EntityTypeFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Only the current amount is a field here; numScholars is filled from the rules by the building
// manager's constructor.
const QN::CFieldInfo* SScholarInfo::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("CurrentAmount", QN_FIELD_OFFSET(SScholarInfo, currentAmount), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

namespace {

using JobEntry = CUpgradeManager::SJobEntry;
using CategoryEntry = CUpgradeManager::SCategoryEntry;
using ScholarEntry = CBuildingUpgradeManager::SScholarEntry;

// The category is stored twice, as the entry's key and inside the job; AfterLoad makes the inner
// one follow the key.
const QN::CFieldInfo* JobEntryTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Category", QN_FIELD_OFFSET(JobEntry, category), 4, &GetUpgradeCategoryIdFieldHandler()),
        CFieldInfo::Embedded("UpgradeJobData", QN_FIELD_OFFSET(JobEntry, job), sizeof(SUpgradeJob),
                             SUpgradeJob::GetFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CategoryEntryTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Category", QN_FIELD_OFFSET(CategoryEntry, category), 4,
                           &GetUpgradeCategoryIdFieldHandler()),
        CFieldInfo::Embedded("Info", QN_FIELD_OFFSET(CategoryEntry, info), sizeof(SUpgradeCategoryInfo),
                             SUpgradeCategoryInfo::GetFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* ScholarEntryTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Category", QN_FIELD_OFFSET(ScholarEntry, category), 4,
                           &GetUpgradeCategoryIdFieldHandler()),
        CFieldInfo::Embedded("ScholarInfo", QN_FIELD_OFFSET(ScholarEntry, info), sizeof(SScholarInfo),
                             SScholarInfo::GetFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace

const QN::CFieldInfo* CUpgradeManager::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("JobData", QN_FIELD_OFFSET(CUpgradeManager, jobData), sizeof(JobEntry), JobEntryTable(),
                             QN::GetVectorListHandler<JobEntry>()),
        CFieldInfo::Embedded("CategoryData", QN_FIELD_OFFSET(CUpgradeManager, categoryData), sizeof(CategoryEntry),
                             CategoryEntryTable(), QN::GetVectorListHandler<CategoryEntry>()),
        CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(CUpgradeManager, playerId), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

void CUpgradeManager::AddCategory(uint32_t category, uint32_t level0Type) {
    // Category 0 stands for none. A category already present keeps its first type and its level,
    // so the first registration wins.
    if (category == 0 || FindCategory(category))
        return;
    SCategoryEntry entry;
    entry.category = category;
    entry.info.level0TypeID = level0Type;
    // Inserted at its sorted place, which the binary search in FindCategory depends on.
    categoryData.insert(std::upper_bound(categoryData.begin(), categoryData.end(), entry,
                                         [](const SCategoryEntry& a, const SCategoryEntry& b) {
                                             return a.category < b.category;
                                         }),
                        entry);
}

CUpgradeManager::SCategoryEntry* CUpgradeManager::FindCategory(uint32_t category) {
    return Find(categoryData, category);
}

const CUpgradeManager::SCategoryEntry* CUpgradeManager::FindCategory(uint32_t category) const {
    // The cast lets the one search template serve const callers too; it only reads the vector, and
    // the result is const again on return.
    return Find(const_cast<std::vector<SCategoryEntry>&>(categoryData), category);
}

CUpgradeManager::SJobEntry* CUpgradeManager::FindJob(uint32_t category) { return Find(jobData, category); }

// The type one step further along the chain. The three ways a chain can end, no type, no upgrade
// info or a type naming itself, all become 0, so callers need a single test.
uint32_t CUpgradeManager::NextType(uint32_t type) const {
    SUpgradeInfo info;
    if (type == 0 || !GetUpgradeInfo(type, info) || info.type == type)
        return 0;
    return info.type;
}

// Walks as many steps from the first type as the category has levels: with a chain 5, 6, 7 and
// level 2 the result is 7. It answers 0 for an unknown category or when the chain ends before the
// level is reached.
uint32_t CUpgradeManager::GetTypeOfCategory(uint32_t category) const {
    const SCategoryEntry* entry = FindCategory(category);
    if (!entry)
        return 0;
    uint32_t type = entry->info.level0TypeID;
    for (int32_t level = 0; level < entry->info.currentLevel && type != 0; ++level) {
        SUpgradeInfo info;
        if (level >= MaxChainLength || !GetUpgradeInfo(type, info))
            return 0;
        if (info.type == type)
            break;  // a type naming itself stays that type
        type = info.type;
    }
    return type;
}

// Takes one step more than the current level, hence the <= in the loop, and asks whether a type is
// still there. With a chain 5, 6, 7, level 1 steps to 6 and then 7 and is true; level 2 needs a
// third step, gets 0 and is false.
bool CUpgradeManager::CanUpgrade(uint32_t category) const {
    const SCategoryEntry* entry = FindCategory(category);
    if (!entry)
        return false;
    uint32_t type = entry->info.level0TypeID;
    for (int32_t step = 0; step <= entry->info.currentLevel && type != 0; ++step) {
        if (step >= MaxChainLength)
            return false;
        type = NextType(type);
    }
    return type != 0;
}

void CUpgradeManager::GetTypesInCategory(uint32_t category, std::vector<uint32_t>& types) const {
    const SCategoryEntry* entry = FindCategory(category);
    if (!entry)
        return;
    uint32_t type = entry->info.level0TypeID;
    // The count ends chains that run in a circle, such as 5, 6, 5, which NextType does not notice
    // because it compares only neighbouring types.
    for (int count = 0; type != 0 && count < MaxChainLength; ++count) {
        types.push_back(type);
        type = NextType(type);
    }
}

uint32_t CUpgradeManager::GetCategoryOfType(uint32_t entityType) const {
    if (entityType == 0)
        return 0;
    std::vector<uint32_t> types;
    // Goes through the categories in ascending order, so a type that belongs to several chains is
    // given to the lowest category. Each call walks every chain up to the match.
    for (const SCategoryEntry& entry : categoryData) {
        types.clear();
        GetTypesInCategory(entry.category, types);
        if (std::find(types.begin(), types.end(), entityType) != types.end())
            return entry.category;
    }
    return 0;
}

int32_t CUpgradeManager::GetCurrentLevel(uint32_t category) const {
    const SCategoryEntry* entry = FindCategory(category);
    // -1 tells an unknown category apart from one still at level 0.
    return entry ? entry->info.currentLevel : -1;
}

bool CUpgradeManager::PayUpgrade(uint32_t category) {
    SUpgradeInfo info;
    // The price is read from the info of the current type, the one being upgraded from, so this
    // has to run before the level is raised.
    if (!ownerResources || !GetUpgradeInfo(GetTypeOfCategory(category), info))
        return false;
    return ownerResources->Pay(info.cost);
}

void CUpgradeManager::StartUpgradeJob(uint32_t category) {
    // A second start for the same category does nothing, so a running job keeps its progress and
    // is not charged again.
    if (category == 0 || FindJob(category))
        return;
    SJobEntry entry;
    entry.category = category;
    entry.job.category = category;
    jobData.insert(std::upper_bound(jobData.begin(), jobData.end(), entry,
                                    [](const SJobEntry& a, const SJobEntry& b) { return a.category < b.category; }),
                   entry);
    // The job is already in the list when the payment and the hook run, so an override of
    // OnJobStarted can find it.
    PayUpgrade(category);
    OnJobStarted(category);
}

// Completes one level at once, with or without a running job, provided the chain has a next type.
void CUpgradeManager::UpgradeCategory(uint32_t category) {
    if (!CanUpgrade(category))
        return;
    // A running job was charged when it started, so only an upgrade without one pays here. The
    // test must come before the job is removed.
    if (!FindJob(category))
        PayUpgrade(category);
    RemoveJob(category);
    CompleteLevel(category);
}

// Adds a share of the whole upgrade, where 1 means done: 0.6 and then 0.5 reaches 1.1 and
// completes the level, and the surplus is dropped. True means that a job existed, not that it
// finished.
bool CUpgradeManager::AddProgress(uint32_t category, float progress) {
    SJobEntry* entry = FindJob(category);
    if (!entry)
        return false;
    entry->job.upgradeProgress += progress;
    if (entry->job.upgradeProgress >= 1.0f) {
        // A finished job goes, or it would hold up the category's next upgrade.
        RemoveJob(category);
        // The entry pointer is stale once the job is removed, so only the category is used from
        // here on.
        CompleteLevel(category);
    }
    return true;
}

float CUpgradeManager::GetJobProgress(uint32_t category) const {
    const SJobEntry* entry = Find(const_cast<std::vector<SJobEntry>&>(jobData), category);
    // -1 means no job, as 0 is the valid progress of one just started.
    return entry ? entry->job.upgradeProgress : -1.0f;
}

void CUpgradeManager::RemoveJob(uint32_t category) {
    if (SJobEntry* entry = FindJob(category))
        jobData.erase(jobData.begin() + (entry - jobData.data()));
}

// Raises the level and then upgrades each of the player's entities of the old type. Going from
// level 0 to 1 in a chain 5, 6, it collects the entities of type 5 and hands them over one by one.
void CUpgradeManager::CompleteLevel(uint32_t category) {
    SCategoryEntry* entry = FindCategory(category);
    if (!entry)
        return;
    // Must be read before the increment, since the type is derived from the level and the old one
    // could not be told afterwards.
    const uint32_t oldType = GetTypeOfCategory(category);
    ++entry->info.currentLevel;
    const uint32_t newType = GetTypeOfCategory(category);
    // Called with the new level in place but before any entity changes, and also when there turns
    // out to be nothing to replace.
    OnJobFinished(category);
    if (oldType == 0 || newType == 0 || newType == oldType)
        return;
    // Collected first: an upgrade may replace the entity it is given.
    std::vector<uint32_t> ids;
    EGL::CPlayerEntityIterator it(playerId, oldType);
    while (it.Next())
        ids.push_back(it.Current()->GetID());
    EGL::CGLEEntityManager* entities = EGL::GetEntityManager();
    // Each id is looked up afresh, because upgrading one entity may have removed another; ids that
    // no longer resolve are skipped.
    for (uint32_t id : ids)
        if (EGL::CGLEEntity* entity = entities ? entities->GetEntity(id) : nullptr)
            UpgradeEntity(*entity);
}

// To be called after the fields are read and before any lookup, since loaded entries come in
// whatever order the data holds.
void CUpgradeManager::AfterLoad() {
    SortAndDedupe(jobData);
    SortAndDedupe(categoryData);
    for (SJobEntry& entry : jobData)
        entry.job.category = entry.category;
}

CDorvainUpgradeManager::CDorvainUpgradeManager(int32_t player) : CUpgradeManager(player) {
    // Without published rules the manager starts with no categories, and its queries answer as for
    // unknown ones.
    if (const CLogicProperties* rules = GetLogicProperties())
        for (const auto& record : rules->dorvainUpgrades)
            AddCategory(record.category, record.firstDorvain);
}

const QN::CFieldInfo* CDorvainUpgradeManager::GetFieldTable() {
    // The derived manager adds no fields, so its table consists of the base's alone.
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::BaseClass(sizeof(CUpgradeManager), CUpgradeManager::GetFieldTable()),
        QN::CFieldInfo::End(),
    };
    return table;
}

bool CDorvainUpgradeManager::GetUpgradeInfo(uint32_t entityType, SUpgradeInfo& info) const {
    IUpgradeEntityServices* services = GetUpgradeEntityServices();
    return services && services->GetDorvainUpgradeInfo(entityType, info);
}

void CDorvainUpgradeManager::UpgradeEntity(EGL::CGLEEntity& entity) {
    if (IUpgradeEntityServices* services = GetUpgradeEntityServices())
        services->UpgradeDorvain(entity);
}

CBuildingUpgradeManager::CBuildingUpgradeManager(int32_t player) : CUpgradeManager(player) {
    if (const CLogicProperties* rules = GetLogicProperties())
        for (const auto& record : rules->buildingUpgrades) {
            AddCategory(record.category, record.firstBuilding);
            // The same conditions as in AddCategory, so scholar entries and categories match one
            // to one and the first record of a repeated category supplies both. AddCategory comes
            // before this test because it makes its own check.
            if (record.category == 0 || Find(scholarInfo, record.category))
                continue;
            SScholarEntry entry;
            entry.category = record.category;
            entry.info.numScholars = record.numScholars;
            // Kept sorted by category like the base's vectors, because the Find above searches it
            // by halves.
            scholarInfo.insert(std::upper_bound(scholarInfo.begin(), scholarInfo.end(), entry,
                                                [](const SScholarEntry& a, const SScholarEntry& b) {
                                                    return a.category < b.category;
                                                }),
                               entry);
        }
}

const QN::CFieldInfo* CBuildingUpgradeManager::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CUpgradeManager), CUpgradeManager::GetFieldTable()),
        CFieldInfo::Embedded("ScholarInfoElement", QN_FIELD_OFFSET(CBuildingUpgradeManager, scholarInfo),
                             sizeof(SScholarEntry), ScholarEntryTable(), QN::GetVectorListHandler<SScholarEntry>()),
        CFieldInfo::End(),
    };
    return table;
}

bool CBuildingUpgradeManager::GetUpgradeInfo(uint32_t entityType, SUpgradeInfo& info) const {
    IUpgradeEntityServices* services = GetUpgradeEntityServices();
    return services && services->GetBuildingUpgradeInfo(entityType, info);
}

void CBuildingUpgradeManager::UpgradeEntity(EGL::CGLEEntity& entity) {
    if (IUpgradeEntityServices* services = GetUpgradeEntityServices())
        services->UpgradeBuilding(entity);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CDorvainUpgradeManager);
QN_REGISTER_CLASS(GGL::CBuildingUpgradeManager);
