/*
 * Covers orders that arrive as network commands and the ability state that a save must carry.
 * Commands are posted to the game logic instead of the hero, so its checks on the target are part
 * of what is tested. The save test starts several abilities on one hero, loads in the middle of
 * them and compares single fields. It then lets the world run on and compares the checksums of two
 * identical runs.
 */
#include "logic/behaviours/units/AbilityScoutBinocular.h"
#include "logic/behaviours/units/RangedEffectAbility.h"
#include "logic/behaviours/units/RangedWorld.h"
#include "logic/behaviours/units/ShurikenAbility.h"
#include "logic/behaviours/units/SniperAbility.h"
#include "logic/behaviours/units/TorchBehavior.h"
#include "logic/engine/Attachable.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/HeroEventIds.h"

#include <gtest/gtest.h>

namespace RangedTest {

namespace {

using GGL::CShurikenAbility;
using GGL::CSniperAbility;

// The sender travels with the command apart from the hero's id, so a test can give an order in
// another player's name.
void Command(CRangedWorld& w, uint32_t id, uint32_t hero, uint32_t target, int sender = 1) {
    EGL::CNetEvent2Entities command(id);
    command.entityId1 = hero;
    command.entityId2 = target;
    command.SetSender(sender);
    w.world.Logic().PostEvent(command);
}

}  // namespace

// Own, friendly, neutral and unowned targets must leave the charge at 60 and the target unhurt,
// even after 20 turns in which an accepted order would have acted. At 1000 away they are within
// both ranges, so distance cannot be the reason.
TEST(RangedCommands, SniperAndShurikenOrdersOfPeersNameOnlyHostileTargets) {
    const struct {
        uint32_t command;
        uint32_t ability;
    } orders[] = {{0x11049, CSniperAbility::AbilityId}, {0x1104C, CShurikenAbility::AbilityId}};
    for (const auto& order : orders) {
        CRangedWorld w;
        const uint32_t heroId = w.Hero({500, 600});
        EGL::CGLEEntity* hero = w.Entity(heroId);
        for (int player : {1, 3, 4, 0}) {
            const uint32_t target = w.Target({1500, 600}, player);
            Command(w, order.command, heroId, target);
            w.world.Ticks(20);
            EXPECT_EQ(Charge(hero, order.ability), 60) << order.command << " " << player;
            EXPECT_EQ(w.Entity(target)->GetHealth(), 1000) << order.command << " " << player;
            // Removed before the next target is made on the same spot, so each order has one
            // candidate.
            w.Entity(target)->Kill(false);
            w.world.Ticks(1);
        }
        const uint32_t enemy = w.Target({1500, 600}, 2);
        const size_t effects = w.EffectCount();
        Command(w, order.command, heroId, enemy);
        // An accepted order uses up the charge as it is posted, before any turn.
        EXPECT_EQ(Charge(hero, order.ability), 0) << order.command;
        w.world.Ticks(20);
        if (order.ability == CSniperAbility::AbilityId) {
            // The damage factor 0.25 of 1000 health takes 250.
            EXPECT_EQ(w.Entity(enemy)->GetHealth(), 750);
        } else {
            // A throw shows as one new effect, even though the ability is set up for up to three
            // shuriken: there is only one enemy.
            EXPECT_EQ(w.EffectCount() - effects, 1u);
        }
    }
}

// Runs the same scenario twice, each with a load in the middle. The field checks show what the
// save kept; equal checksums show that play after a load comes out the same each time.
TEST(RangedCommands, SavedStateSurvivesALoadAndTwoRunsAgree) {
    uint32_t checksums[2] = {};
    for (uint32_t& checksum : checksums) {
        CRangedWorld w;
        const uint32_t heroId = w.Hero({1000, 1000});
        const uint32_t enemy = w.Target({2000, 1000}, 2);
        w.Target({1100, 1000}, 1);
        const uint32_t torch = w.world.Create(w.torchType, {500, 500});
        EGL::CGLEEntity* hero = w.Entity(heroId);
        QN::CEvent aura(GGL::HeroEvents::UseRangedEffect);
        hero->DispatchEvent(aura);
        EGL::CEvent1Entity throwAt(GGL::HeroEvents::ShurikenOrder, enemy);
        hero->DispatchEvent(throwAt);
        w.world.Ticks(12);
        EGL::CEventPosition look(GGL::MovementEvents::BinocularsOrder, {1000, 3000});
        hero->DispatchEvent(look);
        // Fifteen turns have passed by now. They hold one or two second ticks, so the aura of
        // three seconds is still on, and the torch of 2.5 seconds still burns.
        w.world.Ticks(3);

        const int32_t secondsLeft = BehaviorOf<GGL::CRangedEffectAbility>(hero)->secondsLeft;
        const int32_t charge = Charge(hero, CShurikenAbility::AbilityId);
        const uint32_t burning = BehaviorOf<GGL::CTorchBehavior>(w.Entity(torch))->remainingTurns;
        EXPECT_GT(secondsLeft, 0);
        std::string log;
        ASSERT_TRUE(w.world.SaveAndLoad(&log)) << log;
        // The lists are filled again before the next turn, because the hero's running abilities go
        // on through them.
        w.MakeTaskLists();
        // Pointers from before the load must not be used any more; the ids stay valid.
        hero = w.Entity(heroId);
        ASSERT_NE(hero, nullptr);
        EXPECT_EQ(BehaviorOf<GGL::CRangedEffectAbility>(hero)->secondsLeft, secondsLeft);
        EXPECT_EQ(BehaviorOf<CShurikenAbility>(hero)->targetId, enemy);
        auto* binocular = BehaviorOf<GGL::CAbilityScoutBinocular>(hero);
        EXPECT_TRUE(binocular->active);
        EXPECT_FLOAT_EQ(binocular->explorationPosition.y, 3000.0f);
        // One link for each of the three lookouts that the binoculars set up.
        EXPECT_EQ(EGL::Count(hero->GetAttachable().LinksToEntities(), GGL::ATTACHMENT_SUMMONER_SUMMONED.GetFixedID()),
                  3u);
        EXPECT_EQ(BehaviorOf<GGL::CTorchBehavior>(w.Entity(torch))->remainingTurns, burning);
        EXPECT_EQ(Charge(hero, CShurikenAbility::AbilityId), charge);
        // Brings the total to 45 turns, well past the 25 or so that the torch lasts.
        w.world.Ticks(30);
        EXPECT_EQ(w.Entity(torch), nullptr);
        checksum = w.world.Checksum();
    }
    EXPECT_EQ(checksums[0], checksums[1]);
}

}  // namespace RangedTest
