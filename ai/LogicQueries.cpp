/*
 * Answers the computer players' questions about the running game by fetching the live engine
 * objects anew on each call and reducing them to cells, numbers and flags. Small helpers look up
 * the logic, landscape, entity or player and give null when there is none, which the public
 * functions turn into a neutral answer such as 0 or false. Coordinates come in and go out as cells
 * and are converted to world units for the engine. Two things outlive a call: the script state,
 * set by SetScriptState, and the shared path record, which FindTilePath fills and the path getters
 * then read. A few functions also change the game, by drawing a random number, adding goods,
 * setting a flag or calling the script.
 */
#include "ai/LogicQueries.h"

#include "ai/EntityKinds.h"
#include "ai/PathRecord.h"
#include "core/Object.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/NearestEntities.h"
#include "logic/engine/PathFinder.h"
#include "logic/engine/TerrainHiRes.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingPlacement.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/ResourceDoodad.h"
#include "logic/game/AttachmentEvents.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerAttraction.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/TechnologyStates.h"
#include "logic/game/UpgradeManager.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/AttachmentEventIds.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/EngineEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/ResourceEventIds.h"
#include "script/ScriptCallbacks.h"

#include <algorithm>
#include <cmath>

namespace GAI {

namespace {

constexpr float CellSize = 100.0f;
// The nearest-entity search is given a squared distance: 200 * 200 = 40,000, which is a reach of
// 200 world units or two cells.
constexpr float NearestEntityDistanceSquared = 40000.0f;
// Passed on as a plain radius, not squared like the limit above; 6,000 world units are 60 cells.
constexpr float ResourceSearchRadius = 6000.0f;
constexpr uint8_t WalkingBlock = EGL::CGrid::Blocked;
constexpr uint32_t AttachmentLeaderSoldier = 31;
// Upgrade chains are short; a longer walk means the data loops.
constexpr int32_t MaxUpgradeSteps = 64;

// Borrowed, not owned: nothing here closes the state, so its owner has to set null here before the
// state goes away.
EScr::CLuaState* g_scriptState = nullptr;

EGL::CGLEGameLogic* Engine() {
    return EGL::CGLEGameLogic::GetCurrent();
}

EGL::CGLELandscape* Landscape() {
    EGL::CGLEGameLogic* engine = Engine();
    return engine ? engine->GetLandscape() : nullptr;
}

// Id 0 stands for no entity and is answered without a lookup.
EGL::CGLEEntity* Entity(uint32_t id) {
    return id != 0 ? EGL::GetEntityByID(id) : nullptr;
}

GGL::CBuilding* Building(uint32_t id) {
    return GGL::CBuilding::FromEntity(Entity(id));
}

// Only players 1 to 8 have a status here; 0, negative and larger numbers give null, so the callers
// below need no range check of their own.
GGL::CPlayerStatus* Player(int32_t player) {
    GGL::CGLGameLogic* logic = GGL::GetGameLogic();
    return logic && player >= 1 && player <= 8 ? logic->GetPlayerManager().GetPlayer(player) : nullptr;
}

// Fractions of a cell are dropped by GridToWorld: cell (12.7, 3) becomes world position (1200,
// 300).
EGL::C2DVector CellToWorld(float x, float y) {
    return {GridToWorld(x), GridToWorld(y)};
}

// The event travels to the entity and carries the answer back, so an entity that does not handle
// the query leaves the value the event started with.
bool AskBool(EGL::CGLEEntity& entity, uint32_t queryId) {
    EGL::CEventGetValueBool query(queryId);
    entity.DispatchEvent(query);
    return query.GetValue();
}

int32_t AskInt(EGL::CGLEEntity& entity, uint32_t queryId) {
    EGL::CEventGetValueInt query(queryId);
    entity.DispatchEvent(query);
    return query.GetValue();
}

// Same question by id; false when there is no such entity.
bool AskBool(uint32_t entityId, uint32_t queryId) {
    EGL::CGLEEntity* entity = Entity(entityId);
    return entity && AskBool(*entity, queryId);
}

}  // namespace

// Rounds to the nearest cell instead of cutting off: 140 gives floor(1.9) = 1, 160 gives
// floor(2.1) = 2, and -60 gives floor(-0.1) = -1.
float WorldToGrid(float v) {
    return std::floor(v * 0.01f + 0.5f);
}

// Cuts towards zero, so 3.9 gives 300 and -0.5 gives 0. Going from world to cell and back snaps a
// position to a multiple of 100: 260 becomes cell 3 and then 300.
float GridToWorld(float c) {
    return std::trunc(c) * CellSize;
}

void SetScriptState(EScr::CLuaState* state) {
    g_scriptState = state;
}

EScr::CLuaState* GetScriptState() {
    return g_scriptState;
}

void CallScriptFunction(const char* name) {
    if (g_scriptState && name)
        EScr::CallFunction(g_scriptState, name);
}

// A 0 can mean a missing state or name just as well as a script function that returned 0.
int32_t CallScriptFunctionWithNumber(const char* name, int32_t number) {
    return g_scriptState && name ? EScr::CallFunctionNumberReturningInt(g_scriptState, name, number) : 0;
}

int32_t GetMaxExperiencePoints() {
    const GGL::CLogicProperties* rules = GGL::GetLogicProperties();
    return rules ? rules->maxExperiencePoints : 0;
}

float GetRandomFraction() {
    EGL::CGLEGameLogic* engine = Engine();
    if (!engine)
        return 0.0f;
    const uint32_t seed = engine->RandomDraw();
    // The upper 16 bits modulo 1000 give steps of a thousandth from 0 to 0.999, so 1 is not
    // reached; upper bits of 1234 give 0.234. Each call takes a draw from the logic's generator,
    // so adding or dropping a call shifts the numbers later callers get.
    return static_cast<float>((seed >> 16) % 1000) * 0.001f;
}

float GetGameTime() {
    EGL::CGLEGameLogic* engine = Engine();
    if (!engine)
        return 0.0f;
    const EGL::CGameTime& time = engine->GetGameTime();
    // Milliseconds to seconds in double precision: whole tenths come out as the nearest floats.
    return static_cast<float>(static_cast<double>(time.currentTurn) * time.turnLength * 0.001);
}

float GetFixedDistance() {
    return 20.0f;
}

// Leaves x and y as they were when the entity is gone, so callers should set them beforehand.
void GetEntityGridPosition(uint32_t entityId, float& x, float& y) {
    if (const EGL::CGLEEntity* entity = Entity(entityId)) {
        x = WorldToGrid(entity->GetPosition().x);
        y = WorldToGrid(entity->GetPosition().y);
    }
}

// Uses the building's approach position instead of its own position; x and y also stay unchanged
// when the id is no building.
void GetBuildingApproachGridPosition(uint32_t entityId, float& x, float& y) {
    if (GGL::CBuilding* building = Building(entityId)) {
        const EGL::C2DVector approach = building->GetApproachPosition();
        x = WorldToGrid(approach.x);
        y = WorldToGrid(approach.y);
    }
}

// A terrain of 513 nodes along one side gives 512. Without a landscape both sizes are 0, which
// makes IsCellInsideMap refuse every cell.
void GetMapSizeInCells(float& width, float& height) {
    width = 0.0f;
    height = 0.0f;
    if (EGL::CGLELandscape* landscape = Landscape()) {
        width = static_cast<float>(landscape->GetTerrainHiRes().GetSizeX()) - 1.0f;
        height = static_cast<float>(landscape->GetTerrainHiRes().GetSizeY()) - 1.0f;
    }
}

// The upper bounds are exclusive: with a width of 512 the last column inside is 511. A NaN
// coordinate fails the comparisons and counts as outside.
bool IsCellInsideMap(float x, float y) {
    float width = 0.0f;
    float height = 0.0f;
    GetMapSizeInCells(width, height);
    return x >= 0.0f && x < width && y >= 0.0f && y < height;
}

// Asks the landscape's grid, not the terrain size that IsCellInsideMap uses. NaN and infinity are
// refused first because converting them to an integer is undefined.
bool IsCellInGrid(float x, float y) {
    const EGL::CGLELandscape* landscape = Landscape();
    if (!landscape || !std::isfinite(x) || !std::isfinite(y))
        return false;
    // Far outside the grid in any case; keeps the conversion defined.
    if (std::fabs(x) > 1.0e6f || std::fabs(y) > 1.0e6f)
        return false;
    return landscape->GetGrid().IsOnGrid(static_cast<int32_t>(x), static_cast<int32_t>(y));
}

// Without a landscape the cell counts as blocked, so nobody is sent there.
bool IsCellBlocked(float x, float y) {
    const EGL::CGLELandscape* landscape = Landscape();
    return !landscape || landscape->IsPositionBlocked(CellToWorld(x, y), WalkingBlock);
}

// The grid test has to come first: it stops the evaluation before the landscape is asked about a
// cell off the grid.
bool IsCellFree(float x, float y) {
    return IsCellInGrid(x, y) && !IsCellBlocked(x, y);
}

// Answers 0 for a cell off the grid, the same value as for no landscape.
int32_t GetSectorOfCell(int32_t x, int32_t y) {
    const EGL::CGLELandscape* landscape = Landscape();
    if (!landscape || !landscape->GetGrid().IsOnGrid(x, y))
        return 0;
    const EGL::C2DVector world{static_cast<float>(x) * CellSize, static_cast<float>(y) * CellSize};
    return static_cast<int32_t>(landscape->GetSectorAt(world));
}

int32_t GetSectorOfEntity(uint32_t entityId) {
    EGL::CGLEEntity* entity = Entity(entityId);
    return entity ? entity->GetSector() : 0;
}

void FindFreeCell(float& x, float& y) {
    const EGL::CGLELandscape* landscape = Landscape();
    if (!landscape)
        return;
    float width = 0.0f;
    float height = 0.0f;
    GetMapSizeInCells(width, height);
    // The largest cell inside the map is the size minus 1, so with a width of 512 an x of 600
    // becomes 511. The inner max keeps the upper bound from falling below 0 on an empty map, since
    // std::clamp is undefined when its bounds are reversed.
    x = std::clamp(x, 0.0f, std::max(width - 1.0f, 0.0f));
    y = std::clamp(y, 0.0f, std::max(height - 1.0f, 0.0f));
    const EGL::C2DVector free = landscape->FindFreePosition(CellToWorld(x, y), WalkingBlock, nullptr);
    x = WorldToGrid(free.x);
    y = WorldToGrid(free.y);
}

// Each cell is packed into one word with y in the upper and x in the lower 16 bits: (3, 2) becomes
// 2 * 65536 + 3 = 131075. Coordinates must lie between 0 and 65535, because the mask would wrap -1
// to 65535. Every search overwrites the shared record, so a caller has to read its route before
// anyone searches again.
int32_t FindTilePath(float fromX, float fromY, float toX, float toY) {
    auto pack = [](float x, float y) {
        const uint32_t cx = static_cast<uint32_t>(static_cast<int32_t>(x)) & 0xFFFF;
        const uint32_t cy = static_cast<uint32_t>(static_cast<int32_t>(y)) & 0xFFFF;
        return cy * 65536u + cx;
    };
    SPathRecord& record = GetPathRecord();
    // The search's limit argument of 128 is the engine's sparse-route flag.
    record.status = EGL::FindTilePath(pack(fromX, fromY), pack(toX, toY), record.ring, EGL::PathSparse);
    return record.status;
}

int32_t GetPathLength() {
    return static_cast<int32_t>(GetPathRecord().ring.count);
}

// Undoes the packing of FindTilePath: 131075 gives x 3 and y 2. The mask wraps the ring index and
// works only while the capacity is a power of two. The number of points is not checked here, so
// ask GetPathLength first.
void GetPathFirstCell(float& x, float& y) {
    const EGL::CCoarsePath& ring = GetPathRecord().ring;
    const uint32_t cell = ring.points[ring.index & (EGL::CCoarsePath::Capacity - 1)];
    x = static_cast<float>(cell & 0xFFFF);
    y = static_cast<float>(cell >> 16);
}

uint32_t FindNearestEntityOfPlayer(int32_t player, int32_t type, float x, float y) {
    if (!Engine())
        return 0;
    uint32_t nearest = 0;
    // The search takes 0 as no restriction on the type, so the callers' -1 is translated.
    const uint32_t wanted = type == -1 ? 0u : static_cast<uint32_t>(type);
    const int found = EGL::FindNearestEntitiesOfPlayer(player, &nearest, CellToWorld(x, y),
                                                       NearestEntityDistanceSquared, wanted, 1, nullptr, false);
    return found == 1 ? nearest : 0;
}

uint32_t FindResourceProvider(float x, float y, int32_t resourceType, uint32_t unitId) {
    if (!Engine())
        return 0;
    return GGL::FindNearestResourceProvider(CellToWorld(x, y), ResourceSearchRadius, resourceType, unitId);
}

bool IsEntityValid(uint32_t entityId) {
    const EGL::CGLEEntityManager* entities = EGL::GetEntityManager();
    return entities && entities->IsIDValid(entityId);
}

bool IsEntityUnusable(uint32_t entityId) {
    const EGL::CGLEEntity* entity = IsEntityValid(entityId) ? Entity(entityId) : nullptr;
    return !entity || entity->GetHealth() < 1 || entity->IsInWater();
}

uint32_t GetEntityType(uint32_t entityId) {
    const EGL::CGLEEntity* entity = Entity(entityId);
    return entity ? entity->GetType() : 0;
}

bool IsConstructionSite(uint32_t entityId) {
    return GGL::CConstructionSite::FromEntity(Entity(entityId)) != nullptr;
}

// Does not test for a serf: it holds for any CDorvain outside a building and is false for other
// entities.
bool IsSerfNotInBuilding(uint32_t entityId) {
    GGL::CDorvain* unit = GGL::CDorvain::FromEntity(Entity(entityId));
    return unit && unit->IsInsideBuilding() == 0;
}

bool IsDamaged(uint32_t entityId) {
    const EGL::CGLEEntity* entity = Entity(entityId);
    return entity && entity->GetHealth() < entity->GetMaxHealth();
}

// The -1 keeps a non-leader apart from a leader whose limit is 0. The limit is asked for by an
// event naming the leader-to-soldier attachment type.
int32_t GetSoldierLimit(uint32_t entityId) {
    EGL::CGLEEntity* entity = Entity(entityId);
    if (!entity || !AskBool(*entity, GGL::KindQueries::IsLeader))
        return -1;
    GGL::CEventAttachmentTypeGetInteger limit(GGL::AttachmentEvents::GetLimit, AttachmentLeaderSoldier);
    entity->DispatchEvent(limit);
    return limit.answer;
}

// Idle means that the running task list is the one the unit's own properties name as idle; an
// entity that is no CDorvain is never idle.
bool IsIdle(uint32_t entityId) {
    GGL::CDorvain* unit = GGL::CDorvain::FromEntity(Entity(entityId));
    const GGL::CGLDorvainProps* props = unit ? unit->GetProps() : nullptr;
    return props && unit->GetTaskListID() == props->idleTaskList;
}

// The serf's construction-site link names the building, but the link alone is not enough: once an
// ordinary building is back at full health the answer is false although the link may still be
// there.
bool IsAtBuilderSlot(uint32_t serfId) {
    EGL::CGLEEntity* serf = Entity(serfId);
    const uint32_t building =
        serf ? EGL::GetFirst(serf->GetAttachable().LinksToEntities(), GGL::ATTACHMENT_SERF_CONSTRUCTION_SITE) : 0;
    // A building healed otherwise than by its serfs keeps them at their slots.
    return building != 0 && (GGL::CConstructionSite::FromEntity(Entity(building)) || IsDamaged(building));
}

bool IsBuildingUnfinished(uint32_t entityId) {
    const GGL::CBuilding* building = Building(entityId);
    return building && building->GetConstructionProgress() < 1.0f;
}

bool IsUpgradePossible(uint32_t entityId) {
    const GGL::CBuilding* building = Building(entityId);
    return building && building->IsUpgradePossible();
}

bool IsBeingUpgraded(uint32_t entityId) {
    const GGL::CBuilding* building = Building(entityId);
    return building && building->isBeingUpgraded;
}

uint32_t GetUpgradeCategory(uint32_t entityId) {
    const GGL::CBuilding* building = Building(entityId);
    return building ? building->GetUpgradeCategory() : 0;
}

// Headquarters are refused even if they have an upgrade category. Other buildings need a category
// that the logic's rules list too.
bool IsUpgradeableBuilding(uint32_t entityId) {
    if (!Building(entityId) || IsInCategory(entityId, GGL::CategoryHeadquarters))
        return false;
    const uint32_t category = GetUpgradeCategory(entityId);
    const GGL::CLogicProperties* rules = GGL::GetLogicProperties();
    return category != 0 && rules && rules->HasBuildingUpgradeCategory(category);
}

// Walks the upgrade chain from the category's first building and counts the steps: in a chain of
// types 10, 11, 12 a building of type 11 is met on the second pass and has level 1. A 0 also comes
// back when there is no category or the type is not on the chain.
int32_t GetBuildingUpgradeLevel(uint32_t entityId) {
    const uint32_t category = GetUpgradeCategory(entityId);
    const GGL::CLogicProperties* rules = GGL::GetLogicProperties();
    if (category == 0 || !rules)
        return 0;
    const uint32_t target = GetEntityType(entityId);
    uint32_t type = rules->GetFirstBuildingOfUpgradeCategory(category);
    for (int32_t level = 0; type != 0 && level < MaxUpgradeSteps; ++level) {
        if (type == target)
            return level;
        type = GetUpgradeTypeOfType(type);
    }
    return 0;
}

// The first match wins, so a unit in both the bow and the sword category counts as archery. Units
// that match nothing fall through to the barracks.
int32_t GetRecruitingKind(uint32_t entityId) {
    if (IsInCategory(entityId, GGL::CategoryBow))
        return KindArchery;
    if (IsInCategory(entityId, GGL::CategorySword) || IsInCategory(entityId, GGL::CategorySpear))
        return KindBarracks;
    if (IsInCategory(entityId, GGL::CategoryCavalryLight) || IsInCategory(entityId, GGL::CategoryCavalryHeavy))
        return KindStable;
    if (IsInCategory(entityId, GGL::CategoryCannon))
        return KindFoundry;
    return KindBarracks;
}

bool CanBeHurt(uint32_t entityId) {
    return AskBool(entityId, GGL::KindQueries::CanBeHurt);
}

bool IsHiddenFromEnemies(uint32_t entityId) {
    return AskBool(entityId, GGL::HeroEvents::IsCamouflaged);
}

bool CanSerfWorkOn(uint32_t serfId, uint32_t resourceId) {
    EGL::CGLEEntity* serf = Entity(serfId);
    if (!serf)
        return false;
    EGL::CEventEntityGetBool query(GGL::ResourceEvents::CanWork, resourceId);
    serf->DispatchEvent(query);
    return query.GetValue();
}

// Sends the HasLeftStartPosition query; a missing entity answers false.
bool GetQueryValue20009(uint32_t entityId) {
    return AskBool(entityId, EGL::EventId::HasLeftStartPosition);
}

// Sends the CommandTarget query; 0 when the entity is missing.
int32_t GetQueryValue15021(uint32_t entityId) {
    EGL::CGLEEntity* entity = Entity(entityId);
    return entity ? AskInt(*entity, GGL::BattleEvents::CommandTarget) : 0;
}

// Player 0 is hostile to nobody. Only the first player's diplomacy is read, so the order of the
// arguments matters.
bool AreHostile(int32_t player, int32_t otherPlayer) {
    if (player == 0 || otherPlayer == 0)
        return false;
    const GGL::CPlayerStatus* status = Player(player);
    return status && status->GetDiplomacy().GetState(otherPlayer) == GGL::DiplomacyHostile;
}

bool CanAffordBuilding(int32_t player, uint32_t type) {
    return GGL::CanPlayerAffordBuilding(type, player);
}

// Also requires that the player can afford the technology, not just that its conditions hold.
bool AreTechnologyConditionsMet(int32_t player, uint32_t technology) {
    const GGL::CPlayerStatus* status = Player(player);
    if (!status)
        return false;
    const GGL::CTechnologyStates& states = status->technologyStates;
    return states.CanAfford(technology) && states.CheckConditions(technology, GGL::CTechConditionPredicate());
}

// Goes from the type to its category and back to that category's first building, so a type at a
// higher level leads to the type at the start of its chain. The cast yields null for a missing
// manager or one of another class, and the answer is then 0.
uint32_t GetFirstBuildingOfTypeCategory(int32_t player, uint32_t type) {
    const GGL::CPlayerStatus* status = Player(player);
    const GGL::CLogicProperties* rules = GGL::GetLogicProperties();
    const auto* upgrades = status ? dynamic_cast<const GGL::CUpgradeManager*>(status->buildingUpgradeManager) : nullptr;
    if (!upgrades || !rules)
        return 0;
    const uint32_t category = upgrades->GetCategoryOfType(type);
    return category != 0 ? rules->GetFirstBuildingOfUpgradeCategory(category) : 0;
}

// 0 marks the end of the chain, which stops the walk in GetBuildingUpgradeLevel.
uint32_t GetUpgradeTypeOfType(uint32_t type) {
    const GGL::CGLBuildingProps* props = GGL::GetBuildingPropsOfType(type);
    return props ? props->upgrade.type : 0;
}

uint32_t GetUpgradeCategoryOfUnitType(int32_t player, uint32_t type) {
    const GGL::CPlayerStatus* status = Player(player);
    const auto* upgrades = status ? dynamic_cast<const GGL::CUpgradeManager*>(status->dorvainUpgradeManager) : nullptr;
    return upgrades && type != 0 ? upgrades->GetCategoryOfType(type) : 0;
}

// Slot 2, for example, gives good 3. The bound 7 is the length of the table, so both must change
// together; GetGoodAmount and AddGood rely on the -1 to reject a bad slot.
int32_t GetGoodOfResourceSlot(int32_t slot) {
    static constexpr int32_t Goods[] = {1, 9, 3, 7, 5, 11, 13};
    return slot >= 0 && slot < 7 ? Goods[slot] : -1;
}

// Fractions are cut off, so a stock of 99.9 is reported as 99.
int32_t GetGoodAmount(int32_t player, int32_t slot) {
    const GGL::CPlayerStatus* status = Player(player);
    const int32_t good = GetGoodOfResourceSlot(slot);
    return status && good > 0 ? static_cast<int32_t>(status->resources.GetAmount(good, true)) : 0;
}

// Does nothing for an unknown player or slot, and the caller is not told.
void AddGood(int32_t player, int32_t slot, float amount) {
    GGL::CPlayerStatus* status = Player(player);
    const int32_t good = GetGoodOfResourceSlot(slot);
    if (status && good > 0)
        status->resources.Add(good, amount);
}

// Without a status, or with a handler of another class, the cast gives null and the flag is not
// set.
void SetAIPlayerFlag(int32_t player, bool flag) {
    GGL::CPlayerStatus* status = Player(player);
    if (auto* attraction = status ? dynamic_cast<GGL::CPlayerAttractionHandler*>(status->attractionHandler) : nullptr)
        attraction->aiPlayerFlag = flag;
}

}  // namespace GAI
