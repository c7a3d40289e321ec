#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"

#include <cstdint>

namespace EGUIX {

// A widget's font: its id in the font manager, saved as "FontName" (the
// font's file name; an unknown name is entered, none without the manager).
class CFontIDHandler : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x34D5D406;

    uint32_t GetClassIdentifier() const override { return ClassId; }

    uint32_t fontId = 0;

    static const QN::CFieldInfo* GetFieldTable();
};

}  // namespace EGUIX
