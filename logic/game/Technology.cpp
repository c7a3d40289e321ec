/*
 * Ties the members of technology records to element names and does the small arithmetic on their
 * values. Each GetFieldTable answers a static array of name, offset, size and handler, closed by
 * an End entry. The table of STechnology embeds those of its costs, conditions, effects and
 * modifiers, so that one table describes the whole nested record. Id members go through handlers
 * bound to the getter of an id manager. Apply and SecondsToMilliseconds then work on the values
 * held in such a record.
 */
#include "logic/game/Technology.h"

#include "core/FieldTable.h"
#include "core/TypeHandler.h"
#include "core/TypeHandlerID.h"
#include "core/VectorListHandler.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlueIDManagers.h"

#include <cmath>
#include <limits>

namespace GGL {

namespace {

using QN::CFieldInfo;

// IDFieldHandler takes its manager getter as a template argument, so the choice of the glue table
// has to be wrapped in a function without parameters.
QN::IIDManager* TechnologyIds() {
    return GGlue::GetGlueIDTable(GGlue::EGlueIDTable::Technologies);
}

CFieldInfo Int(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 4, &QN::IntFieldHandler);
}

CFieldInfo Id(const char* name, uint32_t offset, const QN::CFieldTypeHandler& handler) {
    return CFieldInfo::Member(name, offset, 4, &handler);
}

// The offset is that of the vector in the outer record, while the offsets in `table` count from
// the start of one Record. The size is likewise that of one element, not of the vector.
template <class Record>
CFieldInfo List(const char* name, uint32_t offset, const CFieldInfo* table) {
    return CFieldInfo::Embedded(name, offset, sizeof(Record), table, QN::GetVectorListHandler<Record>());
}

// The table of an amount entry whose type is named `typeElement`.
template <const char* TypeElement, const QN::CFieldTypeHandler& (*Handler)()>
const CFieldInfo* AmountTable() {
    using A = STechnologyConditions::SAmount;
    // Each pair of template arguments gets its own static array. The three amount groups thus
    // share the layout of SAmount but keep their own element name and id handler for `type`.
    static const CFieldInfo table[] = {
        Id(TypeElement, QN_FIELD_OFFSET(A, type), Handler()),
        Int("Amount", QN_FIELD_OFFSET(A, amount)),
        CFieldInfo::End(),
    };
    return table;
}

// Gives the handler object the function form that the second template argument of AmountTable asks
// for.
const QN::CFieldTypeHandler& EntityTypeHandler() {
    return EGL::EntityTypeFieldHandler;
}

const QN::CFieldTypeHandler& EntityCategoryHandler() {
    return EGL::EntityCategoryFieldHandler;
}

// Named arrays with static storage, because a string literal cannot be a template argument.
constexpr char EntityTypeElement[] = "EntityType";
constexpr char EntityCategoryElement[] = "EntityCategoryType";
constexpr char UpgradeCategoryElement[] = "UpgradeCategory";

}  // namespace

int32_t SecondsToMilliseconds(float seconds) {
    // Widened to double so that the comparisons with the int32 limits are exact; a float cannot
    // hold 2147483647. The rounding already in the float stays: 1.5f gives 1500, but 0.7f lies
    // slightly below 0.7 and gives 699.
    const double ms = static_cast<double>(seconds) * 1000.0;
    // NaN fails both limit comparisons below and would reach the cast, where converting it to an
    // integer is undefined. The limits keep infinities and oversized values from the same cast.
    if (std::isnan(ms))
        return 0;
    if (ms >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (ms <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(ms);
}

float STechnologyModifier::Apply(float original) const {
    // An empty string has no first character to go by and is read as '#'. With value 2 an original
    // of 10 becomes 20 for "*", 12 for "+", 8 for "-" and 5 for "/".
    switch (operation.empty() ? '#' : operation[0]) {
    case '*': return original * value;
    case '+': return original + value;
    case '-': return original - value;
    case '/': return original / value;
    default: return original;
    }
}

const CFieldInfo* STechnologyModifier::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Value", QN_FIELD_OFFSET(STechnologyModifier, value), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("Operation", QN_FIELD_OFFSET(STechnologyModifier, operation), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* STechnologyConditions::GetFieldTable() {
    using C = STechnologyConditions;
    // An entry whose TecType stays 0 is counted by its category in
    // CTechnologyStates::CheckTecConditions, so the two ids are alternatives and not a pair.
    static const CFieldInfo tec[] = {
        Id("TecType", QN_FIELD_OFFSET(STec, tecType), GetTechnologyIdFieldHandler()),
        Id("TecCategoryType", QN_FIELD_OFFSET(STec, tecCategoryType), GetTechnologyCategoryIdFieldHandler()),
        CFieldInfo::End(),
    };
    // Each group is a count followed by its list of entries. A count that is left out stays 0,
    // which makes the whole list required.
    static const CFieldInfo table[] = {
        Int("RequiredTecConditions", QN_FIELD_OFFSET(C, requiredTecConditions)),
        List<STec>("TecCondition", QN_FIELD_OFFSET(C, tecConditions), tec),
        Int("RequiredEntityConditions", QN_FIELD_OFFSET(C, requiredEntityConditions)),
        List<SAmount>("EntityCondition", QN_FIELD_OFFSET(C, entityConditions),
                      AmountTable<EntityTypeElement, &EntityTypeHandler>()),
        Int("RequiredEntityCategoryConditions", QN_FIELD_OFFSET(C, requiredEntityCategoryConditions)),
        List<SAmount>("EntityCategoryCondition", QN_FIELD_OFFSET(C, entityCategoryConditions),
                      AmountTable<EntityCategoryElement, &EntityCategoryHandler>()),
        Int("RequiredUpgradeCategoryConditions", QN_FIELD_OFFSET(C, requiredUpgradeCategoryConditions)),
        List<SAmount>("UpgradeCategoryCondition", QN_FIELD_OFFSET(C, upgradeCategoryConditions),
                      AmountTable<UpgradeCategoryElement, &GetUpgradeCategoryIdFieldHandler>()),
        CFieldInfo::End(),
    };
    return table;
}

int32_t STechnology::GetResearchMilliseconds() const {
    return SecondsToMilliseconds(timeToResearch);
}

const CFieldInfo* STechnology::GetFieldTable() {
    using T = STechnology;
    static const CFieldInfo effects[] = {
        CFieldInfo::Member("Script", QN_FIELD_OFFSET(SEffects, script), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::End(),
    };
    // Indexed by EModifier, so the names must keep the order of the enum; swapping two here would
    // fill the wrong modifiers. MinRange is 6 and takes the seventh name.
    static const char* const modifierNames[ModifierCount] = {
        "ExplorationModifier", "SpeedModifier",    "HitpointModifier", "DamageModifier", "DamageBonusModifier",
        "MaxRangeModifier",    "MinRangeModifier", "ArmorModifier",    "DodgeModifier",  "GroupLimitModifier",
    };
    // Treats one array element as a member of its own: Hitpoint, index 2, lies two modifier sizes
    // behind the start of `modifiers`.
    auto modifier = [](int index) {
        return CFieldInfo::Embedded(modifierNames[index],
                                    QN_FIELD_OFFSET(T, modifiers) + index * sizeof(STechnologyModifier),
                                    sizeof(STechnologyModifier), STechnologyModifier::GetFieldTable());
    };
    // Built once, on the first call. Sizes and handlers are written out by hand, so a member that
    // changes its type needs its row changed too; the compiler does not compare them.
    static const CFieldInfo table[] = {
        Id("TecCategoryType", QN_FIELD_OFFSET(T, tecCategoryType), GetTechnologyCategoryIdFieldHandler()),
        CFieldInfo::Member("TimeToResearch", QN_FIELD_OFFSET(T, timeToResearch), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("AutomaticResearch", QN_FIELD_OFFSET(T, automaticResearch), 1, &QN::BoolFieldHandler),
        CFieldInfo::Embedded("ResourceCosts", QN_FIELD_OFFSET(T, resourceCosts), sizeof(CResourceRecord),
                             CResourceRecord::GetFieldTable()),
        CFieldInfo::Embedded("Conditions", QN_FIELD_OFFSET(T, conditions), sizeof(STechnologyConditions),
                             STechnologyConditions::GetFieldTable()),
        CFieldInfo::Embedded("Effects", QN_FIELD_OFFSET(T, effects), sizeof(SEffects), effects),
        modifier(Exploration),
        modifier(Speed),
        modifier(Hitpoint),
        modifier(Damage),
        modifier(DamageBonus),
        modifier(MaxRange),
        modifier(MinRange),
        modifier(Armor),
        modifier(Dodge),
        modifier(GroupLimit),
        CFieldInfo::Member("UseForStatisticsFlag", QN_FIELD_OFFSET(T, useForStatisticsFlag), 1,
                           &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldTypeHandler& GetTechnologyIdFieldHandler() {
    return QN::IDFieldHandler<&TechnologyIds>;
}

const QN::CFieldTypeHandler& GetTechnologyCategoryIdFieldHandler() {
    return QN::IDFieldHandler<&GetTechnologyCategoryIDManager>;
}

// Bound to the same category manager as the getter above, but through AddingIDFieldHandler; the
// tables here use the plain handler.
const QN::CFieldTypeHandler& GetRegisteringTechnologyCategoryIdFieldHandler() {
    return QN::AddingIDFieldHandler<&GetTechnologyCategoryIDManager>;
}

}  // namespace GGL
