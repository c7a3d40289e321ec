/*
 * Builds the small world that the hero ability tests play in and gives them short ways to act on
 * it by entity id. The constructor fills the task lists first, then registers entity types whose
 * props refer to those lists, then sets diplomacy and publishes a damage table that the destructor
 * withdraws again. After that a test creates entities, pushes events, commands or single tasks at
 * them, and reads results back through attachments, charge queries and listeners. The helpers look
 * the entity up afresh on every call, so ids stay usable where pointers would go stale.
 */
#include "logic/behaviours/heroes/AbilityWorld.h"

#include "core/Event.h"
#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/behaviours/battle/BattleBehaviorProps.h"
#include "logic/behaviours/heroes/CannonBuilderBehavior.h"
#include "logic/behaviours/heroes/CircularAttack.h"
#include "logic/behaviours/heroes/ConvertBuildingAbility.h"
#include "logic/behaviours/heroes/ConvertDorvainAbility.h"
#include "logic/behaviours/heroes/HawkBehavior.h"
#include "logic/behaviours/heroes/HeroBehavior.h"
#include "logic/behaviours/heroes/HeroHawkBehavior.h"
#include "logic/behaviours/heroes/InflictFearAbility.h"
#include "logic/behaviours/units/BehaviorWalkCommand.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/engine/TaskArgs.h"
#include "logic/engine/TaskList.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/movement/MovementKinds.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/HeroAbilityEvents.h"
#include "logic/glue/TypeProps.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/world/TestTypes.h"

#include "logic/behaviours/UnitPropsSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace HeroAbilitiesTest {

namespace {

// Props doubles: only their class ids matter to the cannon order.
class CFoundationPropsDouble : public EGL::CGLEBehaviorProps {
public:
    // The cannon order tells a foundation by this class id on the type's props; the rock type,
    // which carries no such props, is refused in its place.
    uint32_t GetClassIdentifier() const override { return GGL::CCannonBuilderBehavior::FoundationPropsClass; }
};

class CAutoCannonPropsDouble : public EGL::CGLEBehaviorProps {
public:
    uint32_t GetClassIdentifier() const override { return GGL::CCannonBuilderBehavior::AutoCannonPropsClass; }
};

// Lets a test record events with a lambda instead of a handler class of its own. The function is
// kept for as long as the handler lives, so whatever it captures by reference must live as long.
class CFunctionHandler : public EGL::IEventHandler {
public:
    explicit CFunctionHandler(std::function<void(QN::CEvent*)> function) : m_function(std::move(function)) {}
    void Handle(QN::CEvent* event) override { m_function(event); }

private:
    std::function<void(QN::CEvent*)> m_function;
};

// Names handed to the world before any list is filled. A list named in MakeTaskLists or in the
// props below has to appear here too.
const char* const Lists[] = {"TL_WALK",         "TL_DIE_HERO", "TL_NPC_INTERACTION", "TL_CONVERT_UNIT",
                             "TL_CONVERT_BUILDING", "TL_CIRCULAR", "TL_FEAR", "TL_BUILD_CANNON", "TL_HAWK_EXPLORE"};

using BehavioursTest::AddList;
using BehavioursTest::AddMovement;
using BehavioursTest::Behavior;
using BehavioursTest::PersonProps;

}  // namespace

// Gives 40 strings of 40 characters. The first and last rows are solid wall, and the others have a
// wall at both ends with 38 open cells between.
std::vector<std::string> CAbilityWorld::DefaultRows() {
    std::vector<std::string> rows(40, "#" + std::string(38, '.') + "#");
    rows.front() = rows.back() = std::string(40, '#');
    // Overwrites columns 19 to 21 in rows 5 to 7, which puts the middle of the block at cell 20,
    // 6. The replacement is as long as what it replaces, so rows stay 40 wide. The wall case of
    // the cannon test, position 2000, 600, relies on this block.
    for (int y = 5; y <= 7; ++y)
        rows[static_cast<size_t>(y)].replace(19, 3, "###");
    return rows;
}

CAbilityWorld::CAbilityWorld(const std::vector<std::string>& rows)
    : world(rows, std::vector<std::string>(std::begin(Lists), std::end(Lists))) {
    // Made before the types, because the props below ask CategoryHero and CategoryMilitary for
    // their ids.
    categories.reset(GGL::CreateEntityCategoryIDManager());
    // Runs before the types are added, so the lists already hold their tasks when props take their
    // ids.
    MakeTaskLists();
    EGL::CGLETaskListMgr& lists = world.Engine().GetTaskListMgr();
    auto list = [&](const char* name) { return lists.GetTaskListID(name); };

    // Registered before the heroes: the hawk ability copies hawkType into its props, and that
    // would still be 0 if the hero types came first.
    hawkType = world.AddType("PU_TestHawk", [&] {
        auto props = PersonProps(10);
        AddMovement(*props, list("TL_WALK"));
        auto hawk = Behavior<GGL::CHawkBehaviorProps>(GGL::CHawkBehavior::ClassId);
        hawk->exploreTaskList = list("TL_HAWK_EXPLORE");
        hawk->maxCirclingDistance = 800.0f;
        props->AddBehaviorProps(std::move(hawk));
        return props;
    }());

    // Adds the six abilities to the given props. Both hero types go through it, so a test that
    // compares them sees the same recharge times, ranges and lists.
    auto abilities = [&](EGL::CGLEEntityProps& props) {
        auto hawk = Behavior<GGL::CHeroHawkBehaviorProps>(GGL::CHeroHawkBehavior::ClassId);
        hawk->rechargeTimeSeconds = 10;
        hawk->hawkEntityType = hawkType;
        hawk->hawkMaxRange = 1000.0f;
        props.AddBehaviorProps(std::move(hawk));
        auto convert = Behavior<GGL::CConvertDorvainAbilityProps>(GGL::CConvertDorvainAbility::ClassId);
        convert->rechargeTimeSeconds = 30;
        convert->conversionTaskList = list("TL_CONVERT_UNIT");
        // At 50 ms per health point, a test unit of 200 health comes to 10000 ms, or 10 s.
        convert->hpToMsFactor = 50.0f;
        // Smaller than the maximum range below, so there is a band from 300 to 1000 that is too
        // far to start a conversion but not too far to go on with one.
        convert->conversionStartRange = 300.0f;
        convert->conversionMaxRange = 1000.0f;
        props.AddBehaviorProps(std::move(convert));
        auto building = Behavior<GGL::CConvertBuildingAbilityProps>(GGL::CConvertBuildingAbility::ClassId);
        building->rechargeTimeSeconds = 30;
        building->conversionTaskList = list("TL_CONVERT_BUILDING");
        // Ten times quicker per point than for units, as buildings have more health: the house
        // with 1000 points comes to 5000 ms.
        building->hpToMsFactor = 5.0f;
        props.AddBehaviorProps(std::move(building));
        auto circular = Behavior<GGL::CCircularAttackProps>(GGL::CCircularAttack::ClassId);
        circular->rechargeTimeSeconds = 20;
        circular->taskList = list("TL_CIRCULAR");
        // An index into the damage table filled at the end of the constructor, so the two have to
        // agree. Against armour class 3 the factor of 1.5 turns the amount of 50 into 75.
        circular->damageClass = 1;
        circular->damageAmount = 50;
        circular->range = 1000.0f;
        props.AddBehaviorProps(std::move(circular));
        auto fear = Behavior<GGL::CInflictFearAbilityProps>(GGL::CInflictFearAbility::ClassId);
        fear->rechargeTimeSeconds = 20;
        fear->taskList = list("TL_FEAR");
        fear->range = 1000.0f;
        fear->flightDistance = 1000.0f;
        fear->flightDuration = 3;
        props.AddBehaviorProps(std::move(fear));
        auto cannon = Behavior<GGL::CCannonBuilderBehaviorProps>(GGL::CCannonBuilderBehavior::ClassId);
        cannon->rechargeTimeSeconds = 40;
        // The props name neither a foundation nor a cannon type; those come with each order.
        cannon->buildCannonTaskList = list("TL_BUILD_CANNON");
        props.AddBehaviorProps(std::move(cannon));
    };

    heroType = world.AddType("PU_TestHero", [&] {
        auto props = PersonProps(601);
        props->categories.push_back(GGL::CategoryHero.GetID());
        // Keeps heroes themselves from being a target of unit conversion.
        props->convertible = false;
        AddMovement(*props, list("TL_WALK"));
        props->AddBehaviorProps(Behavior<GGL::CHeroBehaviorProps>(GGL::CHeroBehavior::ClassId));
        props->AddBehaviorProps(Behavior<GGL::CBattleBehaviorProps>(GGL::CBattleBehavior::ClassId));
        abilities(*props);
        return props;
    }());
    // Differs from the full hero in more than the battle behaviour: it has no hero behaviour and
    // no hero category, and its convertible flag stays as PersonProps leaves it.
    plainHeroType = world.AddType("PU_TestPlainHero", [&] {
        auto props = PersonProps(601);
        AddMovement(*props, list("TL_WALK"));
        abilities(*props);
        return props;
    }());

    // The three unit types share health, armour and movement and differ in these two flags alone,
    // so a different outcome between them comes from the flag.
    auto unit = [&](bool convertible, bool fearless) {
        auto props = PersonProps(200);
        props->categories.push_back(GGL::CategoryMilitary.GetID());
        props->armorClass = 3;
        props->armorAmount = 10;
        props->convertible = convertible;
        props->fearless = fearless;
        AddMovement(*props, list("TL_WALK"));
        return props;
    };
    unitType = world.AddType("PU_TestUnit", unit(true, false));
    stiffUnitType = world.AddType("PU_TestStiffUnit", unit(false, false));
    fearlessType = world.AddType("PU_TestFearless", unit(true, true));

    houseType = world.AddType("PB_TestHouse", EntitiesTest::TestBuildingProps());
    auto fort = EntitiesTest::TestBuildingProps();
    fort->convertible = false;
    fortType = world.AddType("PB_TestFort", std::move(fort));

    // Accepts a null pointer, which leaves the object without extra behaviour props; the rock is
    // made that way.
    auto object = [](std::unique_ptr<EGL::CGLEBehaviorProps> extra) {
        auto props = EntitiesTest::TestObjectProps();
        props->maxHealth = 100;
        if (extra)
            props->AddBehaviorProps(std::move(extra));
        return props;
    };
    foundationType = world.AddType("XD_TestFoundation", object(std::make_unique<CFoundationPropsDouble>()));
    cannonType = world.AddType("PV_TestCannon", object(std::make_unique<CAutoCannonPropsDouble>()));
    rockType = world.AddType("XD_TestRock", object(nullptr));

    // Relations are set from player 1 to 2, 3, 4 and 6. Players 5, 7 and 8 keep whatever the world
    // starts with.
    world.SetDiplomacy(1, 2, GGL::DiplomacyHostile);
    world.SetDiplomacy(1, 6, GGL::DiplomacyHostile);
    world.SetDiplomacy(1, 3, GGL::DiplomacyFriendly);
    world.SetDiplomacy(1, 4, GGL::DiplomacyNeutral);

    // Fills slot 0 so that the sword lands at index 1, the damage class the circular attack uses.
    m_damageClasses.props.push_back(nullptr);
    auto sword = std::make_unique<GGL::CDamageClassProps>();
    // Armour classes count from 1 here: class 3 reads the entry at index 2, which is 1.5.
    const float factors[] = {1.0f, 1.0f, 1.5f, 1.0f, 1.0f, 1.0f, 1.0f};
    std::copy(std::begin(factors), std::end(factors), sword->factors);
    m_damageClasses.props.push_back(std::move(sword));
    // Publishes a plain pointer to a member through shared state. Two of these worlds must not
    // overlap, since the first one destroyed clears the table for both.
    GGL::PublishedAccessors().damageClassTable = &m_damageClasses;
}

// The body runs before the members are destroyed, so the shared pointers are cleared while the
// table and the category manager still exist.
CAbilityWorld::~CAbilityWorld() {
    GGL::PublishedAccessors().damageClassTable = nullptr;
    GGL::PublishEntityCategoryIDs(nullptr);
}

// Public because a test has to call it again after loading a saved game, before the lists are
// used. In the lists with a walking step, that step stands ahead of the action, so the hero
// arrives before acting.
void CAbilityWorld::MakeTaskLists() {
    using namespace GGL;
    EGL::CGLETaskListMgr& lists = world.Engine().GetTaskListMgr();
    AddList(lists, "TL_WALK", {CBehaviorWalkCommand::WalkTask});
    AddList(lists, "TL_DIE_HERO", {CHeroBehavior::BecomeComatoseTask});
    AddList(lists, "TL_NPC_INTERACTION", {CHeroBehavior::GoToNPCTask, CHeroBehavior::InteractWithNPCTask});
    AddList(lists, "TL_CONVERT_UNIT",
            {CConvertDorvainAbility::MoveToDorvainTask, CConvertDorvainAbility::ConvertDorvainTask});
    AddList(lists, "TL_CONVERT_BUILDING",
            {CConvertBuildingAbility::MoveToBuildingTask, CConvertBuildingAbility::ConvertBuildingTask});
    AddList(lists, "TL_CIRCULAR", {CCircularAttack::SetSpecialAttackAnimTask, CCircularAttack::PerformSpecialAttackTask});
    AddList(lists, "TL_FEAR",
            {CInflictFearAbility::SetSpecialAttackAnimTask, CInflictFearAbility::PerformSpecialAttackTask});
    AddList(lists, "TL_BUILD_CANNON",
            {CCannonBuilderBehavior::GoToCannonPositionTask, CCannonBuilderBehavior::BuildCannonTask});
    AddList(lists, "TL_HAWK_EXPLORE", {CHawkBehavior::MoveToExplorationPointTask});
}

// Also gives 0 when the holder no longer exists, so a test that must tell the two apart has to
// check the entity as well.
uint32_t CAbilityWorld::Held(uint32_t holder, uint32_t type) const {
    EGL::CGLEEntity* entity = Entity(holder);
    return entity ? EGL::GetFirst(entity->GetAttachable().LinksToEntities(), type) : 0;
}

size_t CAbilityWorld::HeldCount(uint32_t holder, uint32_t type) const {
    EGL::CGLEEntity* entity = Entity(holder);
    return entity ? EGL::Count(entity->GetAttachable().LinksToEntities(), type) : 0;
}

// Asks the hero by event and returns the value the handler wrote into the query. If the hero is
// gone, the result is the query's initial value.
int32_t CAbilityWorld::Charge(uint32_t hero, uint32_t ability) const {
    GGL::CEventHeroAbilityGetInteger query(0x16010, ability);
    if (EGL::CGLEEntity* entity = Entity(hero))
        entity->DispatchEvent(query);
    return query.value;
}

// An id without an entity is passed over silently, so a wrong id shows up only in the test's later
// checks.
void CAbilityWorld::Send(uint32_t id, QN::CEvent& event) {
    if (EGL::CGLEEntity* entity = Entity(id))
        entity->DispatchEvent(event);
}

void CAbilityWorld::SendPlain(uint32_t id, uint32_t eventId) {
    QN::CEvent event(eventId);
    Send(id, event);
}

// Skips the task list and its order, so a test can run the second step of an ability without the
// first. Returns the result of the task, or -1 when there is no entity.
int CAbilityWorld::RunTask(uint32_t id, int taskId) {
    EGL::CGLETaskArgs task;
    task.taskType = static_cast<uint32_t>(taskId);
    EGL::CGLEEntity* entity = Entity(id);
    return entity ? entity->ExecuteTask(task) : -1;
}

// Goes through the game logic as a player's order does, unlike Send, which reaches the entity
// directly. The sender is written into the caller's event before posting.
void CAbilityWorld::Command(QN::CEvent& command, int32_t sender) {
    command.SetSender(sender);
    world.Logic().PostEvent(command);
}

std::vector<uint32_t> CAbilityWorld::OfType(uint32_t type) const {
    std::vector<uint32_t> ids;
    for (int player = 0; player <= 8; ++player) {
        EGL::CPlayerEntityIterator it(player, type);
        while (it.Next())
            ids.push_back(it.Current()->GetID());
    }
    // Ids are gathered player by player, so without sorting, an older entity of player 2 would
    // follow a newer one of player 1.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The new handler is passed to the entity and not remembered here, so a listener cannot be taken
// off again through this class. With no entity the function is dropped.
void CAbilityWorld::Listen(uint32_t id, uint32_t eventId, std::function<void(QN::CEvent*)> record) {
    if (EGL::CGLEEntity* entity = Entity(id))
        entity->AddEventHandler(eventId, new CFunctionHandler(std::move(record)));
}

}  // namespace HeroAbilitiesTest
