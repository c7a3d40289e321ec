/*
 * Puts units with a death behaviour into a small game world and checks what follows when their
 * health runs out: the posted death, the task list that runs, and the effect and rubble it leaves.
 * It also checks the fades published by a second behaviour. The fixture writes the task lists to a
 * temporary folder, points the engine's global tables at its own id managers and builds the world
 * on top of them. Turn-by-turn traces with checksums are compared between two runs to cover
 * saving, loading and repeatability.
 */
#include "core/ClassFactory.h"
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "core/TypeHandler.h"
#include "logic/engine/Behavior.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/Effect.h"
#include "logic/engine/EffectProps.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/TaskArgs.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/nature/AlphaBlendingBehavior.h"
#include "logic/entities/nature/BehaviorDying.h"
#include "logic/game/AlphaBlendingEvent.h"
#include "logic/interfaces/BehaviorSlot.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"
#include "script/LuaState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace NatureTest {

// TASK_WAIT for the tests: the thousandths in whole turns of task state 5, saved.
class CWaitBehavior : public EGL::CGLEBehavior {
public:
    static constexpr uint32_t ClassId = 0x7E57D1E5;
    static constexpr int WaitState = 5;
    uint32_t GetClassIdentifier() const override { return ClassId; }
    // Ties task 7 to OnWait and the wait state to OnState. One wait needs both: the task sets the
    // count and enters the state, and the state handler counts down turn by turn.
    void AddHandlers(uint32_t id) override {
        CGLEBehavior::AddHandlers(id);
        GetEntity()->AddTaskHandler(
            7, new EGL::TTaskHandler<7, EGL::CGLETaskArgsThousandths, CWaitBehavior>(this, &CWaitBehavior::OnWait));
        GetEntity()->AddStateHandler(WaitState, new EGL::TStateHandler<CWaitBehavior>(this, &CWaitBehavior::OnState));
    }
    // Chains the base class's fields before its own, so a save holds both. Without TurnsLeft a
    // unit loaded in the middle of a wait would start from 0 and end the wait on its next turn.
    static const QN::CFieldInfo* GetFieldTable() {
        using QN::CFieldInfo;
        static const CFieldInfo table[] = {
            CFieldInfo::BaseClass(sizeof(EGL::CGLEBehavior), EGL::CGLEBehavior::GetFieldTable()),
            CFieldInfo::Member("TurnsLeft", QN_FIELD_OFFSET(CWaitBehavior, turnsLeft), 4, &QN::IntFieldHandler),
            CFieldInfo::End(),
        };
        return table;
    }
    int32_t turnsLeft = 0;

private:
    // Integer division gives one turn for each full 100 thousandths: 1200 becomes 12 turns and 500
    // becomes 5, while a remainder below 100 is dropped.
    int OnWait(EGL::CGLETaskArgsThousandths* task) {
        turnsLeft = task->thousandths / 100;
        GetEntity()->SetTaskState(WaitState);
        return 1;
    }
    // Counts first and tests after, so a wait of 12 answers -1 eleven times and -2 on the twelfth
    // call, which ends the wait. A count of 0 drops to -1 and answers -2 at once.
    int OnState(int) { return --turnsLeft > 0 ? -1 : -2; }
};

}  // namespace NatureTest

QN_REGISTER_CLASS(NatureTest::CWaitBehavior);

namespace NatureTest {
namespace {

// Holds no wait, so a unit can finish the whole list within the hit that kills it. The unknown
// effect name stands first, so the smoke, the rubble and the deletion show that the list goes on
// past a task that spawns nothing.
constexpr const char* FastList = R"(<?xml version="1.0" encoding="utf-8"?>
<CGLETaskList>
    <Task classname="EGL::CTaskArgsEffectType">
        <TaskType>TASK_SPAWN_PLAYER_EFFECT</TaskType>
        <EffectType>FX_Unknown</EffectType>
    </Task>
    <Task classname="EGL::CTaskArgsEffectType">
        <TaskType>TASK_SPAWN_PLAYER_EFFECT</TaskType>
        <EffectType>FX_Smoke</EffectType>
    </Task>
    <Task classname="EGL::CGLETaskArgsEntityTypeAndPos">
        <TaskType>TASK_CREATE_ENTITY</TaskType>
        <EntityType>XD_Rubble</EntityType>
        <Position><X>100</X><Y>-50</Y></Position>
    </Task>
    <Task classname="EGL::CGLETaskArgs">
        <TaskType>TASK_DELETE_SELF</TaskType>
    </Task>
</CGLETaskList>
)";

// Waits 12 turns between the smoke and the rubble and 5 more before the deletion, 17 in all. The
// tick counts in the tests rest on these two numbers and have to change with them.
constexpr const char* SlowList = R"(<?xml version="1.0" encoding="utf-8"?>
<CGLETaskList>
    <Task classname="EGL::CTaskArgsEffectType">
        <TaskType>TASK_SPAWN_PLAYER_EFFECT</TaskType>
        <EffectType>FX_Smoke</EffectType>
    </Task>
    <Task classname="EGL::CGLETaskArgsThousandths">
        <TaskType>TASK_WAIT</TaskType>
        <Thousandths>1200</Thousandths>
    </Task>
    <Task classname="EGL::CGLETaskArgsEntityTypeAndPos">
        <TaskType>TASK_CREATE_ENTITY</TaskType>
        <EntityType>XD_Rubble</EntityType>
        <Position><X>0</X><Y>200</Y></Position>
    </Task>
    <Task classname="EGL::CGLETaskArgsThousandths">
        <TaskType>TASK_WAIT</TaskType>
        <Thousandths>500</Thousandths>
    </Task>
    <Task classname="EGL::CGLETaskArgs">
        <TaskType>TASK_DELETE_SELF</TaskType>
    </Task>
</CGLETaskList>
)";

// Notes the ids of the entities whose death is posted, and whether each was still there then.
class CDeathLog : public QN::IPostEvent {
public:
    void PostEvent(const QN::CEvent& event) override {
        // The cast below is unchecked, so other event types must leave here first.
        if (event.GetEventType() != GGL::FeedbackEvents::EntityRemoved)
            return;
        const auto& died = static_cast<const EGL::CNetEventEntityID&>(event);
        ids.push_back(died.entityId);
        // Looked up inside the callback, because afterwards the entity may be gone. A missing
        // entity and one in a state other than StateDying both note false.
        const EGL::CGLEEntity* entity = EGL::GetEntityByID(died.entityId);
        presentWhenPosted.push_back(entity != nullptr && entity->GetEntityState() == EGL::CGLEEntity::StateDying);
    }
    std::vector<uint32_t> ids;
    std::vector<bool> presentWhenPosted;
};

// Units that die at once ("PU_Quick"), by the fast or the slow list, that
// fade ("PU_Fading"), and the rubble; the effect type "FX_Smoke" (an unknown
// name reads as type 0); the two task lists read from a folder of the test.
class NatureWorld : public testing::Test {
protected:
    // The order matters: files and id tables come first, then the types that look names up in
    // them, then the script state and the world that takes it, and the death listener last.
    void SetUp() override {
        m_dir.WriteFile("Data/Config/TaskLists/TL_TEST_DIE.xml", FastList);
        m_dir.WriteFile("Data/Config/TaskLists/TL_TEST_DIE_SLOW.xml", SlowList);
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});
        m_types.reset(QN::CIDManagerEx::Create());
        m_effectTypes.reset(QN::CIDManagerEx::Create());
        m_taskLists.reset(QN::CIDManagerEx::Create());
        m_taskLists->AddID("TL_TEST_DIE", 1);
        m_taskLists->AddID("TL_TEST_DIE_SLOW", 2);
        // The engine reaches these tables globally, but the managers belong to the fixture, so
        // TearDown has to take the pointers out again before the managers go.
        EGL::SetIDTable(EGL::EIDTable::TaskLists, m_taskLists.get());
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types.get());
        EGL::SetIDTable(EGL::EIDTable::EffectTypes, m_effectTypes.get());
        m_effectTypes->AddID("FX_Smoke", 2);
        auto smoke = std::make_unique<EGL::CGLEEffectProps>();
        smoke->duration = 5.0f;
        m_effects.SetProps(2, std::move(smoke));
        m_effects.ComputeDurationTurns();
        m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types.get(), nullptr);
        // The types before the task lists, which name them.
        AddType("PU_Quick", nullptr);
        AddType("PU_Fast", "TL_TEST_DIE");
        AddType("PU_Slow", "TL_TEST_DIE_SLOW");
        AddType("XD_Rubble", nullptr, false);
        AddType("PU_Fading", nullptr, false, true);
        m_script = EScr::CreateLuaState(nullptr, false);
        MakeWorld();
        // Done here and not in MakeWorld, because the tests that load a game fill the new world by
        // Load instead.
        m_world->NewMap(64, 64);
        EGL::CGlobalEventPoster::GetInstance().AddListener(&m_deaths);
    }
    // Undoes SetUp far enough that SetUp can run again in the same test. The world goes before the
    // script state it was given, and the global tables are cleared while their managers still
    // exist. The entries in m_deaths stay.
    void TearDown() override {
        EGL::CGlobalEventPoster::GetInstance().RemoveListener(&m_deaths);
        EGL::IGLEGameLogic::Release(m_world);
        EScr::CloseLuaState(m_script);
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
        EGL::SetIDTable(EGL::EIDTable::EffectTypes, nullptr);
        EGL::SetIDTable(EGL::EIDTable::TaskLists, nullptr);
        QN::CFileSystemMgr::DestroyInstance();
    }
    // Builds a world without a map from the props, effects and script state held by the fixture.
    // The load tests call it again after releasing the old world, so both worlds know the same
    // types under the same ids.
    void MakeWorld() {
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = m_props.get();
        params.effectsProps = &m_effects;
        params.logicScriptState = m_script;
        m_world = EGL::CGLEGameLogic::Create(params);
        ASSERT_NE(m_world, nullptr);
        m_world->GetTaskListMgr().LoadAll();
    }
    // The flags choose the behaviours: dies adds the death and the wait, which the slow list needs
    // together, and fades adds the alpha blending. With both false, as for the rubble, none is
    // added. Each type gets 50 health, so hits of 20 and 30 add up to a death.
    void AddType(const char* name, const char* dyingList, bool dies = true, bool fades = false) {
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->maxHealth = 50;
        if (dies) {
            auto dying = std::make_unique<GGL::CGLBehaviorPropsDying>();
            dying->behaviorClass = GGL::CGLBehaviorDying::ClassId;
            dying->dyingTaskList = dyingList ? m_taskLists->GetIDByName(dyingList) : 0;
            // A misspelt list name would give 0 and quietly turn the type into one without a list,
            // so a given name must have an id.
            EXPECT_TRUE(!dyingList || dying->dyingTaskList != 0) << dyingList;
            props->AddBehaviorProps(std::move(dying));
            auto wait = std::make_unique<EGL::CGLEBehaviorProps>();
            wait->behaviorClass = CWaitBehavior::ClassId;
            props->AddBehaviorProps(std::move(wait));
        }
        if (fades) {
            auto fade = std::make_unique<EGL::CGLEBehaviorProps>();
            fade->behaviorClass = GGL::CAlphaBlendingBehavior::ClassId;
            props->AddBehaviorProps(std::move(fade));
        }
        m_props->SetProps(m_types->AddID(name, 0), std::move(props));
    }
    uint32_t Create(const char* type, EGL::C2DVector at, float orientation = 0.0f, int player = 3) {
        EGL::CGLEEntityCreator creator;
        creator.type = m_types->GetIDByName(type);
        creator.position = at;
        creator.orientation = orientation;
        creator.playerId = player;
        return m_world->CreateEntity(creator, true);
    }
    EGL::CGLEEntity* Entity(uint32_t id) { return EGL::GetEntityByID(id); }
    // The live entities of a type, in id order.
    std::vector<EGL::CGLEEntity*> OfType(const char* name) {
        std::vector<EGL::CGLEEntity*> found;
        const uint32_t type = m_types->GetIDByName(name);
        // An id is put together from a serial in the upper half and a slot in the lower 16 bits:
        // slot 5 with serial 2 is 131077. Serials 1 to 3 are tried, so an entity with a higher one
        // is not found.
        for (uint32_t id = 1; id < 0x10000; ++id) {
            for (uint32_t serial = 1; serial < 4; ++serial) {
                EGL::CGLEEntity* entity = EGL::GetEntityByID((serial << 16) | id);
                if (entity && entity->GetType() == type)
                    found.push_back(entity);
            }
        }
        return found;
    }
    std::vector<const EGL::CEffect*> Effects() {
        std::vector<const EGL::CEffect*> found;
        EGL::CGLEEffectIterator all;
        while (all.Next())
            found.push_back(EGL::GetEffectByIDChecked(all.Current()));
        return found;
    }
    // Ten turns make a second of game time: 37 turns give the time stamp 3.7 in the fade test.
    void Ticks(int turns) {
        for (int i = 0; i < turns; ++i)
            m_world->Tick(nullptr);
    }
    uint32_t Checksum() {
        uint32_t checksum = 0;
        m_world->ComputeChecksum(checksum);
        return checksum;
    }

    QNTest::TempDir m_dir;
    QN::TReleasePtr<QN::CIDManagerEx> m_types;
    QN::TReleasePtr<QN::CIDManagerEx> m_effectTypes;
    QN::TReleasePtr<QN::CIDManagerEx> m_taskLists;
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    EGL::CGLEEffectsProps m_effects;
    CDeathLog m_deaths;
    EScr::CLuaState* m_script = nullptr;
    EGL::CGLEGameLogic* m_world = nullptr;
};

TEST_F(NatureWorld, WithoutAListTheEntityIsKilledInTheSameEventAfterTheDeathWasPosted) {
    const uint32_t id = Create("PU_Quick", {1000.0f, 1000.0f});
    // 80 against 50 health. No tick follows before the checks, so the posting and the removal both
    // have to happen inside Hurt.
    EXPECT_TRUE(Entity(id)->Hurt(80));
    EXPECT_EQ(Entity(id), nullptr);
    ASSERT_EQ(m_deaths.ids, std::vector<uint32_t>{id});
    EXPECT_TRUE(m_deaths.presentWhenPosted[0]);
}

TEST_F(NatureWorld, FastListLeavesThePlayersEffectAndRubbleInWorldAxes) {
    const uint32_t id = Create("PU_Fast", {1000.0f, 2000.0f}, 1.5f, 3);
    EXPECT_TRUE(Entity(id)->Hurt(50));
    // The list runs to its end in the same event: effect type 0 spawns nothing and the list goes on.
    EXPECT_EQ(Entity(id), nullptr);
    ASSERT_EQ(m_deaths.ids, std::vector<uint32_t>{id});
    const std::vector<const EGL::CEffect*> effects = Effects();
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0]->GetType(), 2u);
    EXPECT_EQ(effects[0]->GetPlayer(), 3);
    EXPECT_FLOAT_EQ(effects[0]->GetPosition().x, 1000.0f);
    EXPECT_FLOAT_EQ(effects[0]->GetPosition().y, 2000.0f);
    const std::vector<EGL::CGLEEntity*> rubble = OfType("XD_Rubble");
    ASSERT_EQ(rubble.size(), 1u);
    // The task's offset is added as it stands: 1000 + 100 here and 2000 - 50 below. For a unit
    // turned by 1.5 a rotated offset would land elsewhere; only the orientation itself is handed
    // on.
    EXPECT_FLOAT_EQ(rubble[0]->GetPosition().x, 1100.0f);
    EXPECT_FLOAT_EQ(rubble[0]->GetPosition().y, 1950.0f);
    EXPECT_FLOAT_EQ(rubble[0]->GetOrientation(), 1.5f);
    EXPECT_EQ(rubble[0]->GetPlayer(), 0);
}

TEST_F(NatureWorld, DyingEntityIsMarkedWhileItsListRuns) {
    const uint32_t id = Create("PU_Slow", {1000.0f, 1000.0f});
    Entity(id)->Hurt(20);
    EXPECT_EQ(Entity(id)->GetEntityState(), EGL::CGLEEntity::StateDefault);
    Entity(id)->Hurt(30);
    ASSERT_NE(Entity(id), nullptr);
    EXPECT_EQ(Entity(id)->GetHealth(), 0);
    EXPECT_EQ(Entity(id)->GetEntityState(), EGL::CGLEEntity::StateDying);
    EXPECT_EQ(Entity(id)->GetTaskListID(), m_world->GetTaskListMgr().GetTaskListID("TL_TEST_DIE_SLOW"));
    EXPECT_EQ(Effects().size(), 1u);
    // The first wait lasts 1200 / 100 = 12 turns and the second 500 / 100 = 5, so the 8 turns
    // further down leave a margin of three.
    Ticks(12);
    EXPECT_EQ(OfType("XD_Rubble").size(), 1u);
    ASSERT_NE(Entity(id), nullptr);
    Ticks(8);
    EXPECT_EQ(Entity(id), nullptr);
}

// Units dying one after another by the slow list: per turn who lives, the
// rubble, the effects and the checksum.
std::vector<int64_t> DeathTrace(NatureWorld& world, EGL::CGLEGameLogic*& engine, const std::vector<uint32_t>& units,
                                int from, int to, const std::function<std::vector<EGL::CGLEEntity*>()>& rubble,
                                const std::function<size_t()>& effects) {
    std::vector<int64_t> trace;
    for (int turn = from; turn < to; ++turn) {
        // Hits one unit every fourth turn: units[0] on turn 0, units[1] on turn 4 and so on until
        // the list is used up. The caller's turn numbers run on, so a trace that starts at 10
        // continues with units[3] on turn 12.
        if (turn % 4 == 0 && static_cast<size_t>(turn / 4) < units.size()) {
            if (EGL::CGLEEntity* unit = EGL::GetEntityByID(units[static_cast<size_t>(turn / 4)]))
                unit->Hurt(100);
        }
        engine->Tick(nullptr);
        for (uint32_t id : units) {
            const EGL::CGLEEntity* unit = EGL::GetEntityByID(id);
            // State and task index share one number: state 5 at index 2 becomes 5002. A unit that
            // is gone gives -1.
            trace.push_back(unit ? unit->GetTaskState() * 1000 + static_cast<int64_t>(unit->GetTaskIndex()) : -1);
        }
        trace.push_back(static_cast<int64_t>(rubble().size()));
        trace.push_back(static_cast<int64_t>(effects()));
        uint32_t checksum = 0;
        engine->ComputeChecksum(checksum);
        trace.push_back(checksum);
    }
    (void)world;
    return trace;
}

TEST_F(NatureWorld, DyingListsSavedMidwayFinishOnTheSameTurn) {
    std::vector<uint32_t> units;
    for (int i = 0; i < 5; ++i)
        units.push_back(Create("PU_Slow", {800.0f + 250.0f * static_cast<float>(i), 900.0f}));
    const auto rubble = [this] { return OfType("XD_Rubble"); };
    const auto effects = [this] { return Effects().size(); };
    DeathTrace(*this, m_world, units, 0, 10, rubble, effects);
    // Guards the premise of the test: units[1], hit on turn 4, has had 6 of its 12 waiting turns
    // by now, so the save holds a half-finished wait.
    ASSERT_NE(EGL::GetEntityByID(units[1]), nullptr);
    ASSERT_EQ(EGL::GetEntityByID(units[1])->GetEntityState(), EGL::CGLEEntity::StateDying);
    const std::string folder = (m_dir.Path() / "Save").string();
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(m_world->Save(folder.c_str()));
    // The last hit falls on turn 16 and its list needs 17 turns, so all five units are gone well
    // before turn 50.
    const std::vector<int64_t> straight = DeathTrace(*this, m_world, units, 10, 50, rubble, effects);
    for (uint32_t id : units)
        EXPECT_EQ(EGL::GetEntityByID(id), nullptr);
    EGL::IGLEGameLogic::Release(m_world);
    MakeWorld();
    ASSERT_TRUE(m_world->Load(folder.c_str()));
    m_world->GetEntityManager().AttachAllBehaviors();
    // The unit ids from before the save are used again, so loading must keep the ids as well as
    // the waits in progress.
    EXPECT_EQ(DeathTrace(*this, m_world, units, 10, 50, rubble, effects), straight);
}

TEST_F(NatureWorld, SameDeathsTwiceGiveTheSameTrace) {
    std::vector<int64_t> traces[2];
    for (auto& trace : traces) {
        // GoogleTest has already called SetUp for the first round, so only the second one rebuilds
        // the fixture by hand. The framework's own TearDown then matches this second SetUp.
        if (&trace != &traces[0]) {
            TearDown();
            SetUp();
        }
        std::vector<uint32_t> units;
        for (int i = 0; i < 4; ++i)
            units.push_back(Create(i % 2 ? "PU_Slow" : "PU_Fast", {900.0f + 300.0f * static_cast<float>(i), 700.0f}));
        trace = DeathTrace(*this, m_world, units, 0, 40, [this] { return OfType("XD_Rubble"); },
                           [this] { return Effects().size(); });
    }
    EXPECT_EQ(traces[0], traces[1]);
}

GGL::SSlotArgsAlphaBlending Published(EGL::CGLEEntity& entity) {
    GGL::SSlotArgsAlphaBlending args;
    // Searches the behaviours for the alpha blending one and reads its slot by the index that
    // behaviour gives. An entity without it yields the args as default constructed.
    for (size_t i = 0; i < entity.GetBehaviorCount(); ++i) {
        if (auto* fade = dynamic_cast<GGL::CAlphaBlendingBehavior*>(entity.GetBehavior(i))) {
            auto* slot = dynamic_cast<GGL::IAlphaBlendingSlot*>(
                entity.GetBehaviorSlot(fade->GetSlotIndex()));
            EXPECT_NE(slot, nullptr);
            if (slot)
                slot->GetArgs(&args);
        }
    }
    return args;
}

TEST_F(NatureWorld, AlphaBlendingPublishesTheFades) {
    const uint32_t id = Create("PU_Fading", {1000.0f, 1000.0f});
    GGL::SSlotArgsAlphaBlending fresh = Published(*Entity(id));
    EXPECT_EQ(fresh.startAlpha, 0);
    EXPECT_EQ(fresh.targetAlpha, 254);
    EXPECT_EQ(fresh.blendingTime, -1.0f);
    EXPECT_EQ(fresh.startTimeStamp, 0.0f);
    Ticks(37);
    GGL::CEventStartAlphaBlending out(0, 2.5f);
    // No turn passes between the two events, so both fades begin on turn 37 and the second
    // replaces the first: a blending time of 1.0 instead of 2.5.
    Entity(id)->DispatchEvent(out);
    GGL::CEventStartAlphaBlending half(127, 1.0f);
    Entity(id)->DispatchEvent(half);
    const GGL::SSlotArgsAlphaBlending args = Published(*Entity(id));
    EXPECT_EQ(args.startAlpha, 0);  // the first fade's target, not the opacity reached
    EXPECT_EQ(args.targetAlpha, 127);
    EXPECT_FLOAT_EQ(args.blendingTime, 1.0f);
    EXPECT_FLOAT_EQ(args.startTimeStamp, 3.7f);
    // Saved with the entity.
    const std::string folder = (m_dir.Path() / "Fade").string();
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(m_world->Save(folder.c_str()));
    EGL::IGLEGameLogic::Release(m_world);
    MakeWorld();
    ASSERT_TRUE(m_world->Load(folder.c_str()));
    m_world->GetEntityManager().AttachAllBehaviors();
    const GGL::SSlotArgsAlphaBlending loaded = Published(*Entity(id));
    EXPECT_EQ(loaded.startAlpha, 0);
    EXPECT_EQ(loaded.targetAlpha, 127);
    EXPECT_FLOAT_EQ(loaded.startTimeStamp, 3.7f);
}

}  // namespace
}  // namespace NatureTest
