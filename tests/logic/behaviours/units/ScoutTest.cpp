/*
 * Drives the hero's scouting abilities from order to result: a row of lookouts, a torch set up
 * after a walk, and pointing at a resource pit; the torch's burning down is tested on its own.
 * Each test builds a fresh CRangedWorld, dispatches an order to the hero and lets turns pass with
 * Ticks before it looks for the entities. What the order settles at once, such as the target
 * position or the spent charge, is read before the first tick. Ten turns make a second, so the 2.5
 * s torch lasts 25 turns.
 */
#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/behaviours/units/AbilityScoutBinocular.h"
#include "logic/behaviours/units/PointToResourceBehavior.h"
#include "logic/behaviours/units/RangedWorld.h"
#include "logic/behaviours/units/TorchBehavior.h"
#include "logic/behaviours/units/TorchPlacerBehavior.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/game/HeroAbilityEvents.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "script/LuaCompat.h"
#include "script/ScriptRun.h"

#include <gtest/gtest.h>

#include <cmath>

namespace RangedTest {

namespace {

using GGL::CAbilityScoutBinocular;
using GGL::CPointToResourceBehavior;
using GGL::CTorchPlacerBehavior;

void Look(EGL::CGLEEntity* hero, EGL::C2DVector at) {
    EGL::CEventPosition order(GGL::MovementEvents::BinocularsOrder, at);
    hero->DispatchEvent(order);
}

void PlaceTorch(EGL::CGLEEntity* hero, EGL::C2DVector at) {
    EGL::CEventPosition order(GGL::MovementEvents::PlaceTorchOrder, at);
    hero->DispatchEvent(order);
}

// Counts the hero's ties, not the entities of the type, so a lookout that vanished but left its
// link behind would still show here.
size_t Placed(EGL::CGLEEntity* hero) {
    return EGL::Count(hero->GetAttachable().LinksToEntities(), GGL::ATTACHMENT_SUMMONER_SUMMONED.GetFixedID());
}

}  // namespace

TEST(ScoutBinocular, PlacesARowFromTheHeroSteppingAsideFromOthers) {
    CRangedWorld w;
    EGL::CGLEEntity* hero = w.Entity(w.Hero({1000, 1000}));
    // The point only gives the direction: it lies 2000 to the east, yet the row runs from the hero
    // in steps of 500, to 1000, 1500 and 2000, and ends well short of 3000.
    Look(hero, {3000, 1000});
    w.world.Ticks(5);
    const std::vector<uint32_t> lookouts = w.OfType(w.lookoutType);
    ASSERT_EQ(lookouts.size(), 3u);
    EXPECT_EQ(Placed(hero), 3u);
    // The first stands beside the hero: 0.1 steps until it is more than 1 away.
    const EGL::C2DVector first = w.Entity(lookouts[0])->GetPosition();
    // Ten summed steps of 0.1 may round to either side of 1001, so the bounds accept about 1001.1
    // as well as one step more, but not a lookout exactly 1 away.
    EXPECT_GT(first.x, 1001.0f);
    EXPECT_LT(first.x, 1001.25f);
    EXPECT_FLOAT_EQ(w.Entity(lookouts[1])->GetPosition().x, 1500.0f);
    EXPECT_FLOAT_EQ(w.Entity(lookouts[2])->GetPosition().x, 2000.0f);
    for (uint32_t id : lookouts) {
        EXPECT_FLOAT_EQ(w.Entity(id)->GetPosition().y, 1000.0f);
        EXPECT_EQ(w.Entity(id)->GetPlayer(), 1);
        EXPECT_FLOAT_EQ(w.Entity(id)->GetExplorationValue(), 12.0f);
    }
    // 60 is the full charge: looking does not spend it, so the second look below can follow
    // without a refill.
    EXPECT_EQ(Charge(hero, CAbilityScoutBinocular::AbilityId), 60);

    // A walk order, a hit, a new look: each clears the row first.
    EGL::CEventPosition walk(GGL::MovementEvents::WalkOrder, {500, 500});
    // No tick comes between the order and the checks, so the lookouts and their ties must go while
    // the event is being handled.
    hero->DispatchEvent(walk);
    for (uint32_t id : lookouts)
        EXPECT_EQ(w.Entity(id), nullptr);
    EXPECT_EQ(Placed(hero), 0u);
    Look(hero, {1000, 3000});
    w.world.Ticks(5);
    EXPECT_EQ(Placed(hero), 3u);
    // The attacker's id is 0, so the row is cleared without any real entity behind the hit.
    EGL::CEvent1Entity hurt(GGL::BattleEvents::AttackedBy, 0);
    hero->DispatchEvent(hurt);
    EXPECT_EQ(Placed(hero), 0u);
}

TEST(ScoutBinocular, APointOutsideTheWorldBecomesOneEastOfTheHeroAndTheRowDiesWithTheHero) {
    CRangedWorld w;
    const uint32_t heroId = w.Hero({1000, 1000});
    EGL::CGLEEntity* hero = w.Entity(heroId);
    // Only x is out of the map, but the whole point is replaced by the hero's position plus (1,
    // 0), which still gives the row a direction. The position is set during the dispatch, hence no
    // tick before it is read.
    Look(hero, {-500, 1000});
    auto* binocular = BehaviorOf<CAbilityScoutBinocular>(hero);
    EXPECT_FLOAT_EQ(binocular->explorationPosition.x, 1001.0f);
    EXPECT_FLOAT_EQ(binocular->explorationPosition.y, 1000.0f);
    w.world.Ticks(5);
    const std::vector<uint32_t> lookouts = w.OfType(w.lookoutType);
    ASSERT_EQ(lookouts.size(), 3u);
    // From here on only ids are used, since the hero's pointer may no longer be valid after the
    // kill.
    hero->Kill(false);
    for (uint32_t id : lookouts)
        EXPECT_EQ(w.Entity(id), nullptr);
}

TEST(Torch, BurnsItsTurnsWhileItsExplorationShrinks) {
    CRangedWorld w;
    const uint32_t torch = w.world.Create(w.torchType, {1000, 1000});
    auto* behavior = BehaviorOf<GGL::CTorchBehavior>(w.Entity(torch));
    ASSERT_NE(behavior, nullptr);
    EXPECT_EQ(behavior->totalTurns, 25u);
    // Exploration follows the share of turns left: 24 of 25 turns times the type's 10 gives 9.6.
    w.world.Ticks(1);
    EXPECT_EQ(behavior->remainingTurns, 24u);
    EXPECT_FLOAT_EQ(w.Entity(torch)->GetExplorationValue(), 24.0f / 25.0f * 10.0f);
    // After 25 turns in all the torch sees nothing but still exists; it takes the 26th turn to
    // remove it.
    w.world.Ticks(24);
    ASSERT_NE(w.Entity(torch), nullptr);
    EXPECT_FLOAT_EQ(w.Entity(torch)->GetExplorationValue(), 0.0f);
    w.world.Ticks(1);
    EXPECT_EQ(w.Entity(torch), nullptr);

    // No duration: one turn.
    PropsOf<GGL::CTorchBehaviorProperties>(w.torchType).duration = 0.0f;
    // The duration belongs to the type and is changed before this torch is created. At least one
    // turn is kept, as the share of turns left is divided by the total.
    const uint32_t brief = w.world.Create(w.torchType, {1000, 1000});
    EXPECT_EQ(BehaviorOf<GGL::CTorchBehavior>(w.Entity(brief))->totalTurns, 1u);
}

TEST(TorchPlacer, WalksThereAndSetsUpATorchOnReachableGround) {
    CRangedWorld w;
    EGL::CGLEEntity* hero = w.Entity(w.Hero({800, 800}));
    // Inside the walled box: the nearest free cell outside it is taken.
    PlaceTorch(hero, {1600, 1600});
    auto* placer = BehaviorOf<CTorchPlacerBehavior>(hero);
    // The charge is spent when the order is given, not when the torch is placed.
    EXPECT_EQ(Charge(hero, CTorchPlacerBehavior::AbilityId), 0);
    const EGL::C2DVector target = placer->targetPosition;
    // The box's wall begins at 1400, so ground outside it is some 200 away from the order, well
    // inside the limit of 1000.
    EXPECT_LE(target.Distance({1600, 1600}), 1000.0f);
    EXPECT_TRUE(target.x < 1400.0f || target.y < 1400.0f);
    // The walk takes some 40 turns; the torch burns 25.
    for (int turn = 0; turn < 100 && !placer->placed; ++turn)
        w.world.Ticks(1);
    // The loop stops in the turn the torch is placed. After a fixed 100 turns a torch that burns
    // for 25 would be gone and the list empty.
    const std::vector<uint32_t> torches = w.OfType(w.torchType);
    ASSERT_EQ(torches.size(), 1u);
    EXPECT_LE(hero->GetPosition().Distance(target), 1.0f);
    EXPECT_FLOAT_EQ(w.Entity(torches[0])->GetPosition().x, target.x);
    EXPECT_TRUE(placer->placed);
    // Another command after the torch stands keeps the charge spent.
    BehaviorOf<GGL::CBattleBehavior>(hero)->SetCommand(8);
    // Below 60 rather than exactly 0, because the charge climbs again as seconds pass during the
    // walk.
    EXPECT_LT(Charge(hero, CTorchPlacerBehavior::AbilityId), 60);
}

TEST(TorchPlacer, NoReachableGroundSpendsTheChargeAndAnInterruptedWalkRefundsIt) {
    CRangedWorld w;
    EGL::CGLEEntity* hero = w.Entity(w.Hero({800, 800}));
    PlaceTorch(hero, {2600, 2600});   // the box's middle: 1200 from any outside cell
    EXPECT_EQ(Charge(hero, CTorchPlacerBehavior::AbilityId), 0);
    w.world.Ticks(60);
    EXPECT_TRUE(w.OfType(w.torchType).empty());

    // The 60 turns above bring back only about 6 of the 60 seconds, so the charge is filled by
    // hand before the next order.
    GGL::CEventHeroAbilityInteger refill(GGL::HeroEvents::SetChargeSeconds, 60, CTorchPlacerBehavior::AbilityId);
    hero->DispatchEvent(refill);
    PlaceTorch(hero, {3500, 500});
    // Three turns are far too few for a walk of some 2700, so the new command arrives before any
    // torch stands. The same SetCommand after placing, in the test above, gives nothing back.
    w.world.Ticks(3);
    EXPECT_LT(Charge(hero, CTorchPlacerBehavior::AbilityId), 60);
    BehaviorOf<GGL::CBattleBehavior>(hero)->SetCommand(8);
    EXPECT_EQ(Charge(hero, CTorchPlacerBehavior::AbilityId), 60);
}

TEST(PointToResource, PointsToTheNearestFreePitAndTellsTheScripts) {
    CRangedWorld w;
    ASSERT_TRUE(EScr::DoString(w.world.Script(),
                               "found = 0 function GameCallback_OnPointToResource(a, b) found = found * 10 + a + b end"));
    EGL::CGLEEntity* hero = w.Entity(w.Hero({1000, 1000}));
    // The nearest pit is worked by the hero's own mine; the next by another player's.
    const uint32_t own = w.world.Create(w.pitType, {1200, 1000}, 0);
    const uint32_t foreign = w.world.Create(w.pitType, {1000, 1500}, 0);
    w.world.Create(w.pitType, {1000, 1800}, 0);
    const uint32_t ownMine = w.world.Create(w.mineType, {1300, 1000}, 1);
    const uint32_t foreignMine = w.world.Create(w.mineType, {1000, 1600}, 2);
    // The link ties each mine to its pit. The mines stand 100 away from the pits, so position
    // alone would not connect them.
    EGL::AttachEntity(&w.Entity(ownMine)->GetAttachable(), GGL::ATTACHMENT_MINE_RESOURCE.GetFixedID(), own, 0, 0);
    EGL::AttachEntity(&w.Entity(foreignMine)->GetAttachable(), GGL::ATTACHMENT_MINE_RESOURCE.GetFixedID(), foreign,
                      0, 0);

    QN::CEvent order(GGL::MovementEvents::PointToResourceOrder);
    hero->DispatchEvent(order);
    w.world.Ticks(3);
    EXPECT_EQ(hero->GetTaskState(), CPointToResourceBehavior::PointingState);
    EXPECT_EQ(Charge(hero, CPointToResourceBehavior::AbilityId), 60);

    // Nothing free within reach: 0 to the scripts and back to idle.
    PropsOf<GGL::CPointToResourceBehaviorProperties>(w.heroType).searchRadius = 100.0f;
    // The pits lie 200, 500 and 800 from the hero, so a radius of 100 leaves out even the nearest.
    // The hero already exists, so the changed radius must be read when the order is carried out.
    hero->DispatchEvent(order);
    w.world.Ticks(3);
    EXPECT_NE(hero->GetTaskState(), CPointToResourceBehavior::PointingState);
    // Each call adds a decimal digit: a sum of 1 for the pit found, then 0 for none, gives 1 * 10
    // + 0 = 10. Without the second call it would stay at 1.
    lua_getglobal(w.world.Script(), "found");
    EXPECT_EQ(lua_tonumber(w.world.Script(), -1), 10.0);
    lua_pop(w.world.Script(), 1);
}

}  // namespace RangedTest
