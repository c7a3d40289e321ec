/*
 * Loads the task lists of a game and finds them by id or name. The constructor builds the task and
 * principal-task tables and publishes them; LoadAll then fills a vector in which a list's index is
 * its id. SetTaskListMgr publishes the manager itself separately. Replacing or reloading lists
 * frees the old ones, so pointers from GetTaskList don't outlast either call.
 */
#include "logic/engine/TaskListMgr.h"

#include "core/Exception.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "core/StreamOpenMode.h"
#include "logic/engine/TaskList.h"
#include "logic/engine/TaskRegistry.h"
#include "logic/interfaces/EngineIDManagers.h"

#include <atomic>
#include <cstring>
#include <string>

namespace EGL {

namespace {

// Not owned: these point into the manager constructed last and are cleared when it goes.
QN::IIDManager* s_taskIds = nullptr;
QN::IIDManager* s_principalTasks = nullptr;
CGLETaskListMgr* s_taskListMgr = nullptr;
std::atomic<uint64_t> s_lastSerial{0};

// A list name becomes one path component; it must not lead elsewhere.
bool IsPlainFileName(const char* name) {
    // "Serf" passes; "a/b", "C:x", "..", and also "a..b" are refused.
    return name && *name && !std::strpbrk(name, "\\/:") && !std::strstr(name, "..");
}

}  // namespace

QN::IIDManager* GetTaskIDManager() {
    return s_taskIds;
}

QN::IIDManager* GetPrincipalTaskIDManager() {
    return s_principalTasks;
}

CGLETaskListMgr* GetTaskListMgr() {
    return s_taskListMgr;
}

void SetTaskListMgr(CGLETaskListMgr* manager) {
    s_taskListMgr = manager;
}

// The serial is incremented before use, so the first manager gets 1 and 0 stays free to mean none.
CGLETaskListMgr::CGLETaskListMgr(QN::IIDManager* taskListNames)
    : m_serial(++s_lastSerial),
      m_taskListNames(taskListNames),
      m_taskIds(QN::CIDManagerEx::Create()),
      m_principalTasks(QN::CIDManagerEx::Create()) {
    // Fills index 0, which keeps index and id equal for the lists that follow.
    m_taskLists.push_back(std::make_unique<CGLETaskList>());
    for (const CTaskTypeRecord& record : GetTaskTypeRecords())
        m_taskIds->AddID(record.name.c_str(), record.id);
    // Published after the table is filled: if AddID throws, the destructor won't run, and the
    // globals would be left pointing at freed tables.
    s_taskIds = m_taskIds.get();
    s_principalTasks = m_principalTasks.get();
}

// Clears a global only while it is still this manager's, since a newer manager may have published
// its own before this one is destroyed.
CGLETaskListMgr::~CGLETaskListMgr() {
    if (s_taskIds == m_taskIds.get())
        s_taskIds = nullptr;
    if (s_principalTasks == m_principalTasks.get())
        s_principalTasks = nullptr;
    if (s_taskListMgr == this)
        s_taskListMgr = nullptr;
}

void CGLETaskListMgr::LoadAll() {
    // Keeps just the empty list at index 0.
    m_taskLists.resize(1);
    const uint32_t count = m_taskListNames ? m_taskListNames->GetCount() : 0;
    for (uint32_t id = 1; id < count; ++id) {
        const char* name = m_taskListNames->GetNameByID(id);
        if (!IsPlainFileName(name)) {
            QN::Log("Task list %u: the name \"%s\" is no file name; the list stays empty\n", id, name ? name : "");
            // An empty list still takes the slot; skipping it would shift later lists to wrong
            // ids.
            m_taskLists.push_back(std::make_unique<CGLETaskList>());
            m_taskLists.back()->SetID(id);
            continue;
        }
        const std::string path = std::string("Data\\Config\\TaskLists\\") + name + ".xml";
        QN::CFileSystemMgr* files = QN::CFileSystemMgr::Instance();
        // A throw leaves the lists read so far: failing at id 3 leaves indexes 0 to 2.
        if (!files)
            throw QN::CFileException(QN::CFileException::KindNotFound, path.c_str());
        std::unique_ptr<QN::IStream> stream = files->OpenFile(path.c_str(), QN::OpenMode::ReadExisting);
        if (!stream)
            throw QN::CFileException(QN::CFileException::KindNotFound, path.c_str());
        m_taskLists.push_back(ReadTaskList(*stream, id, path.c_str()));
    }
}

std::unique_ptr<CGLETaskList> CGLETaskListMgr::ReadTaskList(QN::IStream& stream, uint32_t id,
                                                            const char* fileName) const {
    auto list = std::make_unique<CGLETaskList>();
    list->SetID(id);
    if (!list->Read(stream, fileName))
        throw QN::CFileException(QN::CFileException::KindInvalid, fileName ? fileName : "");
    return list;
}

// Id 0 gives null even though an empty list sits at that index.
CGLETaskList* CGLETaskListMgr::GetTaskList(uint32_t id) const {
    return id >= 1 && id < m_taskLists.size() ? m_taskLists[id].get() : nullptr;
}

uint32_t CGLETaskListMgr::GetTaskListID(const char* name) const {
    return m_taskListNames ? m_taskListNames->GetIDByName(name) : 0;
}

// An unknown name gives id 0, which GetTaskList turns into null.
CGLETaskList* CGLETaskListMgr::GetTaskListByName(const char* name) const {
    return GetTaskList(GetTaskListID(name));
}

const char* CGLETaskListMgr::GetTaskListName(uint32_t id) const {
    return m_taskListNames ? m_taskListNames->GetNameByID(id) : nullptr;
}

uint32_t CGLETaskListMgr::GetPrincipalTaskID(const char* name) const {
    return m_principalTasks->GetIDByName(name);
}

// Only the script and id carry over; tasks and principal task are those of the new list.
uint32_t CGLETaskListMgr::ReplaceTaskList(const char* name, std::unique_ptr<CGLETaskList> list) {
    const uint32_t id = GetTaskListID(name);
    CGLETaskList* old = GetTaskList(id);
    if (!old || !list)
        return 0;
    list->SetScript(old->GetScript());
    list->SetID(id);
    // Destroys the old list, so its script has to be copied before this.
    m_taskLists[id] = std::move(list);
    return id;
}

QN::IIDManager* CGLETaskListMgr::GetTaskIDs() const {
    return m_taskIds.get();
}

QN::IIDManager* CGLETaskListMgr::GetPrincipalTasks() const {
    return m_principalTasks.get();
}

}  // namespace EGL

