/*
 * Works out what a hit does, from the attacker's battle props and the answers of both entities.
 * Props values first pass through the handler map, where modifiers registered for the entity can
 * change them, and are then combined with class, hero and armour terms. A shot has its damage and
 * its miss decided at launch and stored in the projectile record; DoesHitLand is a separate test
 * that callers make themselves. The draws share the world's generator, so adding, dropping or
 * reordering one shifts every later random result.
 */
#include "logic/behaviours/battle/DamageOfHit.h"

#include "logic/behaviours/battle/BattleBehaviorProps.h"
#include "logic/behaviours/battle/BattleSupport.h"
#include "logic/behaviours/effects/ProjectileEffectCreator.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/HandlerMap.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/DorvainQueries.h"
#include "logic/entities/EntityProfile.h"
#include "logic/game/DamageRule.h"
#include "logic/game/LogicProperties.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"

#include <climits>
#include <vector>

namespace GGL {

namespace {

using namespace BattleSupport;

constexpr int32_t AccessCategoryDorvain = 1;
constexpr int32_t Unanswered = -1;

float Modified(const EGL::CGLEEntity& entity, int kind, float value) {
    return EGL::CHandlerMap::Call(entity.GetID(), kind, value);
}

EGL::CGLEGameLogic* World() {
    return EGL::CGLEGameLogic::GetCurrent();
}

// An integer draw below n (n >= 1): (seed >> 16) mod n.
int32_t DrawBelow(int32_t n) {
    // A draw of 0x000A0003 with n = 4 gives 10 mod 4 = 2. The result stays below n, and without a
    // world it is 0.
    EGL::CGLEGameLogic* world = World();
    return world ? static_cast<int32_t>((world->RandomDraw() >> 16) % static_cast<uint32_t>(n)) : 0;
}

// A float draw 0.0 .. 1.0: (seed >> 16) x 1.5259022e-5.
float DrawFloat() {
    EGL::CGLEGameLogic* world = World();
    return world ? static_cast<float>(world->RandomDraw() >> 16) * 1.5259022e-5f : 0.0f;
}

}  // namespace

int32_t GetArmorClass(EGL::CGLEEntity& entity) {
    const int32_t answer = AskInt(entity, BattleEvents::ArmorClass, Unanswered);
    return answer == Unanswered ? 0 : answer;
}

float GetDamageClassFactor(const CBattleBehaviorProps& props, EGL::CGLEEntity& target) {
    const int32_t armorClass = GetArmorClass(target);
    // Armour class 0 (none named) and classes outside the table's seven hit at 1.0.
    if (armorClass <= 0)
        return 1.0f;
    // The cast to unsigned relies on the check above; a negative class would turn into a huge
    // index.
    return GetDamageClassFactor(props.damageClass, static_cast<uint32_t>(armorClass));
}

// Bonuses add up instead of multiplying: heroes answering 1.2 and 1.1 give 1.3, not 1.32. Links
// whose hero no longer exists are skipped, and no heroes at all give 1.0.
float GetHeroDamageFactor(EGL::CGLEEntity& attacker) {
    float f = 1.0f;
    const EGL::CAttachmentMap& links = attacker.GetAttachable().LinksFromEntities();
    for (auto [it, end] = links.equal_range(ATTACHMENT_HERO_AFFECTED.GetID()); it != end; ++it) {
        EGL::CGLEEntity* hero = EGL::GetEntityByID(it->second.id);
        if (!hero)
            continue;
        EGL::CEventGetValueFloat query(HeroEvents::HeroDamageFactor);
        hero->DispatchEvent(query);
        f = f + (query.GetValue() - 1.0f);
    }
    return f;
}

// Example with no modifiers: damage 20, drawn bonus 3, class factor 1.5, hero factor 1.2 and
// armour 4 give 23 x 1.5 x 1.2 = 41.4, truncated to 41, minus 4 = 37.
int32_t ComputeDamage(const CBattleBehaviorProps& props, EGL::CGLEEntity& attacker, EGL::CGLEEntity& target) {
    const int32_t bonusMax =
        Truncate(Modified(attacker, CEntityProfile::DamageBonus, static_cast<float>(props.maxRandomDamageBonus)));
    // The bound itself is never drawn: a bound of 5 adds 0 to 4. A bound of 0 or less takes no
    // draw.
    const int32_t bonus = bonusMax > 0 ? DrawBelow(bonusMax) : 0;
    float d = Modified(attacker, CEntityProfile::Damage, static_cast<float>(props.damageAmount)) +
              static_cast<float>(bonus);
    d = d * GetDamageClassFactor(props, target);
    d = d * GetHeroDamageFactor(attacker);
    // Subtracted in 64 bits, so a large negative armour cannot overflow before the result is
    // clamped to 1 .. INT32_MAX.
    const int64_t armor = AskInt(target, BattleEvents::Armor);
    const int64_t result = static_cast<int64_t>(Truncate(d)) - armor;
    return result < 1 ? 1 : static_cast<int32_t>(result > INT32_MAX ? INT32_MAX : result);
}

// Takes no random draw, so asking for this value does not disturb the sequence.
int32_t GetDamageWithoutChance(const CBattleBehaviorProps& props, EGL::CGLEEntity& attacker) {
    const float d = Modified(attacker, CEntityProfile::Damage, static_cast<float>(props.damageAmount));
    return Truncate(d * GetHeroDamageFactor(attacker));
}

bool DoesHitLand(EGL::CGLEEntity& target) {
    if (!IsPersonUnit(target))
        return true;
    const auto* type = dynamic_cast<const CGLDorvainProps*>(target.GetTypeProps());
    // A person unit without these props starts from 0, but a modifier may still raise its chance.
    const float dodge = static_cast<float>(type ? type->dodgeChance : 0);
    const int32_t c = Truncate(Modified(target, CEntityProfile::Dodge, dodge));
    if (c < 1)
        return true;
    const float r = DrawFloat();
    // The chance is in percent: at 25 a draw below 0.25 dodges and 0.25 or more lands.
    return !(r < static_cast<float>(c) * 0.01f);
}

void FillProjectile(const CBattleBehaviorProps& props, EGL::CGLEEntity& attacker, EGL::CGLEEntity& target,
                    CProjectileEffectCreator& record) {
    const EGL::C2DVector own = attacker.GetPosition();
    // Front runs along x and right along negative y before the turn: front 2 and right 1 at
    // orientation 0 shift the start by (2, -1).
    const EGL::C2DVector offset =
        EGL::C2DVector{props.projectileOffsetFront, -props.projectileOffsetRight}.Rotated(attacker.GetOrientation());
    const EGL::C2DVector start{own.x + offset.x, own.y + offset.y};
    record.effectType = props.projectileEffectId;
    record.startPosition = start;
    record.position = start;
    record.targetPosition = target.GetPosition();
    record.extra = props.projectileOffsetHeight;
    record.firingEntityId = attacker.GetID();
    record.targetEntityId = target.GetID();
    // The shooter's side: a ball whose shooter died meanwhile still counts for it.
    record.playerId = attacker.GetPlayer();
    record.shooterPlayerId = attacker.GetPlayer();
    // An amount of 0 leaves the record's own override untouched. Splash attackers store the plain
    // amount, with no bonus draw and no armour of this one target.
    if (props.damageAmount != 0)
        record.overrideDamage = attacker.IsInCategory(CategorySplashDamage.GetID())
                                    ? props.damageAmount
                                    : ComputeDamage(props, attacker, target);
    if (props.damageRange > 0.0f)
        record.overrideDamageRange = props.damageRange;
    record.damageClass = props.damageClass;
    record.misses = false;
    // Other targets leave here with misses false and without a draw.
    if (target.GetAccessCategory() != AccessCategoryDorvain)
        return;
    int32_t m = Truncate(Modified(attacker, CEntityProfile::MissChance, static_cast<float>(props.missChance)));
    switch (WeatherState()) {
    case 2: m += Rules().weatherMissChanceChangeRain; break;
    case 3: m += Rules().weatherMissChanceChangeSnow; break;
    default: break;
    }
    // Chance 10 plus a rain change of 15 misses on draws below 0.25. This draw comes after any
    // bonus draw, and the damage stays in the record even for a miss.
    if (m > 0)
        record.misses = DrawFloat() < static_cast<float>(m) * 0.01f;
}

}  // namespace GGL
