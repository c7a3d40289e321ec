#pragma once

#include "script/ScriptTypes.h"

#include <cstdint>

// The computer players' reading door to the game logic. They think in cells
// of 100 world units and in game seconds; every function that takes an
// entity works on the entity the store holds for that id (callers pass valid
// ids; a stale one answers the neutral value).
namespace GAI {

// Cells and world units.
float WorldToGrid(float v);  // floor(v * 0.01 + 0.5)
float GridToWorld(float c);  // trunc(c) * 100

// The script state the computer players call map functions in (kept by the
// registration of their script table; null: script calls do nothing).
void SetScriptState(EScr::CLuaState* state);
EScr::CLuaState* GetScriptState();
void CallScriptFunction(const char* name);
// The function's integer result; 0 on failure.
int32_t CallScriptFunctionWithNumber(const char* name, int32_t number);

// Rules, random numbers and time.
int32_t GetMaxExperiencePoints();
// One draw of the engine logic's generator: ((seed >> 16) mod 1000) * 0.001.
float GetRandomFraction();
// The engine logic's turn times its turn length, in seconds.
float GetGameTime();
float GetFixedDistance();

// Positions and the landscape.
void GetEntityGridPosition(uint32_t entityId, float& x, float& y);
void GetBuildingApproachGridPosition(uint32_t entityId, float& x, float& y);
// The terrain grid's size in nodes, each minus 1.
void GetMapSizeInCells(float& width, float& height);
bool IsCellInsideMap(float x, float y);
bool IsCellInGrid(float x, float y);
bool IsCellBlocked(float x, float y);
bool IsCellFree(float x, float y);
int32_t GetSectorOfCell(int32_t x, int32_t y);
int32_t GetSectorOfEntity(uint32_t entityId);
// Clamps the cell into the map and moves it to the nearest free cell.
void FindFreeCell(float& x, float& y);

// The shared record of the last tile path search.
int32_t FindTilePath(float fromX, float fromY, float toX, float toY);
int32_t GetPathLength();
void GetPathFirstCell(float& x, float& y);

// The player's entity nearest to the cell within 200 world units, of the
// type unless it is -1; 0 when none.
uint32_t FindNearestEntityOfPlayer(int32_t player, int32_t type, float x, float y);
// The nearest unclaimed provider of the good within 6,000 world units; 0 when none.
uint32_t FindResourceProvider(float x, float y, int32_t resourceType, uint32_t unitId);

// Entity tests.
bool IsEntityValid(uint32_t entityId);
// Id 0, an id without entity, health below 1 or an entity in water.
bool IsEntityUnusable(uint32_t entityId);
uint32_t GetEntityType(uint32_t entityId);
bool IsConstructionSite(uint32_t entityId);
bool IsSerfNotInBuilding(uint32_t entityId);
bool IsDamaged(uint32_t entityId);
// -1 for an entity that is no leader; else its limit of soldiers.
int32_t GetSoldierLimit(uint32_t entityId);
bool IsIdle(uint32_t entityId);
// Whether the serf holds a builder slot of a construction site or of a
// damaged building it repairs.
bool IsAtBuilderSlot(uint32_t serfId);
// Whether the serf finds a free work position at the resource (the serf's own answer to 0x1000A).
bool CanSerfWorkOn(uint32_t serfId, uint32_t resourceId);
bool IsBuildingUnfinished(uint32_t entityId);
bool IsUpgradePossible(uint32_t entityId);
bool IsBeingUpgraded(uint32_t entityId);
uint32_t GetUpgradeCategory(uint32_t entityId);
bool IsUpgradeableBuilding(uint32_t entityId);
int32_t GetBuildingUpgradeLevel(uint32_t entityId);
// The kind of building that recruits the unit: 15 bows, 14 cavalry, 16 cannons, else 13.
int32_t GetRecruitingKind(uint32_t entityId);
bool CanBeHurt(uint32_t entityId);
bool IsHiddenFromEnemies(uint32_t entityId);
bool GetQueryValue20009(uint32_t entityId);
int32_t GetQueryValue15021(uint32_t entityId);

// Player and technology tests.
bool AreHostile(int32_t player, int32_t otherPlayer);
bool CanAffordBuilding(int32_t player, uint32_t type);
bool AreTechnologyConditionsMet(int32_t player, uint32_t technology);
uint32_t GetFirstBuildingOfTypeCategory(int32_t player, uint32_t type);
uint32_t GetUpgradeTypeOfType(uint32_t type);
// The unit upgrade category of the player that holds the type at any of
// its levels; 0 when none does.
uint32_t GetUpgradeCategoryOfUnitType(int32_t player, uint32_t type);
// The good of a resource slot 0-6; -1 for any other slot.
int32_t GetGoodOfResourceSlot(int32_t slot);
int32_t GetGoodAmount(int32_t player, int32_t slot);
void AddGood(int32_t player, int32_t slot, float amount);
void SetAIPlayerFlag(int32_t player, bool flag);

}  // namespace GAI
