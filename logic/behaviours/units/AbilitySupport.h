#pragma once

#include "logic/interfaces/C2DVector.h"

#include <cstdint>
#include <vector>

namespace EGL {
class CGLEEntity;
}

// Small steps the ranged hero abilities share: who is hostile, what the hero
// may reach, turning, animations and effects. Game thread only.
namespace GGL::AbilitySupport {

// The owner's diplomacy state towards the other player (1 friendly, 2
// neutral, 3 hostile); -1 when either is 0 or not present in the game.
int32_t DiplomacyTowards(int32_t owner, int32_t other);
// The other's player is not 0, differs from the owner and is hostile to it.
bool IsHostileTo(int32_t owner, const EGL::CGLEEntity& other);
// The entity answers the camouflage query with true.
bool IsCamouflaged(EGL::CGLEEntity& entity);
// Health at least 1, within `range` of the hero (equal counts) and not hidden.
bool IsReachableTarget(const EGL::CGLEEntity& hero, EGL::CGLEEntity& target, float range);
// The person units within `range` of the hero, in the search's order; only
// those of the hero's landscape sector when that is not 0.
std::vector<EGL::CGLEEntity*> PersonUnitsAround(EGL::CGLEEntity& hero, float range, bool ownSectorOnly);
// The angle difference folded into -pi..pi.
float FoldAngle(float difference);
// Runs TASK_SET_ANIM with the animation on the entity.
void PlayAnimation(EGL::CGLEEntity& entity, uint32_t animation);
// Sets the target orientation towards the position and runs
// TASK_TURN_TO_TARGET_ORIENTATION; that task's result (0 without movement).
int TurnTowards(EGL::CGLEEntity& entity, const EGL::C2DVector& position);
// Sets the target orientation of a moving entity; nothing for others.
void SetTargetOrientation(EGL::CGLEEntity& entity, float angle);
// An effect of the type at the position; nothing for type 0.
void CreateEffectAt(uint32_t effectType, const EGL::C2DVector& position);
// Where a placing order sends the hero: the ordered position when a path
// leads there, else a free cell near it; false when there is none.
bool AimPlacement(const EGL::CGLEEntity& hero, const EGL::C2DVector& from, EGL::C2DVector& target);

}  // namespace GGL::AbilitySupport
