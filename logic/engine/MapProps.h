#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"

#include <cstdint>

namespace EGL {

// The map properties, saved as "MapProps.bin" of a saved game: the number of
// players a map is made for.
class CMapProps : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x33CA7B88;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t numberOfPlayer = 8;  // "NumberOfPlayer"
};

}  // namespace EGL
