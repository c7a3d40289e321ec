#pragma once

#include "core/FieldTable.h"
#include "logic/engine/EntityProps.h"
#include "logic/game/ResourceRecord.h"

#include <cstdint>
#include <vector>

// The type properties of person units: the engine's entity props, then the
// unit's heads, costs, armour, idle list, upgrade, the technologies that
// modify its values, its place in the attraction limit and two flags. Read
// from the "Logic" element of a unit type's file.
namespace GGL {

// The next type of a unit's upgrade category and what the upgrade takes.
struct CUpgradeRecord {
    static const QN::CFieldInfo* GetFieldTable();

    float time = 0.0f;
    CResourceRecord cost;
    uint32_t type = 0;      // entity type; 0 = none
    uint32_t category = 0;  // upgrade category; reading a new name adds it
};

// The technologies that change one value of a unit; the kind selects which of
// a technology's modifiers applies. The kind is not saved.
struct CModifierRecord {
    enum EKind : int32_t {
        Speed = 0,
        Exploration = 1,
        Hitpoints = 2,
        Damage = 3,
        Armor = 4,
        Dodge = 5,
        MaxRange = 6,
        MinRange = 7,
        DamageBonus = 8,
        GroupLimit = 9,
    };

    explicit CModifierRecord(int32_t modifierKind) : kind(modifierKind) {}
    // "Technology": technology ids by name.
    static const QN::CFieldInfo* GetFieldTable();

    int32_t kind;
    std::vector<uint32_t> technologies;
};

class CGLDorvainProps : public EGL::CGLEEntityProps {
public:
    static constexpr uint32_t ClassId = 0xA2A53F58;
    // The armour class "ArmorClassNone".
    static constexpr uint32_t DefaultArmorClass = 1;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // The engine props' fields, then the unit's, in file order.
    static const QN::CFieldInfo* GetFieldTable();

    uint32_t headSet = 0;  // 0: no heads
    uint32_t hat = 0;
    CResourceRecord cost;
    float buildFactor = 1.0f;
    float repairFactor = 1.0f;
    uint32_t armorClass = DefaultArmorClass;
    int32_t armorAmount = 0;
    int32_t dodgeChance = 0;
    uint32_t idleTaskList = 0;  // 0: none
    CUpgradeRecord upgrade;
    CModifierRecord modifyExploration{CModifierRecord::Exploration};
    CModifierRecord modifyHitpoints{CModifierRecord::Hitpoints};
    CModifierRecord modifySpeed{CModifierRecord::Speed};
    CModifierRecord modifyDamage{CModifierRecord::Damage};
    CModifierRecord modifyArmor{CModifierRecord::Armor};
    CModifierRecord modifyDodge{CModifierRecord::Dodge};
    CModifierRecord modifyMaxRange{CModifierRecord::MaxRange};
    CModifierRecord modifyMinRange{CModifierRecord::MinRange};
    CModifierRecord modifyDamageBonus{CModifierRecord::DamageBonus};
    CModifierRecord modifyGroupLimit{CModifierRecord::GroupLimit};
    int32_t attractionSlots = 1;
    bool fearless = false;
    bool convertible = true;
};

// The type's props when they are person-unit props; null otherwise.
const CGLDorvainProps* GetDorvainPropsOfType(uint32_t entityType);
// The "Cost" of a person-unit type; null when the type has no person-unit props.
const CResourceRecord* GetDorvainCostOfType(uint32_t entityType);

}  // namespace GGL
