#pragma once

#include "core/FieldTable.h"
#include "logic/entities/ExperienceTables.h"

#include <string>
#include <vector>

namespace GGL {

// The field table of one level record: the nine values by element name.
const QN::CFieldInfo* GetExperienceLevelFieldTable();

// The level records of one soldier class, as read from its file: the
// table's name ("unknown" until the file sets it) and the records in file
// order. Level L (from 1) takes record L, or the last record past the end.
class CExperienceTable {
public:
    // "Table" (the name) and "Level" (one element per record).
    static const QN::CFieldInfo* GetFieldTable();
    // The record of the level; null for a table without records or a level below 1.
    const CExperienceLevel* GetLevel(int32_t level) const;

    std::string name = "unknown";
    std::vector<CExperienceLevel> levels;
};

}  // namespace GGL
