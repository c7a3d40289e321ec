/*
 * Makes the waterfall animation props known to the class factory and describes their fields for
 * the readers of the type files.
 */
#include "logic/glue/DisplayBehaviorProps.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"

QN_REGISTER_CLASS(ED::CWaterfallAnimationBehaviorProps);

namespace ED {

const QN::CFieldInfo* CWaterfallAnimationBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    using Self = CWaterfallAnimationBehaviorProps;
    // The base class comes first, so its fields are covered too. File names count from 1 and the
    // array from 0: "Layer03Speed" fills layerSpeed[2].
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CBehaviorProps), CBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("Layer01Speed", QN_FIELD_OFFSET(Self, layerSpeed[0]), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Layer02Speed", QN_FIELD_OFFSET(Self, layerSpeed[1]), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("Layer03Speed", QN_FIELD_OFFSET(Self, layerSpeed[2]), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace ED
