/*
 * Maps the movement props to named fields, on top of those of the base props.
 */
#include "logic/engine/MovementBehaviorProps.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/engine/RotatedArea.h"
#include "logic/interfaces/EngineFieldTypes.h"

namespace EGL {

const QN::CFieldInfo* CMovementBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    // RotationSpeed is converted here, unlike the field of that name in CMovementBehavior's table,
    // which holds the radians as they are: 180 in a props file is about 3.1416 in memory.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CGLEBehaviorProps), CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("Speed", QN_FIELD_OFFSET(CMovementBehaviorProps, speed), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("RotationSpeed", QN_FIELD_OFFSET(CMovementBehaviorProps, rotationSpeed), 4,
                           &AngleInDegreesType),
        CFieldInfo::Member("MoveTaskList", QN_FIELD_OFFSET(CMovementBehaviorProps, moveTaskList), 4,
                           &TaskListFieldHandler),
        CFieldInfo::Member("MoveIdleAnim", QN_FIELD_OFFSET(CMovementBehaviorProps, moveIdleAnim), 4,
                           &AnimationFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CMovementBehaviorProps);
