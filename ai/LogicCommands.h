#pragma once

#include <cstdint>

// How the computer players act on the game: events to single entities,
// player commands on the logic's trusted path, and direct calls that place
// and pay for buildings and start upgrades and research. Positions are cells.
namespace GAI {

// Places a building of the type near the cell when the player can afford it
// and a position is found within 2,000 world units; pays its costs. Answers
// the new entity (a construction site when the type has one) with x and y
// moved to its cell; 0, with nothing made or paid, otherwise.
uint32_t PlaceBuilding(int32_t player, float& x, float& y, uint32_t type);
// A leader of the type on the nearest free cell, facing the look-at cell,
// with up to `soldiers` soldiers 20 units behind it, each taken into its
// group. Answers the leader; 0 when none was made.
uint32_t CreateFormation(uint32_t leaderType, int32_t unused, int32_t player, int32_t soldiers, float x, float y,
                         float lookAtX, float lookAtY);
// False when the building researches a technology already.
bool StartResearch(uint32_t buildingId, uint32_t technology);
// False when the building cannot be upgraded now.
bool StartUpgrade(uint32_t buildingId);

void MoveEntity(uint32_t entityId, float x, float y, bool attackMove);
void AttackEntity(uint32_t entityId, uint32_t targetId);
void SendEntityEvent10009(uint32_t entityId, uint32_t otherId);
// Sent to the target, carrying the first entity.
void SendEntityEvent15037(uint32_t entityId, uint32_t targetId);
void SendEntityEvent15002(uint32_t entityId);
void SendEntityEvent15003(uint32_t entityId);
void SetExperience(uint32_t entityId, int32_t points);
// A barracks, archery or stable trains a leader of the unit upgrade
// category (at its player's current level); a foundry builds the cannon
// entity type.
void BuyLeader(uint32_t upgradeCategory, uint32_t buildingId);
void BuildCannon(uint32_t cannonType, uint32_t foundryId);
// False when the building is gone or has no free slot the serf reaches.
bool SendSerfToBuildingSlot(uint32_t serfId, uint32_t buildingId);
// The same at the building's construction site (the building itself when it
// is one); false without a site.
bool AssignSerfToConstruction(uint32_t serfId, uint32_t buildingId);
void TurnTowards(uint32_t entityId, float directionX, float directionY);

// Player commands, each for the player who owns what it names.
// 0x11015: the leader's formation type.
void PostLeaderValueCommand(uint32_t entityId, int32_t value);
// 0x11004: the player buys a serf.
void PostBuySerfCommand(int32_t player);

}  // namespace GAI
