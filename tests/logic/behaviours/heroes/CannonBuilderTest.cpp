/*
 * Tests the hero's order to build a cannon, from the foundation laid at once to the cannon that
 * follows on arrival. Hero and foundation hold links to each other while the building is under
 * way, and these give way to links between foundation and cannon when it is done. The tests follow
 * those links, the active flag and the charge through a full build, an interruption, the loss of
 * the foundation and a save. The last one posts orders that must be refused and shows by checksum
 * that they leave no trace.
 */
#include "logic/behaviours/heroes/AbilityWorld.h"

#include "core/Event.h"
#include "logic/behaviours/heroes/CannonBuilderBehavior.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/interfaces/CommandEvents.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/interfaces/NetEvents.h"

#include <gtest/gtest.h>

#include <vector>

namespace HeroAbilitiesTest {

namespace {

using GGL::CCannonBuilderBehavior;

// Event ids as the hero receives them: the first starts a build and the second breaks it off. The
// third is the player command, which goes through the game logic instead.
constexpr uint32_t BuildOrder = 0x1600A;
constexpr uint32_t Interrupted = 0x1600D;
constexpr uint32_t CommandBuildCannon = 0x1102F;

// Turns the static attachment type into the number that Held compares links by.
uint32_t Link(const GGL::CStaticAttachmentTypeID& type) {
    return type.GetFixedID();
}

// The foundation type comes before the cannon type; swapped, the order is refused, as the last
// test shows.
void Order(CAbilityWorld& w, uint32_t hero, EGL::C2DVector at) {
    GGL::CEventPositionAnd2EntityTypes order(BuildOrder, at, w.foundationType, w.cannonType);
    w.Send(hero, order);
}

// Needs a living entity with the builder behaviour, since nothing is checked before the
// dereference.
CCannonBuilderBehavior& Builder(CAbilityWorld& w, uint32_t hero) {
    return *BehaviorOf<CCannonBuilderBehavior>(w.Entity(hero));
}

}  // namespace

TEST(CannonBuilder, TheFoundationStandsAtOnceAndTheCannonFollowsOnArrival) {
    CAbilityWorld w;
    const uint32_t hero = w.Hero({1000.0f, 1000.0f});
    Order(w, hero, {2000.0f, 1000.0f});
    const uint32_t foundation = w.Held(hero, Link(GGL::ATTACHMENT_BUILDER_FOUNDATION));
    ASSERT_NE(foundation, 0u);
    EXPECT_FLOAT_EQ(w.Entity(hero)->GetPosition().x, 1000.0f);  // not moved yet
    EXPECT_FLOAT_EQ(w.Entity(foundation)->GetPosition().x, 2000.0f);
    EXPECT_EQ(w.Entity(foundation)->GetPlayer(), 1);
    // The link exists in both directions, so either side can find the other when one of them goes.
    EXPECT_EQ(w.Held(foundation, Link(GGL::ATTACHMENT_FOUNDATION_BUILDER)), hero);
    EXPECT_TRUE(Builder(w, hero).active);
    // The charge is spent with the order, before the hero has taken a step.
    EXPECT_EQ(w.Charge(hero, CCannonBuilderBehavior::AbilityId), 0);

    // Ends on the turn the cannon appears, or after 100 turns, when the size check below fails.
    for (int turn = 0; turn < 100 && w.OfType(w.cannonType).empty(); ++turn)
        w.world.Ticks(1);
    const std::vector<uint32_t> cannons = w.OfType(w.cannonType);
    ASSERT_EQ(cannons.size(), 1u);
    const uint32_t cannon = cannons[0];
    EXPECT_FLOAT_EQ(w.Entity(cannon)->GetPosition().x, 2000.0f);
    EXPECT_EQ(w.Held(cannon, Link(GGL::ATTACHMENT_TOP_ENTITY_FOUNDATION)), foundation);
    EXPECT_EQ(w.Held(foundation, Link(GGL::ATTACHMENT_FOUNDATION_TOP_ENTITY)), cannon);
    // The builder links are gone on both sides, so from here on the fate of the foundation no
    // longer concerns the hero.
    EXPECT_EQ(w.Held(foundation, Link(GGL::ATTACHMENT_FOUNDATION_BUILDER)), 0u);
    EXPECT_EQ(w.Held(hero, Link(GGL::ATTACHMENT_BUILDER_FOUNDATION)), 0u);
    EXPECT_FALSE(Builder(w, hero).active);

    // After the build an interruption does nothing.
    w.SendPlain(hero, Interrupted);
    EXPECT_NE(w.Entity(foundation), nullptr);
    // Full charge is 40, so a smaller value shows that the interruption refunded nothing.
    EXPECT_LT(w.Charge(hero, CCannonBuilderBehavior::AbilityId), 40);
}

TEST(CannonBuilder, AnInterruptionRemovesTheFoundationAndRefundsUnlessTheHeroIsDown) {
    for (const bool dead : {false, true}) {
        CAbilityWorld w;
        const uint32_t hero = w.Hero({1000.0f, 1000.0f});
        Order(w, hero, {3000.0f, 1000.0f});
        const uint32_t foundation = w.Held(hero, Link(GGL::ATTACHMENT_BUILDER_FOUNDATION));
        ASSERT_NE(foundation, 0u);
        // The site is 2000 units away, so after two turns the hero is still walking and no cannon
        // exists.
        w.world.Ticks(2);
        if (dead)
            w.Entity(hero)->SetHealth(0);
        // The health is set to 0 before this, because the refund depends on the hero's state at
        // the moment of the interruption.
        w.SendPlain(hero, Interrupted);
        // The foundation is looked for after another turn, which leaves time for its removal to be
        // carried out.
        w.world.Ticks(1);
        EXPECT_EQ(w.Entity(foundation), nullptr) << dead;
        EXPECT_FALSE(Builder(w, hero).active);
        // A living hero gets the full 40 back at once; one with no health keeps the 0 left by the
        // order. The foundation goes in both cases.
        EXPECT_EQ(w.Charge(hero, CCannonBuilderBehavior::AbilityId), dead ? 0 : 40) << dead;
    }
}

TEST(CannonBuilder, ARemovedFoundationRefundsAndFieldsSurviveSaveAndLoad) {
    CAbilityWorld w;
    const uint32_t hero = w.Hero({1000.0f, 1000.0f});
    Order(w, hero, {3000.0f, 1000.0f});
    const uint32_t foundation = w.Held(hero, Link(GGL::ATTACHMENT_BUILDER_FOUNDATION));
    w.world.Ticks(2);
    // Written by hand so that the field has a known value to compare after the load, and before
    // the checksum is taken so that both checksums see it.
    Builder(w, hero).foundationType = w.foundationType;
    const uint32_t before = w.world.Checksum();
    std::string log;
    ASSERT_TRUE(w.world.SaveAndLoad(&log)) << log;
    // The task lists are filled again after the load, as the hero still has a build to carry on
    // with.
    w.MakeTaskLists();
    // Compared before any further turn, so a difference would come from saving or loading and not
    // from play.
    EXPECT_EQ(w.world.Checksum(), before);
    CCannonBuilderBehavior& loaded = Builder(w, hero);
    EXPECT_TRUE(loaded.active);
    EXPECT_FLOAT_EQ(loaded.cannonPosition.x, 3000.0f);
    EXPECT_EQ(loaded.cannonType, w.cannonType);
    EXPECT_EQ(loaded.foundationType, w.foundationType);
    // Removes the foundation under the hero's feet, so to speak: the loaded link must still tell
    // the builder, which then stops and refunds the full 40.
    w.Entity(foundation)->Kill(false);
    w.world.Ticks(1);
    EXPECT_FALSE(Builder(w, hero).active);
    EXPECT_EQ(w.Charge(hero, CCannonBuilderBehavior::AbilityId), 40);
}

TEST(CannonBuilder, IllegalOrdersFromPeersDoNothingAndKeepTheChecksum) {
    auto run = [](bool withCommands) {
        CAbilityWorld w;
        const uint32_t hero = w.Hero({1000.0f, 1000.0f});
        // Covers wrong types and wrong places. The position 1e30 is a finite number but far beyond
        // what a 32-bit integer holds, so it has to be refused before it is turned into a cell.
        const struct {
            uint32_t foundation;
            uint32_t cannon;
            EGL::C2DVector at;
        } orders[] = {
            {w.rockType, w.cannonType, {2000.0f, 1000.0f}},        // not a foundation
            {w.foundationType, w.rockType, {2000.0f, 1000.0f}},    // not an automatic cannon
            {w.cannonType, w.foundationType, {2000.0f, 1000.0f}},  // swapped
            {w.foundationType, w.cannonType, {2000.0f, 600.0f}},   // on a wall
            {w.foundationType, w.cannonType, {-500.0f, 1000.0f}},  // off the world
            {w.foundationType, w.cannonType, {1e30f, 1000.0f}},
            {w.unitType, w.cannonType, {2000.0f, 1000.0f}},
        };
        std::vector<uint32_t> sums;
        for (size_t turn = 0; turn < 12; ++turn) {
            // The seven orders go out one per turn, and the five turns after them give any delayed
            // effect time to show.
            if (withCommands && turn < std::size(orders)) {
                GGL::CNetEventCannonCreator command(CommandBuildCannon);
                command.entityId = hero;
                command.position = orders[turn].at;
                command.foundationType = orders[turn].foundation;
                command.cannonType = orders[turn].cannon;
                // Sent as player 1, who owns the hero, so a refusal is due to the order itself and
                // not to its sender.
                w.Command(command, 1);
                EXPECT_EQ(w.Held(hero, Link(GGL::ATTACHMENT_BUILDER_FOUNDATION)), 0u) << turn;
                EXPECT_EQ(w.Charge(hero, CCannonBuilderBehavior::AbilityId), 40) << turn;
            }
            w.world.Ticks(1);
            sums.push_back(w.world.Checksum());
        }
        return sums;
    };
    const std::vector<uint32_t> quiet = run(false);
    // Every turn's checksum must match the run without commands, so a refused order may not change
    // even passing state that the checksum covers.
    EXPECT_EQ(run(true), quiet);
}

}  // namespace HeroAbilitiesTest
