/*
 * Plays animations on units through tasks and events and checks which animation, length, speed
 * factor and set their behaviour ends up with. The fixture replaces the base world with one that
 * knows an animation table and two animation sets; AnimatedUnit then makes units whose type
 * carries the behaviour. An animation is named either directly or by a category, and a category is
 * looked up in the set that fits the unit's current model. A played event suspends the running
 * animation and an end event brings it back.
 */
#include "DorvainTestSupport.h"

#include "logic/engine/AnimProps.h"
#include "logic/engine/AnimSet.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/TaskArgs.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/AnimCategory.h"
#include "logic/entities/AnimationBehaviorExProps.h"
#include "logic/entities/BehaviorAnimationEx.h"
#include "logic/entities/DorvainProps.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/UnitEventIds.h"
#include "script/LuaState.h"

#include <memory>

namespace EntitiesTest {
namespace {

using GGL::CGLBehaviorAnimationEx;

constexpr uint32_t Walk = 1;      // 12 turns, a walk animation
constexpr uint32_t NoLength = 2;  // no length
constexpr uint32_t Work = 3;      // 15 turns
constexpr uint32_t WorkHeavy = 4;
constexpr uint32_t Carry = 5;
constexpr uint32_t CategoryWork = 7;
constexpr uint32_t ExtraModel = 5;

// A world with animation props, two animation sets (the default set plays
// Work for the category, the extra set of model 5 plays WorkHeavy) and units
// with the game's animation behaviour.
class AnimationExTest : public DorvainWorld {
protected:
    void SetUp() override {
        DorvainWorld::SetUp();
        // The index in this table is the animation id, so the order must follow the constants
        // above: Walk = 1 gets 12 turns and movement, Carry = 5 gets 8 turns. Id 0 stays null, as
        // it means no animation.
        m_anims = {nullptr, Props(12, true), Props(0, false), Props(15, false), Props(20, false), Props(8, false)};
        // The base world was created without animation props, and they are passed in only at
        // creation, so it is released and a new one made. The new world needs its own map and task
        // lists, hence the calls below.
        EGL::IGLEGameLogic::Release(m_world);
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = &m_props;
        params.logicScriptState = m_script;
        params.animationProps = &m_anims;
        m_world = EGL::CGLEGameLogic::Create(params);
        ASSERT_NE(m_world, nullptr);
        m_world->NewMap(64, 64);
        m_world->GetTaskListMgr().LoadAll();
        m_world->GetAnimSetMgr().SetAnimSet(Set(1, Work));
        m_world->GetAnimSetMgr().SetAnimSet(Set(2, WorkHeavy));
        // Walk speed factors are measured against this value: a unit moving at 200 gets 200 / 400
        // = 0.5.
        m_props.defaultWalkSpeed = 400.0f;
    }
    void TearDown() override {
        // The base ends first, because the world was given a pointer to the table whose props are
        // deleted here.
        DorvainWorld::TearDown();
        for (EGL::CGLEAnimProps* props : m_animStore)
            delete props;
    }

    EGL::CGLEAnimProps* Props(int32_t length, bool movement) {
        auto* props = new EGL::CGLEAnimProps;
        props->length = length;
        props->movement = movement;
        // The store owns the props; the table in m_anims holds bare pointers to the same objects.
        m_animStore.push_back(props);
        return props;
    }
    static std::unique_ptr<EGL::CGLEAnimSet> Set(uint32_t id, uint32_t workAnimation) {
        auto set = std::make_unique<EGL::CGLEAnimSet>();
        set->SetID(id);
        auto category = std::make_unique<GGL::CGLAnimCategory>();
        category->name = CategoryWork;
        category->animation = workAnimation;
        set->AddCategory(std::move(category));
        return set;
    }

    // Registers a new unit type on each call, with set 1 as its normal set and set 2 for model 5,
    // and creates one unit of it. The unit answers the movement speed query with the given speed,
    // so a test fixes the speed without moving the unit.
    uint32_t AnimatedUnit(float speed) {
        const uint32_t type = DorvainType([](GGL::CGLDorvainProps& p) {
            auto anim = std::make_unique<GGL::CGLAnimationBehaviorExProps>();
            anim->behaviorClass = CGLBehaviorAnimationEx::ClassId;
            anim->animSet = 1;
            anim->extraSets.push_back({ExtraModel, 2});
            p.AddBehaviorProps(std::move(anim));
        });
        const uint32_t id = CreateUnit(type, {500, 500});
        // The speed is captured by value, since the handler is used long after this function has
        // returned.
        Dorvain(id).AddEventHandler(EGL::EventId::GetMovementSpeed, new CFunctionHandler([speed](QN::CEvent* event) {
            static_cast<EGL::CEventGetValueFloat*>(event)->SetValue(speed);
        }));
        return id;
    }
    CGLBehaviorAnimationEx& Anim(uint32_t id) {
        GGL::CDorvain& unit = Dorvain(id);
        for (size_t i = 0; i < unit.GetBehaviorCount(); ++i) {
            if (auto* anim = dynamic_cast<CGLBehaviorAnimationEx*>(unit.GetBehavior(i)))
                return *anim;
        }
        ADD_FAILURE() << "no animation behaviour on " << id;
        // ADD_FAILURE marks the test as failed but lets it run on, so a reference to something
        // that outlives the call is still needed.
        static CGLBehaviorAnimationEx none;
        return none;
    }
    // Starts an animation the way a task list does. Pass either an animation id or, with animation
    // 0, a category to be resolved.
    void Play(uint32_t id, uint32_t animation, uint32_t category = 0) {
        EGL::CGLETaskArgsAnimation task;
        task.taskType = 3;
        task.animId = animation;
        task.category = category;
        EXPECT_EQ(Dorvain(id).ExecuteTask(task), 0);
    }

    EGL::CGLEAnimPropsVector m_anims;
    std::vector<EGL::CGLEAnimProps*> m_animStore;
};

TEST_F(AnimationExTest, DurationAndWalkSpeed) {
    // No length gives the default of 10 turns. Only a movement animation is scaled by speed, so
    // Work keeps 1.0 at speed 200, and a speed of 0 gives 1.0 rather than a factor that would stop
    // the animation.
    const struct {
        uint32_t animation;
        float speed;
        int32_t duration;
        float factor;
    } rows[] = {{NoLength, 200.0f, 10, 1.0f}, {Work, 200.0f, 15, 1.0f}, {Walk, 200.0f, 12, 0.5f},
                {Walk, 400.0f, 12, 1.0f},    {Walk, 0.0f, 12, 1.0f}};
    for (const auto& row : rows) {
        // Each row needs its own unit, as the speed answer is fixed when the unit is created.
        const uint32_t id = AnimatedUnit(row.speed);
        Play(id, row.animation);
        EXPECT_EQ(Anim(id).GetAnimation(), row.animation);
        EXPECT_EQ(Anim(id).GetLength(), row.duration) << row.animation;
        EXPECT_FLOAT_EQ(Anim(id).GetSpeedFactor(), row.factor) << row.animation << " " << row.speed;
    }
}

TEST_F(AnimationExTest, CategoryPlaysFromTheSetOfTheModel) {
    const uint32_t plain = AnimatedUnit(0.0f);
    EXPECT_EQ(Anim(plain).GetAnimSet(), 1u);
    Play(plain, 0, CategoryWork);
    EXPECT_EQ(Anim(plain).GetAnimation(), Work);
    EXPECT_EQ(Anim(plain).GetCategory(), CategoryWork);
    const uint32_t extra = AnimatedUnit(0.0f);
    Dorvain(extra).SetModel(ExtraModel);
    Play(extra, 0, CategoryWork);
    EXPECT_EQ(Anim(extra).GetAnimation(), WorkHeavy);
    // Playing the category also switches the current set, from 1 to the extra set 2.
    EXPECT_EQ(Anim(extra).GetAnimSet(), 2u);
}

TEST_F(AnimationExTest, CategoryResumedAfterSuspensionIsResolvedAnew) {
    const uint32_t id = AnimatedUnit(0.0f);
    Play(id, 0, CategoryWork);
    EGL::CEventAnimation carry(EGL::EventId::PlayAnimation, Carry, 0, true);
    Dorvain(id).DispatchEvent(carry);
    EXPECT_EQ(Anim(id).GetAnimation(), Carry);
    EXPECT_TRUE(Anim(id).IsPlayingBackwards());
    // What is kept for the return is the category, not the animation it had resolved to. That is
    // what lets the model change below have an effect.
    EXPECT_EQ(Anim(id).GetAnimToRestore().animId, 0u);
    EXPECT_EQ(Anim(id).GetAnimToRestore().category, CategoryWork);
    // The model changed meanwhile: the category now plays the extra set's animation.
    Dorvain(id).SetModel(ExtraModel);
    QN::CEvent resume(EGL::EventId::EndAnimation);
    Dorvain(id).DispatchEvent(resume);
    EXPECT_EQ(Anim(id).GetAnimation(), WorkHeavy);
    // Task type 0 means that nothing is waiting to be restored, so the return used the entry up.
    EXPECT_EQ(Anim(id).GetAnimToRestore().taskType, 0u);
}

TEST_F(AnimationExTest, ConcreteAnimationIsRestoredAsItWas) {
    const uint32_t id = AnimatedUnit(0.0f);
    Play(id, Work);
    EGL::CEventAnimation carry(EGL::EventId::PlayAnimation, Carry);
    Dorvain(id).DispatchEvent(carry);
    QN::CEvent resume(EGL::EventId::EndAnimation);
    Dorvain(id).DispatchEvent(resume);
    // With an id and no category there is nothing to look up again; Work itself comes back.
    EXPECT_EQ(Anim(id).GetAnimation(), Work);
}

TEST_F(AnimationExTest, AnimSetEventSetsTheSet) {
    const uint32_t id = AnimatedUnit(0.0f);
    EGL::CEventValueInt set(GGL::UnitEvents::SetAnimSet, 2);
    Dorvain(id).DispatchEvent(set);
    EXPECT_EQ(Anim(id).GetAnimSet(), 2u);
}

TEST(GoodDependentAnim, GoodChoosesItsAnimation) {
    GGL::CGLAnimCategory category;
    category.animation = Work;
    category.goodDependentAnims.push_back({});
    category.goodDependentAnims.back().goodType = 3;
    category.goodDependentAnims.back().animation = Carry;
    EXPECT_EQ(category.GetAnimationForGood(3), Carry);
    // Good 4 has no entry of its own, so the category's general animation is used.
    EXPECT_EQ(category.GetAnimationForGood(4), Work);
}

}  // namespace
}  // namespace EntitiesTest
