/*
 * Packs a colour into one 32-bit value and lists its four channels for the field system.
 */
#include "gui/engine/Color.h"

#include "core/TypeHandler.h"

namespace EGUIX {

// Red 255, green 128, blue 0 and alpha 255 give 0xFFFF8000. Values out of range wrap instead of
// clamping: 256 becomes 0.
uint32_t CColor::Packed() const {
    return (uint32_t(alpha & 0xFF) << 24) | (uint32_t(red & 0xFF) << 16) | (uint32_t(green & 0xFF) << 8) |
           uint32_t(blue & 0xFF);
}

const QN::CFieldInfo* CColor::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Red", QN_FIELD_OFFSET(CColor, red), sizeof(int32_t), &QN::IntFieldHandler),
        CFieldInfo::Member("Green", QN_FIELD_OFFSET(CColor, green), sizeof(int32_t), &QN::IntFieldHandler),
        CFieldInfo::Member("Blue", QN_FIELD_OFFSET(CColor, blue), sizeof(int32_t), &QN::IntFieldHandler),
        CFieldInfo::Member("Alpha", QN_FIELD_OFFSET(CColor, alpha), sizeof(int32_t), &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGUIX
