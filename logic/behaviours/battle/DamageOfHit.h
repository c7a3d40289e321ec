#pragma once

#include <cstdint>

class CProjectileEffectCreator;

namespace EGL {
class CGLEEntity;
}

namespace GGL {

class CBattleBehaviorProps;

// The one rule for the damage of a hit by an attacker with battle props:
// base damage (modifier 103) plus a random bonus below the modified
// "MaxRandomDamageBonus" (104), times the factor of the damage class against
// the target's armour class, times the hero factor of the heroes affecting
// the attacker, truncated, minus the target's armour, at least 1. Every
// intermediate is a 32-bit float. Random numbers come from the world's one
// generator only where a draw is due (bonus above 0, dodge chance or miss
// chance at least 1), in the order bonus, then dodge or miss. Game thread
// only; nothing here allocates.

// The armour class the entity answers (0x15020); 0 when it answers none.
int32_t GetArmorClass(EGL::CGLEEntity& entity);
// The factor of the props' damage class against the target's armour class;
// 1.0 for armour class 0 (a target that names none).
float GetDamageClassFactor(const CBattleBehaviorProps& props, EGL::CGLEEntity& target);
// 1.0 plus (answer - 1.0) of every entity holding the attacker under
// ATTACHMENT_HERO_AFFECTED to 0x1601D.
float GetHeroDamageFactor(EGL::CGLEEntity& attacker);
// The damage of one hit; draws once when the modified bonus bound is above 0.
int32_t ComputeDamage(const CBattleBehaviorProps& props, EGL::CGLEEntity& attacker, EGL::CGLEEntity& target);
// The damage without chance, class or armour: truncate(modified damage x hero factor) (0x1503D).
int32_t GetDamageWithoutChance(const CBattleBehaviorProps& props, EGL::CGLEEntity& attacker);
// The dodge test: true when the hit lands. Only person units dodge; one
// float draw when the modified "DodgeChance" is at least 1.
bool DoesHitLand(EGL::CGLEEntity& target);
// Fills the projectile record of a shot at the target as it leaves: effect,
// start, target, height, shooter and its player, damage (plain for
// "SplashDamage" attackers), radius, class and the miss draw against person units.
void FillProjectile(const CBattleBehaviorProps& props, EGL::CGLEEntity& attacker, EGL::CGLEEntity& target,
                    CProjectileEffectCreator& record);

}  // namespace GGL
