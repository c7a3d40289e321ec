/*
 * Builds the world the thief, keg and bomb tests share and gives them short ways to question it.
 * The constructor works in a fixed order: category manager, task lists, entity types, diplomacy,
 * and last the static ids, because later steps store ids made by earlier ones. Tests then create
 * entities of the stored types and reach them by id through Send and the Ask methods, which
 * dispatch an event and read the answer out of it. After a load, AfterLoad must restore the task
 * lists before the next turn.
 */
#include "logic/behaviours/units/ThiefWorld.h"

#include "core/Event.h"
#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/behaviours/battle/BattleBehaviorProps.h"
#include "logic/behaviours/heroes/BombBehavior.h"
#include "logic/behaviours/heroes/BombPlacerBehavior.h"
#include "logic/behaviours/heroes/CamouflageBehavior.h"
#include "logic/behaviours/heroes/HeroAbilityProps.h"
#include "logic/behaviours/heroes/KegBehavior.h"
#include "logic/behaviours/heroes/KegPlacerBehavior.h"
#include "logic/behaviours/units/BehaviorWalkCommand.h"
#include "logic/behaviours/units/ThiefBehavior.h"
#include "logic/behaviours/units/ThiefCamouflageBehavior.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/BehaviorProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/PlayerEntityIterator.h"
#include "logic/engine/StaticEntry.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/DorvainProps.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/HeroAbilityEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/world/TestTypes.h"

#include "logic/behaviours/UnitPropsSupport.h"

#include <algorithm>

namespace ThiefTest {

namespace {

using BehavioursTest::AddList;
using BehavioursTest::AddMovement;
using BehavioursTest::Behavior;
using BehavioursTest::PersonProps;

// The task that closes the keg and bomb lists; the steal and secure lists end on the thief's own
// IdleTask instead.
constexpr uint32_t Done = 23;

// The names the world is set up with. MakeTaskLists repeats them to fill in the tasks, so a name
// added or changed here must be changed there too.
const char* const Lists[] = {"TL_WALK",       "TL_STEAL",     "TL_SECURE",
                             "TL_PLACE_KEG",  "TL_DISARM_KEG", "TL_PLACE_BOMB"};

}  // namespace

// Rows 29 and 35 close the pocket above and below, and columns 29 and 35 at its sides. Replacing 7
// characters from 29 covers columns 29 to 35, which leaves the five open cells 30 to 34 inside and
// keeps the row 40 long.
std::vector<std::string> CThiefWorld::Rows() {
    std::vector<std::string> rows(40, "#" + std::string(38, '.') + "#");
    rows.front() = rows.back() = std::string(40, '#');
    rows[29].replace(29, 7, "#######");
    for (int y = 30; y <= 34; ++y)
        rows[static_cast<size_t>(y)].replace(29, 7, "#.....#");
    rows[35].replace(29, 7, "#######");
    return rows;
}

CThiefWorld::CThiefWorld() : world(Rows(), std::vector<std::string>(std::begin(Lists), std::end(Lists))) {
    // Comes before the types, since their props take category ids through GetID while they are
    // being built.
    categories.reset(GGL::CreateEntityCategoryIDManager());
    // The props below keep the ids of these lists, so the lists are made first.
    MakeTaskLists();
    EGL::CGLETaskListMgr& lists = world.Engine().GetTaskListMgr();
    auto list = [&](const char* name) { return lists.GetTaskListID(name); };

    // Made before the thief, whose keg placer stores kegType; the other way round it would store
    // 0. Like the types below, the props are built in a lambda called on the spot, which keeps
    // their local names apart.
    kegType = world.AddType("XD_TestKeg", [&] {
        auto props = EntitiesTest::TestObjectProps();
        props->maxHealth = 100;
        auto keg = Behavior<GGL::CKegBehaviorProperties>(GGL::CKegBehavior::ClassId);
        keg->radius = 0.0f;
        keg->damage = 10;
        keg->delay = 3.0f;
        keg->damagePercentage = 50;
        props->AddBehaviorProps(std::move(keg));
        return props;
    }());

    thiefType = world.AddType("PU_TestThief", [&] {
        auto props = PersonProps(300);
        AddMovement(*props, list("TL_WALK"));
        props->AddBehaviorProps(Behavior<GGL::CBattleBehaviorProps>(GGL::CBattleBehavior::ClassId));
        auto thief = Behavior<GGL::CThiefBehaviorProperties>(GGL::CThiefBehavior::ClassId);
        // Five seconds are 50 turns of the theft at ten turns a second.
        thief->secondsNeededToSteal = 5;
        thief->minimumAmountToSteal = 10;
        // Not reached itself: with these bounds a thief takes 10 to 19.
        thief->maximumAmountToSteal = 20;
        thief->carryingModelID = 7;
        thief->stealGoodsTaskList = list("TL_STEAL");
        thief->secureGoodsTaskList = list("TL_SECURE");
        props->AddBehaviorProps(std::move(thief));
        // The thief's camouflage reads the heroes' camouflage props, but is registered under its
        // own class id, and that id decides which behaviour the entity gets.
        auto camouflage = Behavior<GGL::CCamouflageBehaviorProps>(GGL::CThiefCamouflageBehavior::ClassId);
        camouflage->rechargeTimeSeconds = 10;
        // Used twice over: as the seconds a new thief starts with, and as the wait until a
        // revealed one hides again.
        camouflage->durationSeconds = 3;
        camouflage->discoveryRange = 500.0f;
        props->AddBehaviorProps(std::move(camouflage));
        auto kegs = Behavior<GGL::CKegPlacerBehaviorProperties>(GGL::CKegPlacerBehavior::ClassId);
        kegs->rechargeTimeSeconds = 30;
        kegs->placeKegTaskList = list("TL_PLACE_KEG");
        kegs->disarmKegTaskList = list("TL_DISARM_KEG");
        kegs->kegEntityType = kegType;
        props->AddBehaviorProps(std::move(kegs));
        return props;
    }());

    bomberType = world.AddType("PU_TestBomber", [&] {
        auto props = PersonProps(400);
        AddMovement(*props, list("TL_WALK"));
        props->AddBehaviorProps(Behavior<GGL::CBattleBehaviorProps>(GGL::CBattleBehavior::ClassId));
        // Takes the general ability props, so unlike for the keg placer neither a task list nor
        // the type of the bomb is named here.
        auto bombs = Behavior<GGL::CHeroAbilityProps>(GGL::CBombPlacerBehavior::ClassId);
        bombs->rechargeTimeSeconds = 20;
        props->AddBehaviorProps(std::move(bombs));
        return props;
    }());

    soldierType = world.AddType("PU_TestSoldier", [&] {
        auto props = PersonProps(200);
        // The category sets the soldier apart from the victims below, which are otherwise built
        // alike.
        props->categories.push_back(GGL::CategoryMilitary.GetID());
        AddMovement(*props, list("TL_WALK"));
        return props;
    }());
    // Called once per victim type, so that the three do not share one props object. They differ in
    // name alone, which lets tests tell the listed types apart.
    auto victim = [&] {
        auto props = PersonProps(200);
        AddMovement(*props, list("TL_WALK"));
        return props;
    };
    victimA = world.AddType("PU_TestVictimA", victim());
    victimB = world.AddType("PU_TestVictimB", victim());
    victimC = world.AddType("PU_TestVictimC", victim());

    // House and sturdy share a category and differ only in the keg factor, 1.0 against 0.5, so a
    // difference between them comes from the factor.
    auto building = [](const GGL::CStaticCategoryID& category, float kegFactor) {
        auto props = EntitiesTest::TestBuildingProps();
        props->categories.push_back(category.GetID());
        props->kegEffectFactor = kegFactor;
        return props;
    };
    houseType = world.AddType("PB_TestHouse", building(GGL::CategoryResidence, 1.0f));
    refugeType = world.AddType("PB_TestRefuge", building(GGL::CategoryThiefRefuge, 1.0f));
    sturdyType = world.AddType("PB_TestSturdy", building(GGL::CategoryResidence, 0.5f));

    bombType = world.AddType("XD_Bomb1", [&] {
        auto props = EntitiesTest::TestObjectProps();
        props->maxHealth = 100;
        auto bomb = Behavior<GGL::CBombBehaviorProperties>(GGL::CBombBehavior::ClassId);
        bomb->radius = 1000.0f;
        bomb->delay = 4.0f;
        bomb->damage = 30;
        // The victim types must exist by now, or the list would hold zeros.
        bomb->affectedEntityType = {victimA, victimB, victimC};
        props->AddBehaviorProps(std::move(bomb));
        return props;
    }());

    // Only these two relations are set. Tests that need a player who is neither friend nor foe,
    // such as player 4, count on the others being left alone.
    world.SetDiplomacy(1, 2, GGL::DiplomacyHostile);
    world.SetDiplomacy(1, 3, GGL::DiplomacyFriendly);
    EGL::ResolveStaticIDs();
}

// The body runs before the members are destroyed, so the published manager is withdrawn while the
// one in categories still exists, and the next test's world starts from none.
CThiefWorld::~CThiefWorld() {
    GGL::PublishEntityCategoryIDs(nullptr);
}

// Runs in the constructor and again after a load, so it may depend on nothing but the task list
// manager.
void CThiefWorld::MakeTaskLists() {
    using namespace GGL;
    EGL::CGLETaskListMgr& lists = world.Engine().GetTaskListMgr();
    AddList(lists, "TL_WALK", {CBehaviorWalkCommand::WalkTask});
    // SetModelTask stands after the theft, and in the next list after the delivery, because the
    // model follows what the thief carries at that moment: 7 with goods, 0 without.
    AddList(lists, "TL_STEAL",
            {CThiefBehavior::GoToTargetTask, CThiefBehavior::CheckGoToTargetTask, CThiefBehavior::StealGoodsTask,
             CThiefBehavior::SetModelTask, CThiefBehavior::IdleTask});
    AddList(lists, "TL_SECURE",
            {CThiefBehavior::GoToSecureTask, CThiefBehavior::CheckGoToSecureTask, CThiefBehavior::SecureGoodsTask,
             CThiefBehavior::SetModelTask, CThiefBehavior::IdleTask});
    AddList(lists, "TL_PLACE_KEG",
            {CKegPlacerBehavior::GoToKegTargetTask, CKegPlacerBehavior::CheckGoToKegTargetTask,
             CKegPlacerBehavior::PlaceKegTask, CKegPlacerBehavior::RetreatTask, Done});
    // Disarming has neither a check on the way nor a retreat, unlike placing a keg.
    AddList(lists, "TL_DISARM_KEG", {CKegPlacerBehavior::GoToKegTask, CKegPlacerBehavior::DisarmKegTask, Done});
    AddList(lists, "TL_PLACE_BOMB",
            {CBombPlacerBehavior::GoToTargetTask, CBombPlacerBehavior::PlaceBombTask, CBombPlacerBehavior::RetreatTask,
             Done});
}

void CThiefWorld::AfterLoad() {
    MakeTaskLists();
    EGL::ResolveStaticIDs();
}

// Gives 0 for a holder that is gone as well as for one without such a link, so a test that expects
// 0 should know that the holder lives.
uint32_t CThiefWorld::Held(uint32_t holder, uint32_t type) const {
    EGL::CGLEEntity* entity = Entity(holder);
    return entity ? EGL::GetFirst(entity->GetAttachable().LinksToEntities(), type) : 0;
}

// The answer comes back inside the event. With no such entity the query is not sent, and the
// result is the value it was created with.
int32_t CThiefWorld::Charge(uint32_t hero, uint32_t ability) const {
    GGL::CEventHeroAbilityGetInteger query(0x16010, ability);
    if (EGL::CGLEEntity* entity = Entity(hero))
        entity->DispatchEvent(query);
    return query.value;
}

// An id without an entity is passed over quietly; the caller's event then stays as it was.
void CThiefWorld::Send(uint32_t id, QN::CEvent& event) {
    if (EGL::CGLEEntity* entity = Entity(id))
        entity->DispatchEvent(event);
}

void CThiefWorld::SendPlain(uint32_t id, uint32_t eventId) {
    QN::CEvent event(eventId);
    Send(id, event);
}

// An unanswered question returns the value the event started with, here and in the two methods
// below, so a result does not by itself prove that a behaviour replied.
bool CThiefWorld::AskBool(uint32_t id, uint32_t query) {
    EGL::CEventGetValueBool ask(query);
    Send(id, ask);
    return ask.GetValue();
}

int32_t CThiefWorld::AskInt(uint32_t id, uint32_t query) {
    EGL::CEventGetValueInt ask(query);
    Send(id, ask);
    return ask.GetValue();
}

float CThiefWorld::AskFloat(uint32_t id, uint32_t query) {
    EGL::CEventGetValueFloat ask(query);
    Send(id, ask);
    return ask.GetValue();
}

std::vector<uint32_t> CThiefWorld::OfType(uint32_t type) const {
    std::vector<uint32_t> ids;
    // The iterator covers one player at a time, so the ids arrive grouped by owner: 7 of player 1
    // before 3 of player 2. Sorting afterwards gives 3, 7, an order that does not depend on who
    // owns what.
    for (int player = 0; player <= 8; ++player) {
        EGL::CPlayerEntityIterator it(player, type);
        while (it.Next())
            ids.push_back(it.Current()->GetID());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace ThiefTest
