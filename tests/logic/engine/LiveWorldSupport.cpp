/*
 * Sets up a running game world for tests and the pieces to drive it. SetUp makes the script state,
 * passes it with the fixture's property tables to the game logic, then attaches the trigger
 * recorder, opens a map and loads the task lists; only after that can entities be created or turns
 * run. Tests build task arguments with the free functions, put them into a named list and let
 * entities work through it. The probe behaviour turns such tasks into task states and records the
 * budgets its state handler receives.
 */
#include "LiveWorldSupport.h"

#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/TaskList.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/interfaces/EngineEvents.h"
#include "script/LuaCompat.h"
#include "script/LuaState.h"

namespace EngineTest {

void CEventRecorder::PostEvent(const QN::CEvent& event) {
    eventIds.push_back(event.GetEventType());
    // An event of another class leaves only its type id, so positions in entityIds and soundIds do
    // not line up with those in eventIds.
    if (const auto* entity = dynamic_cast<const EGL::CEvent1Entity*>(&event))
        entityIds.push_back(entity->GetEntityID());
    if (const auto* sound = dynamic_cast<const EGL::CEventSoundPositionAndID*>(&event))
        soundIds.push_back(sound->GetSound().soundId);
}

void CProbeBehavior::AddHandlers(uint32_t id) {
    EGL::CGLEBehavior::AddHandlers(id);
    EGL::CGLEEntity* entity = GetEntity();
    entity->AddTaskHandler(
        7, new EGL::TTaskHandler<7, EGL::CGLETaskArgs, CProbeBehavior>(this, &CProbeBehavior::OnWait));
    // Only the task ids are bound here, so stateForTask and probedState must be filled before the
    // handlers are added. The state itself is looked up when the task runs.
    for (const auto& [task, state] : stateForTask) {
        (void)state;
        entity->AddTaskHandler(
            task, new EGL::TTaskHandler<0, EGL::CGLETaskArgs, CProbeBehavior>(this, &CProbeBehavior::OnStateTask));
    }
    entity->AddStateHandler(WaitState, new EGL::TStateHandler<CProbeBehavior>(this, &CProbeBehavior::OnWaitState));
    entity->AddStateHandler(probedState,
                            new EGL::TStateHandler<CProbeBehavior>(this, &CProbeBehavior::OnProbedState));
}

int CProbeBehavior::OnWait(EGL::CGLETaskArgs* task) {
    ++taskCalls;
    // Relies on task 7 carrying thousandths arguments, as WaitTask builds them. The division drops
    // the rest: 3000 gives 3 turns, 1500 gives 1.
    waitLeft = static_cast<EGL::CGLETaskArgsThousandths*>(task)->thousandths / 1000;
    GetEntity()->SetTaskState(WaitState);
    return 1;
}

int CProbeBehavior::OnStateTask(EGL::CGLETaskArgs* task) {
    ++taskCalls;
    for (const auto& [taskId, state] : stateForTask) {
        if (static_cast<uint32_t>(taskId) == task->taskType)
            GetEntity()->SetTaskState(state);
    }
    return 0;
}

int CProbeBehavior::OnWaitState(int /*thousandths*/) {
    // With waitLeft at 3 the calls answer -1, -1 and then 0, and the last one also sets task state
    // 0. A wait of 0 ends on its first call too, since the count goes to -1.
    if (--waitLeft > 0)
        return -1;
    GetEntity()->SetTaskState(0);
    return 0;
}

int CProbeBehavior::OnProbedState(int thousandths) {
    budgets.push_back(thousandths);
    // Runs after the budget is stored and before the queue is read, so the callback can still
    // change which answer is given.
    if (inState)
        inState(*GetEntity());
    if (answers.empty())
        return 0;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

std::unique_ptr<EGL::CGLETaskArgs> Task(uint32_t taskId) {
    auto task = std::make_unique<EGL::CGLETaskArgs>();
    task->taskType = taskId;
    return task;
}

std::unique_ptr<EGL::CGLETaskArgs> WaitTask(int32_t thousandths) {
    auto task = std::make_unique<EGL::CGLETaskArgsThousandths>();
    task->taskType = 7;
    task->thousandths = thousandths;
    return task;
}

std::unique_ptr<EGL::CGLETaskArgs> ModelTask(uint32_t model) {
    auto task = std::make_unique<EGL::CTaskArgsModelID>();
    task->taskType = 14;
    task->model = model;
    return task;
}

std::unique_ptr<EGL::CGLETaskArgs> SoundTask(uint32_t taskId, uint32_t soundId) {
    auto task = std::make_unique<EGL::CGLETaskArgsSound>();
    task->taskType = taskId;
    task->soundId = soundId;
    task->volume = 80;
    return task;
}

std::unique_ptr<EGL::CGLETaskArgs> SetListTask(uint32_t listId) {
    auto task = std::make_unique<EGL::CGLETaskArgsTaskListID>();
    task->taskType = 10;
    task->taskList = listId;
    return task;
}

std::unique_ptr<EGL::CGLETaskArgs> FloatTask(uint32_t taskId, float value) {
    auto task = std::make_unique<EGL::CTaskArgsFloat>();
    task->taskType = taskId;
    task->value = value;
    return task;
}

void LiveWorldTest::SetUp() {
    EGL::CGLEGameLogicParams params;
    params.entitiesProps = &m_props;
    params.effectsProps = &m_effectProps;
    params.animationProps = &m_animProps;
    params.soundSink = &m_sounds;
    m_script = EScr::CreateLuaState(nullptr, false);
    params.logicScriptState = m_script;
    m_world = EGL::CGLEGameLogic::Create(params);
    // Stops the set-up on a null world, as the lines below dereference it.
    ASSERT_NE(m_world, nullptr);
    m_world->SetTriggerSystem(&m_triggers);
    m_world->NewMap(64, 64);
    m_world->GetTaskListMgr().LoadAll();
}

void LiveWorldTest::TearDown() {
    // The world goes first because it was given the script state at creation; closing the state
    // earlier would leave it with a dead pointer.
    EGL::IGLEGameLogic::Release(m_world);
    EScr::CloseLuaState(m_script);
}

double ScriptNumber(EScr::CLuaState* L, const char* name) {
    lua_getglobal(L, name);
    // lua_isnumber also accepts strings that convert, so a global '12' reads as 12. A true value
    // of -1 cannot be told from a missing one.
    const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : -1.0;
    lua_pop(L, 1);
    return value;
}

uint32_t LiveWorldTest::AddType(std::unique_ptr<EGL::CGLEEntityProps> props) {
    // Ids count up from 1, so 0 is never handed out. The counter belongs to the fixture object and
    // SetUp does not reset it.
    const uint32_t type = m_nextType++;
    m_props.SetProps(type, std::move(props));
    return type;
}

uint32_t LiveWorldTest::AddType(int32_t maxHealth) {
    auto props = std::make_unique<EGL::CGLEEntityProps>();
    props->maxHealth = maxHealth;
    props->visible = true;
    return AddType(std::move(props));
}

uint32_t LiveWorldTest::TypeOfCategory(int32_t accessCategory) {
    auto props = std::make_unique<EGL::CGLEEntityProps>();
    props->maxHealth = 100;
    props->visible = true;
    props->accessCategory = accessCategory;
    return AddType(std::move(props));
}

uint32_t LiveWorldTest::InstallList(const char* name, std::vector<std::unique_ptr<EGL::CGLETaskArgs>> tasks) {
    auto list = std::make_unique<EGL::CGLETaskList>();
    // Each task is moved into the list and the list into the manager, so the caller keeps no
    // ownership, only the id.
    for (auto& task : tasks)
        list->AddTask(std::move(task));
    return m_world->GetTaskListMgr().ReplaceTaskList(name, std::move(list));
}

uint32_t LiveWorldTest::Create(uint32_t type, int player, int32_t health, EGL::C2DVector position) {
    EGL::CGLEEntityCreator creator;
    creator.type = type;
    creator.playerId = player;
    creator.health = health;
    creator.position = position;
    return m_world->CreateEntity(creator, true);
}

EGL::CGLEEntity& LiveWorldTest::Entity(uint32_t id) {
    EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
    // A failed expectation does not leave the function, so pass only ids of entities that still
    // exist.
    EXPECT_NE(entity, nullptr);
    return *entity;
}

void LiveWorldTest::Ticks(int turns) {
    for (int i = 0; i < turns; ++i)
        m_world->Tick(nullptr);
}

}  // namespace EngineTest
