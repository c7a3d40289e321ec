/*
 * Describes the settings of an automatic cannon type as a table that pairs each field name with
 * its place in the object, its size and the handler for its value. The base's table is chained in
 * first, so inherited fields come before the cannon's own. The class is then registered under its
 * qualified name, outside the namespace.
 */
#include "logic/behaviours/effects/AutoCannonBehaviorProps.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/engine/RotatedArea.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/GlueIDManagers.h"

namespace GGL {

// A new setting needs a member in the class and a row before the end marker. Size and handler must
// fit the member's type: every own member here is four bytes, but integers, floats and ids take
// different handlers.
const QN::CFieldInfo* CAutoCannonBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CAutoCannonBehaviorProps;
    // Built once, on the first call, because the base's table and the damage class handler are
    // themselves obtained through calls. The angle handler lets a file's 180 degrees be held as
    // about 3.14 radians.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("NumberOfShots", QN_FIELD_OFFSET(P, numberOfShots), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("RotationSpeed", QN_FIELD_OFFSET(P, rotationSpeed), 4, &EGL::AngleInDegreesType),
        CFieldInfo::Member("CannonBallEffectType", QN_FIELD_OFFSET(P, cannonBallEffectType), 4,
                           &EGL::EffectTypeFieldHandler),
        CFieldInfo::Member("ImpactEffectType", QN_FIELD_OFFSET(P, impactEffectType), 4,
                           &EGL::EffectTypeFieldHandler),
        CFieldInfo::Member("ReloadTime", QN_FIELD_OFFSET(P, reloadTime), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("MaxAttackRange", QN_FIELD_OFFSET(P, maxAttackRange), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("MinRange", QN_FIELD_OFFSET(P, minRange), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("DamageClass", QN_FIELD_OFFSET(P, damageClass), 4, &GetDamageClassIdFieldHandler()),
        CFieldInfo::Member("DamageAmount", QN_FIELD_OFFSET(P, damageAmount), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("DamageRange", QN_FIELD_OFFSET(P, damageRange), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("BattleTaskList", QN_FIELD_OFFSET(P, battleTaskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::Member("SelfDestructTaskList", QN_FIELD_OFFSET(P, selfDestructTaskList), 4,
                           &EGL::TaskListFieldHandler),
        CFieldInfo::Member("ProjectileOffsetRight", QN_FIELD_OFFSET(P, projectileOffsetRight), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("ProjectileOffsetFront", QN_FIELD_OFFSET(P, projectileOffsetFront), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    // The pointer carries no length, so a reader must stop at the end marker; static storage keeps
    // it valid after the return.
    return table;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CAutoCannonBehaviorProps);
