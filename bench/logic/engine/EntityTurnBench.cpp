// The engine's turn over live entities: 2,400 moving entities walking with
// the straight-movement stand-in, each running its state handlers and once a
// second its event, each with an animation behaviour (the walkers start a
// walking animation that follows their speed); and 2,400 entities that play
// and wait for animations in a task list. Target: one turn within 2 ms
// (median, one core) and no allocation. Later steps of the turn add
// themselves here and keep the target.
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/AnimProps.h"
#include "logic/engine/AnimationBehaviorProps.h"
#include "logic/engine/BehaviorAnimation.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/TaskArgs.h"
#include "logic/engine/TaskList.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "support/AllocationCounter.h"
#include "tests/logic/world/StandInBehaviors.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times whole turns of a world in which every entity is given work, either walking with an
// animation or running a task list. CLiveWorld fills the property tables first, creates the world
// with pointers to them, and gives each new entity its work according to EActivity. AnimatedList
// needs m_world and uses the name registered in m_taskLists, so the constructor calls it after
// both are set up. The benchmarks run 20 turns before they take the allocation count and start the
// timed loop.
constexpr int LiveEntities = 2400;
constexpr uint32_t WalkAnimation = 1;  // 8 turns, follows the movement
constexpr uint32_t IdleAnimation = 2;  // 12 turns

std::unique_ptr<EGL::CGLETaskArgs> AnimationTask(uint32_t animation) {
    auto task = std::make_unique<EGL::CGLETaskArgsAnimation>();
    task->taskType = 3;
    task->animId = animation;
    return task;
}

enum class EActivity { Walking, Animating };

class CLiveWorld {
public:
    explicit CLiveWorld(EActivity activity) : m_props(nullptr, nullptr), m_taskLists(QN::CIDManagerEx::Create()) {
        m_walk.length = 8;
        m_walk.movement = true;
        m_idle.length = 12;
        // The animation number is the index here: WalkAnimation = 1 gives m_walk and IdleAnimation
        // = 2 gives m_idle, with slot 0 left null. The entries point at members, so they are valid
        // only while this object stays where it is.
        m_animations = {nullptr, &m_walk, &m_idle};
        m_props.defaultWalkSpeed = 320.0f;
        m_taskLists->AddID("TL_ANIMATED", 0);
        // The table gets a bare pointer; m_taskLists keeps the ownership, which is why the
        // destructor clears the entry.
        EGL::SetIDTable(EGL::EIDTable::TaskLists, m_taskLists.get());
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->entityClass = EGL::CMovingEntity::ClassId;
        props->maxHealth = 100;
        auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
        movement->behaviorClass = EGL::CStraightMovementBehavior::ClassId;
        movement->speed = 300.0f;
        movement->rotationSpeed = 0.3f;
        props->AddBehaviorProps(std::move(movement));
        auto animation = std::make_unique<EGL::CAnimationBehaviorProps>();
        animation->behaviorClass = EGL::CBehaviorAnimation::ClassId;
        props->AddBehaviorProps(std::move(animation));
        m_props.SetProps(1, std::move(props));
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = &m_props;
        params.animationProps = &m_animations;
        m_world = EGL::CGLEGameLogic::Create(params);
        m_world->NewMap(256, 256);
        // Zero stands for no list, so walkers skip the branch in the loop and get a move and a
        // walking task instead.
        const uint32_t list = activity == EActivity::Animating ? AnimatedList() : 0;
        EGL::CGLEEntityCreator creator;
        creator.type = 1;
        for (int i = 0; i < LiveEntities; ++i) {
            creator.playerId = 1 + i % 8;
            // Rows of 60 entities, 400 units apart: i = 125 stands at (2000, 800), and 2,400
            // entities fill 40 rows.
            creator.position = {static_cast<float>(i % 60) * 400.0f, static_cast<float>(i / 60) * 400.0f};
            EGL::CGLEEntity* entity = EGL::GetEntityByID(m_world->CreateEntity(creator, true));
            if (list != 0) {
                entity->SetTaskListByID(list, false);
                continue;
            }
            // Far away in every direction: they walk for the whole run.
            const float angle = static_cast<float>(i) * 0.1f;
            // The x offset runs from -1.2e9 for i = 0 through about 0 for i = 1200 to nearly
            // +1.2e9 for the last, while y grows by 1e7 for all, so the targets fan out far beyond
            // the map.
            EGL::CEventPosition move(EGL::EventId::MoveToPosition,
                                     {creator.position.x + 1.0e7f * (angle - 120.0f), creator.position.y + 1.0e7f});
            entity->DispatchEvent(move);
            auto walk = AnimationTask(WalkAnimation);
            entity->ExecuteTask(*walk);
        }
    }
    ~CLiveWorld() {
        // The world goes first, while the task list table, the properties and the animations it
        // was given still exist. The table entry is cleared next, because destroying m_taskLists
        // with the members would leave it dangling.
        EGL::IGLEGameLogic::Release(m_world);
        EGL::SetIDTable(EGL::EIDTable::TaskLists, nullptr);
    }

    EGL::CGLEGameLogic& World() { return *m_world; }

private:
    // Walk, wait for it, idle, and wait one to three idle cycles.
    uint32_t AnimatedList() {
        auto list = std::make_unique<EGL::CGLETaskList>();
        list->AddTask(AnimationTask(WalkAnimation));
        auto wait = std::make_unique<EGL::CGLETaskArgsThousandths>();
        wait->taskType = 5;
        // 1000 thousandths is the whole walking animation, 8 turns.
        wait->thousandths = 1000;
        list->AddTask(std::move(wait));
        list->AddTask(AnimationTask(IdleAnimation));
        auto randomWait = std::make_unique<EGL::CTaskArgsRandomWaitForAnim>();
        randomWait->taskType = 6;
        // With an idle animation of 12 turns the bounds of 1 and 3 make a wait of 12 to 36 turns,
        // so entities that start together need not change animation in the same turn.
        randomWait->lowerBound = 1;
        randomWait->upperBound = 3;
        list->AddTask(std::move(randomWait));
        return m_world->GetTaskListMgr().ReplaceTaskList("TL_ANIMATED", std::move(list));
    }

    EGL::CGLEEntitiesProps m_props;
    EGL::CGLEAnimProps m_walk;
    EGL::CGLEAnimProps m_idle;
    EGL::CGLEAnimPropsVector m_animations;
    QN::TReleasePtr<QN::CIDManagerEx> m_taskLists;
    EGL::CGLEGameLogic* m_world = nullptr;
};

void BM_TurnOfLiveEntities(benchmark::State& state) {
    CLiveWorld live(EActivity::Walking);
    for (int i = 0; i < 20; ++i)
        live.World().Tick(nullptr);
    const uint64_t before = AllocationCount();
    for (auto _ : state)
        live.World().Tick(nullptr);
    state.counters["allocs_per_turn"] =
        benchmark::Counter(double(AllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * LiveEntities);
}
// Five repetitions, reported as aggregates only, give the median that the target is stated in.
BENCHMARK(BM_TurnOfLiveEntities)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_TurnOfAnimatingEntities(benchmark::State& state) {
    CLiveWorld live(EActivity::Animating);
    for (int i = 0; i < 20; ++i)
        live.World().Tick(nullptr);
    const uint64_t before = AllocationCount();
    for (auto _ : state)
        live.World().Tick(nullptr);
    state.counters["allocs_per_turn"] =
        benchmark::Counter(double(AllocationCount() - before), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * LiveEntities);
}
BENCHMARK(BM_TurnOfAnimatingEntities)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
