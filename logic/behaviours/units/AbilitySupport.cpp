/*
 * Stateless helpers that hero abilities call while they carry out orders and tasks. Targets are
 * chosen by a search around the hero and then sorted by diplomacy, health, distance and
 * camouflage; turning and animation run as tasks on the entity, and effects go to the current
 * world. Nothing is kept between calls, and missing players, worlds or movement end in a plain
 * result such as -1, 0 or no action.
 */
#include "logic/behaviours/units/AbilitySupport.h"

#include "logic/behaviours/heroes/HeroEvents.h"
#include "logic/engine/Effect.h"
#include "logic/engine/Entity.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/MovingEntity.h"
#include "logic/engine/PathFinder.h"
#include "logic/engine/RegionLists.h"
#include "logic/engine/TaskArgs.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicUtilities.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/events/HeroEventIds.h"

#include <numbers>

namespace GGL::AbilitySupport {

namespace {

constexpr uint32_t PersonUnitMask = 2;
constexpr uint32_t SetAnimTask = 3;
constexpr uint32_t TurnToTargetOrientationTask = 13;

// The range test comes before the lookup, so player 0 and numbers above MaxPlayer do not reach the
// player manager. The result can be null and has to be tested.
const CPlayerStatus* PresentPlayer(int32_t player) {
    CGLGameLogic* logic = GetGameLogic();
    if (!logic || player < 1 || player > CPlayerManager::MaxPlayer)
        return nullptr;
    return logic->GetPlayerManager().GetPlayer(player);
}

}  // namespace

int32_t DiplomacyTowards(int32_t owner, int32_t other) {
    const CPlayerStatus* status = PresentPlayer(owner);
    // Only the owner's status is read for the state, yet the other player must be present too. The
    // -1 lies outside the states 1 to 3, so comparing it with one of them fails.
    if (!status || !PresentPlayer(other))
        return -1;
    return status->GetDiplomacy().GetState(other);
}

bool IsHostileTo(int32_t owner, const EGL::CGLEEntity& other) {
    const int32_t player = other.GetPlayer();
    return player != 0 && player != owner && DiplomacyTowards(owner, player) == DiplomacyHostile;
}

bool IsCamouflaged(EGL::CGLEEntity& entity) {
    EGL::CEventGetValueBool query(HeroEvents::IsCamouflaged);
    entity.DispatchEvent(query);
    return query.GetValue();
}

bool IsReachableTarget(const EGL::CGLEEntity& hero, EGL::CGLEEntity& target, float range) {
    // The camouflage query comes last because it dispatches an event; dead or distant targets are
    // ruled out without it.
    return target.GetHealth() >= 1 && hero.GetPosition().Distance(target.GetPosition()) <= range &&
           !IsCamouflaged(target);
}

std::vector<EGL::CGLEEntity*> PersonUnitsAround(EGL::CGLEEntity& hero, float range, bool ownSectorOnly) {
    std::vector<EGL::CGLEEntity*> found;
    // Sector 0 leaves the search unrestricted, so a hero whose own sector is 0 also gets units
    // from every sector.
    const int32_t sector = ownSectorOnly ? hero.GetSector() : 0;
    EGL::CNearbyEntityIterator search(hero.GetPosition(), range, PersonUnitMask, nullptr, sector);
    while (search.Next())
        if (EGL::CGLEEntity* entity = search.Current())
            found.push_back(entity);
    return found;
}

float FoldAngle(float difference) {
    constexpr float Pi = std::numbers::pi_v<float>;
    // The difference must be finite. For example 3.5 becomes about -2.78 after one step, while
    // exactly pi or -pi stays as it is.
    while (difference > Pi)
        difference -= 2.0f * Pi;
    while (difference < -Pi)
        difference += 2.0f * Pi;
    return difference;
}

void PlayAnimation(EGL::CGLEEntity& entity, uint32_t animation) {
    EGL::CGLETaskArgsAnimation task;
    task.taskType = SetAnimTask;
    task.animId = animation;
    entity.ExecuteTask(task);
}

void SetTargetOrientation(EGL::CGLEEntity& entity, float angle) {
    // Angles of directions come in (0, 2 pi], orientations in [0, 2 pi): due
    // east must be 0, or the turn would never end.
    constexpr float FullCircle = 2.0f * std::numbers::pi_v<float>;
    if (angle >= FullCircle)
        angle -= FullCircle;
    if (auto* moving = dynamic_cast<EGL::CMovingEntity*>(&entity))
        moving->SetTargetOrientation(angle);
}

int TurnTowards(EGL::CGLEEntity& entity, const EGL::C2DVector& position) {
    if (!dynamic_cast<EGL::CMovingEntity*>(&entity))
        return 0;
    // The orientation has to be set before the task runs, as the task turns towards whatever
    // target is stored then.
    SetTargetOrientation(entity, entity.GetPosition().AngleTo(position));
    EGL::CGLETaskArgs task;
    task.taskType = TurnToTargetOrientationTask;
    return entity.ExecuteTask(task);
}

void CreateEffectAt(uint32_t effectType, const EGL::C2DVector& position) {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    if (!world || effectType == 0)
        return;
    EGL::CGLEEffectCreator creator;
    creator.effectType = effectType;
    creator.position = position;
    world->CreateEffect(creator);
}

bool AimPlacement(const EGL::CGLEEntity& hero, const EGL::C2DVector& from, EGL::C2DVector& target) {
    if (EGL::GetPathLength(from, target).found)
        return true;
    // A separate variable takes the search result, so the caller's target stays as ordered when
    // the function returns false.
    EGL::C2DVector reachable;
    if (!FindFreePositionNear(hero, target, reachable))
        return false;
    target = reachable;
    return true;
}

}  // namespace GGL::AbilitySupport
