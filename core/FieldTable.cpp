/*
 * Searches field tables by member name and supplies shared pieces that tables refer to: the
 * class-id function for object rows, a list handler and the colour layout.
 */
#include "core/FieldTable.h"

#include "core/Object.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"

#include <cstring>
#include <vector>

namespace QN {

uint32_t GetObjectClassId(const void* object) {
    // The pointer must address the IObject part itself, because a cast from void adjusts nothing.
    return object ? static_cast<const IObject*>(object)->GetClassIdentifier() : 0;
}

const CFieldInfo* FindFieldInfo(const CFieldInfo* table, const char* name) {
    if (!table || !name) {
        return nullptr;
    }
    // The first match in table order wins. As a base-class part stands first, its member is found
    // before one of the same name in the derived class.
    for (const CFieldInfo* row = table; !row->IsEnd(); ++row) {
        if (row->name) {
            if (std::strcmp(row->name, name) == 0) {
                return row;
            }
        } else if (row->subTable) {
            if (const CFieldInfo* found = FindFieldInfo(row->subTable, name)) {
                return found;
            }
        }
    }
    return nullptr;
}

const CFieldListHandler* GetU32VectorListHandler() {
    return GetVectorListHandler<uint32_t>();
}

const CFieldInfo* GetColorFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Blue", 0, 1, &UCharFieldHandler),
        CFieldInfo::Member("Green", 1, 1, &UCharFieldHandler),
        CFieldInfo::Member("Red", 2, 1, &UCharFieldHandler),
        CFieldInfo::Member("Alpha", 3, 1, &UCharFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace QN
