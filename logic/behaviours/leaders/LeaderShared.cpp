/*
 * Gives the leader and soldier code short ways to reach the current game and to read or cut
 * attachment links. The game lookups fall back to null or 0 when no game is running. A link has
 * two sides: the holder lists it among its links to entities, the held one among its links from
 * entities, and the helpers differ in which side they read.
 */
#include "logic/behaviours/leaders/LeaderShared.h"

#include "core/IDManager.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/EvadingEntity.h"
#include "logic/entities/EvasionIdSet.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/GameLogicAccessors.h"

namespace GGL::LeaderShared {

namespace {
// Bounds the detach loop should a link refuse to go.
constexpr int MaxDetaches = 1024;
}  // namespace

EGL::CGLEGameLogic* World() {
    return EGL::CGLEGameLogic::GetCurrent();
}

EGL::CGLELandscape* Landscape() {
    EGL::CGLEGameLogic* world = World();
    return world ? world->GetLandscape() : nullptr;
}

// Without a game the turn is 0, the same as a real turn 0.
int32_t CurrentTurn() {
    const EGL::CGLEGameLogic* world = World();
    return world ? static_cast<int32_t>(world->GetCurrentTurn()) : 0;
}

const CLogicProperties* Rules() {
    return GetLogicProperties();
}

uint32_t TaskListId(const char* name) {
    const QN::IIDManager* lists = EGL::GetIDTable(EGL::EIDTable::TaskLists);
    return lists ? lists->GetIDByName(name) : 0;
}

// Returns a copy, so a caller can detach while it walks the ids. A null entity gives an empty
// list.
CIdList HeldList(const EGL::CGLEEntity* entity, uint32_t type) {
    CIdList ids;
    if (!entity)
        return ids;
    const EGL::CAttachmentMap& links = const_cast<EGL::CGLEEntity*>(entity)->GetAttachable().LinksToEntities();
    const auto range = links.equal_range(type);
    for (auto it = range.first; it != range.second; ++it)
        ids.push_back(it->second.id);
    return ids;
}

void InsertHeld(const EGL::CGLEEntity* entity, uint32_t type, CEvasionIdSet& ids) {
    if (!entity)
        return;
    const EGL::CAttachmentMap& links = const_cast<EGL::CGLEEntity*>(entity)->GetAttachable().LinksToEntities();
    const auto range = links.equal_range(type);
    for (auto it = range.first; it != range.second; ++it)
        ids.Insert(it->second.id);
}

// Reads the links from entities, the opposite side of Holds: a soldier finds its leader this way.
uint32_t HeldBy(EGL::CGLEEntity& entity, uint32_t type) {
    return EGL::GetFirst(entity.GetAttachable().LinksFromEntities(), type);
}

uint32_t Holds(EGL::CGLEEntity& entity, uint32_t type) {
    return EGL::GetFirst(entity.GetAttachable().LinksToEntities(), type);
}

void DetachEverything(EGL::CGLEEntity& entity, uint32_t type) {
    EGL::CGLEAttachableBase& links = entity.GetAttachable();
    for (int i = 0; i < MaxDetaches; ++i) {
        // The first link is looked up afresh on each pass, because detaching changes the map and
        // would spoil a kept iterator.
        const uint32_t held = EGL::GetFirst(links.LinksToEntities(), type);
        if (held == 0)
            break;
        links.DetachEntity(type, held);
    }
}

CEvadingEntity* EvadingUnit(EGL::CGLEEntity* entity) {
    // Units are mostly plain CDorvains, told by their class id without a cast.
    if (entity && entity->GetClassIdentifier() == CDorvain::ClassId)
        return static_cast<CDorvain*>(entity);
    // Other classes need the real cast, which also turns a null entity into null.
    return dynamic_cast<CEvadingEntity*>(entity);
}

}  // namespace GGL::LeaderShared
