/*
 * Checks the damage arithmetic of a single hit, mostly by calling functions such as ComputeDamage
 * and FillProjectile directly instead of letting units fight. The fixture places two dummies in a
 * CBattleWorld and keeps loose battle props that belong to no unit; Arm sets up both sides and Hit
 * computes the result. Many tests also compare the world's random seed before and after a call,
 * with NextSeed as the model of one draw, to pin down how many random numbers a hit uses.
 */
#include "BattleWorld.h"

#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/behaviours/battle/BattleBehaviorProps.h"
#include "logic/behaviours/battle/DamageOfHit.h"
#include "logic/behaviours/effects/ProjectileEffectCreator.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/interfaces/EventValue.h"

#include <gtest/gtest.h>

#include <vector>

namespace BattleTest {
namespace {

using GGL::CBattleBehaviorProps;

// GetHeroDamageFactor must ask heroes with this same event id, or the answers below are never
// heard.
constexpr uint32_t HeroDamageFactor = 0x1601D;

// Repeats one step of the game's generator; unsigned arithmetic wraps at 32 bits as intended. Seed
// 0 gives 1, and seed 1 gives 0x6C078966.
uint32_t NextSeed(uint32_t seed) {
    return seed * 0x6C078965u + 1u;
}

// Answers a hero's damage factor for the units it affects.
class CHeroAnswer {
public:
    // The event handler keeps a pointer to this object, so it has to live as long as hits are
    // computed.
    explicit CHeroAnswer(float factor) : m_factor(factor) {}
    void Answer(QN::CEvent* event) { static_cast<EGL::CEventGetValueFloat*>(event)->SetValue(m_factor); }

private:
    float m_factor;
};

// Attacker and target are both of type "PU_Dummy", so armour, dodge chance and categories set on
// the type apply to both.
class DamageOfHit : public testing::Test {
protected:
    // An attacker of plain props against a dummy of the armour class and amount.
    void Arm(int32_t damage, int32_t bonus, uint32_t damageClass, uint32_t armorClass, int32_t armor) {
        props.damageAmount = damage;
        props.maxRandomDamageBonus = bonus;
        props.damageClass = damageClass;
        // The cast holds because UnitProps builds "PU_Dummy" as CGLDorvainProps.
        auto& dummy = static_cast<GGL::CGLDorvainProps&>(battle.TypeProps("PU_Dummy"));
        dummy.armorClass = armorClass;
        dummy.armorAmount = armor;
    }
    int32_t Hit() { return GGL::ComputeDamage(props, *battle.Entity(attacker), *battle.Entity(target)); }
    // Needs both steps: the handler lets the hero answer, and the link from hero to attacker makes
    // it one of the heroes that are asked.
    void AffectBy(uint32_t hero, CHeroAnswer& answer) {
        battle.Entity(hero)->AddEventHandler(
            HeroDamageFactor,
            new EGL::TEventHandler<HeroDamageFactor, QN::CEvent, CHeroAnswer>(&answer, &CHeroAnswer::Answer));
        EGL::AttachEntity(&battle.Entity(hero)->GetAttachable(), GGL::ATTACHMENT_HERO_AFFECTED.GetID(), attacker, 0,
                          0);
    }

    // Declared first, because the initialisers of attacker and target already create units in it.
    CBattleWorld battle;
    CBattleBehaviorProps props;
    uint32_t attacker = battle.Create("PU_Dummy", {2000.0f, 2000.0f}, 1);
    // Stands 100 units from the attacker along x, which the projectile positions below rely on.
    uint32_t target = battle.Create("PU_Dummy", {2100.0f, 2000.0f}, 2);
};

struct DamageCase {
    // Becomes the last part of the test's name, so gtest needs it unique and made of letters and
    // digits.
    const char* name;
    int32_t damage;
    uint32_t damageClass;
    uint32_t armorClass;
    int32_t armor;
    int32_t expected;
};

class DamageRule : public DamageOfHit, public testing::WithParamInterface<DamageCase> {};

// Plain is 10 * 1.0 - 3 = 7. FactorBelowOneTruncated is 10 * 0.75 = 7.5, cut to 7.
// ArmourAboveDamage would be 12 - 20 = -8 but gives 1, the least a hit deals. Armour class 0 has
// no entry in the factors and counts as 1.0.
TEST_P(DamageRule, TruncatesBeforeTheArmourAndDrawsNothingWithoutBonus) {
    const DamageCase& c = GetParam();
    Arm(c.damage, 0, c.damageClass, c.armorClass, c.armor);
    const uint32_t seed = battle.Seed();
    EXPECT_EQ(Hit(), c.expected);
    EXPECT_EQ(battle.Seed(), seed);
}

// Class 1: 1.5 against armour class 3, 0.75 against 4.
INSTANTIATE_TEST_SUITE_P(Cases, DamageRule,
                         testing::Values(DamageCase{"Plain", 10, 1, 1, 3, 7},
                                         DamageCase{"FactorAboveOne", 10, 1, 3, 0, 15},
                                         DamageCase{"FactorBelowOneTruncated", 10, 1, 4, 0, 7},
                                         DamageCase{"ArmourAboveDamage", 12, 1, 1, 20, 1},
                                         DamageCase{"ArmourClassNoneNamedHitsFully", 10, 1, 0, 0, 10}),
                         [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST_F(DamageOfHit, BonusStaysBelowItsBoundWithOneDrawPerHit) {
    Arm(10, 5, 1, 1, 0);
    std::vector<int> seen(20, 0);
    for (int i = 0; i < 400; ++i) {
        const uint32_t seed = battle.Seed();
        const int32_t damage = Hit();
        // Asserted before the damage is used, so a failure stops the loop before `seen` could be
        // indexed out of range.
        ASSERT_EQ(battle.Seed(), NextSeed(seed));
        ASSERT_GE(damage, 10);
        ASSERT_LE(damage, 14);
        // The bonus comes from the upper 16 bits of the new seed, modulo the bound. From seed 0
        // the next seed is 1, whose upper bits are 0, so the damage is 10.
        EXPECT_EQ(damage, 10 + static_cast<int32_t>((NextSeed(seed) >> 16) % 5));
        ++seen[damage];
    }
    for (int damage = 10; damage <= 14; ++damage)
        EXPECT_GT(seen[damage], 0) << damage;
}

TEST_F(DamageOfHit, HeroFactorsAddTheirShares) {
    Arm(100, 0, 1, 1, 0);
    CHeroAnswer first(1.2f), second(1.1f);
    AffectBy(battle.Create("PU_Dummy", {1000.0f, 1000.0f}, 1), first);
    AffectBy(battle.Create("PU_Dummy", {1000.0f, 1200.0f}, 1), second);
    // The shares above 1 are added: 1 + 0.2 + 0.1 = 1.3. Multiplying the factors would give 1.32
    // and a hit of 132.
    EXPECT_FLOAT_EQ(GGL::GetHeroDamageFactor(*battle.Entity(attacker)), 1.3f);
    EXPECT_EQ(Hit(), 130);
    // Takes no target, so neither armour nor an armour class factor enters.
    EXPECT_EQ(GGL::GetDamageWithoutChance(props, *battle.Entity(attacker)), 130);
}

TEST_F(DamageOfHit, DodgeDrawsOnlyWithAChance) {
    auto& dummy = static_cast<GGL::CGLDorvainProps&>(battle.TypeProps("PU_Dummy"));
    dummy.dodgeChance = 0;
    uint32_t seed = battle.Seed();
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(GGL::DoesHitLand(*battle.Entity(target)));
    EXPECT_EQ(battle.Seed(), seed);
    dummy.dodgeChance = 100;
    // The target's profile was already read with a chance of 0; without this the new chance on the
    // type would not reach it.
    GGL::CDorvain::FromEntity(battle.Entity(target))->GetProfile().MarkDirty();
    seed = battle.Seed();
    EXPECT_FALSE(GGL::DoesHitLand(*battle.Entity(target)));
    EXPECT_EQ(battle.Seed(), NextSeed(seed));
}

TEST_F(DamageOfHit, ProjectileRecordCarriesTheShooterAndItsSide) {
    Arm(10, 0, 1, 1, 3);
    props.projectileEffectId = 1;
    props.damageRange = 250.0f;
    props.projectileOffsetFront = 50.0f;
    props.projectileOffsetHeight = 120.0f;
    CProjectileEffectCreator record;
    GGL::FillProjectile(props, *battle.Entity(attacker), *battle.Entity(target), record);
    EXPECT_EQ(record.firingEntityId, attacker);
    EXPECT_EQ(record.targetEntityId, target);
    EXPECT_EQ(record.shooterPlayerId, 1);
    EXPECT_EQ(record.playerId, 1);
    // 10 at factor 1.0 less 3 armour: the armour is already taken off when the projectile is
    // fired.
    EXPECT_EQ(record.overrideDamage, 7);
    EXPECT_FLOAT_EQ(record.overrideDamageRange, 250.0f);
    EXPECT_FLOAT_EQ(record.extra, 120.0f);
    // The shooter's x of 2000 plus the front offset of 50, towards the target.
    EXPECT_FLOAT_EQ(record.startPosition.x, 2050.0f);
    EXPECT_FLOAT_EQ(record.targetPosition.x, 2100.0f);

    // A splash attacker fires its plain damage; no damage keeps the record's default.
    battle.TypeProps("PU_Dummy").categories.push_back(battle.CategoryId("SplashDamage"));
    GGL::FillProjectile(props, *battle.Entity(attacker), *battle.Entity(target), record);
    EXPECT_EQ(record.overrideDamage, 10);
    props.damageAmount = 0;
    props.damageRange = -1.0f;
    // A new record, since the old one still holds 10 and 250 and would hide that nothing was
    // written.
    CProjectileEffectCreator plain;
    GGL::FillProjectile(props, *battle.Entity(attacker), *battle.Entity(target), plain);
    EXPECT_EQ(plain.overrideDamage, -1);
    EXPECT_FLOAT_EQ(plain.overrideDamageRange, -1.0f);
}

TEST_F(DamageOfHit, ABallWhoseShooterDiedStillSparesItsSide) {
    Arm(20, 0, 0, 1, 0);
    props.projectileEffectId = 2;
    battle.TypeProps("PU_Dummy").categories.push_back(battle.CategoryId("SplashDamage"));
    // Only 50 units from the target and so well inside the ball's radius of 300; its side alone
    // spares it.
    const uint32_t ally = battle.Create("PU_Dummy", {2150.0f, 2000.0f}, 1);
    CProjectileEffectCreator record;
    GGL::FillProjectile(props, *battle.Entity(attacker), *battle.Entity(target), record);
    battle.world->CreateEffect(record);
    // Killed after the launch but before the impact, so the side has to come from the record and
    // not from the shooter.
    battle.Entity(attacker)->Kill(false);
    battle.Ticks(10);
    EXPECT_LT(battle.Health(target), 1000);
    EXPECT_EQ(battle.Health(ally), 1000);
}

TEST_F(DamageOfHit, ProjectilesMissUnitsByChanceAndRainButNeverBuildings) {
    Arm(10, 0, 1, 1, 0);
    // Certain to miss a unit, yet the building is hit and no random number is drawn.
    props.missChance = 100;
    const uint32_t building = battle.Create("PB_Target", {3000.0f, 3000.0f}, 2);
    CProjectileEffectCreator record;
    uint32_t seed = battle.Seed();
    GGL::FillProjectile(props, *battle.Entity(attacker), *battle.Entity(building), record);
    EXPECT_FALSE(record.misses);
    EXPECT_EQ(battle.Seed(), seed);

    props.missChance = 0;
    GGL::FillProjectile(props, *battle.Entity(attacker), *battle.Entity(target), record);
    EXPECT_FALSE(record.misses);
    EXPECT_EQ(battle.Seed(), seed);

    // Rain adds the rule's 10 points to a chance of 0, so now each shot makes one draw.
    battle.SetWeather(2);
    int misses = 0;
    for (int i = 0; i < 2000; ++i) {
        seed = battle.Seed();
        GGL::FillProjectile(props, *battle.Entity(attacker), *battle.Entity(target), record);
        ASSERT_EQ(battle.Seed(), NextSeed(seed));
        misses += record.misses ? 1 : 0;
    }
    // At 10 % about 200 of 2000 shots miss. The standard deviation is about 13, so the bounds lie
    // more than four deviations away on either side.
    EXPECT_GT(misses, 140);
    EXPECT_LT(misses, 260);
}

TEST_F(DamageOfHit, AttackAnimationDrawsOnlyAtFactorOneOrBelow) {
    GGL::CBattleBehaviorProps& sword = battle.Props("PU_Sword");
    sword.normalAttackAnim1 = 11;
    sword.normalAttackAnim2 = 12;
    sword.counterAttackAnim = 13;
    const uint32_t unit = battle.Create("PU_Sword", {2000.0f, 2500.0f}, 1);
    auto& dummy = static_cast<GGL::CGLDorvainProps&>(battle.TypeProps("PU_Dummy"));
    // The factor depends on the target's armour class, so the unit needs a target before the task
    // runs.
    battle.Battle(unit).SetAttackTarget(target);
    EGL::CGLETaskArgs swing;
    swing.taskType = 97;
    // The sword has damage class 1: armour class 1 gives 1.0 and class 4 gives 0.75, one draw
    // each, while class 3 gives 1.5 and no draw. The test checks the draws, not which animation
    // was chosen.
    for (const auto& [armorClass, draws] : {std::pair{1u, 1u}, std::pair{4u, 1u}, std::pair{3u, 0u}}) {
        dummy.armorClass = armorClass;
        const uint32_t seed = battle.Seed();
        battle.Entity(unit)->ExecuteTask(swing);
        EXPECT_EQ(battle.Seed(), draws ? NextSeed(seed) : seed) << armorClass;
    }
}

}  // namespace
}  // namespace BattleTest
