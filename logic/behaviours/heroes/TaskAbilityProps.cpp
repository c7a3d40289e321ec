/*
 * Describes the task ability's props by name, offset, size and field handler, chained to the table
 * of the base props.
 */
#include "logic/behaviours/heroes/TaskAbilityProps.h"

#include "core/TypeHandler.h"
#include "logic/interfaces/EngineFieldTypes.h"

namespace GGL {

const QN::CFieldInfo* CTaskAbilityProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CTaskAbilityProps;
    // Built once, on the first call, so the pointer handed out stays valid while the program runs.
    static const CFieldInfo table[] = {
        CFieldInfo::BaseClass(sizeof(CHeroAbilityProps), CHeroAbilityProps::GetFieldTable()),
        CFieldInfo::Member("TaskList", QN_FIELD_OFFSET(P, taskList), 4, &EGL::TaskListFieldHandler),
        CFieldInfo::Member("Animation", QN_FIELD_OFFSET(P, animation), 4, &EGL::AnimationFieldHandler),
        CFieldInfo::Member("Range", QN_FIELD_OFFSET(P, range), 4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL
