#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace EGL {

class CGLETaskArgs;
class CGLETaskList;

// What a tool that edits and watches task lists during a game gets from the
// game logic: task and task-list names and ids, the exchange of a list, the
// running of a list's script, the three task-list callbacks and the staffing
// of a building. Nothing in the game itself calls it.
class IGLOPEInterface {
public:
    using TaskListCallback = void (*)(CGLETaskList* list, uint32_t entityId);
    using TaskCallback = void (*)(CGLETaskList* list, CGLETaskArgs* task, uint32_t entityId);

    virtual ~IGLOPEInterface() = default;
    // The "TASK_" names of every registered task.
    virtual std::vector<std::string>& GetTaskNames(std::vector<std::string>& names) = 0;
    // The task-list ids 1 .. count - 1 in ascending order.
    virtual std::vector<uint32_t>& GetTaskListIDs(std::vector<uint32_t>& ids) = 0;
    // 0 for an unknown name.
    virtual uint32_t GetTaskIDByName(const char* name) = 0;
    // The list takes the id of the name; the old list is deleted.
    virtual void ReplaceTaskList(const char* name, std::unique_ptr<CGLETaskList> list) = 0;
    // Runs the named list's "Script" text in the game's script state.
    virtual void RunTaskListScript(const char* name) = 0;
    virtual void SetTaskListStartedCallback(TaskListCallback callback) = 0;
    virtual void SetTaskListChangedCallback(TaskListCallback callback) = 0;
    virtual void SetTaskExecutedCallback(TaskCallback callback) = 0;
    // Puts player 1's idle units of the worker type into the building nearest
    // the world's origin; answers its id, 0 without buildings.
    virtual uint32_t StaffNearestBuilding() = 0;
    // Does nothing.
    virtual void Reserved(uint32_t first, uint32_t second) = 0;
};

}  // namespace EGL

namespace GGL {

class COPEInterface final : public EGL::IGLOPEInterface {
public:
    std::vector<std::string>& GetTaskNames(std::vector<std::string>& names) override;
    std::vector<uint32_t>& GetTaskListIDs(std::vector<uint32_t>& ids) override;
    uint32_t GetTaskIDByName(const char* name) override;
    void ReplaceTaskList(const char* name, std::unique_ptr<EGL::CGLETaskList> list) override;
    void RunTaskListScript(const char* name) override;
    void SetTaskListStartedCallback(TaskListCallback callback) override;
    void SetTaskListChangedCallback(TaskListCallback callback) override;
    void SetTaskExecutedCallback(TaskCallback callback) override;
    uint32_t StaffNearestBuilding() override;
    void Reserved(uint32_t first, uint32_t second) override;
};

}  // namespace GGL
