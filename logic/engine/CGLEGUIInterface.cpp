/*
 * Answers the GUI's questions about entities, types, players and the turn from whatever world is
 * current at the call. Each method first makes a CLogicFPMode that lasts until it returns, then
 * resolves its id or table anew, so no entity pointer outlives a call. A failed lookup gives a
 * neutral answer such as 0, false or null instead of an error.
 */
#include "logic/engine/CGLEGUIInterface.h"

#include "core/IDManager.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/LogicFPMode.h"
#include "logic/engine/Players.h"
#include "logic/interfaces/EngineIDManagers.h"

namespace EGL {

// On false the three outputs keep what the caller had in them, so the result must be tested before
// they are read.
bool CGLEGUIInterface::GetEntityPosition(uint32_t id, float& x, float& y, float& orientation) {
    CLogicFPMode fpMode;
    const CGLEEntity* entity = GetEntityByIDChecked(id);
    if (!entity)
        return false;
    x = entity->GetPosition().x;
    y = entity->GetPosition().y;
    orientation = entity->GetOrientation();
    return true;
}

int32_t CGLEGUIInterface::GetEntityPlayer(uint32_t id) {
    CLogicFPMode fpMode;
    const CGLEEntity* entity = GetEntityByIDChecked(id);
    // A missing entity answers 0, the same as an entity whose GetPlayer is 0; IsEntityIDValid
    // tells the two apart.
    return entity ? entity->GetPlayer() : 0;
}

uint32_t CGLEGUIInterface::GetEntityTypeByName(const char* name) {
    CLogicFPMode fpMode;
    const QN::IIDManager* types = GetIDTable(EIDTable::EntityTypes);
    return types ? types->GetIDByName(name) : 0;
}

uint32_t CGLEGUIInterface::GetEntityType(uint32_t id) {
    CLogicFPMode fpMode;
    const CGLEEntity* entity = GetEntityByIDChecked(id);
    return entity ? entity->GetType() : 0;
}

float CGLEGUIInterface::GetEntityDistance(uint32_t id, float x, float y) {
    CLogicFPMode fpMode;
    const CGLEEntity* entity = GetEntityByIDChecked(id);
    // An entity at (3, 4) asked about (0, 0) gives 5. A missing one gives 0, as if it stood on the
    // point.
    return entity ? (entity->GetPosition() - C2DVector{x, y}).Length() : 0.0f;
}

const char* CGLEGUIInterface::GetEntityTypeName(uint32_t type) {
    CLogicFPMode fpMode;
    const QN::IIDManager* types = GetIDTable(EIDTable::EntityTypes);
    return types ? types->GetNameByID(type) : nullptr;
}

int32_t CGLEGUIInterface::GetEntityHealth(uint32_t id) {
    CLogicFPMode fpMode;
    const CGLEEntity* entity = GetEntityByIDChecked(id);
    return entity ? entity->GetHealth() : 0;
}

bool CGLEGUIInterface::IsEntityIDValid(uint32_t id) {
    CLogicFPMode fpMode;
    const CGLEEntityManager* store = GetEntityManager();
    return store && store->IsIDValid(id);
}

// The one entity query here that answers true for an unknown id: a GUI holding an old id sees it
// as dead.
bool CGLEGUIInterface::IsEntityDeadOrMissing(uint32_t id) {
    CLogicFPMode fpMode;
    const CGLEEntity* entity = GetEntityByIDChecked(id);
    return !entity || entity->GetEntityState() == CGLEEntity::StateDying;
}

bool CGLEGUIInterface::IsEntityInCategory(uint32_t id, uint32_t category) {
    CLogicFPMode fpMode;
    const CGLEEntity* entity = GetEntityByIDChecked(id);
    return entity && entity->IsInCategory(category);
}

bool CGLEGUIInterface::IsPlayerPresent(int32_t player) {
    CLogicFPMode fpMode;
    CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    // The order matters: the world and then its players are tested for null before the last call
    // uses them.
    return world && world->GetPlayers() && world->GetPlayers()->IsPlayerPresent(player);
}

uint32_t CGLEGUIInterface::GetCurrentTurn() {
    CLogicFPMode fpMode;
    const CGLEGameLogic* world = CGLEGameLogic::GetCurrent();
    return world ? world->GetCurrentTurn() : 0;
}

}  // namespace EGL
