/*
 * Describes the recharge time shared by hero abilities' props, placed after the base props'
 * fields, and registers the class so that it can be created by its id.
 */
#include "logic/behaviours/heroes/HeroAbilityProps.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"

namespace GGL {

const QN::CFieldInfo* CHeroAbilityProps::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("RechargeTimeSeconds", QN_FIELD_OFFSET(CHeroAbilityProps, rechargeTimeSeconds), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CHeroAbilityProps);
