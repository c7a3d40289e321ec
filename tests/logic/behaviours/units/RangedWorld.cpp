/*
 * Sets up a small world for tests of ranged hero abilities: a map with a walled-off box, task
 * lists, four diplomatic cases and the entity types. The constructor works in order of dependence:
 * categories and task lists come first because the types store their ids, and the lookout and
 * torch types come before the hero that names them. The free helpers work on any entity through
 * events, while the member functions count what is in the world. Tests may change a type's props
 * through PropsOf, and the numbers set here are the ones their expected results are worked out
 * from.
 */
#include "logic/behaviours/units/RangedWorld.h"

#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/behaviours/battle/BattleBehaviorProps.h"
#include "logic/behaviours/heroes/CamouflageBehavior.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/behaviours/units/AbilityScoutBinocular.h"
#include "logic/behaviours/units/BehaviorWalkCommand.h"
#include "logic/behaviours/units/MotivateWorkersAbility.h"
#include "logic/behaviours/units/PointToResourceBehavior.h"
#include "logic/behaviours/units/RangedEffectAbility.h"
#include "logic/behaviours/units/ShurikenAbility.h"
#include "logic/behaviours/units/SniperAbility.h"
#include "logic/behaviours/units/SummonedBehavior.h"
#include "logic/behaviours/units/TorchBehavior.h"
#include "logic/behaviours/units/TorchPlacerBehavior.h"
#include "logic/engine/EffectStore.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/engine/TaskArgs.h"
#include "logic/engine/TaskList.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/movement/MovementKinds.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/HeroAbilityEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/world/TestTypes.h"

#include "logic/behaviours/UnitPropsSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace RangedTest {

namespace {

// A 40 by 40 map with a wall around its edge and a closed square box from 14 to 38 in both
// directions. The box has no gap, so its inside is a sector of its own: a unit there can be near
// enough for an ability and still be out of reach.
const std::vector<std::string> Map = [] {
    std::vector<std::string> rows(40, "#" + std::string(38, '.') + "#");
    rows.front() = rows.back() = std::string(40, '#');
    for (int i = 14; i <= 38; ++i) {
        rows[14][i] = rows[38][i] = '#';
        rows[i][14] = rows[i][38] = '#';
    }
    return rows;
}();

// Every name here is given its tasks in MakeTaskLists, and the types look the ids up by the same
// names, so a new list has to be added in both places.
const std::vector<std::string> ListNames = {"TL_WALK",    "TL_SNIPE", "TL_SHURIKEN", "TL_MOTIVATE",
                                            "TL_EXPLORE", "TL_TORCH", "TL_POINT"};

using BehavioursTest::AddList;
using BehavioursTest::AddMovement;
using BehavioursTest::Behavior;
using BehavioursTest::PersonProps;

// Props for things that are not persons: 100 health, and an access category that the caller
// chooses.
std::unique_ptr<EGL::CGLEEntityProps> ObjectProps(int32_t accessCategory) {
    auto props = EntitiesTest::TestObjectProps();
    props->accessCategory = accessCategory;
    props->maxHealth = 100;
    return props;
}

// Gives one hero all seven abilities. Each recharges in 60 seconds, which is why tests read a
// charge of 60 as unused and 0 as just used. The list names must be known to the manager by now,
// and lookout and torch must be ids of types already added.
void AddAbilities(EGL::CGLEEntityProps& hero, EGL::CGLETaskListMgr& lists, uint32_t lookout, uint32_t torch) {
    auto sniper = Behavior<GGL::CSniperAbilityProps>(GGL::CSniperAbility::ClassId);
    sniper->rechargeTimeSeconds = 60;
    sniper->taskList = lists.GetTaskListID("TL_SNIPE");
    sniper->range = 2000.0f;
    // A quarter of the target's 1000 health makes a hit of 250.
    sniper->damageFactor = 0.25f;
    hero.AddBehaviorProps(std::move(sniper));

    auto shuriken = Behavior<GGL::CShurikenAbilityProps>(GGL::CShurikenAbility::ClassId);
    shuriken->rechargeTimeSeconds = 60;
    shuriken->taskList = lists.GetTaskListID("TL_SHURIKEN");
    shuriken->range = 1500.0f;
    shuriken->maxArcDegree = 30.0f;
    shuriken->numberShuriken = 3;
    shuriken->damageAmount = 10;
    hero.AddBehaviorProps(std::move(shuriken));

    auto aura = Behavior<GGL::CRangedEffectAbilityProps>(GGL::CRangedEffectAbility::ClassId);
    aura->rechargeTimeSeconds = 60;
    // Own and friendly units are let in; neutral and hostile ones are not named, so they stay out.
    aura->affectsOwn = true;
    aura->affectsFriends = true;
    aura->range = 1000.0f;
    aura->durationInSeconds = 3;
    aura->damageFactor = 1.5f;
    aura->armorFactor = 2.0f;
    // For a worker with 100 health this is 10 points each time it heals.
    aura->healthRecoveryFactor = 0.1f;
    hero.AddBehaviorProps(std::move(aura));

    auto motivate = Behavior<GGL::CMotivateWorkersAbilityProps>(GGL::CMotivateWorkersAbility::ClassId);
    motivate->rechargeTimeSeconds = 60;
    motivate->taskList = lists.GetTaskListID("TL_MOTIVATE");
    motivate->range = 1000.0f;
    // Added to the work time the worker reports, so 70 becomes 120.
    motivate->workTimeBonus = 50;
    hero.AddBehaviorProps(std::move(motivate));

    auto binocular = Behavior<GGL::CAbilityScoutBinocularProps>(GGL::CAbilityScoutBinocular::ClassId);
    binocular->rechargeTimeSeconds = 60;
    // Three lookouts, 500 apart, of the type passed in. A test counts them by their links to the
    // hero.
    binocular->numberOfExplorationEntities = 3;
    binocular->spacingOfExplorationEntities = 500.0f;
    binocular->explorationRangeOfExplorationEntities = 12.0f;
    binocular->explorationEntityType = lookout;
    binocular->explorationTaskList = lists.GetTaskListID("TL_EXPLORE");
    hero.AddBehaviorProps(std::move(binocular));

    auto torches = Behavior<GGL::CTorchPlacerBehaviorProperties>(GGL::CTorchPlacerBehavior::ClassId);
    torches->rechargeTimeSeconds = 60;
    torches->torchEntity = torch;
    torches->taskList = lists.GetTaskListID("TL_TORCH");
    hero.AddBehaviorProps(std::move(torches));

    auto pits = Behavior<GGL::CPointToResourceBehaviorProperties>(GGL::CPointToResourceBehavior::ClassId);
    pits->rechargeTimeSeconds = 60;
    pits->taskList = lists.GetTaskListID("TL_POINT");
    pits->searchRadius = 2000.0f;
    hero.AddBehaviorProps(std::move(pits));
}

}  // namespace

// Returns the type's own props, not a copy, so a change holds for every entity of the type in this
// world. Tests make their changes before they create the hero. The first props of the wanted
// dynamic type win.
template <class P>
P& PropsOf(uint32_t type) {
    for (const auto& props : EGL::GetEntityTypeProps(type)->GetBehaviorProps())
        if (auto* found = dynamic_cast<P*>(props.get()))
            return *found;
    ADD_FAILURE() << "no such props";
    // A reference has no empty value to return, so the whole test program stops here instead of
    // going on with a wrong object.
    std::abort();
}

// The template's body is in this source file only, so each props type that tests ask for must be
// instantiated here; one that is left out fails at link time.
template GGL::CSniperAbilityProps& PropsOf<GGL::CSniperAbilityProps>(uint32_t);
template GGL::CShurikenAbilityProps& PropsOf<GGL::CShurikenAbilityProps>(uint32_t);
template GGL::CRangedEffectAbilityProps& PropsOf<GGL::CRangedEffectAbilityProps>(uint32_t);
template GGL::CMotivateWorkersAbilityProps& PropsOf<GGL::CMotivateWorkersAbilityProps>(uint32_t);
template GGL::CAbilityScoutBinocularProps& PropsOf<GGL::CAbilityScoutBinocularProps>(uint32_t);
template GGL::CTorchBehaviorProperties& PropsOf<GGL::CTorchBehaviorProperties>(uint32_t);
template GGL::CPointToResourceBehaviorProperties& PropsOf<GGL::CPointToResourceBehaviorProperties>(uint32_t);

// Types are added last, after the categories, task lists and diplomacy they build on.
CRangedWorld::CRangedWorld() : world(Map, ListNames) {
    // Made before the first GetID() of a category further down.
    categories.reset(GGL::CreateEntityCategoryIDManager());
    MakeTaskLists();
    // From player 1's side, 2 is hostile, 3 friendly and 4 neutral. Tests use player 0 for units
    // that belong to nobody.
    world.SetDiplomacy(1, 2, GGL::DiplomacyHostile);
    world.SetDiplomacy(1, 3, GGL::DiplomacyFriendly);
    world.SetDiplomacy(1, 4, GGL::DiplomacyNeutral);
    EGL::CGLETaskListMgr& lists = world.Engine().GetTaskListMgr();
    const uint32_t walk = lists.GetTaskListID("TL_WALK");

    // Each of these lambdas is called on the spot, and AddType takes the finished props over. The
    // pattern only keeps the local names of one type out of the next.
    lookoutType = world.AddType("XD_Lookout", [&] {
        auto props = ObjectProps(2);
        props->AddBehaviorProps(Behavior<GGL::CSummonedBehaviorProps>(GGL::CSummonedBehavior::ClassId));
        return props;
    }());
    torchType = world.AddType("XD_Torch", [&] {
        auto props = ObjectProps(2);
        props->exploration = 10.0f;
        auto torch = Behavior<GGL::CTorchBehaviorProperties>(GGL::CTorchBehavior::ClassId);
        // In seconds, so about 25 turns.
        torch->duration = 2.5f;
        props->AddBehaviorProps(std::move(torch));
        return props;
    }());
    pitType = world.AddType("XR_Pit", [&] {
        auto props = ObjectProps(5);
        props->categories.push_back(GGL::CategoryResourcePit.GetID());
        return props;
    }());
    mineType = world.AddType("PB_Mine", ObjectProps(2));

    // Must stay below the lookout and torch types: their ids are read when this lambda runs and
    // would still lack a value before.
    heroType = world.AddType("PU_RangedHero", [&] {
        auto props = PersonProps(600);
        props->categories.push_back(GGL::CategoryHero.GetID());
        AddMovement(*props, walk, 360.0f);
        props->AddBehaviorProps(Behavior<GGL::CBattleBehaviorProps>(GGL::CBattleBehavior::ClassId));
        AddAbilities(*props, lists, lookoutType, torchType);
        return props;
    }());
    // The 1000 health gives round results for hits and lets a target outlive several of them.
    targetType = world.AddType("PU_Target", [&] {
        auto props = PersonProps(1000);
        props->categories.push_back(GGL::CategoryMilitary.GetID());
        AddMovement(*props, walk, 360.0f);
        return props;
    }());
    // Like the target but with camouflage in place of movement, so it stays where it is put.
    hiddenType = world.AddType("PU_Hidden", [&] {
        auto props = PersonProps(1000);
        props->categories.push_back(GGL::CategoryMilitary.GetID());
        auto camouflage = Behavior<GGL::CCamouflageBehaviorProps>(GGL::CCamouflageBehavior::ClassId);
        camouflage->durationSeconds = 10;
        props->AddBehaviorProps(std::move(camouflage));
        return props;
    }());
    // Gets no work behaviour here; a test that needs a work time attaches its own handlers to the
    // entity.
    workerType = world.AddType("PU_Worker", [&] {
        auto props = PersonProps(100);
        props->categories.push_back(GGL::CategoryWorker.GetID());
        return props;
    }());
    // With 30 health, a share of it can come out as a fraction, which shows how healing rounds.
    smallType = world.AddType("PU_Small", PersonProps(30));
    serfType = world.AddType("PU_Serf", [&] {
        auto props = PersonProps(100);
        props->categories.push_back(GGL::CategorySerf.GetID());
        return props;
    }());
}

// The body runs before the members are destroyed, so the published pointer is cleared while the
// category manager still exists, and the next world starts without a stale one.
CRangedWorld::~CRangedWorld() {
    GGL::PublishEntityCategoryIDs(nullptr);
}

// Also called by tests after a load, so it must work on a world that already has its types and
// entities.
void CRangedWorld::MakeTaskLists() {
    using namespace GGL;
    EGL::CGLETaskListMgr& lists = world.Engine().GetTaskListMgr();
    AddList(lists, "TL_WALK", {CBehaviorWalkCommand::WalkTask});
    // Each ends in TASK_LIST_DONE, as lists that do not loop must.
    constexpr uint32_t Done = 23;
    // The order counts: the hero turns to the target before the task that fires, and Done closes
    // the list.
    AddList(lists, "TL_SNIPE",
            {CSniperAbility::SetAnimTask, CSniperAbility::TurnTask, CSniperAbility::SnipeTask, Done});
    AddList(lists, "TL_SHURIKEN",
            {CShurikenAbility::SetAnimTask, CShurikenAbility::TurnTask, CShurikenAbility::ThrowTask, Done});
    AddList(lists, "TL_MOTIVATE",
            {CMotivateWorkersAbility::SetAnimTask, CMotivateWorkersAbility::MotivateTask, Done});
    AddList(lists, "TL_EXPLORE", {CAbilityScoutBinocular::TurnTask, CAbilityScoutBinocular::ExploreTask, Done});
    // The hero has to reach the place before the torch is set there.
    AddList(lists, "TL_TORCH", {CTorchPlacerBehavior::GoTask, CTorchPlacerBehavior::PlaceTask, Done});
    AddList(lists, "TL_POINT", {CPointToResourceBehavior::PointTask});
}

// Asks for one player after another, 0 included so that unowned entities are found too. Sorting by
// id makes the result independent of who owns what, so tests can compare it directly.
std::vector<uint32_t> CRangedWorld::OfType(uint32_t type) const {
    std::vector<uint32_t> ids;
    for (int player = 0; player <= 8; ++player) {
        EGL::CPlayerEntityIterator it(player, type);
        while (it.Next())
            ids.push_back(it.Current()->GetID());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The event is shared by all of the hero's abilities, so the query names the one that should
// answer. The result is the seconds charged so far, from 0 after use up to the recharge time.
int32_t Charge(EGL::CGLEEntity* hero, uint32_t ability) {
    GGL::CEventHeroAbilityGetInteger query(GGL::HeroEvents::ChargeSeconds, ability);
    hero->DispatchEvent(query);
    return query.value;
}

// Only this entity feels the second: the world's turn count and all other entities stand still, so
// a test can step an effect exactly.
void SecondPasses(EGL::CGLEEntity* entity) {
    QN::CEvent second(EGL::EventId::EverySecond);
    entity->DispatchEvent(second);
}

// The iterator takes no filter, so effects of any kind and owner are counted. Tests take the
// number before and after an action and compare the two.
size_t CRangedWorld::EffectCount() const {
    size_t count = 0;
    EGL::CGLEEffectIterator it;
    while (it.Next())
        ++count;
    return count;
}

}  // namespace RangedTest
