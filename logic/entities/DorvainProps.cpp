/*
 * Binds the names in a person-unit type's file to members of the props struct. A table row gives a
 * name, the member's offset and size, and the handler that converts the text; cost, upgrade and
 * modifier records nest through tables of their own, and an end row closes each table. The engine
 * props' table comes in as the base row, so one pass covers both layers. The two lookups at the
 * end start from an entity type and reach the props, or the cost inside them, by a checked cast.
 */
#include "logic/entities/DorvainProps.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "core/TypeHandlerID.h"
#include "core/VectorListHandler.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/GlueIDManagers.h"

namespace GGL {

using QN::CFieldInfo;

namespace {

// IDFieldHandler takes a function's address as its template argument, so each table id needs a
// function of its own. The manager is fetched when that function runs, not when the handler is
// named.
template <GGlue::EGlueIDTable Table>
QN::IIDManager* Glue() {
    return GGlue::GetGlueIDTable(Table);
}

// Lookup fields over the databases' managers: an unknown name reads as 0.
const QN::CFieldTypeHandler& ArmorClassHandler = QN::IDFieldHandler<&Glue<GGlue::EGlueIDTable::ArmorClasses>>;
const QN::CFieldTypeHandler& TechnologyHandler = QN::IDFieldHandler<&Glue<GGlue::EGlueIDTable::Technologies>>;
const QN::CFieldTypeHandler& HatHandler = QN::IDFieldHandler<&Glue<GGlue::EGlueIDTable::Hats>>;

// The size 4 and the handler must both fit the member: a row reaches it by raw offset, and the
// compiler does not check its type.
CFieldInfo Float(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 4, &QN::FloatFieldHandler);
}

CFieldInfo Int(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 4, &QN::IntFieldHandler);
}

// One byte, unlike the numbers: writing four would run over the neighbouring flag.
CFieldInfo Bool(const char* name, uint32_t offset) {
    return CFieldInfo::Member(name, offset, 1, &QN::BoolFieldHandler);
}

CFieldInfo Resources(const char* name, uint32_t offset) {
    return CFieldInfo::Embedded(name, offset, sizeof(CResourceRecord), CResourceRecord::GetFieldTable());
}

// The embedded table has no row for the kind, which comes from the member's initialiser in the
// props class.
CFieldInfo Modifier(const char* name, uint32_t offset) {
    return CFieldInfo::Embedded(name, offset, sizeof(CModifierRecord), CModifierRecord::GetFieldTable());
}

}  // namespace

// Built on the first call and kept until the program ends, so the returned pointer stays good and
// nested tables are ready whenever an outer one asks for them.
const CFieldInfo* CUpgradeRecord::GetFieldTable() {
    static const CFieldInfo table[] = {
        Float("Time", QN_FIELD_OFFSET(CUpgradeRecord, time)),
        Resources("Cost", QN_FIELD_OFFSET(CUpgradeRecord, cost)),
        CFieldInfo::Member("Type", QN_FIELD_OFFSET(CUpgradeRecord, type), 4, &EGL::EntityTypeFieldHandler),
        CFieldInfo::Member("Category", QN_FIELD_OFFSET(CUpgradeRecord, category), 4,
                           &GetUpgradeCategoryIdFieldHandler()),
        CFieldInfo::End(),
    };
    return table;
}

const CFieldInfo* CModifierRecord::GetFieldTable() {
    // The offset is the vector's, while the size 4 and the lookup handler describe one element;
    // the list handler bridges the two.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Technology", QN_FIELD_OFFSET(CModifierRecord, technologies), 4, &TechnologyHandler,
                           QN::GetVectorListHandler<uint32_t>()),
        CFieldInfo::End(),
    };
    return table;
}

#define QN_DORVAIN_OFFSET(member) QN_FIELD_OFFSET(CGLDorvainProps, member)

// A new member needs a row here to be read by name, and a member that changes its type needs a new
// size and handler in its row.
const CFieldInfo* CGLDorvainProps::GetFieldTable() {
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEEntityProps), EGL::CGLEEntityProps::GetFieldTable()),
        CFieldInfo::Member("HeadSet", QN_DORVAIN_OFFSET(headSet), 4, &GGlue::GetHeadSetIdFieldHandler()),
        CFieldInfo::Member("Hat", QN_DORVAIN_OFFSET(hat), 4, &HatHandler),
        Resources("Cost", QN_DORVAIN_OFFSET(cost)),
        Float("BuildFactor", QN_DORVAIN_OFFSET(buildFactor)),
        Float("RepairFactor", QN_DORVAIN_OFFSET(repairFactor)),
        CFieldInfo::Member("ArmorClass", QN_DORVAIN_OFFSET(armorClass), 4, &ArmorClassHandler),
        Int("ArmorAmount", QN_DORVAIN_OFFSET(armorAmount)),
        Int("DodgeChance", QN_DORVAIN_OFFSET(dodgeChance)),
        CFieldInfo::Member("IdleTaskList", QN_DORVAIN_OFFSET(idleTaskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::Embedded("Upgrade", QN_DORVAIN_OFFSET(upgrade), sizeof(CUpgradeRecord),
                             CUpgradeRecord::GetFieldTable()),
        Modifier("ModifyExploration", QN_DORVAIN_OFFSET(modifyExploration)),
        Modifier("ModifyHitpoints", QN_DORVAIN_OFFSET(modifyHitpoints)),
        Modifier("ModifySpeed", QN_DORVAIN_OFFSET(modifySpeed)),
        Modifier("ModifyDamage", QN_DORVAIN_OFFSET(modifyDamage)),
        Modifier("ModifyArmor", QN_DORVAIN_OFFSET(modifyArmor)),
        Modifier("ModifyDodge", QN_DORVAIN_OFFSET(modifyDodge)),
        Modifier("ModifyMaxRange", QN_DORVAIN_OFFSET(modifyMaxRange)),
        Modifier("ModifyMinRange", QN_DORVAIN_OFFSET(modifyMinRange)),
        Modifier("ModifyDamageBonus", QN_DORVAIN_OFFSET(modifyDamageBonus)),
        Modifier("ModifyGroupLimit", QN_DORVAIN_OFFSET(modifyGroupLimit)),
        Int("AttractionSlots", QN_DORVAIN_OFFSET(attractionSlots)),
        Bool("Fearless", QN_DORVAIN_OFFSET(fearless)),
        Bool("Convertible", QN_DORVAIN_OFFSET(convertible)),
        CFieldInfo::End(),
    };
    return table;
}

#undef QN_DORVAIN_OFFSET

// The cast also gives null when the type has no props at all, so callers need one check for both
// cases.
const CGLDorvainProps* GetDorvainPropsOfType(uint32_t entityType) {
    return dynamic_cast<const CGLDorvainProps*>(EGL::GetEntityTypeProps(entityType));
}

// Points into the type's own props, not at a copy: it must not outlive them.
const CResourceRecord* GetDorvainCostOfType(uint32_t entityType) {
    const CGLDorvainProps* props = GetDorvainPropsOfType(entityType);
    return props ? &props->cost : nullptr;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CGLDorvainProps);
