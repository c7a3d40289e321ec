// libFuzzer harness: the input bytes are read as a task-list file through the
// task-list manager's reader. Seeds: tests/data/logic/engine/Data/Config/TaskLists/.
#include "core/Exception.h"
#include "core/IDManager.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/TaskArgs.h"
#include "logic/engine/TaskList.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/interfaces/EngineIDManagers.h"

#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QN::TReleasePtr<QN::CIDManagerEx> names = [] {
        QN::TReleasePtr<QN::CIDManagerEx> table(QN::CIDManagerEx::Create());
        table->AddID("TL_SERF_WALK", 0);
        table->AddID("TL_EMPTY", 0);
        return table;
    }();
    EGL::SetIDTable(EGL::EIDTable::TaskLists, names.get());
    // A manager per input: principal-task names read from one input must not pile up.
    EGL::CGLETaskListMgr manager(names.get());
    QN::CMemoryStream stream;
    stream.Write(data, static_cast<uint32_t>(size));
    stream.SetPosition(0);
    try {
        std::unique_ptr<EGL::CGLETaskList> list = manager.ReadTaskList(stream, 1, "fuzz.xml");
        for (size_t i = 0; i < list->GetTaskCount(); ++i) {
            // Every task kept is a task-argument object.
            const EGL::CGLETaskArgs* task = list->GetTask(i);
            if (!task)
                __builtin_trap();
            (void)task->IsEmpty();
        }
    } catch (const QN::CException&) {
        // A malformed document is refused.
    }
    return 0;
}
