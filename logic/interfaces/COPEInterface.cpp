/*
 * Lets a tool inspect and replace the task lists of the running game, run a list's script, hook
 * into task execution and send workers into a building. Task list access goes through TaskLists(),
 * which gives null while no game logic exists, and the methods then return an empty or zero result
 * or do nothing. The hooks are slots in one shared callback record, so a later registration
 * replaces an earlier one. An id of 0 stands for no task, list or building throughout.
 */
#include "logic/interfaces/GLOPEInterface.h"

#include "core/IDManager.h"
#include "core/Log.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/EntityCallbacks.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityPredicate.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/LogicFPMode.h"
#include "logic/engine/NearestEntities.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/engine/TaskList.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/engine/TaskRegistry.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/Dorvain.h"
#include "logic/game/LogicUtilities.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/WorkerEventIds.h"
#include "script/LuaCompat.h"

namespace GGL {

namespace {

// Used both to gather the workers and to check them again just before staffing, so the two tests
// cannot drift apart.
constexpr int StaffedPlayer = 1;

// Finished and unfinished buildings, not their construction sites.
class CIsBuildingPredicate final : public EGL::IGLEEntityPredicate {
public:
    // The cast is needed because FromEntity takes a non-const pointer; nothing is written through
    // it here.
    bool Test(const EGL::CGLEEntity& entity) const override {
        const CBuilding* building = CBuilding::FromEntity(const_cast<EGL::CGLEEntity*>(&entity));
        return building && !building->IsConstructionSite();
    }
};

// Looked up afresh on each call, and the pointer is not owned, so don't keep it beyond the current
// game logic.
EGL::CGLETaskListMgr* TaskLists() {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? &world->GetTaskListMgr() : nullptr;
}

// Settles the task list before touching the worker, so that a worker without one is left as it
// was. The building's free list wins; only if that is 0 is the worker asked, with the answer read
// back from the event itself.
void Staff(CBuilding& building, CDorvain& worker) {
    uint32_t list = building.GetFreeWorkTaskList();
    if (list == 0) {
        EGL::CEventGetValueInt query(WorkerEvents::WorkTaskList);
        worker.DispatchEvent(query);
        list = static_cast<uint32_t>(query.GetValue());
    }
    if (list == 0)
        return;
    QN::CEvent blessed(WorkerEvents::Bless);
    worker.DispatchEvent(blessed);
    worker.SetPosition(building.GetDoorPosition());
    QN::CEvent goToWork(WorkerEvents::GoToWorkNow);
    worker.DispatchEvent(goToWork);
    // The link is made from both sides: the building records the worker's id, and the worker is
    // attached to the building.
    building.AddWorker(worker.GetID());
    EGL::AttachEntity(&worker.GetAttachable(), ATTACHMENT_DORVAIN_ENTERED_BUILDING, building.GetID(), 0, 0);
    // Set last, so this list replaces one that handling the events above may have started.
    worker.SetTaskListByID(list, true);
}

}  // namespace

std::vector<std::string>& COPEInterface::GetTaskNames(std::vector<std::string>& names) {
    names = EGL::GetTaskNames();
    return names;
}

std::vector<uint32_t>& COPEInterface::GetTaskListIDs(std::vector<uint32_t>& ids) {
    ids.clear();
    if (const EGL::CGLETaskListMgr* lists = TaskLists()) {
        // Starts at 1 because 0 means no list; the count includes that slot, so a count of 4
        // yields 1, 2 and 3.
        for (uint32_t id = 1; id < lists->GetTaskListCount(); ++id)
            ids.push_back(id);
    }
    return ids;
}

uint32_t COPEInterface::GetTaskIDByName(const char* name) {
    const EGL::CGLETaskListMgr* lists = TaskLists();
    const QN::IIDManager* tasks = lists ? lists->GetTaskIDs() : nullptr;
    return tasks && name ? tasks->GetIDByName(name) : 0;
}

// Takes ownership in any case: if a check fails, the passed list is destroyed and the existing one
// stays.
void COPEInterface::ReplaceTaskList(const char* name, std::unique_ptr<EGL::CGLETaskList> list) {
    EGL::CGLETaskListMgr* lists = TaskLists();
    if (lists && name && list)
        lists->ReplaceTaskList(name, std::move(list));
}

// Only the editing tool reaches this: no command, map, save or script does.
// The text runs in the game's sandboxed state.
void COPEInterface::RunTaskListScript(const char* name) {
    EGL::CGLETaskListMgr* lists = TaskLists();
    const EGL::CGLETaskList* list = lists && name ? lists->GetTaskListByName(name) : nullptr;
    EScr::CLuaState* state = GetMainScriptState();
    if (!list || !state)
        return;
    // Restoring the remembered top drops whatever the script left on the stack, results or error
    // message alike, so repeated runs don't make it grow.
    const int top = lua_gettop(state);
    if (const int result = lua_dostring(state, list->GetScript().c_str()); result != 0)
        QN::Log("The script of the task list \"%s\" failed: %s\n", name, lua_qn_errorname(result));
    lua_settop(state, top);
}

void COPEInterface::SetTaskListStartedCallback(TaskListCallback callback) {
    EGL::GetEntityCallbacks().taskListStarted = callback;
}

// Fills the slot named taskListLeft, so the callback is tied to leaving a list, while the setter
// above covers starting one.
void COPEInterface::SetTaskListChangedCallback(TaskListCallback callback) {
    EGL::GetEntityCallbacks().taskListLeft = callback;
}

void COPEInterface::SetTaskExecutedCallback(TaskCallback callback) {
    EGL::GetEntityCallbacks().taskExecuted = callback;
}

// Returns the id of the building found even when no worker could be sent; 0 means that no building
// was found.
uint32_t COPEInterface::StaffNearestBuilding() {
    // Declared first so that it is destroyed last and covers the whole search and staffing.
    EGL::CLogicFPMode fpMode;
    const CIsBuildingPredicate isBuilding;
    uint32_t buildingId = 0;
    if (EGL::FindNearestEntitiesOfType(&buildingId, {0.0f, 0.0f}, 0.0f, 0, 1, &isBuilding, false) != 1)
        return 0;
    CBuilding* building = CBuilding::FromEntity(EGL::GetEntityByID(buildingId));
    if (!building)
        return 0;
    const uint32_t workerType = building->GetWorkerType();
    // Ids are gathered before any staffing, because Staff changes entities and must not do so
    // while the iterator is walking them.
    std::vector<uint32_t> candidates;
    if (workerType != 0) {
        EGL::CPlayerEntityIterator units(StaffedPlayer, workerType);
        while (units.Next()) {
            if (CDorvain::FromEntity(units.Current()))
                candidates.push_back(units.Current()->GetID());
        }
    }
    for (uint32_t id : candidates) {
        // Each id is resolved again: with candidates 5, 8 and 9, if staffing 5 removes 8, then 8
        // is skipped and 9 still gets its turn.
        CDorvain* worker = CDorvain::FromEntity(EGL::GetEntityByID(id));
        // Staffing one may end another; the building may go too.
        if (worker && worker->GetPlayer() == StaffedPlayer && CBuilding::FromEntity(EGL::GetEntityByID(buildingId)))
            Staff(*building, *worker);
    }
    return buildingId;
}

void COPEInterface::Reserved(uint32_t /*first*/, uint32_t /*second*/) {}

}  // namespace GGL
