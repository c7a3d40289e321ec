#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace EGL {

// One task type: its "TASK_" name, fixed id and argument class.
struct CTaskTypeRecord {
    std::string name;
    uint32_t argsClassId = 0;
    uint32_t id = 0;
};

// The process-wide task registry, filled by static registrations before the
// program starts (the engine's ids 1-19 here, the game's 20-210 in its own
// files). The order of registration does not matter; conflicts show when the
// task-list manager enters the records into its id table.
void RegisterTaskType(const char* name, uint32_t id, uint32_t argsClassId);
// The records in registration order.
const std::vector<CTaskTypeRecord>& GetTaskTypeRecords();

// The registered name of a task id; "" when none.
const char* GetTaskNameByID(uint32_t id);
// The argument class id registered for a task name (no case); 0 when unknown.
uint32_t GetTaskArgsClassByName(const char* name);
// All registered names in registration order.
std::vector<std::string> GetTaskNames();

// Registers one task type from a static object.
struct CTaskTypeRegistrar {
    CTaskTypeRegistrar(const char* name, uint32_t id, uint32_t argsClassId) {
        RegisterTaskType(name, id, argsClassId);
    }
};

}  // namespace EGL
