#pragma once

#include "EngineDataSupport.h"
#include "core/Event.h"
#include "logic/engine/AnimProps.h"
#include "logic/engine/Behavior.h"
#include "logic/engine/EffectProps.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/TaskArgs.h"
#include "logic/interfaces/C2DVector.h"
#include "script/ScriptTypes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace EngineTest {

// Records what is posted to it: event ids and, for entity events, the ids.
class CEventRecorder : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override;
    std::vector<uint32_t> eventIds;
    std::vector<uint32_t> entityIds;
    std::vector<uint32_t> soundIds;
};

// A behaviour made by the test and given to an entity: each TASK_WAIT
// (thousandths / 1000 turns) and each task in `stateForTask` puts the entity
// into a task state; the handler of state 5 counts the wait down, the handler
// of `probedState` answers the queued answers (then 0) and records its budgets.
class CProbeBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x7E57BE01;
    static constexpr int WaitState = 5;

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void AddHandlers(uint32_t entityId) override;

    // Task id -> task state to set; the task answers 0 after setting it.
    std::vector<std::pair<int, int>> stateForTask;
    int probedState = 3;
    std::deque<int> answers;
    std::vector<int> budgets;
    int taskCalls = 0;
    int waitLeft = 0;
    // Called inside the probed state handler before it answers.
    void (*inState)(EGL::CGLEEntity& entity) = nullptr;

private:
    int OnWait(EGL::CGLETaskArgs* task);
    int OnStateTask(EGL::CGLETaskArgs* task);
    int OnWaitState(int thousandths);
    int OnProbedState(int thousandths);
};

std::unique_ptr<EGL::CGLETaskArgs> Task(uint32_t taskId);
std::unique_ptr<EGL::CGLETaskArgs> WaitTask(int32_t thousandths);
std::unique_ptr<EGL::CGLETaskArgs> ModelTask(uint32_t model);
std::unique_ptr<EGL::CGLETaskArgs> SoundTask(uint32_t taskId, uint32_t soundId);
std::unique_ptr<EGL::CGLETaskArgs> SetListTask(uint32_t listId);
std::unique_ptr<EGL::CGLETaskArgs> FloatTask(uint32_t taskId, float value);

// A world with the engine's test data, task lists loaded, a map with players
// 1..8, entity types made in code (AddType) and recorders for the trigger
// system and the sound sink.
class LiveWorldTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new type with these props; answers its id.
    uint32_t AddType(std::unique_ptr<EGL::CGLEEntityProps> props);
    uint32_t AddType(int32_t maxHealth = 100);
    // A new visible type of 100 health filed under this access category.
    uint32_t TypeOfCategory(int32_t accessCategory);
    // Puts the tasks in place of the loaded list of that name; answers the list id.
    uint32_t InstallList(const char* name, std::vector<std::unique_ptr<EGL::CGLETaskArgs>> tasks);
    uint32_t Create(uint32_t type, int player = 0, int32_t health = -1, EGL::C2DVector position = {});
    EGL::CGLEEntity& Entity(uint32_t id);
    void Ticks(int turns);

    CEngineTestData m_data;
    EGL::CGLEEntitiesProps m_props{nullptr, nullptr};
    EGL::CGLEEffectsProps m_effectProps;
    EGL::CGLEAnimPropsVector m_animProps{nullptr};  // the world's animation props; entries not owned
    uint32_t m_nextType = 1;
    CEventRecorder m_triggers;
    CEventRecorder m_sounds;
    EScr::CLuaState* m_script = nullptr;  // the logic's script state
    EGL::CGLEGameLogic* m_world = nullptr;
};

// A number global of a script state; -1 when it is no number.
double ScriptNumber(EScr::CLuaState* L, const char* name);

}  // namespace EngineTest
