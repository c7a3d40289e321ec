/*
 * Builds unit props and task lists in code, so that the behaviour test worlds need no data files
 * for them: a person's props come first, movement and the walk command are then added to them, and
 * the movement refers to its task list by id only.
 */
#include "UnitPropsSupport.h"

#include "logic/behaviours/units/BehaviorWalkCommand.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/TaskArgs.h"
#include "logic/engine/TaskList.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/movement/MovementKinds.h"

namespace BehavioursTest {

std::unique_ptr<GGL::CGLDorvainProps> PersonProps(int32_t health) {
    auto props = std::make_unique<GGL::CGLDorvainProps>();
    props->entityClass = GGL::CDorvain::ClassId;
    props->accessCategory = 1;
    props->maxHealth = health;
    return props;
}

void AddMovement(EGL::CGLEEntityProps& props, uint32_t moveList, float rotationSpeed) {
    auto movement = Behavior<EGL::CMovementBehaviorProps>(GGL::CDorvainMovement::ClassId);
    movement->speed = 400.0f;
    movement->rotationSpeed = rotationSpeed;
    movement->moveTaskList = moveList;
    // The props take over the movement here, so its fields are set before this line.
    props.AddBehaviorProps(std::move(movement));
    props.AddBehaviorProps(Behavior<EGL::CGLEBehaviorProps>(GGL::CBehaviorWalkCommand::ClassId));
}

void AddList(EGL::CGLETaskListMgr& lists, const char* name, const std::vector<uint32_t>& tasks) {
    auto list = std::make_unique<EGL::CGLETaskList>();
    for (uint32_t task : tasks) {
        // Each task gets its own arguments object, because the list takes ownership of it.
        auto args = std::make_unique<EGL::CGLETaskArgs>();
        args->taskType = task;
        list->AddTask(std::move(args));
    }
    // The list is installed under its name only once it is filled.
    lists.ReplaceTaskList(name, std::move(list));
}

}  // namespace BehavioursTest
