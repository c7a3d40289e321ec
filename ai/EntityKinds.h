#pragma once

#include <cstdint>

// How the computer players sort the game's entities: entity kinds (resources,
// serfs, buildings by their trade), troop kinds (the recruiting building of a
// leader type) and the category tests they use. The types are named ids,
// bound to their numbers when the game's id tables load.
namespace GAI {

enum EEntityKind : int32_t {
    KindNone = 0,
    KindIron = 3,
    KindIronPit = 4,
    KindSulfur = 5,
    KindSulfurPit = 6,
    KindStone = 7,
    KindStonePit = 8,
    KindWood = 9,  // never produced by a type; GetTypeOfKind answers the type number 14
    KindClay = 10,
    KindClayPit = 11,
    KindSerf = 12,
    KindBarracks = 13,
    KindStable = 14,
    KindArchery = 15,
    KindFoundry = 16,
    KindFarm = 17,
    KindResidence = 18,
    KindMonastery = 19,
    KindTower = 20,
    KindSawmill = 21,
    KindBrickworks = 22,
    KindUniversity = 23,
    KindBank = 25,
    KindBlacksmith = 26,
    KindStoneMason = 27,
    KindAlchemist = 28,
    KindVillageCenter = 29,
    KindIronMine = 31,
    KindSulfurMine = 32,
    KindStoneMine = 33,
    KindClayMine = 34,
    KindConstructionSite = 35,  // only from an entity
};

// The kind of an entity type; 0 for a type in no row.
int32_t GetKindOfType(uint32_t entityType);
// The kind of the entity's type; a construction site of a type without kind is 35.
int32_t GetEntityKind(uint32_t entityId);
bool IsSerf(uint32_t entityId);
// An entity type of the kind; -1 for a kind without one.
int32_t GetTypeOfKind(int32_t kind);
// The kind of the building that recruits a leader type, by the type's name
// in the entity-type table ("LeaderSword", "LeaderBow", "Cannon1", ...):
// 13 barracks, 15 archery, 14 stable, 16 foundry (also every other type);
// -1 for 0 or an id that names no entity type.
int32_t GetTroopKind(uint32_t entityType);

// Category tests of an entity.
bool IsWall(uint32_t entityId);
bool IsBridge(uint32_t entityId);
bool IsEvilLeader(uint32_t entityId);
bool IsCannon(uint32_t entityId);
// The entity's type lists the category (false for an id without entity).
bool IsInCategory(uint32_t entityId, uint32_t category);

}  // namespace GAI
