/*
 * Describes the fields of the good and damage class objects to the XML reader and registers the
 * three classes by which it can make them. Each table ties an element name to a member's offset,
 * size and text handler, and ends with an end row. The tables are function statics, so the
 * pointers handed out stay valid for the whole run.
 */
#include "logic/glue/TypeProps.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/interfaces/GlueIDManagers.h"

namespace GGL {

using QN::CFieldInfo;

namespace {

// Holds nothing but the end row, so a walk stops at once, yet callers still get a table and not
// null.
const CFieldInfo* EmptyTable() {
    static const CFieldInfo table[] = {CFieldInfo::End()};
    return table;
}

}  // namespace

const CFieldInfo* CGLGoodProps::GetFieldTable() {
    return EmptyTable();
}

const CFieldInfo* CDamageClassProps::GetFieldTable() {
    // Rows follow the armour class order, shifted by one: "ArmorClassIronFactor" fills factors[3],
    // which GetFactor(4) returns. Moving a row to another index changes which class the factor
    // applies to. Factors missing from the data keep their 0.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("ArmorClassNoneFactor", QN_FIELD_OFFSET(CDamageClassProps, factors[0]), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("ArmorClassJerkinFactor", QN_FIELD_OFFSET(CDamageClassProps, factors[1]), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("ArmorClassLeatherFactor", QN_FIELD_OFFSET(CDamageClassProps, factors[2]), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("ArmorClassIronFactor", QN_FIELD_OFFSET(CDamageClassProps, factors[3]), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("ArmorClassFortificationFactor", QN_FIELD_OFFSET(CDamageClassProps, factors[4]), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("ArmorClassHeroFactor", QN_FIELD_OFFSET(CDamageClassProps, factors[5]), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("ArmorClassFurFactor", QN_FIELD_OFFSET(CDamageClassProps, factors[6]), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("SoldierCategory", QN_FIELD_OFFSET(CDamageClassProps, soldierCategory), 4,
                           &GetUpgradeCategoryIdFieldHandler()),
        CFieldInfo::Member("LeaderCategory", QN_FIELD_OFFSET(CDamageClassProps, leaderCategory), 4,
                           &GetUpgradeCategoryIdFieldHandler()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

namespace GD {

const QN::CFieldInfo* CDisplayGoodProps::GetFieldTable() {
    return GGL::EmptyTable();
}

}  // namespace GD

QN_REGISTER_CLASS(GGL::CGLGoodProps);
QN_REGISTER_CLASS(GD::CDisplayGoodProps);
QN_REGISTER_CLASS(GGL::CDamageClassProps);
