/*
 * Makes a unit at a building's door for the building's player, and answers beforehand whether that
 * player can pay and has room. The checks stand apart from the creation: CreateUnitAtDoor tests
 * neither cost nor attraction, so a caller that needs them must ask first.
 */
#include "logic/entities/buildings/UnitAtDoor.h"

#include "core/ClassFactory.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/DorvainProps.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerAttraction.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/GameLogicAccessors.h"

namespace GGL {

namespace {

// Player 0 and a missing game both give null, which the two checks turn into false.
CPlayerStatus* StatusOf(int32_t player) {
    CGLGameLogic* game = GetGameLogic();
    return game && player != 0 ? game->GetPlayerManager().GetPlayer(player) : nullptr;
}

}  // namespace

const CResourceRecord& UnitCostOf(uint32_t entityType) {
    // Static because the function returns a reference, which must outlive the call.
    static const CResourceRecord none;
    const CResourceRecord* cost = GetDorvainCostOfType(entityType);
    return cost ? *cost : none;
}

bool CanAffordUnit(const CBuilding& building, uint32_t entityType) {
    const CPlayerStatus* status = StatusOf(building.GetPlayer());
    return status && status->HasResources(UnitCostOf(entityType), true);
}

bool HasFreeAttraction(int32_t player) {
    const CPlayerStatus* status = StatusOf(player);
    const auto* attraction =
        status ? QN::CastByClassId<CPlayerAttractionHandler>(status->attractionHandler) : nullptr;
    return attraction && attraction->HasFreeAttraction();
}

uint32_t CreateUnitAtDoor(CBuilding& building, uint32_t entityType, bool pay, uint32_t eventForUnit) {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    if (!world || entityType == 0)
        return 0;
    EGL::CGLEEntityCreator creator;
    creator.type = entityType;
    creator.playerId = building.GetPlayer();
    creator.position = building.GetDoorPosition();
    creator.orientation = creator.position.AngleTo(building.GetLeavePosition());
    const uint32_t id = world->CreateEntity(creator, true);
    EGL::CGLEEntity* unit = EGL::GetEntityByID(id);
    // Payment and link come after this test, so a failed creation costs the player nothing.
    if (!unit)
        return 0;
    // Pays without looking at the stock again; CanAffordUnit is the place where it is compared
    // with the cost.
    if (pay)
        if (CPlayerStatus* status = StatusOf(building.GetPlayer()))
            status->resources.Pay(UnitCostOf(entityType));
    EGL::AttachEntity(&unit->GetAttachable(), ATTACHMENT_FIGHTER_BARRACKS.GetID(), building.GetID(), 0, eventForUnit);
    return id;
}

}  // namespace GGL
