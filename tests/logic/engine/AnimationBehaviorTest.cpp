/*
 * Drives living walkers through the animation behaviours and compares the recorded turns, lengths
 * and flags with values worked out by hand. SetUp installs the animation lengths and Animated
 * makes an entity that carries all the behaviours. Tests then run single tasks, send events, or
 * install a task list and advance the world with Ticks. Where a list stands is read from the
 * entity's task state: first the animation's waiting state, then the wait state of a probe placed
 * behind it. Since start and end are stored as absolute turns, a suspension has to shift both.
 */
#include "LiveWorldSupport.h"
#include "SavedWalkerSupport.h"

#include "core/IDManager.h"
#include "logic/engine/AnimProps.h"
#include "logic/engine/AnimationBehaviorProps.h"
#include "logic/engine/BehaviorAnimation.h"
#include "logic/engine/GLEBehaviorMultiSubAnims.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/ParticleEffectBehaviors.h"
#include "logic/engine/TaskArgs.h"
#include "logic/engine/UVAnimBehavior.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/EngineEventIds.h"

#include <memory>
#include <vector>

// The animation behaviours: the main animation with its waits, suspension and
// walking speed; the sub-animations; the texture-animation and particle slots;
// and their state across a save.
namespace EngineTest {

namespace {

namespace EventId = EGL::EventId;

// The ids follow the order of the names in the animation table: the test data names 1 and 2, and
// SetUp adds names for 3 to 5.
constexpr uint32_t Walk = 1;      // 12 turns, follows the movement
constexpr uint32_t Work = 2;      // 15 turns
constexpr uint32_t NoLength = 3;  // length 0
constexpr uint32_t Unknown = 4;   // no props
constexpr uint32_t Sleep = 5;     // the suspension animation
// The state in which the probe holds a TASK_WAIT; an entity that reaches it has finished the tasks
// listed before.
constexpr int WaitState = CProbeBehavior::WaitState;

// Answers the first behaviour that is a T or derives from it, or null. The tests dereference the
// result directly, which holds because Animated adds each behaviour they ask for.
template <class T>
T* Find(EGL::CGLEEntity& entity) {
    for (size_t i = 0; i < entity.GetBehaviorCount(); ++i) {
        if (auto* behavior = dynamic_cast<T*>(entity.GetBehavior(i)))
            return behavior;
    }
    return nullptr;
}

// In these helpers taskType and the argument class belong together: the number picks what the
// entity does, and the class carries the values for it.
std::unique_ptr<EGL::CGLETaskArgs> SetAnim(uint32_t animation, bool backwards = false) {
    auto task = std::make_unique<EGL::CGLETaskArgsAnimation>();
    task->taskType = 3;
    task->animId = animation;
    task->playBackwards = backwards;
    return task;
}

// The wait is a share of the main animation's length in thousandths, with fractions of a turn
// dropped: 500 of 15 turns gives 7.
std::unique_ptr<EGL::CGLETaskArgs> WaitForAnim(int32_t thousandths) {
    auto task = std::make_unique<EGL::CGLETaskArgsThousandths>();
    task->taskType = 5;
    task->thousandths = thousandths;
    return task;
}

// The bounds count whole cycles of the main animation, so 2 and 2 with a length of 15 wait 30
// turns.
std::unique_ptr<EGL::CGLETaskArgs> RandomWait(int32_t lower, int32_t upper) {
    auto task = std::make_unique<EGL::CTaskArgsRandomWaitForAnim>();
    task->taskType = 6;
    task->lowerBound = lower;
    task->upperBound = upper;
    return task;
}

// Animation 0 stops the slot. The index is signed so that tests can also pass -1.
std::unique_ptr<EGL::CGLETaskArgs> SubAnim(int32_t index, uint32_t animation, bool backwards, bool looped) {
    auto task = std::make_unique<EGL::CGLETaskArgsSubAnim>();
    task->taskType = 4;
    task->subAnimIdx = index;
    task->animId = animation;
    task->playBackwards = backwards;
    task->isLooped = looped;
    return task;
}

std::unique_ptr<EGL::CGLETaskArgs> SpawnParticle(int32_t index, uint32_t effectType) {
    auto task = std::make_unique<EGL::CTaskArgsParticleEffectIndexAndType>();
    task->taskType = 18;
    task->effectIndex = index;
    task->effectType = effectType;
    return task;
}

class Animations : public LiveWorldTest {
protected:
    void SetUp() override {
        LiveWorldTest::SetUp();
        // Saves write animations by name: the test data names only the first two.
        for (const char* name : {"PU_Worker_Idle", "PU_Worker_Look", "PU_Worker_Sleep"})
            EGL::GetIDTable(EGL::EIDTable::Animations)->AddID(name, 0);
        AddAnimation(Walk, 12, true);
        AddAnimation(Work, 15, false);
        AddAnimation(NoLength, 0, false);
        AddAnimation(Sleep, 4, false);
        // Twice the speed of the walkers made below, so a walking animation runs at half speed
        // unless a test changes this value.
        m_props.defaultWalkSpeed = 320.0f;
    }

    // The table holds raw pointers, and m_ownedAnimProps keeps the objects alive behind them.
    // Growing the table fills the gaps with null: adding Sleep as 5 leaves place 4 empty, which is
    // what makes Unknown an animation without props.
    void AddAnimation(uint32_t id, int32_t length, bool movement) {
        auto props = std::make_unique<EGL::CGLEAnimProps>();
        props->length = length;
        props->movement = movement;
        if (m_animProps.size() <= id)
            m_animProps.resize(id + 1, nullptr);
        m_animProps[id] = props.get();
        m_ownedAnimProps.push_back(std::move(props));
    }

    // A walker (speed 160) with every animation behaviour and a probe that
    // takes TASK_WAIT into its own state.
    uint32_t Animated(uint32_t suspension = Sleep, bool withProbe = true) {
        // A suspension animation of 0 means that there is none. Each call registers a type of its
        // own, so entities with different settings can live side by side.
        auto props = WalkerProps(160.0f, 0.5f);
        auto animation = std::make_unique<EGL::CAnimationBehaviorProps>();
        animation->behaviorClass = EGL::CBehaviorAnimation::ClassId;
        animation->suspensionAnimation = suspension;
        props->AddBehaviorProps(std::move(animation));
        for (uint32_t behaviorClass :
             {EGL::GLEBehaviorMultiSubAnims::ClassId, EGL::CUVAnimBehavior::ClassId,
              EGL::CParticleEffectSwitchBehavior::ClassId, EGL::CParticleEffectAttachmentBehavior::ClassId}) {
            auto plain = std::make_unique<EGL::CGLEBehaviorProps>();
            plain->behaviorClass = behaviorClass;
            props->AddBehaviorProps(std::move(plain));
        }
        const uint32_t id = Create(AddType(std::move(props)), 1, -1, {500.0f, 500.0f});
        // Added to the finished entity and not to its type.
        if (withProbe)
            Entity(id).AddBehavior(new CProbeBehavior);
        return id;
    }

    EGL::CBehaviorAnimation& Animation(uint32_t id) { return *Find<EGL::CBehaviorAnimation>(Entity(id)); }

    // Runs the list on the entity; answers the turn at which it reached the probe's wait.
    uint32_t TurnOfProbeWait(uint32_t id, std::vector<std::unique_ptr<EGL::CGLETaskArgs>> tasks) {
        // The appended wait is far longer than a test, so the state holds once it is reached. The
        // state is checked before each tick, so a list that gets there at once costs no turn. A
        // list that never gets there stops after 200 turns, and the late turn then fails the
        // caller's comparison. The entity needs the probe.
        tasks.push_back(WaitTask(1000000));
        Entity(id).SetTaskListByID(InstallList("TL_WORKER_WORK", std::move(tasks)), false);
        for (int turn = 0; turn < 200 && Entity(id).GetTaskState() != WaitState; ++turn)
            Ticks(1);
        return m_world->GetCurrentTurn();
    }

    std::vector<std::unique_ptr<EGL::CGLEAnimProps>> m_ownedAnimProps;
};

TEST_F(Animations, SetAnimTakesLengthDirectionAndStart) {
    const uint32_t id = Animated();
    // Moves off turn 0, so that the start turn of 3 cannot be mistaken for an unset field.
    Ticks(3);
    const struct {
        uint32_t animation;
        // An animation with length 0, without props or with id 0 counts as 10 turns long.
        int32_t length;
    } rows[] = {{Work, 15}, {NoLength, 10}, {Unknown, 10}, {0, 10}};
    for (const auto& row : rows) {
        auto task = SetAnim(row.animation, true);
        EXPECT_EQ(Entity(id).ExecuteTask(*task), 0) << row.animation;
        EGL::SSlotArgsAnimation args;
        dynamic_cast<EGL::CBehaviorAnimation::CSlotAnimation*>(Entity(id).GetBehaviorSlot(1))->GetArgs(&args);
        EXPECT_EQ(args.animationId, row.animation);
        EXPECT_EQ(args.length, row.length) << row.animation;
        EXPECT_EQ(args.startTurn, 3u);
        EXPECT_TRUE(args.playBackwards);
        EXPECT_EQ(args.speedFactor, 1.0f);
        // The event carries the answer back: the behaviour writes the animation id into it during
        // the dispatch.
        EGL::CEventGetValueInt query(EventId::GetAnimation);
        Entity(id).DispatchEvent(query);
        EXPECT_EQ(query.GetValue(), static_cast<int>(row.animation));
    }
}

TEST_F(Animations, WaitsEndAfterTheirShareOfTheAnimation) {
    // The seed after one draw from 77. Its upper half is 32324, which leaves 2 when divided by 3,
    // so the "drawn" row waits 1 + 2 = 3 cycles, or 45 turns.
    const uint32_t seedDraw = 0x6C078965u * 77u + 1u;
    const struct {
        const char* name;
        std::unique_ptr<EGL::CGLETaskArgs> (*wait)();
        uint32_t turns;  // after the start
        // Whether the wait takes a random number. Equal or reversed bounds take none and use the
        // lower bound, so the seed stays at 77.
        bool draws;
    } rows[] = {
        {"half of 15", [] { return WaitForAnim(500); }, 7, false},
        {"whole", [] { return WaitForAnim(1000); }, 15, false},
        {"two cycles", [] { return RandomWait(2, 2); }, 30, false},
        {"no cycle", [] { return RandomWait(0, 0); }, 0, false},
        {"upper below lower", [] { return RandomWait(3, 1); }, 45, false},
        {"drawn", [] { return RandomWait(1, 3); }, 15 * (1 + (seedDraw >> 16) % 3), true},
    };
    for (const auto& row : rows) {
        // Set again for each row, because a row that draws leaves another seed behind.
        m_world->SetRandomSeed(77);
        const uint32_t id = Animated();
        const uint32_t start = m_world->GetCurrentTurn();
        std::vector<std::unique_ptr<EGL::CGLETaskArgs>> tasks;
        tasks.push_back(SetAnim(Work));
        tasks.push_back(row.wait());
        EXPECT_EQ(TurnOfProbeWait(id, std::move(tasks)), start + row.turns) << row.name;
        EXPECT_EQ(m_world->GetRandomSeed(), row.draws ? seedDraw : 77u) << row.name;
        // Removes the entity before the next row installs its list under the same name.
        Entity(id).Kill(false);
    }
}

TEST_F(Animations, ASuspensionShiftsTheWaitAndShowsItsAnimation) {
    const uint32_t id = Animated();
    std::vector<std::unique_ptr<EGL::CGLETaskArgs>> tasks;
    tasks.push_back(SetAnim(Work));
    tasks.push_back(WaitForAnim(1000));
    tasks.push_back(WaitTask(1000000));
    Entity(id).SetTaskListByID(InstallList("TL_WORKER_WORK", std::move(tasks)), false);
    // The end is fixed when the wait begins: start turn 0 plus the full length of 15.
    EXPECT_EQ(Animation(id).GetEndTurn(), 15u);
    Ticks(3);
    Entity(id).Suspend();
    EXPECT_EQ(Animation(id).GetAnimation(), Sleep);
    Ticks(5);
    Entity(id).Resume();
    EXPECT_EQ(Animation(id).GetAnimation(), Work);
    EXPECT_EQ(Animation(id).GetSuspendedAnimation(), 0u);
    // The suspension lasted from turn 3 to turn 8, so the start moves from 0 to 5 and the end from
    // 15 to 20.
    EXPECT_EQ(Animation(id).GetStartTurn(), 5u);
    EXPECT_EQ(Animation(id).GetEndTurn(), 20u);
    // Leads to turn 19, the last one of the wait; the next tick reaches the end turn and the list
    // goes on.
    Ticks(11);
    EXPECT_EQ(Entity(id).GetTaskState(), EGL::CBehaviorAnimation::WaitingState);
    Ticks(1);
    EXPECT_EQ(Entity(id).GetTaskState(), WaitState);

    // The event shows the suspension animation without a suspension, so the replaced animation is
    // not remembered and there is nothing to restore.
    QN::CEvent show(EventId::ShowSuspensionAnimation);
    Entity(id).DispatchEvent(show);
    EXPECT_EQ(Animation(id).GetAnimation(), Sleep);
    EXPECT_EQ(Animation(id).GetSuspendedAnimation(), 0u);
}

TEST_F(Animations, WithoutASuspensionAnimationTheAnimationStays) {
    const uint32_t id = Animated(0);
    auto task = SetAnim(Work);
    Entity(id).ExecuteTask(*task);
    Entity(id).Suspend();
    Ticks(4);
    Entity(id).Resume();
    EXPECT_EQ(Animation(id).GetAnimation(), Work);
    // The start still moves by the 4 suspended turns although the picture never changed.
    EXPECT_EQ(Animation(id).GetStartTurn(), 4u);
    QN::CEvent show(EventId::ShowSuspensionAnimation);
    Entity(id).DispatchEvent(show);
    EXPECT_EQ(Animation(id).GetAnimation(), Work);
}

// The factor is the entity's speed divided by the default walking speed, 160 / 320 = 0.5. It stays
// 1 for a default of 0, where there is nothing to divide by, and for an animation that does not
// follow the movement.
TEST_F(Animations, WalkingAnimationsFollowTheMovementSpeed) {
    const struct {
        uint32_t animation;
        float defaultWalkSpeed;
        float factor;
    } rows[] = {{Walk, 320.0f, 0.5f}, {Walk, 160.0f, 1.0f}, {Walk, 0.0f, 1.0f}, {Work, 320.0f, 1.0f}};
    const uint32_t id = Animated();
    for (const auto& row : rows) {
        // Changed before the task runs, because the factor is worked out when the animation is
        // set; one entity can therefore serve all rows.
        m_props.defaultWalkSpeed = row.defaultWalkSpeed;
        auto task = SetAnim(row.animation);
        Entity(id).ExecuteTask(*task);
        EXPECT_EQ(Animation(id).GetSpeedFactor(), row.factor) << row.animation << " " << row.defaultWalkSpeed;
    }
}

// Stopping a slot stores the turns it has run. Setting the same looped animation in the same
// direction again moves its start back by that amount, so it continues: stopped after 10 turns and
// set at turn 30, it counts as started at 20. A change of animation or direction, or an animation
// without a loop, starts at the current turn.
TEST_F(Animations, SubAnimationsContinueLoopsAndIgnoreStrangeIndices) {
    const uint32_t id = Animated();
    auto& behavior = *Find<EGL::GLEBehaviorMultiSubAnims>(Entity(id));
    // A reference into the behaviour's own state, so it shows the result of each step without
    // being fetched again.
    const auto& record = behavior.GetState().animationSlot[2];
    const struct {
        uint32_t turn;
        int32_t index;
        uint32_t animation;
        bool backwards;
        bool looped;
        bool active;
        uint32_t startTurn;
        uint32_t duration;
        uint32_t lastUpdate;
    } steps[] = {
        {10, 2, Work, false, true, true, 10, 0, 10},    // starts
        {15, 2, Work, false, true, true, 10, 0, 15},    // set again while it runs: keeps its start
        {20, 2, 0, false, false, false, 10, 10, 20},    // stops after 10 turns
        {30, 2, Work, false, true, true, 20, 0, 30},    // goes on where it stopped
        {32, 4, Walk, true, false, true, 20, 0, 30},    // index 4: nothing
        {33, -1, Walk, true, false, true, 20, 0, 30},   // index -1: nothing
        {35, 2, Work, true, true, true, 35, 0, 35},     // the other direction starts anew
        {40, 2, Walk, false, false, true, 40, 0, 40},   // another animation starts anew
        {45, 2, 0, false, false, false, 40, 5, 45},
        {50, 2, Walk, false, false, true, 50, 0, 50},   // not looped: starts anew
    };
    for (const auto& step : steps) {
        // Steps must be listed by rising turn, since the difference is taken between unsigned
        // numbers.
        Ticks(static_cast<int>(step.turn - m_world->GetCurrentTurn()));
        // Even turns go through the task and odd turns through the event, so both ways in are held
        // to the same rules. As an event, index -1 arrives as a very large unsigned number.
        if (step.turn % 2 == 0) {
            auto task = SubAnim(step.index, step.animation, step.backwards, step.looped);
            Entity(id).ExecuteTask(*task);
        } else {
            EGL::CEventSubAnim event(EventId::SubAnim, step.animation, static_cast<uint32_t>(step.index),
                                     step.backwards, step.looped);
            Entity(id).DispatchEvent(event);
        }
        EXPECT_EQ(record.active, step.active) << step.turn;
        EXPECT_EQ(record.startTurn, step.startTurn) << step.turn;
        EXPECT_EQ(record.duration, step.duration) << step.turn;
        EXPECT_EQ(behavior.GetState().lastUpdateTurn, step.lastUpdate) << step.turn;
        // Only steps that start or continue slot 2 are compared here; stops and foreign indices do
        // not put their own values into the record.
        if (step.animation != 0 && step.active && step.index == 2) {
            EXPECT_EQ(record.animation, step.animation) << step.turn;
            EXPECT_EQ(record.isLooped, step.looped) << step.turn;
            EXPECT_EQ(record.speedModifier, 1.0f) << step.turn;
        }
    }
}

TEST_F(Animations, TextureAnimationFlagsIgnoreIndicesFromFour) {
    const uint32_t id = Animated();
    auto& behavior = *Find<EGL::CUVAnimBehavior>(Entity(id));
    const struct {
        int32_t index;
        bool activate;
        bool expected[4];
    } rows[] = {
        {1, true, {false, true, false, false}},  {3, true, {false, true, false, true}},
        {4, true, {false, true, false, true}},   {-1, true, {false, true, false, true}},
        {1, false, {false, false, false, true}},
    };
    // The flags carry over from row to row, so the rows for 4 and -1 expect exactly what the row
    // before them left.
    for (const auto& row : rows) {
        EGL::CEventUVAnim event(EventId::UVAnim, row.index, row.activate);
        Entity(id).DispatchEvent(event);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(behavior.IsActive(i), row.expected[i]) << row.index << " " << i;
    }
}

// Only the lowest five bits of the index count: 35 switches bit 3, 32 switches bit 0 and -1
// switches bit 31. The rows build on each other, so the last one clears bit 0 of 0x80000009 and
// leaves 0x80000008.
TEST_F(Animations, ParticleSwitchBitsCountModulo32) {
    const uint32_t id = Animated();
    auto& behavior = *Find<EGL::CParticleEffectSwitchBehavior>(Entity(id));
    const struct {
        uint32_t eventId;
        int index;
        uint32_t bits;
    } rows[] = {
        {EventId::ParticleSlotOn, 3, 0x8}, {EventId::ParticleSlotOff, 3, 0},    {EventId::ParticleSlotOn, 35, 0x8},
        {EventId::ParticleSlotOn, 0, 0x9}, {EventId::ParticleSlotOn, -1, 0x80000009},
        {EventId::ParticleSlotOff, 32, 0x80000008},
    };
    for (const auto& row : rows) {
        EGL::CEventValueInt event(row.eventId, row.index);
        Entity(id).DispatchEvent(event);
        EXPECT_EQ(behavior.GetOnOffBits(), row.bits) << row.index;
    }
}

// The duration is taken from the effect type and stored as ten times its value: 2.5 becomes 25. A
// negative one, for an effect without end, is stored as 0.
TEST_F(Animations, AttachedParticleEffectsLastTheirTypesDuration) {
    auto longer = std::make_unique<EGL::CGLEEffectProps>();
    longer->duration = 2.5f;
    m_effectProps.SetProps(1, std::move(longer));
    auto endless = std::make_unique<EGL::CGLEEffectProps>();
    endless->duration = -1.0f;
    m_effectProps.SetProps(2, std::move(endless));
    const uint32_t id = Animated();
    auto& behavior = *Find<EGL::CParticleEffectAttachmentBehavior>(Entity(id));
    Ticks(6);
    auto task = SpawnParticle(1, 1);
    EXPECT_EQ(Entity(id).ExecuteTask(*task), 0);
    // Puts one turn between the task and the event, so the two records can be told apart by their
    // start.
    Ticks(1);
    EGL::CEventIndexAndEffectType event(EventId::AttachParticleEffect, 2, 2);
    Entity(id).DispatchEvent(event);
    // Both lie just outside the records 0 to 2. Each is tried as task and as event, and the
    // records checked below must not change.
    for (int32_t index : {3, -1}) {
        auto outside = SpawnParticle(index, 1);
        Entity(id).ExecuteTask(*outside);
        EGL::CEventIndexAndEffectType outsideEvent(EventId::AttachParticleEffect, index, 1);
        Entity(id).DispatchEvent(outsideEvent);
    }
    const auto& records = behavior.GetState().attachedEffect;
    EXPECT_EQ(records[0].effectType, 0u);
    EXPECT_EQ(records[1].startTurn, 6u);
    EXPECT_EQ(records[1].effectType, 1u);
    EXPECT_EQ(records[1].duration, 25);
    EXPECT_EQ(records[2].startTurn, 7u);
    EXPECT_EQ(records[2].effectType, 2u);
    EXPECT_EQ(records[2].duration, 0);
}

// Saves in the middle of a suspension and then follows the loaded entity until its list begins
// again, which shows that the suspension's start was kept along with the animation.
TEST_F(Animations, ASavedEntityKeepsItsAnimationsAndWaitsAlike) {
    auto fx = std::make_unique<EGL::CGLEEffectProps>();
    fx->duration = 1.0f;
    m_effectProps.SetProps(1, std::move(fx));
    // Without the probe, whose class cannot be read back: the list starts again after the wait.
    const uint32_t id = Animated(Sleep, false);
    std::vector<std::unique_ptr<EGL::CGLETaskArgs>> tasks;
    tasks.push_back(SetAnim(Work, true));
    tasks.push_back(SubAnim(1, Walk, true, true));
    tasks.push_back(SpawnParticle(2, 1));
    tasks.push_back(WaitForAnim(1000));
    Entity(id).SetTaskListByID(InstallList("TL_WORKER_WORK", std::move(tasks)), false);
    Ticks(4);
    EGL::CEventUVAnim uv(EventId::UVAnim, 2, true);
    Entity(id).DispatchEvent(uv);
    EGL::CEventValueInt on(EventId::ParticleSlotOn, 5);
    Entity(id).DispatchEvent(on);
    // Suspended at turn 4 before saving, so the bytes hold the suspension animation as well as the
    // one to return to.
    Entity(id).Suspend();

    const std::vector<uint8_t> bytes = Save(Entity(id));
    Entity(id).Kill(false);
    // This turn passes between saving and loading, and it counts as part of the suspension.
    Ticks(1);
    EGL::CMovingEntity* loaded = Load(bytes);
    ASSERT_NE(loaded, nullptr);
    auto& animation = *Find<EGL::CBehaviorAnimation>(*loaded);
    EXPECT_EQ(animation.GetAnimation(), Sleep);
    EXPECT_EQ(animation.GetSuspendedAnimation(), Work);
    // Start and end are still unshifted, because the suspended turns are added only on resuming.
    EXPECT_EQ(animation.GetStartTurn(), 0u);
    EXPECT_EQ(animation.GetLength(), 15);
    EXPECT_TRUE(animation.IsPlayingBackwards());
    EXPECT_EQ(animation.GetEndTurn(), 15u);
    const auto& sub = Find<EGL::GLEBehaviorMultiSubAnims>(*loaded)->GetState();
    EXPECT_TRUE(sub.animationSlot[1].active);
    EXPECT_TRUE(sub.animationSlot[1].isLooped);
    EXPECT_EQ(sub.animationSlot[1].animation, Walk);
    EXPECT_TRUE(Find<EGL::CUVAnimBehavior>(*loaded)->IsActive(2));
    // Slot 5 was switched on, and bit 5 alone is 0x20.
    EXPECT_EQ(Find<EGL::CParticleEffectSwitchBehavior>(*loaded)->GetOnOffBits(), 0x20u);
    const auto& attached = Find<EGL::CParticleEffectAttachmentBehavior>(*loaded)->GetState().attachedEffect[2];
    EXPECT_EQ(attached.effectType, 1u);
    EXPECT_EQ(attached.duration, 10);

    Ticks(4);
    loaded->Resume();  // suspended from turn 4 to turn 9
    EXPECT_EQ(animation.GetAnimation(), Work);
    // Five suspended turns move the end from 15 to 20 and the start from 0 to 5.
    EXPECT_EQ(animation.GetEndTurn(), 20u);
    // Leads to turn 19, where the old animation is still in its last turn.
    Ticks(10);
    EXPECT_EQ(animation.GetStartTurn(), 5u);
    // At turn 20 the wait ends and the list starts over, so its first task sets the animation
    // anew: start 20, end 20 + 15 = 35.
    Ticks(1);
    EXPECT_EQ(animation.GetStartTurn(), 20u);
    EXPECT_EQ(animation.GetEndTurn(), 35u);
}

}  // namespace

}  // namespace EngineTest
