/*
 * Implements small helpers that look up the current game logic on each call and keep no entity or
 * player pointers between calls. The relation tests go through the local Player function, while
 * the entity functions combine engine lookups with events sent to the entity. The only state is
 * the debug flag and the notifier for new entities, both shared by the whole process.
 */
#include "logic/game/LogicUtilities.h"

#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/GridPredicates.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/Players.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/UnitEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

namespace EGL {

bool IsPlayerPresent(const CGLEPlayers* players, int player) {
    if (player < 1 || player > CGLEPlayers::MaxPlayer || !players)
        return false;
    return players->IsPlayerPresent(player);
}

bool IsNear(const C2DVector& a, const C2DVector& b, float epsilon) {
    const float dx = a.x > b.x ? a.x - b.x : b.x - a.x;
    const float dy = a.y > b.y ? a.y - b.y : b.y - a.y;
    // Tests a box, not a circle: with an epsilon of 5 an offset of (4, 4) is near although its
    // length is about 5.66. The comparison is strict, so an epsilon of 0 makes even equal points
    // not near.
    return dx < epsilon && dy < epsilon;
}

bool IsInvalid(const C2DVector& position, float epsilon) {
    // The invalid position is the map origin, so a real position within epsilon of the origin
    // counts as invalid too.
    return IsNear(position, InvalidPosition, epsilon);
}

}  // namespace EGL

namespace GGL {

namespace {

constexpr float FreePositionRadius = 1000.0f;
constexpr uint8_t WalkBlocking = 1;

bool s_debugMode = false;
EntityCreatedNotifier s_entityCreatedNotifier = nullptr;

// Null covers both a missing game logic and whatever player the manager answers null for, so
// callers need one check.
CPlayerStatus* Player(int player) {
    CGLGameLogic* logic = GetGameLogic();
    return logic ? logic->GetPlayerManager().GetPlayer(player) : nullptr;
}

}  // namespace

bool ArePlayersHostile(int a, int b) {
    const CPlayerStatus* first = Player(a);
    return first && Player(b) && a != b && first->GetDiplomacy().GetState(b) == DiplomacyHostile;
}

bool ArePlayersAlliedOrSame(int a, int b) {
    const CPlayerStatus* first = Player(a);
    if (!first || !Player(b) || a == b)
        return true;
    // Not the opposite of ArePlayersHostile: two present players who are neither Friendly nor
    // Hostile get false from both. Only a's view of b is read.
    return first->GetDiplomacy().GetState(b) == DiplomacyFriendly;
}

bool FindFreePositionNear(const EGL::CGLEEntity& entity, const EGL::C2DVector& position, EGL::C2DVector& out) {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    const EGL::CGLELandscape* landscape = world ? world->GetLandscape() : nullptr;
    if (!landscape)
        return false;
    // The sector comes from the entity's own position, not from the target, so a target in another
    // sector still yields a place that shares the entity's sector.
    EGL::CUnblockedInSectorPredicate sameSector(WalkBlocking, landscape->GetSectorAt(entity.GetPosition()),
                                                *landscape);
    return landscape->FindFreePositionNear(position, FreePositionRadius, sameSector, out);
}

uint32_t ChangeEntityPlayer(uint32_t entityId, int player) {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    if (!world || !EGL::IsPlayerPresent(world->GetPlayers(), player))
        return entityId;
    EGL::CGLEEntity* entity = EGL::GetEntityByID(entityId);
    if (!entity)
        return 0;
    if (entity->GetPlayer() == player)
        return entityId;
    EGL::CEventGetValueBool leader(KindQueries::IsLeader);
    entity->DispatchEvent(leader);
    if (leader.GetValue()) {
        EGL::CEventValueInt change(UnitEvents::ChangePlayer, player);
        entity->DispatchEvent(change);
        return 0;
    }
    // The qualifier is needed: without it the call would resolve to this very function and recurse
    // without end.
    return EGL::ChangeEntityPlayer(entityId, player);
}

void PostEntityCreatedEvent(uint32_t creator, uint32_t entity) {
    EGL::CNetEvent2Entities created(FeedbackEvents::EntitiesExchanged);
    created.entityId1 = creator;
    created.entityId2 = entity;
    EGL::CGlobalEventPoster::GetInstance().Post(created);
    if (s_entityCreatedNotifier)
        s_entityCreatedNotifier(creator, entity);
}

void SetEntityCreatedNotifier(EntityCreatedNotifier notifier) {
    s_entityCreatedNotifier = notifier;
}

bool ToggleDebugMode() {
    s_debugMode = !s_debugMode;
    return s_debugMode;
}

bool IsDebugMode() {
    return s_debugMode;
}

EScr::CLuaState* GetMainScriptState() {
    return GetCallbackScriptState();
}

}  // namespace GGL
