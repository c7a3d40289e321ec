/*
 * Exercises two hero abilities: the aura that affects and heals units around the hero, and the
 * order that lengthens workers' work time. The aura is used by an event sent straight to the hero,
 * and its members are read from the hero's attachments right after, without a turn passing. Its
 * seconds are driven by hand with SecondPasses. Motivation runs through a task list instead, so
 * that test needs real turns, and small event handlers stand in for the worker's own behaviour.
 */
#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/behaviours/units/MotivateWorkersAbility.h"
#include "logic/behaviours/units/RangedEffectAbility.h"
#include "logic/behaviours/units/RangedWorld.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Handlers.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/HeroEventIds.h"

#include <gtest/gtest.h>

#include <memory>

namespace RangedTest {

namespace {

using GGL::CMotivateWorkersAbility;
using GGL::CRangedEffectAbility;

// The event is handled before this returns, so callers may check links, health and charge at once.
void Use(EGL::CGLEEntity* hero) {
    QN::CEvent use(GGL::HeroEvents::UseRangedEffect);
    hero->DispatchEvent(use);
}

// Whoever is under the effect is linked from the hero, so membership is read from the hero and not
// from the unit.
bool Affects(EGL::CGLEEntity* hero, uint32_t unit) {
    return hero->GetAttachable().HasLinkToEntity(GGL::ATTACHMENT_HERO_AFFECTED.GetFixedID(), unit);
}

size_t AffectedCount(EGL::CGLEEntity* hero) {
    return EGL::Count(hero->GetAttachable().LinksToEntities(), GGL::ATTACHMENT_HERO_AFFECTED.GetFixedID());
}

// Gives whatever the query holds after the hero has handled it.
int32_t AskInt(EGL::CGLEEntity* hero, uint32_t id) {
    EGL::CEventGetValueInt query(id);
    hero->DispatchEvent(query);
    return query.GetValue();
}

// A worker's work time as the worker behaviour keeps it: the query answers
// it (when `answers`), the setter stores it.
struct SWorkTime {
    // When false, the query goes by untouched and the asker sees the value it was created with.
    bool answers = true;
    int32_t value = 70;
    int32_t sets = 0;
};

// Answers from the shared SWorkTime, so a value stored by CWorkTimeSetter is what the next query
// gets.
class CWorkTimeQuery : public EGL::IEventHandler {
public:
    explicit CWorkTimeQuery(SWorkTime& time) : m_time(time) {}
    void Handle(QN::CEvent* event) override {
        if (auto* query = dynamic_cast<EGL::CEventGetValueInt*>(event); query && m_time.answers)
            query->SetValue(m_time.value);
    }

private:
    SWorkTime& m_time;
};

// Overwrites the value instead of adding to it: the ability has to work out the sum and send the
// total.
class CWorkTimeSetter : public EGL::IEventHandler {
public:
    explicit CWorkTimeSetter(SWorkTime& time) : m_time(time) {}
    void Handle(QN::CEvent* event) override {
        if (auto* set = dynamic_cast<EGL::CEventValueInt*>(event)) {
            m_time.value = set->GetValue();
            ++m_time.sets;
        }
    }

private:
    SWorkTime& m_time;
};

// Both handlers keep a reference to the time, so it must stay at the same address for as long as
// the unit may get these events.
void GiveWorkTime(EGL::CGLEEntity* unit, SWorkTime& time) {
    unit->AddEventHandler(0x1301B, new CWorkTimeQuery(time));
    unit->AddEventHandler(0x13029, new CWorkTimeSetter(time));
}

}  // namespace

// Each target differs from a plain own unit in one respect, so a wrong result points to one rule:
// player, sector, distance or health. The hero counts as one of its own units and is affected too.
TEST(RangedEffect, CollectsByDiplomacyHealthAndSectorAndLastsItsSeconds) {
    CRangedWorld w;
    EGL::CGLEEntity* hero = w.Entity(w.Hero({1200, 1200}));
    const uint32_t own = w.Target({1300, 1200}, 1);
    const uint32_t friendly = w.Target({1200, 1300}, 3);
    const uint32_t neutral = w.Target({1100, 1200}, 4);
    const uint32_t hostile = w.Target({1200, 1100}, 2);
    const uint32_t nobody = w.Target({1300, 1300}, 0);
    const uint32_t walledOff = w.Target({1600, 1600}, 1);   // 566 away, inside the box
    const uint32_t far = w.Target({200, 1200}, 1);          // 1000 away exactly: in range
    const uint32_t beyond = w.Target({1200, 150}, 1);       // 1050 away
    const uint32_t down = w.Target({1100, 1100}, 1);
    // Own and about 141 away, so only its lack of health keeps it out.
    w.Entity(down)->SetHealth(0);

    Use(hero);
    // Use empties the charge at once, while the time left starts at the full three seconds.
    EXPECT_EQ(Charge(hero, CRangedEffectAbility::AbilityId), 0);
    EXPECT_EQ(AskInt(hero, GGL::HeroEvents::RangedEffectTimeLeft), 3);
    EXPECT_EQ(AskInt(hero, GGL::HeroEvents::RangedEffectDuration), 3);
    for (uint32_t id : {own, friendly, far, hero->GetID()})
        EXPECT_TRUE(Affects(hero, id)) << id;
    for (uint32_t id : {neutral, hostile, nobody, walledOff, beyond, down})
        EXPECT_FALSE(Affects(hero, id)) << id;
    // While the effect lasts, the hero answers with the damageFactor of the ability's props.
    EGL::CEventGetValueFloat damage(GGL::HeroEvents::HeroDamageFactor);
    hero->DispatchEvent(damage);
    EXPECT_FLOAT_EQ(damage.GetValue(), 1.5f);

    // A unit that comes into range joins at the next second; the third ends it.
    const uint32_t late = w.Target({1250, 1250}, 1);
    SecondPasses(hero);
    EXPECT_TRUE(Affects(hero, late));
    SecondPasses(hero);
    // One second is left here. The five are own, friendly, far, the hero itself and the late one.
    EXPECT_EQ(AffectedCount(hero), 5u);
    SecondPasses(hero);
    EXPECT_EQ(AffectedCount(hero), 0u);
    EXPECT_EQ(AskInt(hero, GGL::HeroEvents::RangedEffectTimeLeft), 0);
    // A second after the end must not collect anyone again.
    SecondPasses(hero);
    EXPECT_EQ(AffectedCount(hero), 0u);
}

// With no duration, one use has to collect, heal and release within the same event. The heal shows
// in the health, from 95 to 100, while no link is left behind.
TEST(RangedEffect, NoDurationCollectsHealsAndReleasesAtOnceWithTheEffect) {
    CRangedWorld w;
    auto& props = PropsOf<GGL::CRangedEffectAbilityProps>(w.heroType);
    props.durationInSeconds = 0;
    props.effect = 5;
    props.healEffect = 6;
    EGL::CGLEEntity* hero = w.Entity(w.Hero({1200, 1200}));
    EGL::CGLEEntity* unit = w.Entity(w.world.Create(w.workerType, {1300, 1200}, 1));
    unit->SetHealth(95);
    // Counted before the use, since only the difference belongs to it.
    const size_t before = w.EffectCount();
    Use(hero);
    EXPECT_EQ(unit->GetHealth(), 100);
    EXPECT_EQ(AffectedCount(hero), 0u);
    // The heal effect on the unit and on the hero (its health unchanged), then the use's own.
    EXPECT_EQ(w.EffectCount() - before, 3u);
}

// The share is taken of the maximum health, not of the present one. A worker gets 0.1 * 100 = 10,
// and 95 + 10 is capped at 100. The small unit gets 0.25 * 30 = 7.5, cut to 7, so 10 becomes 17.
TEST(RangedEffect, HealsAShareOfMaximumHealthTruncatedAndCapped) {
    const struct {
        float factor;
        bool small;
        int32_t health;
        int32_t healed;
    } cases[] = {{0.1f, false, 95, 100}, {0.25f, true, 10, 17}};
    for (const auto& c : cases) {
        CRangedWorld w;
        PropsOf<GGL::CRangedEffectAbilityProps>(w.heroType).healthRecoveryFactor = c.factor;
        EGL::CGLEEntity* hero = w.Entity(w.Hero({1200, 1200}));
        EGL::CGLEEntity* unit = w.Entity(w.world.Create(c.small ? w.smallType : w.workerType, {1300, 1200}, 3));
        unit->SetHealth(c.health);
        Use(hero);
        EXPECT_EQ(unit->GetHealth(), c.healed) << c.factor;
    }
}

// The target type is given the military category, and the soldier is expected in although the
// long-range flag is set as well. The hero, affected by its own aura in the first test, drops out
// under these flags.
TEST(RangedEffect, BothCategoryFlagsFilterByMilitaryAloneAndDeathEndsTheEffect) {
    CRangedWorld w;
    auto& props = PropsOf<GGL::CRangedEffectAbilityProps>(w.heroType);
    props.affectsMilitaryOnly = true;
    props.affectsLongRangeOnly = true;
    EGL::CGLEEntity* hero = w.Entity(w.Hero({1200, 1200}));
    const uint32_t soldier = w.Target({1300, 1200}, 1);
    const uint32_t worker = w.world.Create(w.workerType, {1200, 1300}, 1);
    Use(hero);
    EXPECT_TRUE(Affects(hero, soldier));
    EXPECT_FALSE(Affects(hero, worker));
    EXPECT_FALSE(Affects(hero, hero->GetID()));
    // Damage equal to the whole health kills. The links and the time left must be gone right away,
    // with no second passing.
    hero->Hurt(hero->GetHealth());
    EXPECT_EQ(AffectedCount(hero), 0u);
    EXPECT_EQ(AskInt(hero, GGL::HeroEvents::RangedEffectTimeLeft), 0);
}

// An own or friendly worker goes from 70 to 70 + 50 = 120. Neutral, hostile and unowned workers, a
// serf and a worker behind the wall keep 70. The worker that does not answer ends at 50, the bonus
// alone, though its stored value was 70.
TEST(MotivateWorkers, OwnAndFriendlyWorkersOfTheSectorGetTheBonus) {
    CRangedWorld w;
    EGL::CGLEEntity* hero = w.Entity(w.Hero({1200, 1200}));
    struct SCase {
        int player;
        bool serf;
        EGL::C2DVector at;
        bool answers;
        int32_t expected;
    };
    const SCase cases[] = {
        {1, false, {1300, 1200}, true, 120},  {3, false, {1200, 1300}, true, 120},
        {4, false, {1100, 1200}, true, 70},   {2, false, {1200, 1100}, true, 70},
        {1, true, {1300, 1300}, true, 70},    {1, false, {1600, 1600}, true, 70},
        {1, false, {1100, 1100}, false, 50},  {0, false, {1300, 1100}, true, 70},
    };
    // Held by pointer because the handlers refer to each element: growing the vector moves the
    // pointers but leaves the objects where they are.
    std::vector<std::unique_ptr<SWorkTime>> times;
    for (const SCase& c : cases) {
        times.push_back(std::make_unique<SWorkTime>());
        times.back()->answers = c.answers;
        GiveWorkTime(w.Entity(w.world.Create(c.serf ? w.serfType : w.workerType, c.at, c.player)), *times.back());
    }
    QN::CEvent order(GGL::HeroEvents::MotivateWorkersOrder);
    hero->DispatchEvent(order);
    EXPECT_EQ(Charge(hero, CMotivateWorkersAbility::AbilityId), 0);
    // The order empties the charge at once, but the bonus comes from a later task of the list,
    // which needs turns to run.
    w.world.Ticks(5);
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(times[i]->value, cases[i].expected) << i;
}

}  // namespace RangedTest
