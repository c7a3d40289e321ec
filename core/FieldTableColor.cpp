/*
 * Describes a colour byte by byte: on a little-endian machine 0xFF102030 splits into Blue 0x30,
 * Green 0x20, Red 0x10 and Alpha 0xFF.
 */
#include "core/FieldTable.h"
#include "core/TypeHandler.h"

namespace QN {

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
