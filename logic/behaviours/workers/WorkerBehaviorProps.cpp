/*
 * Maps the named values of a worker type's record onto the members of CWorkerBehaviorProps and
 * registers the class with the class factory. Each row pairs a name with an offset, a size and a
 * type handler, so code that walks the table can fill the object without knowing its class. The
 * base class's own table comes first as a nested entry, and an end entry closes the list. A member
 * added to the class needs a row here before it can be set by name.
 */
#include "logic/behaviours/workers/WorkerBehaviorProps.h"

#include "core/ClassFactory.h"
#include "core/TypeHandler.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/GlueIDManagers.h"

namespace GGL {

const QN::CFieldInfo* CWorkerBehaviorProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CWorkerBehaviorProps;
    // Kept as a reference because the rows store its address: a local copy would leave the static
    // table pointing at an object that is gone once this call returns.
    const QN::CFieldTypeHandler& list = EGL::TaskListFieldHandler;
    // Built on the first call and kept until the program ends. A row's handler must match the
    // member's C++ type, and the size does not reveal a mix-up because the int, float and id
    // members all take 4 bytes. A float 0.1 read as an int would be 1036831949.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(EGL::CGLEBehaviorProps), EGL::CGLEBehaviorProps::GetFieldTable()),
        CFieldInfo::Member("WorkTaskList", QN_FIELD_OFFSET(P, workTaskList), 4, &list),
        CFieldInfo::Member("WorkWaitUntil", QN_FIELD_OFFSET(P, workWaitUntil), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("WorkIdleTaskList", QN_FIELD_OFFSET(P, workIdleTaskList), 4, &list),
        CFieldInfo::Member("WorkLeaveTaskList", QN_FIELD_OFFSET(P, workLeaveTaskList), 4, &list),
        CFieldInfo::Member("EatTaskList", QN_FIELD_OFFSET(P, eatTaskList), 4, &list),
        CFieldInfo::Member("EatIdleTaskList", QN_FIELD_OFFSET(P, eatIdleTaskList), 4, &list),
        CFieldInfo::Member("EatWait", QN_FIELD_OFFSET(P, eatWait), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("RestTaskList", QN_FIELD_OFFSET(P, restTaskList), 4, &list),
        CFieldInfo::Member("RestIdleTaskList", QN_FIELD_OFFSET(P, restIdleTaskList), 4, &list),
        CFieldInfo::Member("RestWait", QN_FIELD_OFFSET(P, restWait), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("IdleTaskList", QN_FIELD_OFFSET(P, idleTaskList), 4, &list),
        CFieldInfo::Member("LeaveTaskList", QN_FIELD_OFFSET(P, leaveTaskList), 4, &list),
        CFieldInfo::Member("AmountResearched", QN_FIELD_OFFSET(P, amountResearched), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("WorkTimeChangeWork", QN_FIELD_OFFSET(P, workTimeChangeWork), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("WorkTimeChangeFarm", QN_FIELD_OFFSET(P, workTimeChangeFarm), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("WorkTimeChangeResidence", QN_FIELD_OFFSET(P, workTimeChangeResidence), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("WorkTimeChangeCamp", QN_FIELD_OFFSET(P, workTimeChangeCamp), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("WorkTimeMaxChangeFarm", QN_FIELD_OFFSET(P, workTimeMaxChangeFarm), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("WorkTimeMaxChangeResidence", QN_FIELD_OFFSET(P, workTimeMaxChangeResidence), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("ExhaustedWorkMotivationMalus", QN_FIELD_OFFSET(P, exhaustedWorkMotivationMalus), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("TransportAmount", QN_FIELD_OFFSET(P, transportAmount), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("TransportModel", QN_FIELD_OFFSET(P, transportModel), 4, &EGL::ModelFieldHandler),
        CFieldInfo::Member("TransportAnim", QN_FIELD_OFFSET(P, transportAnim), 4, &EGL::AnimationFieldHandler),
        CFieldInfo::Member("ResourceToRefine", QN_FIELD_OFFSET(P, resourceToRefine), 4,
                           &GetGoodIdFieldHandler()),
        CFieldInfo::Member("BridgeProgress", QN_FIELD_OFFSET(P, bridgeProgress), 4, &QN::FloatFieldHandler),
        CFieldInfo::Member("MaximumDistanceToBridge", QN_FIELD_OFFSET(P, maximumDistanceToBridge), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    // The array goes out as a bare pointer without a length, so the end row is what stops a
    // reader.
    return table;
}

}  // namespace GGL

// Stands outside the namespace, hence the fully qualified class name.
QN_REGISTER_CLASS(GGL::CWorkerBehaviorProps);
