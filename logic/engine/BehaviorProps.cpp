/*
 * Describes and checks the base props, whose one table field is the behaviour class.
 */
#include "logic/engine/BehaviorProps.h"

#include "core/ClassFactory.h"
#include "core/ErrorReport.h"
#include "core/TypeHandler.h"

namespace EGL {

bool CGLEBehaviorProps::CheckData(const char* prefix) {
    QN::CheckPropsClass(prefix, behaviorClass, GetClassIdentifier());
    return true;
}

const QN::CFieldInfo* CGLEBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    // slotIndex is not listed, so reading through this table leaves it at -1 until other code sets
    // it.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Class", QN_FIELD_OFFSET(CGLEBehaviorProps, behaviorClass), 4, &QN::ClassIDFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CGLEBehaviorProps);
