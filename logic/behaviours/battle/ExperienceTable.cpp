/*
 * Describes to the field-table loader how one soldier class's experience file maps onto
 * CExperienceTable, and looks records up by level afterwards. The outer table points at the level
 * table for each "Level" element and at a capped list handler that makes room for it. The tables
 * and the handler are function statics, built on first use, so the returned pointers stay valid
 * while the program runs.
 */
#include "logic/behaviours/battle/ExperienceTable.h"

#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"

namespace GGL {

namespace {

// A table file holds no more records than this (files are outside data).
constexpr size_t MaxLevels = 1000;

// Copies the ordinary vector handler and replaces only AddElement, so the cap holds for this list
// and not for other users of the shared handler. The 1000th record is still added; from the 1001st
// on the answer is null and the vector stops growing.
const QN::CFieldListHandler* LevelListHandler() {
    static const QN::CFieldListHandler handler = [] {
        QN::CFieldListHandler bounded = *QN::GetVectorListHandler<CExperienceLevel>();
        bounded.AddElement = [](void* container) -> void* {
            auto& levels = *static_cast<std::vector<CExperienceLevel>*>(container);
            return levels.size() < MaxLevels ? &levels.emplace_back() : nullptr;
        };
        return bounded;
    }();
    return &handler;
}

}  // namespace

const QN::CFieldInfo* GetExperienceLevelFieldTable() {
    using QN::CFieldInfo;
    using L = CExperienceLevel;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("DamageAmount", QN_FIELD_OFFSET(L, damageAmount), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("HealingPoints", QN_FIELD_OFFSET(L, healingPoints), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("DodgeChance", QN_FIELD_OFFSET(L, dodgeChance), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("AutoAttackRange", QN_FIELD_OFFSET(L, autoAttackRange), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("MaxRange", QN_FIELD_OFFSET(L, maxRange), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("Speed", QN_FIELD_OFFSET(L, speed), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("Exploration", QN_FIELD_OFFSET(L, exploration), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("MissChance", QN_FIELD_OFFSET(L, missChance), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("DamageBonus", QN_FIELD_OFFSET(L, damageBonus), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CExperienceTable::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Table", QN_FIELD_OFFSET(CExperienceTable, name), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::Embedded("Level", QN_FIELD_OFFSET(CExperienceTable, levels), sizeof(CExperienceLevel),
                             GetExperienceLevelFieldTable(), LevelListHandler()),
        CFieldInfo::End(),
    };
    return table;
}

const CExperienceLevel* CExperienceTable::GetLevel(int32_t level) const {
    // Level 1 takes levels[1], not levels[0]. With 4 records level 3 gives levels[3] and level 9
    // falls back to levels[3] as well; levels[0] is returned only when it is the sole record.
    if (levels.empty() || level < 1)
        return nullptr;
    const size_t index = static_cast<size_t>(level);
    return index < levels.size() ? &levels[index] : &levels.back();
}

}  // namespace GGL
