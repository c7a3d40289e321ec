/*
 * Adds soldier, bowman and two leader types to the leaders' world, then gives tests ways to spawn
 * groups of them and to look into single units. The constructor makes soldier types before leader
 * types, because a leader's props store the id of its soldiers' type. GroupOf relies on those
 * stored ids: it makes a leader, places its soldiers in rows and joins each to the group by
 * events. The reading helpers look the entity up afresh on each call, so tests can hold plain ids
 * across turns instead of pointers.
 */
#include "logic/behaviours/leaders/SoldierWorld.h"

#include "logic/behaviours/leaders/FormationBehavior.h"
#include "logic/behaviours/leaders/FormationBehaviorProps.h"
#include "logic/behaviours/leaders/LeaderBehavior.h"
#include "logic/behaviours/leaders/LeaderBehaviorProps.h"
#include "logic/behaviours/leaders/SoldierBehavior.h"
#include "logic/behaviours/leaders/SoldierBehaviorProps.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/MovementBehaviorProps.h"
#include "logic/engine/TaskList.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/LimitedAttachmentBehavior.h"
#include "logic/entities/movement/MovementKinds.h"
#include "logic/interfaces/StaticCategoryIDs.h"

#include <gtest/gtest.h>

namespace LeadersTest {

namespace {

// Goes only into the plain CGLEBehaviorProps of the group leaders, which carry no settings beyond
// this class id.
constexpr uint32_t TestWalkOrderClass = 0x7E57A001;

// The base that soldiers and leaders share. Movement is added here, so it comes first among the
// behaviour props, and callers append theirs after it. The caller owns the result and hands it to
// AddType once it is complete.
std::unique_ptr<GGL::CGLDorvainProps> Unit(int32_t health, uint32_t movementClass) {
    auto props = std::make_unique<GGL::CGLDorvainProps>();
    props->entityClass = GGL::CDorvain::ClassId;
    props->accessCategory = 1;
    props->maxHealth = health;
    props->exploration = 20.0f;
    auto movement = std::make_unique<EGL::CMovementBehaviorProps>();
    movement->behaviorClass = movementClass;
    movement->speed = 300.0f;
    movement->rotationSpeed = 18.0f;
    props->AddBehaviorProps(std::move(movement));
    return props;
}

}  // namespace

// The order matters: GroupLeaderTypeOf copies the soldier type id into the leader's props, so a
// leader type made first would keep the 0 the field starts with.
CSoldierWorld::CSoldierWorld(const std::vector<std::string>& rows) : CLeaderWorld(rows) {
    groupSoldierType = SoldierTypeOf("PU_TestGroupSoldier", true);
    bowmanType = SoldierTypeOf("PU_TestGroupBowman", false);
    groupLeaderType = GroupLeaderTypeOf("PU_TestGroupLeader", groupSoldierType);
    bowLeaderType = GroupLeaderTypeOf("PU_TestBowLeader", bowmanType);
}

// The melee flag changes two things only: the second category, Sword or Bow, and the range, 200 or
// 1000. Health, damage, task list and waiting time stay equal, so a difference between the two in
// a test comes from those.
uint32_t CSoldierWorld::SoldierTypeOf(const char* name, bool melee) {
    auto props = Unit(100, GGL::CSoldierMovement::ClassId);
    props->categories.push_back(GGL::CategorySoldier.GetID());
    props->categories.push_back(melee ? GGL::CategorySword.GetID() : GGL::CategoryBow.GetID());
    auto soldier = std::make_unique<GGL::CSoldierBehaviorProps>();
    soldier->behaviorClass = GGL::CSoldierBehavior::ClassId;
    soldier->battleTaskList = ListId("TL_TEST_BATTLE");
    soldier->maxRange = melee ? 200.0f : 1000.0f;
    soldier->damageAmount = 10;
    soldier->battleWaitUntil = 2000;
    props->AddBehaviorProps(std::move(soldier));
    auto formation = std::make_unique<GGL::CFormationBehaviorProperties>();
    formation->behaviorClass = GGL::CFormationBehavior::ClassId;
    props->AddBehaviorProps(std::move(formation));
    return world.AddType(name, std::move(props));
}

// The leader is the same whichever soldiers it leads: the bow leader too has the Sword category
// and a range of 200. Only soldierType tells the two leader types apart.
uint32_t CSoldierWorld::GroupLeaderTypeOf(const char* name, uint32_t soldierType) {
    auto props = Unit(300, GGL::CLeaderMovement::ClassId);
    props->categories.push_back(GGL::CategoryLeader.GetID());
    props->categories.push_back(GGL::CategorySword.GetID());
    auto walk = std::make_unique<EGL::CGLEBehaviorProps>();
    walk->behaviorClass = TestWalkOrderClass;
    props->AddBehaviorProps(std::move(walk));
    auto limit = std::make_unique<GGL::CLimitedAttachmentBehaviorProperties>();
    limit->behaviorClass = GGL::CLimitedAttachmentBehavior::ClassId;
    limit->attachments.push_back({"ATTACHMENT_LEADER_SOLDIER", 8, true});
    props->AddBehaviorProps(std::move(limit));
    auto leader = std::make_unique<GGL::CLeaderBehaviorProps>();
    leader->behaviorClass = GGL::CLeaderBehavior::ClassId;
    leader->battleTaskList = ListId("TL_TEST_BATTLE");
    leader->maxRange = 200.0f;
    leader->damageAmount = 40;
    leader->battleWaitUntil = 2000;
    leader->soldierType = soldierType;
    props->AddBehaviorProps(std::move(leader));
    return world.AddType(name, std::move(props));
}

// Soldiers stand in rows of four that run towards smaller x, the first row 100 below the leader's
// y and each further row 100 lower. With the leader at (2000, 2000), soldier 5 gets 5 % 4 = 1 and
// 5 / 4 = 1, so it stands at (1900, 1800). Zero soldiers give a lone leader.
uint32_t CSoldierWorld::GroupOf(uint32_t leaderType, EGL::C2DVector at, int soldiers, int player) {
    const uint32_t leader = Leader(at, player, leaderType);
    // Any leader type other than the bow leader's gets melee soldiers, so a new leader type with
    // other soldiers needs a case here.
    const uint32_t soldierType = leaderType == bowLeaderType ? bowmanType : groupSoldierType;
    for (int i = 0; i < soldiers; ++i) {
        const uint32_t soldier =
            Soldier({at.x - 100.0f * static_cast<float>(i % 4), at.y - 100.0f - 100.0f * static_cast<float>(i / 4)},
                    player, soldierType);
        // Joining takes both events: the leader is told which soldier it gets, then that soldier
        // gets its own event.
        SendEntity(leader, 0x15009, soldier);
        SendPlain(soldier, 0x15017);
    }
    return leader;
}

// Asks the entity by event instead of searching its behaviours, so the soldier must exist and its
// behaviour must answer the query.
GGL::CSoldierBehavior& CSoldierWorld::SoldierBehavior(uint32_t soldier) {
    GGL::CEventGetValueSoldier query(0x15028);
    world.Entity(soldier)->DispatchEvent(query);
    EXPECT_NE(query.GetValue(), nullptr) << "no soldier behaviour on " << soldier;
    return *query.GetValue();
}

// Finds the behaviour by its dynamic type. A missing entity skips the loop and ends in the same
// recorded failure as a missing behaviour.
GGL::CFormationBehavior& CSoldierWorld::Formation(uint32_t soldier) {
    EGL::CGLEEntity* e = world.Entity(soldier);
    for (size_t i = 0; e && i < e->GetBehaviorCount(); ++i) {
        if (auto* formation = dynamic_cast<GGL::CFormationBehavior*>(e->GetBehavior(i)))
            return *formation;
    }
    ADD_FAILURE() << "no formation behaviour on " << soldier;
    // Gives the reference something to bind to, so the test can run on to its end after the
    // failure. It is one object shared by all such calls.
    static GGL::CFormationBehavior none;
    return none;
}

// Reads the first attacker-to-target link of the unit; an entity that is gone counts as having no
// target.
uint32_t CSoldierWorld::TargetOf(uint32_t unit) {
    EGL::CGLEEntity* e = world.Entity(unit);
    return e ? EGL::GetFirst(e->GetAttachable().LinksToEntities(), GGL::ATTACHMENT_ATTACKER_TARGET.GetID()) : 0;
}

// Gives -1 when the entity no longer exists.
int CSoldierWorld::TaskState(uint32_t unit) {
    EGL::CGLEEntity* e = world.Entity(unit);
    return e ? e->GetTaskState() : -1;
}

// A missing entity, a missing list manager and a list without a name all end as "", since a
// std::string must not be built from a null pointer.
std::string CSoldierWorld::TaskListName(uint32_t unit) {
    EGL::CGLEEntity* e = world.Entity(unit);
    const EGL::CGLETaskListMgr* lists = EGL::GetTaskListMgr();
    const char* name = e && lists ? lists->GetTaskListName(e->GetTaskListID()) : nullptr;
    return name ? name : "";
}

}  // namespace LeadersTest
