#pragma once

#include "core/Object.h"
#include "core/ReleasePtr.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QN {
class CIDManagerEx;
class IIDManager;
class IStream;
}  // namespace QN

namespace EGL {

class CGLETaskList;

// The task lists of one game. A list's id is the position of its name in
// "Data\Config\TLList.xml" (the names table the type-property database
// fills; not owned); id 0 is no list. The manager makes the task id table
// from the task registry and the principal-task table (ids given on first
// use while lists are read), and publishes both (GetTaskIDManager,
// GetPrincipalTaskIDManager) while it lives. Lookups answer null or 0 for
// unknown names and ids.
class CGLETaskListMgr : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0x36ECCE18;

    // Throws QN::CInvalidIDException when two registered tasks share an id or a name.
    explicit CGLETaskListMgr(QN::IIDManager* taskListNames);
    ~CGLETaskListMgr() override;
    CGLETaskListMgr(const CGLETaskListMgr&) = delete;
    CGLETaskListMgr& operator=(const CGLETaskListMgr&) = delete;

    uint32_t GetClassIdentifier() const override { return ClassId; }

    // Reads "Data\Config\TaskLists\<name>.xml" for every list id in id order
    // through the file-system manager, replacing what was loaded. A missing
    // file throws QN::CFileException (kind 2), a malformed one kind 3; a name
    // that is no single path component gives an empty list (logged).
    void LoadAll();
    // Reads one task-list document for the id; throws QN::CFileException of
    // kind 3 when it is not well-formed. Unusable "Task" elements are left out.
    std::unique_ptr<CGLETaskList> ReadTaskList(QN::IStream& stream, uint32_t id, const char* fileName) const;

    // The list for 1 <= id < the number of lists, else null.
    CGLETaskList* GetTaskList(uint32_t id) const;
    uint32_t GetTaskListID(const char* name) const;
    CGLETaskList* GetTaskListByName(const char* name) const;
    // Null when the id is out of range.
    const char* GetTaskListName(uint32_t id) const;
    uint32_t GetPrincipalTaskID(const char* name) const;
    // For the editing tools: the list of the name's id is replaced by `list`,
    // which keeps the old script text and takes the id. Answers the id; 0 (and
    // `list` is freed) when the name has no loaded list.
    uint32_t ReplaceTaskList(const char* name, std::unique_ptr<CGLETaskList> list);

    QN::IIDManager* GetTaskIDs() const;
    QN::IIDManager* GetPrincipalTasks() const;
    // The number of lists, the empty list at index 0 included.
    uint32_t GetTaskListCount() const { return static_cast<uint32_t>(m_taskLists.size()); }
    // Unique among the managers of one run, never 0: lets a caller keep what it
    // looked up in one manager without mistaking a later one at the same address for it.
    uint64_t GetSerial() const { return m_serial; }

private:
    uint64_t m_serial;
    QN::IIDManager* m_taskListNames;
    QN::TReleasePtr<QN::CIDManagerEx> m_taskIds;
    QN::TReleasePtr<QN::CIDManagerEx> m_principalTasks;
    std::vector<std::unique_ptr<CGLETaskList>> m_taskLists;
};

// The manager of the current world; null while there is none.
CGLETaskListMgr* GetTaskListMgr();
void SetTaskListMgr(CGLETaskListMgr* manager);

}  // namespace EGL
