#include "core/FieldTable.h"

#include <cstring>
#include <vector>

#include "core/Object.h"
#include "core/VectorListHandler.h"

namespace QN {

uint32_t GetObjectClassId(const void* object) {
    return object ? static_cast<const IObject*>(object)->GetClassIdentifier() : 0;
}

const CFieldInfo* FindFieldInfo(const CFieldInfo* table, const char* name) {
    if (!table || !name) {
        return nullptr;
    }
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

}  // namespace QN
