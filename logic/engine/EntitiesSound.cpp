/*
 * Gives the sound side a view of the world's ambient sound entities and of what a player has
 * explored. The iterator wraps a walk over one player's entities of one type, and each entity
 * found is cast to its sound interface. The three adapter calls hold a CLogicFPMode object until
 * they return, so their whole body runs within its scope.
 */
#include "logic/engine/EntitiesSound.h"

#include "logic/engine/AmbientSoundEntity.h"
#include "logic/engine/C2DBitArray.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/LogicFPMode.h"
#include "logic/engine/PlayerExploration.h"
#include "logic/engine/Players.h"
#include "logic/engine/StaticEntry.h"

#include <vector>

namespace EGL {

namespace {

// Ambient sound sources all belong to this player.
constexpr int AmbientPlayer = 1;

// The cast goes by class id, so an entity of another class gives null and callers must test the
// result.
IEntitySound* SoundOf(CGLEEntity* entity) {
    return QN::CastByClassId<CAmbientSoundEntity>(entity);
}

// The list of the one type: an unresolved type (id 0) walks nothing rather than every type.
CPlayerEntityIterator AmbientEntities() {
    return CPlayerEntityIterator(AmbientPlayer, std::vector<uint32_t>{AmbientSoundEntityType.GetID()});
}

}  // namespace

CEntitySoundIterator::CEntitySoundIterator() : m_entities(AmbientEntities()) {}

IEntitySound* CEntitySoundIterator::Current() const {
    return SoundOf(m_entities.Current());
}

void CEntitySoundIterator::Reset() {
    // A fresh iterator replaces the old one, which also reads the type's id again in case it has
    // been resolved since.
    m_entities = AmbientEntities();
}

std::unique_ptr<IEntitySoundIterator> CEntitiesSound::CreateAmbientSoundIterator() {
    CLogicFPMode fpMode;
    return std::make_unique<CEntitySoundIterator>();
}

IEntitySound* CEntitiesSound::GetEntitySound(uint32_t id) {
    CLogicFPMode fpMode;
    return SoundOf(GetEntityByIDChecked(id));
}

bool CEntitiesSound::IsExplored(const C2DVector& position, int32_t player) {
    CLogicFPMode fpMode;
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    const CGLEPlayers* players = world ? world->GetPlayers() : nullptr;
    const CPlayerExplorationHandler* exploration = players ? players->GetExplorationHandler(player) : nullptr;
    const CGLELandscape* landscape = world ? world->GetLandscape() : nullptr;
    // The position is checked against the world before it is turned into a cell.
    if (!exploration || !landscape || !landscape->IsInWorld(position))
        return false;
    const CIntPosition cell = landscape->ToCellNearest(position);
    // Negative cells are refused before the casts, since -1 would become 4294967295 as an unsigned
    // index.
    return cell.x >= 0 && cell.y >= 0 &&
           exploration->GetSeen().Get(static_cast<uint32_t>(cell.x), static_cast<uint32_t>(cell.y)) != 0;
}

}  // namespace EGL
