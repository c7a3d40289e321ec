/*
 * Collects mined and refined totals per good in a list that grows as goods first turn up. Writers
 * go through GetRecord, which appends a missing entry, while FindRecord only looks. Both turn the
 * good into its key with KeyOf first, so a raw good and its refined form share one entry.
 */
#include "logic/game/ResourceStatistics.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/game/Goods.h"
#include "logic/interfaces/GlueIDManagers.h"

namespace GGL {

namespace {

// The key of a good: its refined form for a raw good; 0 outside 1-17.
int32_t KeyOf(int32_t good) {
    if (!IsGood(good))
        return 0;
    // A good that is not raw yields 0 here and is its own key: GoldRaw (2) becomes 1, Knowledge
    // (16) stays 16.
    const int32_t refined = GetRefinedResourceType(good);
    return refined != 0 ? refined : good;
}

}  // namespace

CResourceStatistics::SEntry* CResourceStatistics::GetRecord(int32_t good) {
    const int32_t key = KeyOf(good);
    if (key == 0)
        return nullptr;
    for (SEntry& entry : m_data)
        if (entry.resourceType == key)
            return &entry;
    // Appending may move the whole vector, so a pointer or reference to an entry must not be kept
    // across a call that can add one. The time line takes the player id at this moment; a later
    // SetPlayerID does not reach it.
    SEntry& added = m_data.emplace_back();
    added.resourceType = key;
    added.timeLine = STimeLine(m_playerId);
    return &added;
}

void CResourceStatistics::AddMined(int32_t good, float amount) {
    if (SEntry* entry = GetRecord(good))
        entry->amountMined += amount;
}

void CResourceStatistics::AddRefined(int32_t good, float amount) {
    if (SEntry* entry = GetRecord(good))
        entry->amountRefined += amount;
}

const CResourceStatistics::SEntry& CResourceStatistics::FindRecord(int32_t good) const {
    static const SEntry empty;
    const int32_t key = KeyOf(good);
    for (const SEntry& entry : m_data)
        if (key != 0 && entry.resourceType == key)
            return entry;
    // The shared entry has resource type 0, which tells it apart from one made by GetRecord.
    return empty;
}

const QN::CFieldInfo* CResourceStatistics::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo entry[] = {
        CFieldInfo::Member("ResourceType", QN_FIELD_OFFSET(SEntry, resourceType), 4, &GetGoodIdFieldHandler()),
        CFieldInfo::Member("AmountMined", QN_FIELD_OFFSET(SEntry, amountMined), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("AmountRefined", QN_FIELD_OFFSET(SEntry, amountRefined), 4, &QN::FloatFieldHandler),
        CFieldInfo::Embedded("TimeLine", QN_FIELD_OFFSET(SEntry, timeLine), sizeof(STimeLine),
                             STimeLine::GetFieldTable()),
        CFieldInfo::End(),
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Embedded("Data", QN_FIELD_OFFSET(CResourceStatistics, m_data), sizeof(SEntry), entry,
                             QN::GetVectorListHandler<SEntry>()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CResourceStatistics);
