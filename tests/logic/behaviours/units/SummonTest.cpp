/*
 * Checks the hero's summoning: how many entities appear, where they stand and how their lives hang
 * on the summoner's. The order works during its dispatch, so entities, ties and charge are read
 * without a tick. Positions come from the engine's random numbers, which the first test predicts
 * by drawing them ahead from the same seed. The ties decide who dies with the hero, and they must
 * survive saving and loading.
 */
#include "logic/behaviours/battle/BattleBehavior.h"
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/behaviours/heroes/HeroWorld.h"
#include "logic/behaviours/units/SummonBehavior.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/EntityTypeInfo.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/game/HeroAbilityEvents.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/events/HeroEventIds.h"

#include <gtest/gtest.h>

#include <cmath>

namespace HeroesTest {

namespace {

using GGL::CSummonBehavior;

constexpr EGL::C2DVector HeroAt{2000.0f, 2000.0f};

// Returns the type's own properties, so a change reaches every hero of that type in this world. A
// hero type without the behaviour aborts the run, as there is nothing to refer to.
GGL::CSummonBehaviorProps& SummonProps(CHeroWorld& w) {
    for (const auto& props : EGL::GetEntityTypeProps(w.heroType)->GetBehaviorProps())
        if (auto* summon = dynamic_cast<GGL::CSummonBehaviorProps*>(props.get()))
            return *summon;
    std::abort();
}

void Order(EGL::CGLEEntity* hero) {
    QN::CEvent order(GGL::HeroEvents::Summon);
    hero->DispatchEvent(order);
}

// The charge is asked for by event: the ability with the matching id writes its answer into the
// query.
int32_t Charge(EGL::CGLEEntity* hero) {
    GGL::CEventHeroAbilityGetInteger query(GGL::HeroEvents::ChargeSeconds, CSummonBehavior::AbilityId);
    hero->DispatchEvent(query);
    return query.value;
}

}  // namespace

TEST(Summon, CallsUpTiedEntitiesNearTheHeroFromTwoDrawsEach) {
    CHeroWorld w;
    EGL::CGLEEntity* hero = w.Entity(w.Hero(HeroAt));
    EGL::CGLEGameLogic& engine = w.world.Engine();
    // The offsets the three entities will get: y first, then x, each ±500.
    const uint32_t seed = engine.GetRandomSeed();
    std::vector<EGL::C2DVector> offsets;
    for (int i = 0; i < 3; ++i) {
        // Two statements fix the order of the draws. Written inside one {x, y} list, x would be
        // drawn first and each pair would be swapped.
        const float dy = engine.RandomRange(-500.0f, 500.0f);
        const float dx = engine.RandomRange(-500.0f, 500.0f);
        offsets.push_back({dx, dy});
    }
    // Puts the generator back, so the summoning draws the same six numbers. Any other draw before
    // the order would shift all the offsets.
    engine.SetRandomSeed(seed);

    Order(hero);
    EXPECT_EQ(Charge(hero), 0);
    EXPECT_EQ(BehaviorOf<GGL::CBattleBehavior>(hero)->GetCommand(), GGL::HeroEvent::CommandAbility);
    const std::vector<uint32_t> summoned = w.OfType(w.summonedType);
    ASSERT_EQ(summoned.size(), 3u);
    for (size_t i = 0; i < summoned.size(); ++i) {
        const EGL::CGLEEntity* entity = w.Entity(summoned[i]);
        EXPECT_EQ(entity->GetPlayer(), 1);
        EXPECT_TRUE(hero->GetAttachable().HasLinkToEntity(GGL::ATTACHMENT_SUMMONER_SUMMONED.GetFixedID(), summoned[i]));
        // The nearest free cell to the drawn point; no other target lies there.
        const EGL::C2DVector drawn{HeroAt.x + offsets[i].x, HeroAt.y + offsets[i].y};
        // The drawn point may be blocked or lie between cells, so each axis may differ by up to
        // 150. The match relies on summoned[i] being the i-th entity created.
        EXPECT_LE(std::fabs(entity->GetPosition().x - drawn.x), 150.0f) << i;
        EXPECT_LE(std::fabs(entity->GetPosition().y - drawn.y), 150.0f) << i;
        EXPECT_LE(std::fabs(offsets[i].x), 500.0f);
        EXPECT_LE(std::fabs(offsets[i].y), 500.0f);
    }
    // Recharging: a second order does nothing.
    Order(hero);
    EXPECT_EQ(w.OfType(w.summonedType).size(), 3u);
}

TEST(Summon, NoCountOrNoTypeOnlySpendsTheCharge) {
    for (int variant = 0; variant < 2; ++variant) {
        CHeroWorld w;
        GGL::CSummonBehaviorProps& props = SummonProps(w);
        if (variant == 0)
            props.numberOfSummonedEntities = 0;
        else
            props.summonedEntityType = 0;
        // The hero is created after the properties are changed, so it never sees the usual values.
        EGL::CGLEEntity* hero = w.Entity(w.Hero(HeroAt));
        Order(hero);
        EXPECT_EQ(Charge(hero), 0) << variant;
        EXPECT_TRUE(w.OfType(w.summonedType).empty()) << variant;
    }
}

TEST(Summon, TheSummonedDieWithTheSummonerInTheSameTurnAndSurviveACutWithoutNotice) {
    CHeroWorld w;
    const uint32_t heroId = w.Hero(HeroAt);
    EGL::CGLEEntity* hero = w.Entity(heroId);
    Order(hero);
    std::vector<uint32_t> summoned = w.OfType(w.summonedType);
    ASSERT_EQ(summoned.size(), 3u);
    // One tie cut without notice: that one lives on.
    hero->GetAttachable().DetachEntity(GGL::ATTACHMENT_SUMMONER_SUMMONED.GetFixedID(), summoned[0], false);
    // One already at health 0 ignores the notice.
    w.Entity(summoned[1])->SetHealth(0);

    std::string log;
    ASSERT_TRUE(w.world.SaveAndLoad(&log)) << log;
    // Loading replaces the entities, so the rules are set again and the hero is looked up by its
    // id; the old pointer must not be used.
    w.SetRules();
    hero = w.Entity(heroId);
    ASSERT_NE(hero, nullptr);
    // Three were summoned and one tie was cut; the one at health 0 still counts.
    EXPECT_EQ(EGL::Count(hero->GetAttachable().LinksToEntities(), GGL::ATTACHMENT_SUMMONER_SUMMONED.GetFixedID()), 2u);

    // Damage equal to the whole health kills the hero. The ties are read before the next tick, so
    // they must be gone within the blow itself.
    hero->Hurt(hero->GetHealth());
    EXPECT_EQ(EGL::Count(hero->GetAttachable().LinksToEntities(), GGL::ATTACHMENT_SUMMONER_SUMMONED.GetFixedID()), 0u);
    EXPECT_EQ(w.Entity(summoned[0])->GetHealth(), 100);
    EXPECT_EQ(w.Entity(summoned[2]), nullptr) << "killed at once: no dying list";
    // One more turn shows that the untied entity is not merely dying later.
    w.world.Ticks(1);
    EXPECT_NE(w.Entity(summoned[0]), nullptr);
}

}  // namespace HeroesTest
