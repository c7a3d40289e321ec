#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"

#include <cstdint>

// The small properties classes of the goods and damage class databases.
namespace GGL {

// A good type's logic props; no fields: every good has an object on both sides.
class CGLGoodProps : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x15C061F0;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Empty: the object reader makes only classes with a table.
    static const QN::CFieldInfo* GetFieldTable();
};

// A damage class: its factors against the seven armour classes (1 to 7) and
// the upgrade categories of its soldiers and leaders.
class CDamageClassProps : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x520829DD;
    static constexpr int ArmorClassCount = 7;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    static const QN::CFieldInfo* GetFieldTable();

    // The factor against armour class 1-7; 0 for any other class.
    float GetFactor(uint32_t armorClass) const {
        return armorClass >= 1 && armorClass <= ArmorClassCount ? factors[armorClass - 1] : 0.0f;
    }

    float factors[ArmorClassCount] = {};
    uint32_t soldierCategory = 0;
    uint32_t leaderCategory = 0;
};

}  // namespace GGL

namespace GD {

// A good type's display props; no fields.
class CDisplayGoodProps : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x19851470;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Empty: the object reader makes only classes with a table.
    static const QN::CFieldInfo* GetFieldTable();
};

}  // namespace GD
