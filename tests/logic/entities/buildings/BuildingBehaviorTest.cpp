/*
 * Tests how a building rises through its construction site, collapses when its health is gone,
 * reports its state, and gives its motivation effect to the player. The first fixture makes a site
 * type and a building type that refers to it; placing the building creates the site, and a serf
 * attached to the site moves the building's progress on as turns run. The second fixture adds a
 * motivation behaviour to the same building type and reuses the helpers. Tests that change the
 * props of a type do so before they create the entities that depend on the change.
 */
#include "../BuildingTestSupport.h"
#include "../GameBuildingWorld.h"

#include "logic/engine/Attachable.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/entities/AgentHandle.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/entities/buildings/AffectMotivationBehavior.h"
#include "logic/entities/buildings/BuildingBehavior.h"
#include "logic/entities/buildings/ConstructionSiteBehavior.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/events/BuildingEventIds.h"

#include <memory>
#include <vector>

// The building behaviour, the construction-site behaviour and affect motivation.
namespace EntitiesTest {

namespace {

// Adds a behaviour whose props hold only the class id, for behaviours used here without settings
// of their own.
void AddBehavior(EGL::CGLEEntityProps& props, uint32_t classId) {
    auto behavior = std::make_unique<EGL::CGLEBehaviorProps>();
    behavior->behaviorClass = classId;
    props.AddBehaviorProps(std::move(behavior));
}

class BuildingBehavior : public GameBuildings {
protected:
    void SetUp() override {
        GameBuildings::SetUp();
        // The site type comes first, because the building type below stores its id as
        // constructionSite.
        GGL::CGLBuildingProps& site = NewBuildingType(m_siteType);
        site.entityClass = GGL::CConstructionSite::ClassId;
        site.maxHealth = 100;
        AddBehavior(site, GGL::CBuildingBehavior::ClassId);
        AddBehavior(site, GGL::CConstructionSiteBehavior::ClassId);
        GGL::CGLBuildingProps& props = NewBuildingType(m_type);
        props.constructionInfo.time = 10;
        props.constructionInfo.constructionSite = m_siteType;
        props.constructionInfo.builderSlots = {{{-500.0f, 0.0f}, 0.0f}, {{500.0f, 0.0f}, 0.0f}};
        props.collapseTime = 10.0f;
        props.maxWorkers = 4;
        // This is the first behaviour the test gives the type, and the slot test looks for its
        // slot at index 0.
        AddBehavior(props, GGL::CBuildingBehavior::ClassId);
    }
    // Casts the const away so that a test can change a rule of the type. The props are shared, so
    // a change is not limited to one building.
    GGL::CGLBuildingProps& Props() { return *const_cast<GGL::CGLBuildingProps*>(GGL::GetBuildingPropsOfType(m_type)); }
    // A site with its building; the building's id in `building`.
    uint32_t Place(uint32_t& building) {
        // The call returns the site and not the building, which is reached through the site. If
        // either is missing, `building` becomes 0, so a test can tell.
        const uint32_t site = GGL::CreateBuildingEntity({3000.0f, 3000.0f}, 0.0f, m_type, 1);
        GGL::CConstructionSite* made = GGL::CConstructionSite::FromEntity(EGL::GetEntityByID(site));
        building = made && made->GetBuilding() ? made->GetBuilding()->GetID() : 0;
        return site;
    }
    uint32_t SerfAt(uint32_t site, int index) {
        // The serf does not walk to the site: it stays at its own place, such as (1300, 1000) for
        // index 1, and counts as a builder through the attachment alone.
        const uint32_t serf = Create(1, {1000.0f + 300.0f * static_cast<float>(index), 1000.0f});
        EGL::AttachEntity(&EGL::GetEntityByID(serf)->GetAttachable(), GGL::ATTACHMENT_SERF_CONSTRUCTION_SITE, site,
                          0x14002, 0);
        return serf;
    }
    static bool Alive(uint32_t id) { return EGL::GetEntityByID(id) != nullptr; }

    uint32_t m_siteType = 0;
    uint32_t m_type = 0;
};

TEST_F(BuildingBehavior, OneSerfFinishesInTimeTimesTenStepsAndTheSiteDiesInThatTurn) {
    uint32_t building = 0;
    const uint32_t site = Place(building);
    ASSERT_NE(building, 0u);
    SerfAt(site, 0);
    Ticks(1);  // state 0 -> 9
    EXPECT_EQ(Building(site).GetTaskState(), GGL::CBuildingBehavior::StandingState);
    // Counting starts after the tick that brought the site to its standing state. One serf with a
    // time of 10 adds 0.01 a turn, which gives 10 * 10 = 100 steps; the limit of 200 ends the loop
    // if the site never dies.
    int steps = 0;
    while (Alive(site) && steps < 200) {
        Ticks(1);
        ++steps;
        // The site never outlives the turn in which its building is finished.
        EXPECT_EQ(Alive(site), Building(building).GetConstructionProgress() < 1.0f) << steps;
    }
    // 100 float additions of 0.01 fall just short of 1.0: one step more may be needed.
    EXPECT_GE(steps, 100);
    EXPECT_LE(steps, 101);
    // Compared exactly: the progress has to end at 1.0 itself, although the sum of the float steps
    // may miss it.
    EXPECT_EQ(Building(building).GetConstructionProgress(), 1.0f);
    EXPECT_EQ(ScriptInt("completed"), 1);
}

TEST_F(BuildingBehavior, AnInactiveSiteOrOneWithoutSerfsGainsNothing) {
    // Each round takes away one of the two conditions: first the site is inactive but has a serf,
    // then it is active but has none.
    for (const bool active : {false, true}) {
        uint32_t building = 0;
        const uint32_t site = Place(building);
        Building(site).isActive = active;
        if (!active)
            SerfAt(site, 1);
        Ticks(20);
        EXPECT_TRUE(Alive(site)) << active;
        EXPECT_EQ(Building(building).GetConstructionProgress(), 0.0f) << active;
        // The next round places its site at the same position, so this one has to go first.
        Building(site).Kill(false);
    }
}

TEST_F(BuildingBehavior, ACollapseTakesCollapseTimeTimesProgress) {
    struct Row {
        float collapseTime;
        float progress;
        int turns;
    };
    // The turns are collapseTime * progress * 10 and at least one: 10 * 0.5 * 10 gives 50, while
    // 0.05 * 1 * 10 gives half a turn, which still takes a whole one.
    const Row rows[] = {{10.0f, 1.0f, 100}, {10.0f, 0.5f, 50}, {0.1f, 1.0f, 1}, {0.05f, 1.0f, 1}};
    for (const Row& row : rows) {
        Props().collapseTime = row.collapseTime;
        const uint32_t id = Create(m_type, {3000.0f, 3000.0f});
        GGL::CBuilding& b = Building(id);
        Ticks(1);
        b.SetConstructionProgress(row.progress);
        // Damage equal to the health left brings it to zero. The collapse state is checked before
        // any further tick, so it must be entered within this call.
        b.Hurt(b.GetHealth());
        EXPECT_EQ(b.GetTaskState(), GGL::CBuildingBehavior::CollapseState);
        int turns = 0;
        while (Alive(id) && turns < 1000) {
            Ticks(1);
            ++turns;
        }
        // Float steps of 0.1 / CollapseTime may need one turn more.
        EXPECT_GE(turns, row.turns) << row.collapseTime << " " << row.progress;
        EXPECT_LE(turns, row.turns + 1) << row.collapseTime << " " << row.progress;
    }
}

TEST_F(BuildingBehavior, DestroyingABuildingUnderConstructionRemovesItsSiteAtOnce) {
    uint32_t building = 0;
    const uint32_t site = Place(building);
    Ticks(3);
    // No tick runs between the kill and the check, so the site has to be removed within Kill
    // itself.
    Building(building).Kill(false);
    EXPECT_FALSE(Alive(site));
}

TEST_F(BuildingBehavior, TheSlotReportsTheBuildingAndZerosForOtherEntities) {
    uint32_t building = 0;
    const uint32_t site = Place(building);
    SerfAt(site, 0);
    // One turn to reach the standing state and ten of work by one serf make 10 * 0.01 = 0.1
    // progress.
    Ticks(11);
    GGL::CBuilding& b = Building(building);
    auto* slot = dynamic_cast<GGL::CBuildingBehavior::CSlotBuilding*>(b.GetBehaviorSlot(0));
    ASSERT_NE(slot, nullptr);
    GGL::SSlotArgsBuilding args;
    slot->GetArgs(&args);
    EXPECT_FLOAT_EQ(args.constructionProgress, 0.1f);
    EXPECT_EQ(args.workersEmployed, 0);
    EXPECT_EQ(args.workplaces, 4);
    EXPECT_FLOAT_EQ(args.healthFraction, 1.0f);
    EXPECT_EQ(args.destroyed, 0);
    EXPECT_EQ(args.beingWorkedOn, 1);

    uint32_t unitType = UnitType();
    // The behaviour goes into the unit type before the unit is created, so that the unit is made
    // with a slot although it is no building.
    AddBehavior(*const_cast<EGL::CGLEEntityProps*>(EGL::GetEntityTypeProps(unitType)), GGL::CBuildingBehavior::ClassId);
    EGL::CGLEEntity* unit = EGL::GetEntityByID(Create(unitType, {1000.0f, 4000.0f}));
    auto* unitSlot = dynamic_cast<GGL::CBuildingBehavior::CSlotBuilding*>(unit->GetBehaviorSlot(0));
    ASSERT_NE(unitSlot, nullptr);
    GGL::SSlotArgsBuilding zeros;
    // A value other than zero beforehand shows that GetArgs writes the zero itself and does not
    // merely leave the field as it was.
    zeros.workplaces = 7;
    unitSlot->GetArgs(&zeros);
    EXPECT_EQ(zeros.workplaces, 0);
    EXPECT_EQ(zeros.constructionProgress, 0.0f);
    EXPECT_EQ(zeros.beingWorkedOn, 0);
}

TEST_F(BuildingBehavior, BuildersAndWorkersLeaving) {
    uint32_t building = 0;
    Place(building);
    GGL::CBuilding& b = Building(building);
    // The slots map a slot index to a builder's id, and no real entities are needed for it. The
    // event names 77, so slot 1 must be found by its value and erased while slot 0 keeps 78.
    b.slots.slots[1] = 77;
    b.slots.slots[0] = 78;
    EGL::CEvent1Entity left(0x14002, 77);
    b.DispatchEvent(left);
    EXPECT_EQ(b.slots.slots.count(1), 0u);
    EXPECT_EQ(b.slots.slots.count(0), 1u);

    int removed = 0;
    b.AddEventHandler(GGL::BuildingEvents::WorkerRemoved, new CEventCounter(removed));
    EGL::CEvent1Entity worker(0x17006, 5);
    b.DispatchEvent(worker);
    EXPECT_EQ(removed, 1);
}

TEST_F(BuildingBehavior, BuildingsRegisterWithTheComputerPlayersWhileTheyRun) {
    // Notes a registration as the positive id and a removal as the negative one, so a single list
    // shows both and their order. With skip set it refuses the entity and notes nothing.
    struct CRegistry final : GAI::IAgentRegistry {
        void RegisterAgent(uint32_t id, int32_t) override { log.push_back(static_cast<int>(id)); }
        void UnregisterAgent(uint32_t id) override { log.push_back(-static_cast<int>(id)); }
        bool RegisterStaticEntity(uint32_t id, int32_t player) override {
            if (skip)
                return false;
            RegisterAgent(id, player);
            return true;
        }
        std::vector<int> log;
        bool skip = false;
    } registry;
    const uint32_t without = Create(m_type, {3000.0f, 3000.0f});
    GAI::SetAgentRegistry(&registry);
    const uint32_t with = Create(m_type, {6000.0f, 3000.0f});
    registry.skip = true;
    const uint32_t skipped = Create(m_type, {3000.0f, 6000.0f});
    // All three die while the registry is set, but only the one it accepted may sign off. The
    // first was made before there was a registry and the third was refused, so neither may leave a
    // negative id.
    for (uint32_t id : {without, with, skipped})
        Building(id).Kill(false);
    // The registry is a local variable, so the global pointer is cleared before it goes out of
    // scope.
    GAI::SetAgentRegistry(nullptr);
    EXPECT_EQ(registry.log, (std::vector<int>{static_cast<int>(with), -static_cast<int>(with)}));
}

class AffectMotivation : public BuildingBehavior {
protected:
    void SetUp() override {
        BuildingBehavior::SetUp();
        auto affect = std::make_unique<GGL::CAffectMotivationBehaviorProps>();
        affect->behaviorClass = GGL::CAffectMotivationBehavior::ClassId;
        affect->motivationEffect = 0.25f;
        Props().AddBehaviorProps(std::move(affect));
        auto& rules = *const_cast<GGL::CLogicProperties*>(GGL::GetLogicProperties());
        rules.motivationAbsoluteMaxMotivation = 3.0f;
        rules.constructionSiteHealthFactor = 0.5f;
        // With the effect of 0.25, a finished building lifts this to 1.25, and its end brings it
        // back to 1.0.
        Player(1).currentMaxMotivation = 1.0f;
    }
    // Asks the building by event, and the answer comes back in the query itself. An unfinished
    // building answers 0, a finished one 0.25.
    float Effect(uint32_t id) {
        EGL::CEventGetValueFloat query(GGL::BuildingEvents::MotivationEffect);
        EGL::GetEntityByID(id)->DispatchEvent(query);
        return query.GetValue();
    }
};

TEST_F(AffectMotivation, AppliedOnceWhenFinishedAndTakenBackWithTheBuilding) {
    const uint32_t id = Create(m_type, {3000.0f, 3000.0f});
    // No tick has run, so the effect is already counted when Create returns.
    EXPECT_FLOAT_EQ(Player(1).currentMaxMotivation, 1.25f);
    EXPECT_FLOAT_EQ(Effect(id), 0.25f);
    // Either event would raise the maximum again, to 1.5, if the behaviour did not keep track of
    // having applied its effect.
    for (uint32_t again : {GGL::BuildingEvents::ApplyMotivationAgain, GGL::BuildingEvents::ConstructionComplete}) {
        QN::CEvent event(again);
        Building(id).DispatchEvent(event);
    }
    EXPECT_FLOAT_EQ(Player(1).currentMaxMotivation, 1.25f);
    Building(id).Kill(false);
    EXPECT_FLOAT_EQ(Player(1).currentMaxMotivation, 1.0f);
}

TEST_F(AffectMotivation, ABuildingDestroyedBeforeItIsFinishedChangesNothing) {
    uint32_t building = 0;
    const uint32_t site = Place(building);
    SerfAt(site, 0);
    // One turn to start and 29 of work leave the progress near 0.29, so the building is far from
    // finished and has applied nothing.
    Ticks(30);
    EXPECT_FLOAT_EQ(Effect(building), 0.0f);
    Building(building).Hurt(100000);
    // Even from full progress a collapse with a collapseTime of 10 takes about 100 turns, so 200
    // are enough for this one.
    Ticks(200);
    EXPECT_FALSE(Alive(building));
    EXPECT_FLOAT_EQ(Player(1).currentMaxMotivation, 1.0f);
}

TEST_F(AffectMotivation, NoPlayerNoChange) {
    // The last argument is the player, here 0 for none. The building still reports its effect, but
    // neither its making nor its end may touch player 1.
    const uint32_t id = Create(m_type, {3000.0f, 3000.0f}, 0, 0);
    EXPECT_FLOAT_EQ(Effect(id), 0.25f);
    Building(id).Kill(false);
    EXPECT_FLOAT_EQ(Player(1).currentMaxMotivation, 1.0f);
}

}  // namespace

}  // namespace EntitiesTest
