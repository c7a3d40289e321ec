/*
 * Exercises the hawk that accompanies a hero: it appears with the hero, flies where it is sent
 * within a maximum range, and goes once it has lost its hero. The hero's HawkLink attachment ties
 * the two together, and the tests find the hawk's id through it. A send event goes to the hero,
 * which spends its charge and passes the limited target on as the hawk's explorePosition. Tasks of
 * the hawk are run by hand where the moment matters.
 */
#include "logic/behaviours/heroes/AbilityWorld.h"

#include "core/Event.h"
#include "logic/behaviours/heroes/HawkBehavior.h"
#include "logic/behaviours/heroes/HeroHawkBehavior.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Landscape.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/interfaces/EngineEvents.h"

#include <gtest/gtest.h>

#include <cmath>

namespace HeroAbilitiesTest {

namespace {

using GGL::CHawkBehavior;
using GGL::CHeroHawkBehavior;

constexpr uint32_t SendHawk = 0x16002;
constexpr uint32_t HeroWoke = 0x16009;

uint32_t HawkLink() {
    return GGL::ATTACHMENT_HERO_HAWK.GetFixedID();
}

GGL::CHeroHawkBehaviorProps& HawkProps(CAbilityWorld& w) {
    return TypeBehaviorProps<GGL::CHeroHawkBehaviorProps>(w.heroType);
}

EGL::C2DVector Sent(CAbilityWorld& w, float range, EGL::C2DVector target) {
    // Written to the hero type, so it has to be in place before the send that uses it.
    HawkProps(w).hawkMaxRange = range;
    const uint32_t hero = w.Hero({1000.0f, 1000.0f});
    const uint32_t hawk = w.Held(hero, HawkLink());
    EXPECT_NE(hawk, 0u);
    EGL::CEventPosition send(SendHawk, target);
    w.Send(hero, send);
    EXPECT_EQ(w.Charge(hero, CHeroHawkBehavior::AbilityId), 0);
    const CHawkBehavior* behavior = BehaviorOf<CHawkBehavior>(w.Entity(hawk));
    // A missing behaviour yields a position that none of the cases expects, so the comparison
    // fails instead of a null pointer being read.
    return behavior ? behavior->explorePosition : EGL::C2DVector{-1.0f, -1.0f};
}

}  // namespace

TEST(HeroHawk, ASendIsClampedToTheMaximumRangeOnTheSameLine) {
    // First case: the target is (2400, 3200) from the hero at (1000, 1000), a distance of 4000.
    // Scaled by 1000 / 4000 = 0.25 that is (600, 800), which gives (1600, 1800). A range of 0
    // switches the limit off, and a target at exactly 1000 stays as it is.
    const struct {
        float range;
        EGL::C2DVector target;
        EGL::C2DVector expected;
    } cases[] = {
        {1000.0f, {3400.0f, 4200.0f}, {1600.0f, 1800.0f}},  // 4000 away: 1000 on the line
        {0.0f, {3400.0f, 4200.0f}, {3400.0f, 4200.0f}},     // no limit
        {1000.0f, {1600.0f, 1800.0f}, {1600.0f, 1800.0f}},  // exactly the range
    };
    for (const auto& c : cases) {
        // A fresh world per case keeps the hero, its spent charge and the written range from
        // reaching the next one.
        CAbilityWorld w;
        const EGL::C2DVector sent = Sent(w, c.range, c.target);
        EXPECT_FLOAT_EQ(sent.x, c.expected.x) << c.range;
        EXPECT_FLOAT_EQ(sent.y, c.expected.y) << c.range;
    }
}

TEST(HeroHawk, WithoutAHawkTheChargeIsSpentAndNothingElse) {
    CAbilityWorld w;
    const uint32_t hero = w.Hero({1000.0f, 1000.0f});
    const uint32_t hawk = w.Held(hero, HawkLink());
    // Passes false where the waking test passes true. The hawk has to remain in the world, since
    // its position is read again after the send.
    w.Entity(hero)->GetAttachable().DetachEntity(HawkLink(), hawk, false);
    const EGL::C2DVector before = BehaviorOf<CHawkBehavior>(w.Entity(hawk))->explorePosition;
    EGL::CEventPosition send(SendHawk, {2000.0f, 2000.0f});
    w.Send(hero, send);
    EXPECT_EQ(w.Charge(hero, CHeroHawkBehavior::AbilityId), 0);
    EXPECT_EQ(BehaviorOf<CHawkBehavior>(w.Entity(hawk))->explorePosition.x, before.x);
}

TEST(HeroHawk, AHeroOnBlockedGroundMovesWithin500BeforeItsHawkAppears) {
    CAbilityWorld w;
    const EGL::C2DVector blocked{2000.0f, 600.0f};
    // Guards the premise: on open ground the hero would have no reason to move, and the checks
    // below would prove nothing.
    ASSERT_TRUE(w.world.Landscape().IsPositionBlocked(blocked, EGL::CGrid::Blocked));
    const uint32_t hero = w.Hero(blocked);
    const EGL::C2DVector at = w.Entity(hero)->GetPosition();
    EXPECT_FALSE(w.world.Landscape().IsPositionBlocked(at, EGL::CGrid::Blocked));
    EXPECT_LE(std::sqrt(at.DistanceSquared(blocked)), 500.0f);
    const uint32_t hawk = w.Held(hero, HawkLink());
    ASSERT_NE(hawk, 0u);
    // The hawk stands where the hero ended up, not at the blocked position, so it was placed after
    // the move.
    EXPECT_FLOAT_EQ(w.Entity(hawk)->GetPosition().x, at.x);
    EXPECT_FLOAT_EQ(w.Entity(hawk)->GetPosition().y, at.y);
    EXPECT_EQ(w.Entity(hawk)->GetPlayer(), 1);
}

TEST(HeroHawk, AWokenHeroGetsANewHawkAndAHawkWithoutItsHeroGoes) {
    CAbilityWorld w;
    const uint32_t hero = w.Hero({1000.0f, 1000.0f});
    const uint32_t first = w.Held(hero, HawkLink());
    // Waking adds a hawk without looking for an existing one, so the hero holds two for the
    // moment.
    w.SendPlain(hero, HeroWoke);
    ASSERT_EQ(w.HeldCount(hero, HawkLink()), 2u);
    EXPECT_EQ(w.OfType(w.hawkType).size(), 2u);
    // The first hawk loses its hero: it goes (its link carries the event).
    w.Entity(hero)->GetAttachable().DetachEntity(HawkLink(), first, true);
    w.world.Ticks(1);
    EXPECT_EQ(w.Entity(first), nullptr);
    // The second hawk, made on waking, has no link event: it goes when it looks for its hero.
    const uint32_t second = w.Held(hero, HawkLink());
    w.Entity(hero)->GetAttachable().DetachEntity(HawkLink(), second, true);
    w.world.Ticks(1);
    // Still there after a turn although its link was cut in the same way as the first one's; only
    // the task below makes it go.
    ASSERT_NE(w.Entity(second), nullptr);
    EXPECT_EQ(w.RunTask(second, CHawkBehavior::CheckHeroPositionTask), 1);
    w.world.Ticks(1);
    EXPECT_EQ(w.Entity(second), nullptr);
}

TEST(HeroHawk, TheHawkFliesBackWhenTooFarAndSurvivesSaveAndLoad) {
    CAbilityWorld w;
    const uint32_t hero = w.Hero({1000.0f, 1000.0f});
    const uint32_t hawk = w.Held(hero, HawkLink());
    EXPECT_EQ(w.RunTask(hawk, CHawkBehavior::CheckHeroPositionTask), 0);  // close: the list goes on
    w.Entity(hawk)->SetPosition({2000.0f, 1000.0f});                       // beyond 800
    // 1000 from the hero: the task returns 1 where the close hawk got 0, so the list doesn't
    // simply go on.
    EXPECT_EQ(w.RunTask(hawk, CHawkBehavior::CheckHeroPositionTask), 1);
    EGL::CEventPosition send(SendHawk, {1500.0f, 1200.0f});
    w.Send(hero, send);
    // Three turns are less than the ten that make a second, and the charge is still expected to be
    // 0 at the end.
    w.world.Ticks(3);
    // An arbitrary value set by hand before the checksum, so that finding it after the load proves
    // it was saved.
    BehaviorOf<CHawkBehavior>(w.Entity(hawk))->creationTurn = 7;
    const uint32_t before = w.world.Checksum();
    std::string log;
    ASSERT_TRUE(w.world.SaveAndLoad(&log)) << log;
    w.MakeTaskLists();
    EXPECT_EQ(w.world.Checksum(), before);
    const CHawkBehavior* loaded = BehaviorOf<CHawkBehavior>(w.Entity(hawk));
    ASSERT_NE(loaded, nullptr);
    EXPECT_FLOAT_EQ(loaded->explorePosition.x, 1500.0f);
    EXPECT_FLOAT_EQ(loaded->explorePosition.y, 1200.0f);
    EXPECT_EQ(loaded->creationTurn, 7);
    EXPECT_EQ(w.Held(hero, HawkLink()), hawk);
    EXPECT_EQ(w.Charge(hero, CHeroHawkBehavior::AbilityId), 0);
}

}  // namespace HeroAbilitiesTest
