#pragma once

#include "logic/interfaces/C2DVector.h"

#include <cstdint>

namespace EGL {
class CGLEEntity;
}

// Every hit ends here. HurtEntity applies one amount of damage to a target:
// it tells the target, its guards, the GUI and the scripts who attacked,
// spreads a group hit over the leader's group, gives the attacker experience
// for kills and counts kills and losses in the present players' statistics.
// HurtEntitiesInArea deals damage with a fall-off around a position to the
// hostile entities there. Under the global invulnerability, or for a target
// that cannot be hurt, is dead or sits inside a building, nothing happens at
// all. Game thread only.
namespace GGL {

// The attacker may be null.
void HurtEntity(EGL::CGLEEntity* attacker, EGL::CGLEEntity* target, int32_t damage);

// `player` is the attacking player when there is no attacker; nothing for a
// radius of 0 or less. The victims are fixed before the first one is hurt.
void HurtEntitiesInArea(EGL::CGLEEntity* attacker, const EGL::C2DVector& position, float radius, int32_t damage,
                        int32_t player, uint32_t damageClass);

// Gives experience to the unit or, for a soldier with a leader, to its
// leader; nothing for null or 0 points.
void AddExperiencePoints(EGL::CGLEEntity* unit, int32_t points);

// The factor of a damage class against an armour class in the published
// damage-class table; 1.0 when either class is 0 or there is no table.
float GetDamageClassFactor(uint32_t damageClass, uint32_t armorClass);

}  // namespace GGL
