/*
 * Describes the arrow and cannon ball types as field tables that tie element names to members,
 * each beginning with the flying effect's own fields.
 */
#include "logic/behaviours/effects/ProjectileEffectProps.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/interfaces/EngineFieldTypes.h"

namespace GGL {

const QN::CFieldInfo* CArrowEffectProps::GetFieldTable() {
    using QN::CFieldInfo;
    // Size and handler have to match the member at the offset. ImpactEffectID uses the effect type
    // handler instead of a plain integer one.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CFlyingEffectProps), EGL::CFlyingEffectProps::GetFieldTable()),
        CFieldInfo::Member("Damage", QN_FIELD_OFFSET(CArrowEffectProps, damage), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("ImpactEffectID", QN_FIELD_OFFSET(CArrowEffectProps, impactEffectId), 4,
                           &EGL::EffectTypeFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CCannonBallEffectProps::GetFieldTable() {
    using QN::CFieldInfo;
    // Damage and Radius are the values CCannonBallEffect::OnArrived falls back on when a shot has
    // no valid override. The table is a local static, so the returned pointer stays valid.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CFlyingEffectProps), EGL::CFlyingEffectProps::GetFieldTable()),
        CFieldInfo::Member("Damage", QN_FIELD_OFFSET(CCannonBallEffectProps, damage), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Radius", QN_FIELD_OFFSET(CCannonBallEffectProps, radius), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("ImpactEffectID", QN_FIELD_OFFSET(CCannonBallEffectProps, impactEffectId), 4,
                           &EGL::EffectTypeFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CArrowEffectProps);
QN_REGISTER_CLASS(GGL::CCannonBallEffectProps);
