/*
 * Ties the fields of three effect props classes to their members and registers the classes with
 * the class factory. Each table begins with the rows of CEffectProps, so an effect's class and
 * textures are described once, in the base, and only the extra fields are listed here.
 */
#include "display/props/DisplayEffectProps.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/interfaces/GlueIDManagers.h"

QN_REGISTER_CLASS(ED::CHAnimEffectProps);
QN_REGISTER_CLASS(ED::CFlyingEffectProps);
QN_REGISTER_CLASS(ED::CEffectParticleSystemProps);

namespace ED {

const QN::CFieldInfo* CHAnimEffectProps::GetFieldTable() {
    using QN::CFieldInfo;
    // "UsePlayerID" is a bool, so its row has size 1 and the bool handler; the 4 of its neighbours
    // would reach past the member.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CEffectProps), CEffectProps::GetFieldTable()),
        CFieldInfo::Member("Model", QN_FIELD_OFFSET(CHAnimEffectProps, model), 4, &GGlue::GetModelIdFieldHandler()),
        CFieldInfo::Member("Anim", QN_FIELD_OFFSET(CHAnimEffectProps, animation), 4, &GGlue::GetAnimIdFieldHandler()),
        CFieldInfo::Member("UsePlayerID", QN_FIELD_OFFSET(CHAnimEffectProps, usePlayerId), 1, &QN::BoolFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CFlyingEffectProps::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CEffectProps), CEffectProps::GetFieldTable()),
        CFieldInfo::Member("Model", QN_FIELD_OFFSET(CFlyingEffectProps, model), 4, &GGlue::GetModelIdFieldHandler()),
        CFieldInfo::End(),
    };
    return table;
}

const QN::CFieldInfo* CEffectParticleSystemProps::GetFieldTable() {
    using QN::CFieldInfo;
    // Same shape as the flying effect's table, but the offset has to come from this class, as the
    // two are unrelated apart from their base.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CEffectProps), CEffectProps::GetFieldTable()),
        CFieldInfo::Member("Model", QN_FIELD_OFFSET(CEffectParticleSystemProps, model), 4,
                           &GGlue::GetModelIdFieldHandler()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace ED
