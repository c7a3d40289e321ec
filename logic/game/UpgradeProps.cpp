/*
 * Describes the members of an upgrade record by name for generic field code; the cost is nested
 * through its own table, and the type and category go through handlers of their own.
 */
#include "logic/game/UpgradeProps.h"

#include "core/FieldTable.h"
#include "core/TypeHandler.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/GlueIDManagers.h"

namespace GGL {

const QN::CFieldInfo* SUpgradeProps::GetFieldTable() {
    using QN::CFieldInfo;
    // Static storage keeps the returned pointer valid after the call.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Time", QN_FIELD_OFFSET(SUpgradeProps, time), 4, &QN::FloatFieldHandler),
        CFieldInfo::Embedded("Cost", QN_FIELD_OFFSET(SUpgradeProps, cost), sizeof(CResourceRecord),
                             CResourceRecord::GetFieldTable()),
        CFieldInfo::Member("Type", QN_FIELD_OFFSET(SUpgradeProps, type), 4, &EGL::EntityTypeFieldHandler),
        CFieldInfo::Member("Category", QN_FIELD_OFFSET(SUpgradeProps, category), 4,
                           &GetUpgradeCategoryIdFieldHandler()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL
