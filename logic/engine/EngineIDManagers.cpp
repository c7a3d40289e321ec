/*
 * Keeps one ID manager pointer for each EIDTable value; tables that are unset or out of range read
 * as null, and setting one neither copies nor deletes a manager.
 */
#include "logic/interfaces/EngineIDManagers.h"

namespace EGL {

namespace {

QN::IIDManager* s_tables[static_cast<int>(EIDTable::Count)] = {};

}  // namespace

QN::IIDManager* GetIDTable(EIDTable table) {
    const int index = static_cast<int>(table);
    return index >= 0 && index < static_cast<int>(EIDTable::Count) ? s_tables[index] : nullptr;
}

void SetIDTable(EIDTable table, QN::IIDManager* manager) {
    const int index = static_cast<int>(table);
    if (index >= 0 && index < static_cast<int>(EIDTable::Count))
        s_tables[index] = manager;
}

}  // namespace EGL
