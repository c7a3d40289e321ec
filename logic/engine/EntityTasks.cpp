// The entity's turn: deferred events, the state-handler loop with its budget,
// task execution and the change of task lists.
#include "logic/engine/Entity.h"

#include "core/Event.h"
#include "core/Log.h"
#include "logic/engine/EntityCallbacks.h"
#include "logic/engine/EntityLandscape.h"
#include "logic/engine/EntityProps.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/TaskArgs.h"
#include "logic/engine/TaskList.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/SoundEventIds.h"

namespace EGL {

namespace {

// One whole turn in thousandths. RunStateHandlers hands a state handler what is left of it.
constexpr int TurnBudget = 1000;
constexpr uint32_t GoToPosTask = 2;
// Lists starting lists within one turn (a list that sets itself, say) go on
// next turn past this depth instead of recursing without end.
constexpr int32_t MaxTaskListDepth = 32;

uint32_t CurrentTurn() {
    const CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    return world ? world->GetCurrentTurn() : 0;
}

// Task lists are data: a task may carry arguments of another class than its id expects.
template <class T>
T* ArgumentsAs(CGLETaskArgs* task) {
    // Gives null on a class mismatch, so callers must test the result before use.
    return dynamic_cast<T*>(task);
}

}  // namespace

void CGLEEntity::Tick() {
    // Events go first, and registration is asked afterwards, because an event's handler may change
    // the state or take the entity out of the world.
    if (CanProcessQueuedEvents())
        DeliverQueuedEvents();
    if (IsRegistered())
        RunStateHandlers();
}

void CGLEEntity::DeliverQueuedEvents() {
    bool chain = true;
    while (chain && !m_queuedEvents.empty()) {
        // The entry leaves the queue before its dispatch, so a handler may queue further events.
        // Entries with chain true, false, true deliver two events in this call and leave the third
        // for a later one.
        CQueuedEvent entry = std::move(m_queuedEvents.front());
        m_queuedEvents.pop_front();
        chain = entry.chain;
        DispatchEvent(*entry.event);
    }
}

// Alternates between the handler of the current state and the task list until the budget is gone.
// A handler answering -1 leaves the list where it is; 0 runs the list on and ends the turn; 1 or
// more is the share of the budget used.
void CGLEEntity::RunStateHandlers() {
    int budget = TurnBudget;
    // Rounds without a state handler each run the list on; once they have
    // passed over the whole list without reaching a handled state the turn ends.
    size_t unhandledRounds = 0;
    // An entity destroyed by a handler takes no further rounds.
    while (budget > 0 && IsRegistered()) {
        if (!m_stateHandlers.IsShared()) {
            if (const CGLEEntityProps* props = GetTypeProps())
                m_stateHandlers.Share(props->handlerLayouts.states);
        }
        // A copy: the handler may change the table, which forgets the kept call.
        const CStateHandlerTable::CCall handler =
            m_stateCall.Holds(m_taskState) ? m_stateCall.call : m_stateHandlers.Keep(m_taskState);
        if (!handler.thunk) {
            const CGLETaskList* list = GetCurrentTaskList();
            // A list of three tasks gets three rounds without a handler and the turn ends on the
            // fourth; an empty list counts as one task.
            const size_t passLimit = list && list->GetTaskCount() > 0 ? list->GetTaskCount() : 1;
            if (m_taskList == 0 || !IsRegistered() || unhandledRounds >= passLimit) {
                budget = 0;
                continue;
            }
            ++unhandledRounds;
            ContinueTaskList();
            continue;
        }
        // Counts the handler as a level, so a list it starts nests below it and the depth limit
        // covers it.
        ++m_taskListDepth;
        int result = handler(budget);
        --m_taskListDepth;
        if (result >= 1 && m_taskList != 0) {
            // ContinueTaskList has usually stepped past the task that set the state, so this tends
            // to be the task to run next. If it is a GoToPosTask, an answer of 400 from 1000
            // leaves 600 for the next round; otherwise the turn ends and the list waits.
            const CGLETaskArgs* task = GetCurrentTask();
            if (task && task->taskType == GoToPosTask) {
                budget -= result;
            } else {
                result = -1;
                budget = 0;
            }
        } else {
            budget = 0;
        }
        if (result != -1 && IsRegistered())
            ContinueTaskList();
    }
}

// Looks the list up by id on each call instead of keeping a pointer, so callers that ask again
// after running a task see the list it may have set.
CGLETaskList* CGLEEntity::GetCurrentTaskList() const {
    if (m_taskList == 0)
        return nullptr;
    const CGLETaskListMgr* manager = GetTaskListMgr();
    return manager ? manager->GetTaskList(m_taskList) : nullptr;
}

CGLETaskArgs* CGLEEntity::GetCurrentTask() {
    const CGLETaskList* list = GetCurrentTaskList();
    if (!list || list->GetTaskCount() == 0)
        return nullptr;
    // The index may stand past the end, as SkipToTask leaves it when nothing matches. With three
    // tasks, index 3 becomes 2.
    if (m_taskIndex >= list->GetTaskCount())
        m_taskIndex = static_cast<uint32_t>(list->GetTaskCount() - 1);
    return list->GetTask(m_taskIndex);
}

void CGLEEntity::SkipToTask(uint32_t taskId) {
    const CGLETaskList* list = GetCurrentTaskList();
    if (!list)
        return;
    // The search begins at the current task and does not wrap round, so earlier tasks of that kind
    // are not found.
    while (m_taskIndex < list->GetTaskCount()) {
        const CGLETaskArgs* task = list->GetTask(m_taskIndex);
        if (task && task->taskType == taskId)
            return;
        ++m_taskIndex;
    }
}

// Rewinds before the callback and OnTaskListStarted, so both find the first task current. It
// serves a newly set list and one that begins again after its last task.
void CGLEEntity::StartTaskList() {
    m_taskIndex = 0;
    if (GetEntityCallbacks().taskListStarted)
        GetEntityCallbacks().taskListStarted(GetCurrentTaskList(), m_id);
    OnTaskListStarted();
}

// Executes tasks, wrapping at the end of the list, until one changes the state or the list, the
// entity goes away or a quiet pass is complete.
void CGLEEntity::ContinueTaskList() {
    if (!GetCurrentTaskList()) {
        SetTaskState(0);
        return;
    }
    int result = 0;
    // A list whose tasks all answer 0 would run on for ever: one quiet pass ends it.
    size_t quietTasks = 0;
    while (IsRegistered() && result == 0) {
        CGLETaskList* list = GetCurrentTaskList();
        CGLETaskArgs* task = GetCurrentTask();
        if (!list || !task)
            return;
        result = ExecuteTask(*task);
        // Fetched again because the task may have set another list, or left none.
        list = GetCurrentTaskList();
        if (!list)
            return;
        // After a 2 the index belongs to the new list, placed by SetTaskList; stepping here would
        // skip one of its tasks.
        if (result != 2)
            ++m_taskIndex;
        if (m_taskIndex >= list->GetTaskCount()) {
            if (GetEntityCallbacks().taskListLeft)
                GetEntityCallbacks().taskListLeft(list, m_id);
            StartTaskList();
        }
        // With four tasks that all answer 0, the fourth ends the loop.
        if (result == 0 && ++quietTasks >= list->GetTaskCount()) {
            ReportIdleList(list->GetID());
            return;
        }
    }
}

void CGLEEntity::ReportIdleList(uint32_t listId) {
    // Remembers the last list reported, so a list that stays idle is logged once and not on each
    // turn.
    if (m_reportedIdleList == listId)
        return;
    m_reportedIdleList = listId;
    const CGLETaskListMgr* manager = GetTaskListMgr();
    const char* name = manager ? manager->GetTaskListName(listId) : nullptr;
    QN::Log("Entity %u: task list %s ran a whole pass without a state or list change; it goes on next turn.\n",
            static_cast<unsigned>(m_id), name ? name : "?");
}

// Answers 0 when nothing changed, 1 for a new state and 2 for a new list. This comes from
// comparing the change counters around the call; the handler's own answer is dropped. A task
// without a handler counts as 0.
int CGLEEntity::ExecuteTask(CGLETaskArgs& task) {
    if (GetEntityCallbacks().taskExecuted) {
        CGLETaskList* list = GetCurrentTaskList();
        GetEntityCallbacks().taskExecuted(list, list ? list->GetTask(m_taskIndex) : nullptr, m_id);
    }
    const int taskId = static_cast<int>(task.taskType);
    if (!m_taskHandlers.IsShared()) {
        if (const CGLEEntityProps* props = GetTypeProps())
            m_taskHandlers.Share(props->handlerLayouts.tasks);
    }
    CTaskHandlerTable::CCall handler;
    if (!m_taskHandlers.IsEnabled() || !m_taskHandlers.FindCall(taskId, handler))
        return 0;
    const uint32_t states = m_stateChangeCounter;
    const uint32_t lists = m_taskListChangeCounter;
    handler(&task);
    // The 1 makes the calling loops stop. The object must still exist at this point, since its
    // members are read after the handler returns.
    if (m_destroyed)
        return 1;
    // Tested before the state, because the new list's tasks may have changed the state as well and
    // the caller must still learn that the index has moved.
    if (lists != m_taskListChangeCounter)
        return 2;
    return states != m_stateChangeCounter ? 1 : 0;
}

// Closes the old list, announces the change, then runs the new list at once up to the first task
// that changes the state or the list. Null is ignored, as is a dying or dead entity when
// onlyWhenAlive is set.
void CGLEEntity::SetTaskList(CGLETaskList* list, bool onlyWhenAlive) {
    if (!list)
        return;
    if (onlyWhenAlive && (m_entityState == StateDying || m_entityState == StateDead))
        return;
    if (m_taskListDepth >= MaxTaskListDepth) {
        SetPendingTaskList(list->GetID(), onlyWhenAlive);
        return;
    }
    CGLETaskList* old = GetCurrentTaskList();
    if (old) {
        // The rest of the old list gets its closing tasks (sounds, animations off).
        for (size_t index = m_taskIndex; index < old->GetTaskCount(); ++index) {
            // ExecuteTask reports the task at this index to the taskExecuted callback, so it has
            // to follow the loop.
            m_taskIndex = static_cast<uint32_t>(index);
            CGLETaskArgs* task = old->GetTask(index);
            if (task && task->IsEmpty())
                ExecuteTask(*task);
        }
        m_taskIndex = static_cast<uint32_t>(old->GetTaskCount());
    }
    m_model = 0;
    QN::CEvent changed(EventId::StopMoving);
    // Sent while m_taskList still holds the old id, so handlers of the event see the old list as
    // current.
    DispatchEvent(changed);
    m_taskListStart = CurrentTurn();
    if (old && GetEntityCallbacks().taskListLeft)
        GetEntityCallbacks().taskListLeft(old, m_id);
    // Raised before any new task runs. An ExecuteTask further up the call stack sees the
    // difference and answers 2, even when the same list was set again.
    ++m_taskListChangeCounter;
    ++m_taskListDepth;
    m_taskList = list->GetID();
    if (GetCurrentTaskList()) {
        StartTaskList();
        int result = 0;
        do {
            CGLETaskArgs* task = GetCurrentTask();
            const CGLETaskList* current = GetCurrentTaskList();
            if (!task || !current)
                break;
            result = ExecuteTask(*task);
            current = GetCurrentTaskList();
            if (!current)
                break;
            // When lists nest, the outermost call steps past the task that ended the loop. If an
            // inner list stops at task 2, its own call leaves 2 and the outer one makes it 3;
            // stepping in both would skip a task.
            if (result == 0 || m_taskListDepth == 1)
                ++m_taskIndex;
            // A list that runs through without a change is rewound and left, so setting it costs
            // one pass at most.
            if (m_taskIndex >= current->GetTaskCount()) {
                StartTaskList();
                break;
            }
        } while (result == 0);
    }
    --m_taskListDepth;
}

void CGLEEntity::SetTaskListByID(uint32_t listId, bool onlyWhenAlive) {
    const CGLETaskListMgr* manager = GetTaskListMgr();
    // Without a manager this passes null, which SetTaskList ignores, so the current list stays.
    SetTaskList(manager ? manager->GetTaskList(listId) : nullptr, onlyWhenAlive);
}

// Stores the request and enters a state whose handler sets the list later, from RunStateHandlers
// and so outside the present nesting. A second request before then replaces the first.
void CGLEEntity::SetPendingTaskList(uint32_t listId, bool onlyWhenAlive) {
    m_pendingTaskList = listId;
    m_onlyWhenAlive = onlyWhenAlive;
    SetTaskState(PendingTaskListState);
}

int CGLEEntity::OnPendingTaskListState(int /*thousandths*/) {
    SetTaskListByID(m_pendingTaskList, m_onlyWhenAlive);
    // SetTaskList has already run the new list's first tasks; -1 keeps RunStateHandlers from
    // running it on again in this turn.
    return -1;
}

int CGLEEntity::OnResetTaskListTimer(CGLETaskArgs* /*task*/) {
    m_taskListStart = CurrentTurn();
    return 0;
}

int CGLEEntity::OnSetModel(CGLETaskArgs* task) {
    // Arguments of another class leave the model as it was.
    if (const CTaskArgsModelID* arguments = ArgumentsAs<CTaskArgsModelID>(task))
        m_model = arguments->model;
    return 0;
}

int CGLEEntity::OnPlaySound(CGLETaskArgs* task) {
    PostSound(SoundEvents::PlaySound, task);
    return 0;
}

int CGLEEntity::OnStopSound(CGLETaskArgs* task) {
    PostSound(SoundEvents::StopSound, task);
    return 0;
}

// Sends nothing without sound arguments, a valid position or a sink. The height is that of the
// terrain cell under the entity, so the sound lies on the ground there.
void CGLEEntity::PostSound(uint32_t eventId, CGLETaskArgs* task) {
    const CGLETaskArgsSound* arguments = ArgumentsAs<CGLETaskArgsSound>(task);
    const CGLEGameLogic* world = GetWorld();
    QN::IPostEvent* sink = world ? world->GetParams().soundSink : nullptr;
    if (!arguments || !m_validPosition || !sink)
        return;
    CSoundAtPosition sound;
    sound.soundId = arguments->soundId;
    sound.flag = 1;
    sound.position = m_position;
    sound.height = GetEntityLandscape().GetTerrainHeight(TerrainCellOf(m_position.x), TerrainCellOf(m_position.y));
    sound.volume = static_cast<float>(arguments->volume);
    sound.looped = arguments->looped;
    sink->PostEvent(CEventSoundPositionAndID(eventId, sound));
}

}  // namespace EGL
