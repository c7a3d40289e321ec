#pragma once

#include "core/FieldTable.h"
#include "core/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QN {
class IStream;
}

namespace EGL {

class CGLETaskArgs;

// A named routine of an entity: task arguments in file order, the list's id
// in the task-list manager, its principal task (an id of the manager's
// principal-task table) and a script text the engine only keeps. Owns its
// tasks. Read-only while the game runs.
class CGLETaskList : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0xA7170A28;

    CGLETaskList() = default;
    ~CGLETaskList() override;
    CGLETaskList(const CGLETaskList&) = delete;
    CGLETaskList& operator=(const CGLETaskList&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    // "Script", "PrincipalTask", "Task" (objects by "classname" or "classid").
    static const QN::CFieldInfo* GetFieldTable();

    // Reads the list from an XML document. Every "Task" element that made no
    // task-argument object (an unknown class, another class, none or one
    // already in the list) is dropped with a log line naming `fileName`.
    // False when the document is not well-formed (logged); what was read stays.
    bool Read(QN::IStream& stream, const char* fileName);

    size_t GetTaskCount() const { return m_tasks.size(); }
    // The task at `index`; null past the end.
    CGLETaskArgs* GetTask(size_t index) const;
    void AddTask(std::unique_ptr<CGLETaskArgs> task);

    uint32_t GetID() const { return m_id; }
    void SetID(uint32_t id) { m_id = id; }
    uint32_t GetPrincipalTask() const { return m_principalTask; }
    void SetPrincipalTask(uint32_t principalTask) { m_principalTask = principalTask; }
    const std::string& GetScript() const { return m_script; }
    void SetScript(const std::string& script) { m_script = script; }

private:
    // Keeps only distinct task-argument objects; deletes the others.
    void DropForeignTasks(const char* fileName);

    // Owned. Held as objects because the XML format makes whatever class a
    // file names; after DropForeignTasks each is a distinct CGLETaskArgs.
    std::vector<QN::IObject*> m_tasks;
    uint32_t m_id = 0;
    uint32_t m_principalTask = 0;
    std::string m_script;
};

}  // namespace EGL
