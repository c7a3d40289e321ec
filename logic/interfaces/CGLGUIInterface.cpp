/*
 * Answers read-mostly questions about the running game world: whether something may be placed,
 * what an entity is, whom it may attack, what a player owns or has seen. A caller passes entity
 * ids, player numbers and world coordinates; small helpers turn these into the world, landscape,
 * player status or building, and the method reads the answer or asks the entity through an event.
 * When something on that path is absent the method gives a neutral answer (0, false, null, or a
 * fixed position) or leaves the caller's record alone. The object itself holds just two class ids,
 * fetched at construction, so queries do not depend on earlier queries.
 */
#include "logic/interfaces/CGLGUIInterface.h"

#include "core/ClassFactory.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityQueries.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/GridPredicates.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/LogicFPMode.h"
#include "logic/engine/NearestEntities.h"
#include "logic/engine/PlayerExploration.h"
#include "logic/engine/Players.h"
#include "logic/engine/TaskList.h"
#include "logic/engine/TaskListMgr.h"
#include "logic/entities/AttachmentTypes.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingPlacement.h"
#include "logic/entities/BuildingProps.h"
#include "logic/entities/ConstructionSite.h"
#include "logic/entities/Dorvain.h"
#include "logic/entities/FreeBuildingPosPredicate.h"
#include "logic/entities/ResourceDoodad.h"
#include "logic/entities/buildings/BuildingMerchantBehavior.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/LogicUtilities.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerAttraction.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/Technology.h"
#include "logic/game/TechnologyTables.h"
#include "logic/game/UpgradeManager.h"
#include "logic/game/WeatherHandler.h"
#include "logic/interfaces/EngineEvents.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GUIQueries.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/interfaces/events/HeroEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/ResourceEventIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <cmath>
#include <limits>

namespace GGL {

using namespace GUIQuery;
using EGL::C2DVector;

namespace {

// The masks are cell flag bits given to the grid and landscape tests. PlaceMask 5 is 4 + 1, so it
// holds the bits of both WalkMask and TypeBlockedMask; a change to either one has to be carried
// over to it.
constexpr uint8_t WalkMask = 1;
constexpr uint8_t PlaceMask = 5;
constexpr uint8_t TypeBlockedMask = 4;
// World units per cell, the counterpart of the factor 0.01 in CellOf. The two must change
// together, or a cell turned back into a position lands elsewhere.
constexpr float CellSize = 100.0f;
// In world units, so the search for a free position reaches 100 cells.
constexpr float FreePositionRadius = 10000.0f;
constexpr int32_t SnowWeather = 3;
// In practice this asks for equal coordinates: near 100.0 two neighbouring floats already lie
// about 0.0000076 apart, far more than this limit.
constexpr float SamePositionEpsilon = 1e-10f;
// Returned in place of an error code. Both coordinates are negative, which IsPositionInWorld
// rejects, so it cannot be mistaken for a place in the world.
const C2DVector NoFreePosition{-100.0f, -100.0f};

EGL::CGLEGameLogic* World() {
    return EGL::CGLEGameLogic::GetCurrent();
}

// Null without a current world as well as without a landscape, so callers need one test for both.
EGL::CGLELandscape* Landscape() {
    EGL::CGLEGameLogic* world = World();
    return world ? world->GetLandscape() : nullptr;
}

// A grid cell of a world coordinate: times 0.01 plus 0.5, rounded down. NaN
// and values beyond int32_t answer INT32_MIN, as x86's conversion does, so
// both compilers agree (the cast itself would be undefined).
int32_t CellOf(float v) {
    // Cells are centred on multiples of 100: 149 gives 1.99 and so cell 1, 160 gives 2.1 and cell
    // 2, -60 gives -0.1 and cell -1. A plain cast would round -0.1 towards zero and put it in cell
    // 0.
    const float cell = std::floor(v * 0.01f + 0.5f);
    // Written as a negated range test because comparisons with NaN are false, which sends NaN into
    // this branch too. The upper bound is exclusive since 2147483648 is one more than int32_t
    // holds.
    if (!(cell >= -2147483648.0f && cell < 2147483648.0f))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(cell);
}

// The way from a player number to the player's data. Null while no game logic runs, which is why
// callers test the result before use.
CPlayerStatus* Status(int32_t player) {
    CGLGameLogic* logic = GetGameLogic();
    return logic ? logic->GetPlayerManager().GetPlayer(player) : nullptr;
}

// The cast also turns an unset manager, or one of another class, into null, so callers have a
// single case to handle.
CUpgradeManager* BuildingUpgrades(int32_t player) {
    CPlayerStatus* status = Status(player);
    return status ? dynamic_cast<CUpgradeManager*>(status->buildingUpgradeManager) : nullptr;
}

// Doubles as the test for being a unit: a null result means the id does not name a CDorvain.
CDorvain* Unit(uint32_t id) {
    return CDorvain::FromEntity(Entity(id));
}

// Includes construction sites. PlainBuilding and FinishedBuilding build on this and add one
// condition each, so the choice among the three decides which stages of a building a query
// accepts.
CBuilding* AnyBuilding(uint32_t id) {
    return CBuilding::FromEntity(Entity(id));
}

// A building that is not a construction site.
CBuilding* PlainBuilding(uint32_t id) {
    CBuilding* building = AnyBuilding(id);
    return building && !building->IsConstructionSite() ? building : nullptr;
}

// The strictest of the three lookups: a building that stands but is still being raised gives null
// here while PlainBuilding returns it.
CBuilding* FinishedBuilding(uint32_t id) {
    CBuilding* building = PlainBuilding(id);
    return building && building->IsConstructionFinished() ? building : nullptr;
}

// The question goes out to units alone; an id of anything else answers false without an event
// being sent.
bool UnitAnswers(uint32_t id, uint32_t query) {
    CDorvain* unit = Unit(id);
    return unit && AskBool(unit, query);
}

// Adds to the list without emptying it, so a caller that reuses a vector keeps the earlier ids. An
// id that is not a building leaves the list as it was.
void AppendLinks(uint32_t buildingId, uint32_t type, std::vector<uint32_t>& ids) {
    if (CBuilding* building = AnyBuilding(buildingId)) {
        for (uint32_t id : building->GetAttachedEntities(type))
            ids.push_back(id);
    }
}

// Two links count as inside: having entered a building, and having a building still to leave. With
// just the first, a unit on its way out could already be picked as a target.
bool IsInsideBuilding(const EGL::CGLEEntity& entity) {
    return FirstLinkTo(entity, ATTACHMENT_DORVAIN_ENTERED_BUILDING) != 0 ||
           FirstLinkTo(entity, ATTACHMENT_DORVAIN_BUILDING_TO_LEAVE) != 0;
}

// The attack target's first two steps: not inside a building, owned by a
// player other than the asking one, who is hostile towards that player.
bool IsHostileTarget(const EGL::CGLEEntity& entity, int32_t player) {
    // Owner 0 is refused before diplomacy is looked at, so an entity belonging to player 0 is not
    // a hostile target for anyone.
    if (IsInsideBuilding(entity) || entity.GetPlayer() == 0 || entity.GetPlayer() == player)
        return false;
    // The state is read from the asking player's record, indexed by the target's owner. An asking
    // player without a status has no hostile targets.
    CPlayerStatus* status = Status(player);
    return status && status->GetDiplomacy().GetState(entity.GetPlayer()) == DiplomacyHostile;
}

// Shared by the snipe and shuriken queries, which differ in the event that asks the hero for its
// range. Gives back targetId when all tests pass, otherwise 0.
uint32_t RangedTarget(uint32_t heroId, uint32_t targetId, int32_t player, uint32_t rangeQuery) {
    EGL::CGLEEntity* hero = Entity(heroId);
    EGL::CGLEEntity* target = Entity(targetId);
    if (!hero || !target || !IsHostileTarget(*target, player))
        return 0;
    if (!AskBool(target, KindQueries::CanBeHurt) || target->GetHealth() < 1)
        return 0;
    // The range comes from the hero, not from the target or a constant. A target exactly at the
    // range still counts: 300 units along x and 400 along y are 500 apart, which passes for a
    // range of 500 and fails for 499.
    const float range = AskFloat(hero, rangeQuery);
    if (std::sqrt(hero->GetPosition().DistanceSquared(target->GetPosition())) > range)
        return 0;
    // Narrows the targets to units, so a hostile building in range gives 0, and so does a
    // camouflaged unit.
    if (!CDorvain::FromEntity(target) || AskBool(target, HeroEvents::IsCamouflaged))
        return 0;
    return targetId;
}

// The entity's sector. A building works out its approach point on first use
// and keeps it (saved); asking must not fix it earlier than the game would, so
// every building's stored point is put back afterwards.
int32_t SectorOf(EGL::CGLEEntity& entity) {
    // Holds each building with its approach point as it was before the question, so that the loop
    // after GetSector can undo changes to any of them, not just to the entity asked about.
    std::vector<std::pair<CBuilding*, C2DVector>> kept;
    EGL::CGLEEntityManager* store = EGL::GetEntityManager();
    // Slots count from 1 and the highest used one is included. The walk covers the whole entity
    // store on each call, so asking for sectors of many entities in a row costs accordingly.
    // Without a store nothing is kept.
    for (int32_t slot = 1; store && slot <= store->GetHighestUsedSlot(); ++slot) {
        if (CBuilding* building = CBuilding::FromEntity(store->GetSlot(slot).item))
            kept.emplace_back(building, building->approachPosition);
    }
    // Must stand between saving and restoring: this call may fill in approach points, which are
    // part of the saved game state.
    const int32_t sector = entity.GetSector();
    for (auto& [building, approach] : kept)
        building->approachPosition = approach;
    return sector;
}

// The class id a class name is registered under; 0 while no such class exists.
uint32_t ClassIdOf(const char* name) {
    // Without a class factory the answer is 0 too, which IsOfClass treats as matching nothing.
    QN::IClassFactory* factory = QN::GetClassFactory();
    return factory ? factory->GetIdentifierByName(name) : 0;
}

// Compares the identifier for equality, so an entity whose class merely derives from the wanted
// one and has its own identifier does not match. The test against 0 keeps an unregistered class
// from matching anything.
bool IsOfClass(uint32_t entityId, uint32_t classId) {
    EGL::CGLEEntity* entity = Entity(entityId);
    return classId != 0 && entity && entity->GetClassIdentifier() == classId;
}

}  // namespace

// The names are looked up once, here. If the classes are not registered by then, the ids stay 0
// and IsAnimal, IsBridge and IsBridgeFreeOfKegs answer false for as long as this object is used,
// so registration has to come first.
CGLGUIInterface::CGLGUIInterface()
    : m_animalClass(ClassIdOf("GGL::CAnimal")), m_bridgeClass(ClassIdOf("GGL::CBridgeEntity")) {}

CGLGUIInterface::~CGLGUIInterface() = default;

bool CGLGUIInterface::CanPlaceEntityType(uint32_t type, float x, float y, float orientation) {
    // Created ahead of the work so that it covers the whole query: the logic's float formulas are
    // part of the game's determinism and count on this mode. Methods here also call each other, so
    // one such object may be created while another still stands.
    EGL::CLogicFPMode fpMode;
    // Buildings follow their own placement rules. No player is passed in, so the check runs for
    // player 1; CanPlayerPlaceBuilding is the one that takes the actual player.
    if (GGL::IsBuildingType(type))
        return CanPlaceBuildingAt(type, 1, {x, y}, orientation);
    EGL::CGLELandscape* landscape = Landscape();
    return landscape && landscape->IsEntityTypePlaceable(type, {x, y}, orientation, PlaceMask);
}

bool CGLGUIInterface::IsEntityTypeBlocked(uint32_t type, float x, float y, float orientation) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLELandscape* landscape = Landscape();
    // Without a landscape the type counts as blocked, whereas CanPlaceEntityType answers false:
    // both lean towards not placing.
    return !landscape || !landscape->IsEntityTypePlaceable(type, {x, y}, orientation, TypeBlockedMask);
}

bool CGLGUIInterface::HasBuildOnTypes(uint32_t buildingType) {
    EGL::CLogicFPMode fpMode;
    // The qualifier is needed: inside the class the bare name finds this very method, which would
    // then call itself without end. The same holds for the other calls here that begin with GGL.
    return GGL::HasBuildOnTypes(buildingType);
}

// Looks for a place near (x, y) in one of two ways: on an existing entity if the type must be
// built on one, otherwise on free cells of the grid. The out values are written just before
// returning true and keep their old contents on false.
bool CGLGUIInterface::FindBuildingPosition(uint32_t type, float x, float y, float& outX, float& outY, float radius) {
    EGL::CLogicFPMode fpMode;
    const CGLBuildingProps* props = GetBuildingPropsOfType(type);
    EGL::CGLELandscape* landscape = Landscape();
    if (!props || !landscape)
        return false;
    // A negative radius asks for the default from the game's rules, and the negated test sends NaN
    // the same way. Without rules the radius becomes 0.
    if (!(radius >= 0.0f)) {
        const CLogicProperties* rules = GetLogicProperties();
        radius = rules ? rules->buildingPlacementSnapDistance : 0.0f;
    }
    const C2DVector position{x, y};
    // A type with a build-on list snaps to the nearest entity of a listed type and takes that
    // entity's exact position, without rounding to the grid.
    if (!props->buildOn.empty()) {
        const EGL::CEntityTypesPredicate types(props->buildOn);
        uint32_t nearest = 0;
        // A limit of 0 means none to the search: the radius is checked here.
        if (EGL::FindNearestEntitiesOfType(&nearest, position, 0.0f, 0, 1, &types, false) != 1)
            return false;
        const EGL::CGLEEntity* base = Entity(nearest);
        // Compares squares to spare the root: with a radius of 500, a base 400 units away gives
        // 160000 against 250000 and is accepted. Only the nearest base is looked at, which is
        // enough, since the others are no closer.
        if (!base || base->GetPosition().DistanceSquared(position) > radius * radius)
            return false;
        outX = base->GetPosition().x;
        outY = base->GetPosition().y;
        return true;
    }
    // The type's blocking rectangles are copied into the landscape's rectangle type, which the
    // predicate takes.
    std::vector<EGL::CLandscapeRect> blocking;
    for (const EGL::CBlockingRect& rect : props->blockingArea)
        blocking.push_back({rect.low, rect.high});
    CFreeBuildingPosPredicate free(props->GetBuildBlockLower(0.0f), props->GetBuildBlockUpper(0.0f), blocking, 0.0f);
    const EGL::CGrid& grid = landscape->GetGrid();
    // The predicate learns its grid only here, so this has to come before the search that calls
    // it.
    free.SetGrid(&grid);
    int32_t cellX = 0;
    int32_t cellY = 0;
    // The search works in cells, so the radius is rounded like a coordinate: 1060 units become 11
    // cells, and 40 units become 0, which leaves just the starting cell. The cell found is checked
    // against the grid once more before it is turned into a position.
    if (!grid.SpiralSearch(CellOf(x), CellOf(y), cellX, cellY, CellOf(radius), free) || !grid.IsOnGrid(cellX, cellY))
        return false;
    outX = static_cast<float>(cellX) * CellSize;
    outY = static_cast<float>(cellY) * CellSize;
    return true;
}

bool CGLGUIInterface::IsBuildOnEntity(uint32_t buildingType, uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLEEntity* entity = Entity(entityId);
    return entity && IsBuildOnType(buildingType, entity->GetType());
}

bool CGLGUIInterface::CanPlayerPlaceBuilding(int32_t player, uint32_t type, float x, float y, float orientation) {
    EGL::CLogicFPMode fpMode;
    // Cost is checked first, and placement is not examined at all when the player cannot afford
    // the type.
    return CanPlayerAffordBuilding(type, player) && CanPlaceBuildingAt(type, player, {x, y}, orientation);
}

uint32_t CGLGUIInterface::GetTypeOfBuildingUpgradeCategory(int32_t player, uint32_t category) {
    EGL::CLogicFPMode fpMode;
    CUpgradeManager* upgrades = BuildingUpgrades(player);
    return upgrades ? upgrades->GetTypeOfCategory(category) : 0;
}

bool CGLGUIInterface::IsWallType(uint32_t type) {
    EGL::CLogicFPMode fpMode;
    const CGLBuildingProps* props = GetBuildingPropsOfType(type);
    return props && props->isWall;
}

bool CGLGUIInterface::IsPositionInWorld(float x, float y) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLELandscape* landscape = Landscape();
    if (!landscape)
        return false;
    const C2DVector size = landscape->GetWorldSize();
    // All four edges belong to the world. A NaN coordinate fails the comparisons and so lies
    // outside.
    return 0.0f <= x && x <= size.x && 0.0f <= y && y <= size.y;
}

bool CGLGUIInterface::IsPositionBlocked(float x, float y) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLELandscape* landscape = Landscape();
    // Tests the one cell nearest to the position, not a surrounding area. Without a landscape
    // everything counts as blocked.
    return !landscape || landscape->GetGrid().TestFlags(CellOf(x), CellOf(y), WalkMask);
}

int32_t CGLGUIInterface::GetResourceTypeOfEntity(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    // The entity is looked up first so that an unknown id gives 0 without reaching the free
    // function.
    return Entity(entityId) ? GGL::GetResourceTypeOfEntity(entityId) : 0;
}

// The record is both input and output: the caller sets buildingId, the rest is filled in. If that
// id names no entity, the record stays untouched, including old text pointers.
void CGLGUIInterface::GetMerchantInfo(SGUIMerchantInfo& info) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLEEntity* building = Entity(info.buildingId);
    if (!building)
        return;
    info.offersLeft = AskBool(building, BuildingEvents::MerchantOffersLeft);
    info.currentPlayer = AskInt(building, BuildingEvents::MerchantCurrentPlayer);
    // The texts come from the merchant behaviour's properties (0x17023);
    // without an answer they stay null.
    info.underUseKey = nullptr;
    // Both pointers are cleared before the event, so a record used for an earlier merchant does
    // not carry its texts over to a building without an answer.
    info.emptyKey = nullptr;
    GGL::CEventGetMerchantProps props(BuildingEvents::MerchantProps);
    building->DispatchEvent(props);
    if (const GGL::CBuildingMerchantBehaviorProps* merchant = props.GetValue()) {
        // These point into the behaviour's properties and are not copies, so the caller must not
        // use them after those properties are gone.
        info.underUseKey = &merchant->isUnderUseStringKey;
        info.emptyKey = &merchant->isEmptyStringKey;
    }
}

void CGLGUIInterface::GetResourceInfo(SGUIResourceInfo& info) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLEEntity* entity = Entity(info.entityId);
    if (!entity)
        return;
    // For a finished building the question is about what it stands on, so the id is replaced by
    // that of its base. Other entities, unfinished buildings among them, are examined directly.
    uint32_t looked = info.entityId;
    if (CBuilding* building = FinishedBuilding(info.entityId))
        looked = building->GetAttachedTo(ATTACHMENT_BUILDING_BASE);
    info.amount = GetResourceAmount(looked);
    // The good is written only when something is left. With an amount of 0 the field keeps what
    // the caller put there, so amount has to be read first.
    if (info.amount >= 1)
        info.good = GetResourceTypeOfEntity(looked);
}

void CGLGUIInterface::GetWorkersOfWorkplace(uint32_t buildingId, std::vector<uint32_t>& ids) {
    EGL::CLogicFPMode fpMode;
    AppendLinks(buildingId, ATTACHMENT_WORKER_WORKPLACE, ids);
}

void CGLGUIInterface::GetWorkersOfResidence(uint32_t buildingId, std::vector<uint32_t>& ids) {
    EGL::CLogicFPMode fpMode;
    AppendLinks(buildingId, ATTACHMENT_WORKER_RESIDENCE, ids);
}

void CGLGUIInterface::GetWorkersOfFarm(uint32_t buildingId, std::vector<uint32_t>& ids) {
    EGL::CLogicFPMode fpMode;
    AppendLinks(buildingId, ATTACHMENT_WORKER_FARM, ids);
}

uint32_t CGLGUIInterface::GetEntityType(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLEEntity* entity = Entity(entityId);
    return entity ? entity->GetType() : 0;
}

// An answer of 0 does not tell an empty pile from an entity that is no resource or an id that does
// not exist.
int32_t CGLGUIInterface::GetResourceAmount(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    CResourceDoodad* pile = CResourceDoodad::FromEntity(Entity(entityId));
    return pile ? pile->GetAmount() : 0;
}

bool CGLGUIInterface::IsEntityOfPlayer(uint32_t entityId, int32_t player) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLEEntity* entity = Entity(entityId);
    return entity && entity->GetPlayer() == player;
}

bool CGLGUIInterface::IsWorker(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    // Asked of the entity directly, without the unit check that the soldier, leader, hero and serf
    // queries make; IsThief does the same.
    return AskBool(Entity(entityId), KindQueries::IsWorker);
}

bool CGLGUIInterface::IsDorvain(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    return Unit(entityId) != nullptr;
}

bool CGLGUIInterface::IsSoldier(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    return UnitAnswers(entityId, KindQueries::IsSoldier);
}

// A building gives the entity it is attached to as its base, while an existing entity that is not
// a building counts as its own base and gets its id back.
uint32_t CGLGUIInterface::GetBuildingBase(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    if (!Entity(entityId))
        return 0;
    if (CBuilding* building = AnyBuilding(entityId))
        return building->GetAttachedTo(ATTACHMENT_BUILDING_BASE);
    return entityId;
}

uint32_t CGLGUIInterface::GetLeaderOfSoldier(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    if (!UnitAnswers(entityId, KindQueries::IsSoldier))
        return 0;
    // The lookup can be dereferenced because a true answer from UnitAnswers already means that the
    // entity exists. GetSoldiersOfLeader reads the same kind of link from the leader's side.
    return FirstLinkTo(*Entity(entityId), ATTACHMENT_LEADER_SOLDIER);
}

bool CGLGUIInterface::IsLeader(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    return UnitAnswers(entityId, KindQueries::IsLeader);
}

bool CGLGUIInterface::IsHero(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    return UnitAnswers(entityId, KindQueries::IsHero);
}

bool CGLGUIInterface::HasScriptInformation(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    CDorvain* unit = Unit(entityId);
    return unit && unit->GetScriptInformation() != 0;
}

bool CGLGUIInterface::IsSerf(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    return UnitAnswers(entityId, KindQueries::IsSerf);
}

bool CGLGUIInterface::IsEntityInCategory(uint32_t entityId, uint32_t category) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLEEntity* entity = Entity(entityId);
    return entity && entity->IsInCategory(category);
}

bool CGLGUIInterface::IsBuilding(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    // A building that is still being raised counts, its construction site does not;
    // IsConstructionSite covers the latter, so one id never satisfies both.
    return PlainBuilding(entityId) != nullptr;
}

bool CGLGUIInterface::IsConstructionSite(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    CBuilding* building = AnyBuilding(entityId);
    return building && building->IsConstructionSite();
}

bool CGLGUIInterface::CanBuildingBeSold(uint32_t entityId, int32_t player) {
    EGL::CLogicFPMode fpMode;
    CBuilding* building = FinishedBuilding(entityId);
    const CGLBuildingProps* props = building ? building->GetProps() : nullptr;
    // Needs a finished building of the asking player whose type allows selling.
    return props && building->GetPlayer() == player && props->canBeSold;
}

bool CGLGUIInterface::CanBuildingBeUpgraded(uint32_t entityId, int32_t player) {
    EGL::CLogicFPMode fpMode;
    CBuilding* building = PlainBuilding(entityId);
    CUpgradeManager* upgrades = BuildingUpgrades(player);
    // Headquarters are refused here before the upgrade manager is asked. The building need not be
    // finished for this query to go on.
    if (!building || !upgrades || building->IsInCategory(CategoryHeadquarters))
        return false;
    return upgrades->CanUpgrade(building->GetUpgradeCategory());
}

bool CGLGUIInterface::IsConvertibleBy(uint32_t entityId, int32_t player) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLEEntity* entity = Entity(entityId);
    if (!entity || !ArePlayersHostile(player, entity->GetPlayer()))
        return false;
    // An entity linked to a barracks is ruled out before it is asked whether it can be converted.
    return FirstLinkTo(*entity, ATTACHMENT_FIGHTER_BARRACKS) == 0 && AskBool(entity, BuildingEvents::Convertible);
}

bool CGLGUIInterface::IsAnimal(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    return IsOfClass(entityId, m_animalClass);
}

bool CGLGUIInterface::IsMerchantOpenFor(uint32_t entityId, int32_t player) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLEEntity* entity = Entity(entityId);
    if (!entity)
        return false;
    // The player travels inside the event, since the answer may differ from player to player. The
    // answer is stored in the same event object and read after the dispatch.
    EGL::CEventPlayerGetBool query(BuildingEvents::MerchantOpenFor, player);
    entity->DispatchEvent(query);
    return query.GetValue();
}

uint32_t CGLGUIInterface::GetMerchantBuilding(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    return static_cast<uint32_t>(AskInt(Entity(entityId), WorkerEvents::MerchantBuilding));
}

// Gives the id that should actually be attacked, which is not necessarily the one passed in:
// pointing at a construction site leads to its building. 0 means no valid target.
uint32_t CGLGUIInterface::GetAttackTarget(uint32_t entityId, int32_t player) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLEEntity* entity = Entity(entityId);
    if (!entity || !IsHostileTarget(*entity, player))
        return 0;
    // A site that cannot be hurt itself stands for the building it raises; anything else that
    // cannot be hurt gives 0. The health and camouflage tests below are not applied on this path.
    if (!AskBool(entity, KindQueries::CanBeHurt)) {
        CConstructionSite* site = CConstructionSite::FromEntity(entity);
        CBuilding* building = site ? site->GetBuilding() : nullptr;
        return building ? building->GetID() : 0;
    }
    if (entity->GetHealth() <= 0 || AskBool(entity, HeroEvents::IsCamouflaged))
        return 0;
    return entityId;
}

uint32_t CGLGUIInterface::GetSnipeTarget(uint32_t heroId, uint32_t targetId, int32_t player) {
    EGL::CLogicFPMode fpMode;
    return RangedTarget(heroId, targetId, player, HeroEvents::SniperRange);
}

uint32_t CGLGUIInterface::GetShurikenTarget(uint32_t heroId, uint32_t targetId, int32_t player) {
    EGL::CLogicFPMode fpMode;
    return RangedTarget(heroId, targetId, player, HeroEvents::ShurikenRange);
}

bool CGLGUIInterface::IsEntityAliveAndNotHostile(uint32_t entityId, int32_t player) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLEEntity* entity = Entity(entityId);
    // Dead entities and those of player 0 fail whatever the diplomacy says, so false does not
    // imply an enemy.
    if (!entity || entity->GetHealth() < 1 || entity->GetPlayer() == 0)
        return false;
    if (entity->GetPlayer() == player)
        return true;
    CPlayerStatus* status = Status(player);
    // If the asking player has no status, there is no hostility to read and the entity counts as
    // not hostile.
    return !status || status->GetDiplomacy().GetState(entity->GetPlayer()) != DiplomacyHostile;
}

int32_t CGLGUIInterface::GetHealth(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLEEntity* entity = Entity(entityId);
    return entity ? entity->GetHealth() : 0;
}

int32_t CGLGUIInterface::GetMaxHealth(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLEEntity* entity = Entity(entityId);
    return entity ? entity->GetMaxHealth() : 0;
}

int32_t CGLGUIInterface::GetPlayer(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLEEntity* entity = Entity(entityId);
    return entity ? entity->GetPlayer() : 0;
}

// Finds the building under construction from either end: a site gives the building linked to it,
// and a building with progress 0.4 gives itself. At progress 1.0 the answer is 0, as it is for
// things that are not buildings.
uint32_t CGLGUIInterface::GetBuildingOfEntity(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    CBuilding* building = AnyBuilding(entityId);
    if (!building)
        return 0;
    if (building->IsConstructionSite())
        return building->GetAttachedTo(ATTACHMENT_CONSTRUCTION_SITE_BUILDING);
    return building->GetConstructionProgress() < 1.0f ? entityId : 0;
}

uint32_t CGLGUIInterface::FindEntityOfUpgradeCategoryAt(float x, float y, uint32_t category, int32_t player) {
    EGL::CLogicFPMode fpMode;
    CUpgradeManager* upgrades = BuildingUpgrades(player);
    if (!upgrades)
        return 0;
    std::vector<uint32_t> types;
    upgrades->GetTypesInCategory(category, types);
    uint32_t found = 0;
    // The limit of 0 lets the search reach across the world, so it returns the player's nearest
    // entity of the category however far away it is. An empty type list is caught first.
    if (types.empty() || EGL::FindNearestEntitiesOfPlayerTypes(player, &found, {x, y}, 0.0f, types, 1, nullptr,
                                                               false) != 1)
        return 0;
    // Turns nearest into exactly here: an entity at (1200, 800) is not reported for a question
    // about (1200, 900).
    const EGL::CGLEEntity* entity = Entity(found);
    if (!entity || std::fabs(entity->GetPosition().x - x) >= SamePositionEpsilon ||
        std::fabs(entity->GetPosition().y - y) >= SamePositionEpsilon)
        return 0;
    return found;
}

bool CGLGUIInterface::CanSerfExtractAt(uint32_t serfId, int32_t good, float x, float y) {
    EGL::CLogicFPMode fpMode;
    if (!Entity(serfId))
        return false;
    // Looks for a provider of the wanted good within 100 units, the width of one cell, and then
    // leaves the decision to CanSerfWorkOn.
    const uint32_t provider = FindNearestResourceProvider({x, y}, 100.0f, good, 0);
    return provider != 0 && CanSerfWorkOn(serfId, provider);
}

bool CGLGUIInterface::CanSerfWorkOn(uint32_t serfId, uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLEEntity* serf = Entity(serfId);
    if (!serf)
        return false;
    // The serf itself decides: the event carries the target's id to it and brings the answer back.
    EGL::CEventEntityGetBool query(ResourceEvents::CanWork, entityId);
    serf->DispatchEvent(query);
    return query.GetValue();
}

EGL::CGLEEntity* CGLGUIInterface::GetEntity(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    return Entity(entityId);
}

bool CGLGUIInterface::IsBarracksOfPlayer(uint32_t entityId, int32_t player) {
    EGL::CLogicFPMode fpMode;
    CBuilding* building = AnyBuilding(entityId);
    // Construction sites are not sorted out here, as AnyBuilding returns them as well.
    return building && building->GetPlayer() == player && building->IsInCategory(CategoryBarracks);
}

uint32_t CGLGUIInterface::GetBuildingDamageClass(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    CBuilding* building = AnyBuilding(entityId);
    const CGLBuildingProps* props = building ? building->GetProps() : nullptr;
    return props ? props->militaryInfo.damageClass : 0;
}

void CGLGUIInterface::SnapToGrid(float x, float y, float& outX, float& outY) {
    EGL::CLogicFPMode fpMode;
    // Rounds to the nearest cell and back: 1260 becomes cell 13 and so 1300, and 1240 becomes
    // 1200. The result is not held inside the world.
    outX = static_cast<float>(CellOf(x)) * CellSize;
    outY = static_cast<float>(CellOf(y)) * CellSize;
}

void CGLGUIInterface::GetSoldiersOfLeader(uint32_t leaderId, std::vector<uint32_t>& ids) {
    EGL::CLogicFPMode fpMode;
    // Unlike the worker lists, this one is emptied first, so an unknown leader gives an empty list
    // and not the previous one.
    ids.clear();
    EGL::CGLEEntity* leader = Entity(leaderId);
    if (!leader)
        return;
    const EGL::CAttachmentMap& links = leader->GetAttachable().LinksFromEntities();
    // One link type can occur many times in the map, once for each soldier, so the whole range is
    // walked.
    const auto range = links.equal_range(ATTACHMENT_LEADER_SOLDIER);
    for (auto it = range.first; it != range.second; ++it) {
        // Links whose entity can no longer be found are skipped, so the list can be shorter than
        // the number of links.
        if (Entity(it->second.id))
            ids.push_back(it->second.id);
    }
}

bool CGLGUIInterface::ToggleDebugMode() {
    EGL::CLogicFPMode fpMode;
    return GGL::ToggleDebugMode();
}

bool CGLGUIInterface::IsDebugMode() {
    EGL::CLogicFPMode fpMode;
    return GGL::IsDebugMode();
}

bool CGLGUIInterface::IsBuildingType(uint32_t type) {
    EGL::CLogicFPMode fpMode;
    return GGL::IsBuildingType(type);
}

// Hands out the player's own list, not a copy: what is changed through the pointer changes the
// game. The quest, diplomacy and status getters below do the same.
CTributeList* CGLGUIInterface::GetPlayerTributes(int32_t player) {
    EGL::CLogicFPMode fpMode;
    CPlayerStatus* status = Status(player);
    return status ? &status->tributes : nullptr;
}

CQuestList* CGLGUIInterface::GetPlayerQuests(int32_t player) {
    EGL::CLogicFPMode fpMode;
    CPlayerStatus* status = Status(player);
    return status ? &status->quests : nullptr;
}

SDiplomacyData* CGLGUIInterface::GetPlayerDiplomacy(int32_t player) {
    EGL::CLogicFPMode fpMode;
    CPlayerStatus* status = Status(player);
    return status ? &status->GetDiplomacy() : nullptr;
}

CPlayerStatus* CGLGUIInterface::GetPlayerStatus(int32_t player) {
    EGL::CLogicFPMode fpMode;
    return Status(player);
}

int32_t CGLGUIInterface::GetResourceTypeOfEntity2(uint32_t entityId) {
    // Sets no floating-point mode of its own, as the method it forwards to does so.
    return GetResourceTypeOfEntity(entityId);
}

bool CGLGUIInterface::IsSnowWeather() {
    EGL::CLogicFPMode fpMode;
    CGLGameLogic* logic = GetGameLogic();
    CWeatherHandler* weather = logic ? logic->GetWeatherHandler() : nullptr;
    return weather && weather->GetCurrentWeatherState() == SnowWeather;
}

uint32_t CGLGUIInterface::GetSyncChecksum() {
    EGL::CLogicFPMode fpMode;
    uint32_t checksum = 0;
    if (CGLGameLogic* logic = GetGameLogic())
        logic->GetSyncChecksum(&checksum);
    // Stays 0 when no game logic runs.
    return checksum;
}

bool CGLGUIInterface::IsFreePlacementBuildingType(uint32_t type) {
    EGL::CLogicFPMode fpMode;
    const CGLBuildingProps* props = GetBuildingPropsOfType(type);
    if (!props)
        return false;
    // A type without a build-on list can stand anywhere. Village centres count as free too, even
    // when they have such a list.
    return props->buildOn.empty() || props->IsInCategory(CategoryVillageCenter);
}

int32_t CGLGUIInterface::GetSector(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLEEntity* entity = Entity(entityId);
    // Goes through SectorOf and not straight to the entity, so that merely asking leaves the saved
    // approach points unchanged.
    return entity ? SectorOf(*entity) : 0;
}

int32_t CGLGUIInterface::GetSectorAt(const C2DVector& position) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLELandscape* landscape = Landscape();
    // Positions off the grid, NaN among them, are answered with 0 before the landscape is asked.
    if (!landscape || !landscape->GetGrid().IsOnGrid(CellOf(position.x), CellOf(position.y)))
        return 0;
    return static_cast<int32_t>(landscape->GetSectorAt(position));
}

bool CGLGUIInterface::CanBuildingWork(uint32_t entityId, int32_t /*value*/) {
    EGL::CLogicFPMode fpMode;
    // The engine's entities define no work test yet: nothing can work.
    (void)entityId;
    return false;
}

bool CGLGUIInterface::IsTechnologyUsedForStatistics(uint32_t technology) {
    EGL::CLogicFPMode fpMode;
    CGLGameLogic* logic = GetGameLogic();
    const CTechnologyTable* table = logic ? logic->GetTechnologies() : nullptr;
    const STechnology* record = table ? table->Get(technology) : nullptr;
    // An id without a record in the technology table counts as not used.
    return record && record->useForStatisticsFlag;
}

C2DVector CGLGUIInterface::GetFreePositionNear(const C2DVector& position, uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLEEntity* entity = Entity(entityId);
    EGL::CGLELandscape* landscape = Landscape();
    if (!entity || !landscape)
        return NoFreePosition;
    // Limits the search to unblocked cells in the entity's own sector, so the result is not a free
    // spot in a different sector.
    EGL::CUnblockedInSectorPredicate sameSector(WalkMask, static_cast<uint32_t>(SectorOf(*entity)), *landscape);
    C2DVector found;
    if (!landscape->FindFreePositionNear(position, FreePositionRadius, sameSector, found))
        return NoFreePosition;
    return found;
}

bool CGLGUIInterface::IsPositionExplored(int32_t player, const C2DVector& position) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLEGameLogic* world = World();
    const EGL::CGLEPlayers* players = world ? world->GetPlayers() : nullptr;
    // The range is checked before the handler is fetched. Where there is no exploration to
    // consult, the position counts as explored, so nothing is hidden.
    if (player < 1 || player > EGL::CGLEPlayers::MaxPlayer || !players)
        return true;
    const EGL::CPlayerExplorationHandler* exploration = players->GetExplorationHandler(player);
    if (!exploration)
        return true;
    const int32_t x = CellOf(position.x);
    const int32_t y = CellOf(position.y);
    // Negative cells must go before the casts below: -1 would become 4294967295 as an unsigned
    // number. NaN is caught here as well, since CellOf turns it into the smallest int32_t.
    if (x < 0 || y < 0)
        return false;
    return exploration->GetSeen().Get(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) != 0;
}

uint32_t CGLGUIInterface::GetTaskListID(const char* name) {
    EGL::CGLEGameLogic* world = World();
    return world && name ? world->GetTaskListMgr().GetTaskListID(name) : 0;
}

const char* CGLGUIInterface::GetTaskListName(uint32_t id) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLEGameLogic* world = World();
    return world ? world->GetTaskListMgr().GetTaskListName(id) : nullptr;
}

bool CGLGUIInterface::IsThief(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    return AskBool(Entity(entityId), KindQueries::IsThief);
}

bool CGLGUIInterface::DoesThiefCarryGoods(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    EGL::CGLEEntity* entity = Entity(entityId);
    // The load is asked about only if the entity says it is a thief.
    return AskBool(entity, KindQueries::IsThief) && AskBool(entity, SabotageEvents::CarriesGoods);
}

bool CGLGUIInterface::CanGoodsBeStolenFrom(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    CBuilding* building = FinishedBuilding(entityId);
    return building && building->CanGoodsBeStolen();
}

bool CGLGUIInterface::CanSecureStolenGoodsAt(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    CBuilding* building = FinishedBuilding(entityId);
    return building && building->CanSecureStolenGoods();
}

bool CGLGUIInterface::IsBridge(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    return IsOfClass(entityId, m_bridgeClass);
}

bool CGLGUIInterface::IsBridgeFreeOfKegs(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    // False has two meanings for the caller: the entity is no bridge, or a keg link was found.
    // IsBridge tells them apart.
    if (!IsOfClass(entityId, m_bridgeClass))
        return false;
    const EGL::CGLEEntity& bridge = *Entity(entityId);
    // Two kinds of keg link are tested in both directions, and a single one is enough to make the
    // bridge not free.
    return FirstLinkFrom(bridge, ATTACHMENT_THIEF_KEG_TARGET) == 0 &&
           FirstLinkFrom(bridge, ATTACHMENT_KEG_TARGET_BUILDING) == 0 &&
           FirstLinkTo(bridge, ATTACHMENT_THIEF_KEG_TARGET) == 0 &&
           FirstLinkTo(bridge, ATTACHMENT_KEG_TARGET_BUILDING) == 0;
}

bool CGLGUIInterface::IsArmedKeg(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    return AskBool(Entity(entityId), SabotageEvents::CanBeDisarmed);
}

int32_t CGLGUIInterface::GetDiplomacyState(int32_t player, int32_t towards) {
    EGL::CLogicFPMode fpMode;
    const CPlayerStatus* status = Status(player);
    // 0 also stands for an asking player without a status.
    return status ? status->GetDiplomacy().GetState(towards) : 0;
}

std::string CGLGUIInterface::GetEntityName(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    const EGL::CGLEEntity* entity = Entity(entityId);
    return entity ? entity->GetName() : std::string();
}

float CGLGUIInterface::GetUserSelectableValue(uint32_t entityId) {
    EGL::CLogicFPMode fpMode;
    const EGL::CGLEEntity* entity = Entity(entityId);
    return entity ? entity->GetUserSelectableValue() : 0.0f;
}

EGL::C2DVector CGLGUIInterface::ClampIntoWorld(const EGL::C2DVector& position, float margin) {
    EGL::C2DVector clamped = position;
    // Without a landscape there are no bounds to apply and the position comes back unchanged.
    if (EGL::CGLELandscape* landscape = Landscape())
        landscape->ClampToWorld(clamped, margin);
    return clamped;
}

bool CGLGUIInterface::GetPlayerName(int32_t player, std::string& raw, std::string& tableKey) {
    EGL::CLogicFPMode fpMode;
    const CPlayerStatus* status = Status(player);
    if (!status)
        return false;
    // Both forms of the name are copied out and the choice between them is left to the caller. On
    // false neither string is touched.
    raw = status->playerNameStringRaw;
    tableKey = status->playerNameStringTableKey;
    return true;
}

bool CGLGUIInterface::GetAttractionInfo(int32_t player, SGUIAttractionInfo& info) {
    EGL::CLogicFPMode fpMode;
    const CPlayerStatus* status = Status(player);
    // A missing handler and one of another class both end as null, and the method then returns
    // false with the record unchanged.
    const auto* attraction =
        status ? QN::CastByClassId<CPlayerAttractionHandler>(status->attractionHandler) : nullptr;
    if (!attraction)
        return false;
    info.population = attraction->GetPopulation();
    info.capacity = attraction->GetAttractionCapacity();
    info.workersWithoutEatPlace = attraction->workersWithoutEatPlace;
    info.workersWithoutSleepPlace = attraction->workersWithoutSleepPlace;
    info.headquarter = attraction->GetHeadquarter();
    return true;
}

uint32_t CGLGUIInterface::GetTechnologyStateForGUI(int32_t player, uint32_t technology) {
    EGL::CLogicFPMode fpMode;
    const CPlayerStatus* status = Status(player);
    return status ? status->technologyStates.GetStateForGUI(technology) : 0;
}

// Fills in the parts that info has, which may be the building, the site, both or neither. The
// flags are set to true but not cleared here, so the caller has to pass a fresh record.
void CGLGUIInterface::GetInfoBuilding(const SGUIEntityInfo& info, SGUIInfoBuilding& out) {
    EGL::CLogicFPMode fpMode;
    if (const CBuilding* building = info.building) {
        out.hasBuilding = true;
        out.buildingId = building->GetID();
        out.buildingPlayer = building->GetPlayer();
        out.buildingType = building->GetType();
    }
    if (const CConstructionSite* site = info.constructionSite) {
        out.hasConstructionSite = true;
        out.sitePosition = site->GetPosition();
    }
}

// Starts from the name of a task list and returns that list's principal task, while
// GetPrincipalTaskID below looks up the given name itself as a principal task. Both give 0 for a
// null name.
uint32_t CGLGUIInterface::GetPrincipalTaskOfTaskList(const char* taskList) {
    EGL::CLogicFPMode fpMode;
    const EGL::CGLETaskListMgr* lists = EGL::GetTaskListMgr();
    const EGL::CGLETaskList* list = lists && taskList ? lists->GetTaskListByName(taskList) : nullptr;
    return list ? list->GetPrincipalTask() : 0;
}

uint32_t CGLGUIInterface::GetPrincipalTaskID(const char* name) {
    EGL::CLogicFPMode fpMode;
    const EGL::CGLETaskListMgr* lists = EGL::GetTaskListMgr();
    return lists && name ? lists->GetPrincipalTaskID(name) : 0;
}

}  // namespace GGL
