#pragma once

#include "logic/game/ResourceRecord.h"
#include "logic/interfaces/TechnologyFieldTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QN {
struct CFieldInfo;
struct CFieldTypeHandler;
}

namespace GGL {

// A change of a unit or building value: "Operation" "*" multiplies by
// "Value", "+" adds it, "-" subtracts it, "/" divides by it; "#" (the
// default) and every other first character leave the value as it is.
struct STechnologyModifier {
    float value = 0.0f;
    std::string operation = "#";

    float Apply(float original) const;
    static const QN::CFieldInfo* GetFieldTable();
};

// What a player must have before a research may start: four groups, each a
// number of its entries that must hold (0: all of them) and the entries.
struct STechnologyConditions {
    // A researched technology; with tecType 0 one more researched technology of tecCategoryType.
    struct STec {
        uint32_t tecType = 0;
        uint32_t tecCategoryType = 0;
    };
    // At least `amount` ready entities of the type, of the category's types or of the upgrade category's types.
    struct SAmount {
        uint32_t type = 0;
        int32_t amount = 0;
    };

    int32_t requiredTecConditions = 0;
    std::vector<STec> tecConditions;
    int32_t requiredEntityConditions = 0;
    std::vector<SAmount> entityConditions;
    int32_t requiredEntityCategoryConditions = 0;
    std::vector<SAmount> entityCategoryConditions;
    int32_t requiredUpgradeCategoryConditions = 0;
    std::vector<SAmount> upgradeCategoryConditions;

    static const QN::CFieldInfo* GetFieldTable();
};

// One technology as read from "Data\Config\Technologies\<name>.xml"; an
// element the file leaves out keeps the default below.
struct STechnology {
    static constexpr int ModifierCount = 10;
    // The modifiers in their order (the entity profile's modifier kinds 0-9).
    enum EModifier {
        Exploration, Speed, Hitpoint, Damage, DamageBonus, MaxRange, MinRange, Armor, Dodge, GroupLimit
    };

    uint32_t tecCategoryType = 0;
    float timeToResearch = 0.0f;  // seconds
    bool automaticResearch = true;
    CResourceRecord resourceCosts;
    STechnologyConditions conditions;
    struct SEffects {
        std::string script;  // held with the record; nothing here runs it
    } effects;
    STechnologyModifier modifiers[ModifierCount];
    bool useForStatisticsFlag = false;

    // The research time in whole milliseconds, truncated; values beyond the
    // int32 range are clamped and NaN reads as 0.
    int32_t GetResearchMilliseconds() const;
    static const QN::CFieldInfo* GetFieldTable();
};

// Seconds as whole milliseconds, truncated toward zero, clamped to int32; NaN gives 0.
int32_t SecondsToMilliseconds(float seconds);

}  // namespace GGL
