/*
 * Puts the suspension animation behind the base behaviour fields in one field table and registers
 * the class.
 */
#include "logic/engine/AnimationBehaviorProps.h"

#include "core/ClassFactory.h"
#include "logic/interfaces/EngineFieldTypes.h"

namespace EGL {

const QN::CFieldInfo* CAnimationBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    // Built on the first call and kept for the rest of the program, so the returned pointer stays
    // valid.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CGLEBehaviorProps), CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("SuspensionAnimation", QN_FIELD_OFFSET(CAnimationBehaviorProps, suspensionAnimation), 4,
                           &AnimationFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CAnimationBehaviorProps);
