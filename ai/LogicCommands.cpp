/*
 * Turns the AI's decisions into game actions by dispatching an event to an entity, posting a
 * command in a player's name or calling the engine directly. Map positions arrive as grid cells
 * and are converted to world units here. The helpers at the top do the null tests: an event for an
 * id without an entity is dropped quietly, so functions that return nothing give their caller no
 * sign of failure. Those that create something return its id, or 0 when it was not made.
 */
#include "ai/LogicCommands.h"

#include "ai/LogicQueries.h"
#include "ai/Vector.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/MovingEntity.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingPlacement.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/CGLGUIInterface.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/SerfEvents.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/CommandIds.h"
#include "logic/interfaces/events/SerfEventIds.h"

#include <algorithm>

namespace GAI {

namespace {

// Both distances are in world units, not cells.
constexpr float BuildingSearchRadius = 2000.0f;
constexpr float SoldierDistance = 20.0f;

EGL::CGLEEntity* Entity(uint32_t id) {
    return id != 0 ? EGL::GetEntityByID(id) : nullptr;
}

void Send(uint32_t entityId, QN::CEvent& event) {
    if (EGL::CGLEEntity* entity = Entity(entityId))
        entity->DispatchEvent(event);
}

void SendPlain(uint32_t entityId, uint32_t eventId) {
    QN::CEvent event(eventId);
    Send(entityId, event);
}

void SendEntity(uint32_t entityId, uint32_t eventId, uint32_t carried) {
    EGL::CEvent1Entity event(eventId, carried);
    Send(entityId, event);
}

void SendValue(uint32_t entityId, uint32_t eventId, int32_t value) {
    EGL::CEventValueInt event(eventId, value);
    Send(entityId, event);
}

bool IsPlayerId(int32_t player) {
    return player >= 1 && player <= 8;
}

// The trusted path of the computer players: the command runs at once, as
// the player who owns what it names sent it.
void PostCommand(QN::CEvent& command, int32_t player) {
    GGL::CGLGameLogic* logic = GGL::GetGameLogic();
    // OwnerOf gives 0 for a missing entity, which fails this range test, so a command for a
    // vanished entity is not posted.
    if (!logic || !IsPlayerId(player))
        return;
    // Has to be set before the post, which runs the command at once.
    command.SetSender(player);
    logic->PostTrustedCommand(command);
}

// The owner of the entity, 0 for none.
int32_t OwnerOf(uint32_t entityId) {
    const EGL::CGLEEntity* entity = Entity(entityId);
    return entity ? entity->GetPlayer() : 0;
}

uint32_t CreateUnit(uint32_t type, const EGL::C2DVector& position, float orientation, int32_t player) {
    EGL::CGLEGameLogic* engine = EGL::CGLEGameLogic::GetCurrent();
    if (!engine)
        return 0;
    EGL::CGLEEntityCreator creator;
    creator.type = type;
    creator.position = position;
    creator.orientation = orientation;
    creator.playerId = player;
    return engine->CreateEntity(creator, true);
}

}  // namespace

// The order runs from tests to payment: afford, find a place, check it, create, then pay. On
// success x and y become the cell found; on a return of 0 they keep the caller's values.
uint32_t PlaceBuilding(int32_t player, float& x, float& y, uint32_t type) {
    if (!CanAffordBuilding(player, type))
        return 0;
    GGL::CGLGameLogic* logic = GGL::GetGameLogic();
    GGL::CGLGUIInterface* gui = logic ? logic->GetGUIInterface() : nullptr;
    GGL::CPlayerStatus* status = logic ? logic->GetPlayerManager().GetPlayer(player) : nullptr;
    const GGL::CGLBuildingProps* props = GGL::GetBuildingPropsOfType(type);
    if (!gui || !status || !props)
        return 0;
    float worldX = GridToWorld(x);
    float worldY = GridToWorld(y);
    // The same variables serve as input and output: the wished place goes in, the place found
    // comes out.
    if (!gui->FindBuildingPosition(type, worldX, worldY, worldX, worldY, BuildingSearchRadius))
        return 0;
    const EGL::C2DVector position{worldX, worldY};
    // The place found is checked for this player too, with the same orientation of 0 the building
    // is created with.
    if (!GGL::CanPlaceBuildingAt(type, player, position, 0.0f))
        return 0;
    const uint32_t id = GGL::CreateBuildingEntity(position, 0.0f, type, player);
    // Nothing made, nothing paid.
    if (id == 0)
        return 0;
    x = WorldToGrid(worldX);
    y = WorldToGrid(worldY);
    status->resources.Pay(props->constructionInfo.cost);
    return id;
}

// Makes the leader first, then its soldiers one by one. The unnamed parameter is not used, and
// nothing is charged here. The leader's id is returned even when it got fewer soldiers than asked
// for, or none.
uint32_t CreateFormation(uint32_t leaderType, int32_t, int32_t player, int32_t soldiers, float x, float y,
                         float lookAtX, float lookAtY) {
    FindFreeCell(x, y);
    const EGL::C2DVector position{GridToWorld(x), GridToWorld(y)};
    // The look-at point is a cell: compared in world units with the position.
    const EGL::C2DVector lookAt{GridToWorld(lookAtX), GridToWorld(lookAtY)};
    CVector direction = Difference(lookAt, position);
    NormalizeVector(direction);
    const float orientation = position.AngleTo(lookAt);
    const uint32_t leader = CreateUnit(leaderType, position, orientation, player);
    EGL::CGLEEntity* leaderEntity = Entity(leader);
    if (!leaderEntity)
        return 0;
    // Asking for 8 with a limit of 4 makes 4; a count of 0 or less skips the loop.
    const int32_t count = std::min(soldiers, GetSoldierLimit(leader));
    // The event brings the answer back: the leader fills in its soldier type, and with 0 it stays
    // alone.
    EGL::CEventGetValueInt soldierType(GGL::BattleEvents::SoldierType);
    leaderEntity->DispatchEvent(soldierType);
    if (soldierType.GetValue() == 0)
        return leader;
    // On the side away from the look-at point: a leader at (1000, 1000) with direction (1, 0) gets
    // its soldiers at (980, 1000).
    const EGL::C2DVector behind{position.x - SoldierDistance * direction.x, position.y - SoldierDistance * direction.y};
    for (int32_t i = 0; i < count; ++i) {
        CreateUnit(static_cast<uint32_t>(soldierType.GetValue()), behind, orientation, player);
        // Posted after each creation, so a new soldier is already standing there when the command
        // runs.
        EGL::CNetEventEntityID take(GGL::Commands::LeaderGetOneSoldier);
        take.entityId = leader;
        PostCommand(take, player);
    }
    return leader;
}

bool StartResearch(uint32_t buildingId, uint32_t technology) {
    GGL::CBuilding* building = GGL::CBuilding::FromEntity(Entity(buildingId));
    // A technology of 0 means that no research is running. A second request is refused and does
    // not replace the first.
    if (!building || building->GetTechnologyInResearch() != 0)
        return false;
    building->StartResearch(technology);
    return true;
}

bool StartUpgrade(uint32_t buildingId) {
    GGL::CBuilding* building = GGL::CBuilding::FromEntity(Entity(buildingId));
    if (!building || !building->IsUpgradePossible())
        return false;
    building->StartUpgrade();
    return true;
}

void MoveEntity(uint32_t entityId, float x, float y, bool attackMove) {
    // The flag picks just the kind of event; the target is the same for both.
    EGL::CEventPosition move(attackMove ? GGL::BattleEvents::AttackMove : GGL::MovementEvents::WalkOrder,
                             {GridToWorld(x), GridToWorld(y)});
    Send(entityId, move);
}

void AttackEntity(uint32_t entityId, uint32_t targetId) {
    SendEntity(entityId, GGL::BattleEvents::Attack, targetId);
}

void SendEntityEvent10009(uint32_t entityId, uint32_t otherId) {
    SendEntity(entityId, 0x10009, otherId);
}

void SendEntityEvent15037(uint32_t entityId, uint32_t targetId) {
    // The roles turn round here: the event goes to the target and carries the entity, so a
    // leader's refill request reaches its barracks.
    SendEntity(targetId, 0x15037, entityId);
}

void SendEntityEvent15002(uint32_t entityId) {
    SendPlain(entityId, 0x15002);
}

void SendEntityEvent15003(uint32_t entityId) {
    SendPlain(entityId, 0x15003);
}

void SetExperience(uint32_t entityId, int32_t points) {
    SendValue(entityId, GGL::BattleEvents::SetExperience, points);
}

void BuyLeader(uint32_t upgradeCategory, uint32_t buildingId) {
    // The event goes to the building, with the category as its value. BuildCannon below works the
    // same way with the foundry.
    SendValue(buildingId, GGL::BattleEvents::BuyLeader, static_cast<int32_t>(upgradeCategory));
}

void BuildCannon(uint32_t cannonType, uint32_t foundryId) {
    SendValue(foundryId, GGL::BuildingEvents::BuildCannon, static_cast<int32_t>(cannonType));
}

bool SendSerfToBuildingSlot(uint32_t serfId, uint32_t buildingId) {
    GGL::CBuilding* building = IsEntityValid(buildingId) ? GGL::CBuilding::FromEntity(Entity(buildingId)) : nullptr;
    const EGL::CGLEEntity* serf = Entity(serfId);
    if (!building || !serf)
        return false;
    // Picks the free slot nearest to the serf, with -1 for none. The event then names building and
    // slot together.
    const int32_t slot = building->FindNearestFreeSlot(serf->GetPosition());
    if (slot == -1)
        return false;
    GGL::CEventEntityIndex work(GGL::SerfEvents::WorkAtSlot, buildingId, slot);
    Send(serfId, work);
    return true;
}

bool AssignSerfToConstruction(uint32_t serfId, uint32_t buildingId) {
    const GGL::CBuilding* building = IsEntityValid(buildingId) ? GGL::CBuilding::FromEntity(Entity(buildingId)) : nullptr;
    if (!building)
        return false;
    // The caller may give the id of the construction site itself or of the building it belongs to.
    // A building without a site gives false.
    const GGL::CBuilding* site = building->IsConstructionSite() ? building : building->GetConstructionSite();
    return site && SendSerfToBuildingSlot(serfId, site->GetID());
}

void TurnTowards(uint32_t entityId, float directionX, float directionY) {
    // The cast gives null for a missing entity as well as for one that cannot move, so both are
    // ignored. The arguments are a direction, not a point to look at.
    if (auto* moving = dynamic_cast<EGL::CMovingEntity*>(Entity(entityId)))
        moving->SetTargetOrientation(EGL::C2DVector{directionX, directionY}.GetAngle());
}

void PostLeaderValueCommand(uint32_t entityId, int32_t value) {
    EGL::CNetEventEntityIDAndInteger command(GGL::Commands::ChangeFormation);
    command.entityId = entityId;
    command.value = value;
    PostCommand(command, OwnerOf(entityId));
}

void PostBuySerfCommand(int32_t player) {
    EGL::CNetEventEntityIDAndPlayerID command(GGL::Commands::BuySerf);
    command.playerId = player;
    // The command names no entity whose owner could be looked up, so the player is passed on as
    // the sender.
    command.entityId = 0;
    PostCommand(command, player);
}

}  // namespace GAI
