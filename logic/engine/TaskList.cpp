/*
 * Reads a task list from XML and keeps its task objects in file order. The deserialiser may put
 * objects of any registered class, or nulls, into the list, so Read filters them through
 * DropForeignTasks before it returns or rethrows. A failed read is then judged by a second parse
 * that checks the XML alone.
 */
#include "logic/engine/TaskList.h"

#include "core/ClassFactory.h"
#include "core/Log.h"
#include "core/ReleasePtr.h"
#include "core/Stream.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "core/XmlSerializer.h"
#include "core/XmlSimpleHandler.h"
#include "logic/engine/TaskArgs.h"
#include "logic/interfaces/EngineFieldTypes.h"

#include <set>

namespace EGL {

namespace {

// Accepts any document; used to tell a malformed document from one whose
// elements named classes that could not be made.
class CIgnoreAll final : public QN::IXmlSimpleHandler {
public:
    IXmlSimpleHandler* StartElement(const char*, const QN::CXmlAttributeTable&) override { return nullptr; }
};

// Parses again from the remembered position, since the first read has moved the stream; the stream
// must therefore allow going back.
bool IsWellFormed(QN::IStream& stream, uint32_t start) {
    stream.SetPosition(start);
    QN::TReleasePtr<QN::IXmlSerializer> serializer(QN::CXmlSerializer::Create(false));
    CIgnoreAll root;
    return serializer->Parse(&stream, &root);
}

}  // namespace

CGLETaskList::~CGLETaskList() {
    // A list read past DropForeignTasks may name one object twice.
    std::set<QN::IObject*> deleted;
    for (QN::IObject* task : m_tasks) {
        if (deleted.insert(task).second)
            delete task;
    }
}

const QN::CFieldInfo* CGLETaskList::GetFieldTable() {
    using QN::CFieldInfo;
    // "Task" goes through a vector handler, so repeated elements are collected in m_tasks, typed
    // as plain objects.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Script", QN_FIELD_OFFSET(CGLETaskList, m_script), sizeof(std::string),
                           &QN::StdStringFieldHandler),
        CFieldInfo::Member("PrincipalTask", QN_FIELD_OFFSET(CGLETaskList, m_principalTask), 4,
                           &PrincipalTaskFieldHandler),
        CFieldInfo::Pointer("Task", QN_FIELD_OFFSET(CGLETaskList, m_tasks),
                            QN::GetVectorListHandler<QN::IObject*>()),
        CFieldInfo::End(),
    };
    return table;
}

bool CGLETaskList::Read(QN::IStream& stream, const char* fileName) {
    const uint32_t start = stream.GetPosition();
    QN::TReleasePtr<QN::IXmlSerializer> serializer(QN::CXmlSerializer::Create(false));
    bool ok = false;
    try {
        ok = serializer->Deserialize(&stream, this);
    } catch (...) {
        // Filters before rethrowing too, so a caller that catches the exception still holds a list
        // of distinct task arguments.
        DropForeignTasks(fileName);
        throw;
    }
    DropForeignTasks(fileName);
    if (ok)
        return true;
    // Elements of classes that cannot be made fail the read too; only a broken document counts.
    if (IsWellFormed(stream, start))
        return true;
    QN::Log("Task list \"%s\" is not a well-formed XML document\n", fileName ? fileName : "");
    return false;
}

CGLETaskArgs* CGLETaskList::GetTask(size_t index) const {
    return index < m_tasks.size() ? AsTaskArgs(m_tasks[index]) : nullptr;
}

// Ownership passes to the list, which deletes the task; a null is ignored.
void CGLETaskList::AddTask(std::unique_ptr<CGLETaskArgs> task) {
    if (task)
        m_tasks.push_back(task.release());
}

// With task arguments A and B and a foreign X, the list A, null, B, A, X, X becomes A, B.
// Positions 2, 4, 5 and 6 are logged, counted from 1, and X is deleted once.
void CGLETaskList::DropForeignTasks(const char* fileName) {
    std::set<QN::IObject*> kept;
    std::vector<QN::IObject*> tasks;
    std::vector<QN::IObject*> foreign;
    std::set<QN::IObject*> seenForeign;
    for (size_t i = 0; i < m_tasks.size(); ++i) {
        QN::IObject* object = m_tasks[i];
        if (AsTaskArgs(object) && kept.insert(object).second) {
            tasks.push_back(object);
            continue;
        }
        QN::Log("Task list \"%s\": task %u is no task argument object and is left out\n", fileName ? fileName : "",
                static_cast<unsigned>(i + 1));
        // A repeated task argument is still in use by the kept list, so it must not be queued for
        // deletion.
        if (object && !kept.count(object) && seenForeign.insert(object).second)
            foreign.push_back(object);
    }
    // Replaced before the deletions, so m_tasks holds no pointer to a deleted object.
    m_tasks = std::move(tasks);
    for (QN::IObject* object : foreign)
        delete object;
}

}  // namespace EGL

QN_REGISTER_CLASS(EGL::CGLETaskList);
