/*
 * Builds a walled map, four entity types and the task lists and rules they run on, then creates
 * entities of those types on request. The constructor keeps an order: category ids, task lists and
 * rules come first, and the summoned type precedes the hero type that stores its id. Types refer
 * to task lists by id, looked up by the names handed to the world. Filling the lists and setting
 * the rules are separate methods so that a test can repeat them after a load.
 */
#include "logic/behaviours/heroes/HeroWorld.h"

#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/behaviours/battle/BattleBehaviorProps.h"
#include "logic/behaviours/heroes/CamouflageBehavior.h"
#include "logic/behaviours/heroes/HeroBehavior.h"
#include "logic/behaviours/units/BehaviorWalkCommand.h"
#include "logic/behaviours/units/SentinelBehavior.h"
#include "logic/behaviours/units/SummonBehavior.h"
#include "logic/behaviours/units/SummonedBehavior.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/engine/TaskArgs.h"
#include "logic/engine/TaskList.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/movement/MovementKinds.h"
#include "logic/entities/nature/BehaviorDying.h"
#include "logic/game/LogicProperties.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/world/TestTypes.h"

#include "logic/behaviours/UnitPropsSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace HeroesTest {

namespace {

// A row is a wall, 38 open fields and a wall, 40 characters in all; the first and last rows are
// then replaced by solid wall. The lambda is called on the spot, so the finished map can be const.
const std::vector<std::string> Map = [] {
    std::vector<std::string> rows(40, "#" + std::string(38, '.') + "#");
    rows.front() = rows.back() = std::string(40, '#');
    return rows;
}();

using BehavioursTest::AddList;
using BehavioursTest::AddMovement;
using BehavioursTest::Behavior;
using BehavioursTest::PersonProps;

}  // namespace

CHeroWorld::CHeroWorld() : world(Map, {"TL_SUMMON", "TL_WALK", "TL_DIE_HERO", "TL_NPC_INTERACTION"}) {
    // Comes before the types, because the hero and soldier properties ask the static categories
    // for their ids.
    categories.reset(GGL::CreateEntityCategoryIDManager());
    MakeTaskLists();
    SetRules();
    EGL::CGLETaskListMgr& lists = world.Engine().GetTaskListMgr();

    // The lambda is called at once, so the type is registered with finished properties; the types
    // below are built the same way.
    summonedType = world.AddType("PU_Summoned", [&] {
        auto props = PersonProps(100);
        props->AddBehaviorProps(Behavior<GGL::CSummonedBehaviorProps>(GGL::CSummonedBehavior::ClassId));
        props->AddBehaviorProps(Behavior<GGL::CGLBehaviorPropsDying>(GGL::CGLBehaviorDying::ClassId));
        return props;
    }());

    heroType = world.AddType("PU_TestHero", [&] {
        // The odd health makes rounding visible: the factor 0.5 gives 300.5, and a woken hero has
        // 300.
        auto props = PersonProps(601);
        props->categories.push_back(GGL::CategoryHero.GetID());
        AddMovement(*props, lists.GetTaskListID("TL_WALK"));
        props->AddBehaviorProps(Behavior<GGL::CHeroBehaviorProps>(GGL::CHeroBehavior::ClassId));
        auto camouflage = Behavior<GGL::CCamouflageBehaviorProps>(GGL::CCamouflageBehavior::ClassId);
        camouflage->rechargeTimeSeconds = 30;
        camouflage->durationSeconds = 10;
        camouflage->discoveryRange = 1000.0f;
        props->AddBehaviorProps(std::move(camouflage));
        auto summon = Behavior<GGL::CSummonBehaviorProps>(GGL::CSummonBehavior::ClassId);
        summon->rechargeTimeSeconds = 60;
        // Stores the id by value, so the summoned type must be registered by now; earlier the
        // member would still be 0.
        summon->summonedEntityType = summonedType;
        summon->numberOfSummonedEntities = 3;
        summon->summonTaskList = lists.GetTaskListID("TL_SUMMON");
        props->AddBehaviorProps(std::move(summon));
        auto dying = Behavior<GGL::CGLBehaviorPropsDying>(GGL::CGLBehaviorDying::ClassId);
        // This list's one task puts the hero into its coma, so reaching zero health does not end
        // in an ordinary death.
        dying->dyingTaskList = lists.GetTaskListID("TL_DIE_HERO");
        props->AddBehaviorProps(std::move(dying));
        // Holds the hero's current command, such as the order to talk to a character.
        props->AddBehaviorProps(Behavior<GGL::CBattleBehaviorProps>(GGL::CBattleBehavior::ClassId));
        return props;
    }());

    soldierType = world.AddType("PU_TestSoldier", [&] {
        auto props = PersonProps(200);
        props->categories.push_back(GGL::CategoryMilitary.GetID());
        AddMovement(*props, lists.GetTaskListID("TL_WALK"));
        return props;
    }());

    sentinelType = world.AddType("XD_TestSentinel", [&] {
        auto props = EntitiesTest::TestObjectProps();
        props->maxHealth = 100;
        auto sentinel = Behavior<GGL::CSentinelBehaviorProps>(GGL::CSentinelBehavior::ClassId);
        sentinel->range = 1000.0f;
        props->AddBehaviorProps(std::move(sentinel));
        return props;
    }());
}

CHeroWorld::~CHeroWorld() {
    // The destructor's body runs before the members are destroyed, so the published ids are
    // cleared while the category manager still exists.
    GGL::PublishEntityCategoryIDs(nullptr);
}

void CHeroWorld::MakeTaskLists() {
    EGL::CGLETaskListMgr& lists = world.Engine().GetTaskListMgr();
    AddList(lists, "TL_SUMMON", {GGL::CSummonBehavior::SummonTask});
    AddList(lists, "TL_WALK", {GGL::CBehaviorWalkCommand::WalkTask});
    AddList(lists, "TL_DIE_HERO", {GGL::CHeroBehavior::BecomeComatoseTask});
    // The order matters: the hero walks to the character first, because the interaction task tests
    // the distance when it runs.
    AddList(lists, "TL_NPC_INTERACTION", {GGL::CHeroBehavior::GoToNPCTask, GGL::CHeroBehavior::InteractWithNPCTask});
}

GGL::CLogicProperties& CHeroWorld::Rules() {
    GGL::CLogicProperties* rules = GGL::GetLogicProperties();
    if (!rules) {
        // ADD_FAILURE records the failure but lets the function go on. With no object to refer to,
        // the program has to stop here.
        ADD_FAILURE() << "no rules";
        std::abort();
    }
    return *rules;
}

void CHeroWorld::SetRules() {
    GGL::CLogicProperties& rules = Rules();
    // The resurrection time is in milliseconds, so 3000 is 30 turns of 100 ms; the radius and the
    // talking distance are in map units.
    rules.heroResurrectionTime = 3000;
    rules.heroResurrectionSlippage = 1000;
    rules.heroResurrectionRadius = 800.0f;
    rules.heroResurrectionHealthFactor = 0.5f;
    rules.npcInteractionDistance = 300.0f;
    rules.weatherExplorationBuildingRainFactor = 0.5f;
    rules.weatherExplorationBuildingSnowFactor = 2.0f;
}

uint32_t CHeroWorld::Hero(EGL::C2DVector at, int player) {
    return world.Create(heroType, at, player);
}

uint32_t CHeroWorld::Soldier(EGL::C2DVector at, int player) {
    return world.Create(soldierType, at, player);
}

uint32_t CHeroWorld::Sentinel(EGL::C2DVector at, int player) {
    return world.Create(sentinelType, at, player);
}

std::vector<uint32_t> CHeroWorld::OfType(uint32_t type) const {
    std::vector<uint32_t> ids;
    // The iterator covers one player at a time, so ids arrive grouped by owner and need the sort
    // below. With id 9 of player 1 and id 4 of player 2, the result is 4, 9. A type without
    // entities gives an empty list.
    for (int player = 0; player <= 8; ++player) {
        EGL::CPlayerEntityIterator it(player, type);
        while (it.Next())
            ids.push_back(it.Current()->GetID());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace HeroesTest
