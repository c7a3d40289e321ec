/*
 * Keeps the books of one player's settlement: which buildings and people belong to it, who has
 * work, a home and a farm, and when payday falls. AddEntity and RemoveEntity sort ids into the
 * lists; Tick then corrects the free and employed lists, hands out jobs and places, attracts new
 * workers and settles payday, in that order. The lists hold ids rather than pointers, so the loops
 * look entities up again and skip those that no longer resolve. Knowledge about entity kinds comes
 * through g_services, without which nothing can be added. The properties are shared by the
 * handlers under a use count.
 */
#include "logic/game/PlayerAttraction.h"

#include "core/ClassFactory.h"
#include "core/Exception.h"
#include "core/FieldTable.h"
#include "core/Log.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/PathFinder.h"
#include "logic/game/AttachmentEvents.h"
#include "logic/game/LogicProperties.h"
#include "logic/game/PlayerStatus.h"
#include "logic/glue/TypeList.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GameLogicAccessors.h"
#include "logic/interfaces/GlobalEventPoster.h"
#include "logic/interfaces/NetEvents.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/AttachmentEventIds.h"
#include "logic/interfaces/events/BattleEventIds.h"
#include "logic/interfaces/events/KindQueryIds.h"
#include "logic/interfaces/events/WorkerEventIds.h"

#include <algorithm>
#include <memory>

namespace GGL {

namespace {

// Link types between a person and a building. The link starts at the person, so a building finds
// its staff by counting the workplace links in its LinksFromEntities.
constexpr uint32_t AttachmentFarm = 21;
constexpr uint32_t AttachmentResidence = 22;
constexpr uint32_t AttachmentWorkplace = 23;
constexpr uint32_t AttachmentEnteredBuilding = 9;
constexpr int32_t ActivityEating = 2;
constexpr int32_t ActivityResting = 3;
// Bounds the forced rounds in ReAttachAllWorkers, which would otherwise not end while a free
// worker fits no building.
constexpr int MaxAssignPasses = 20;
// Payday books the tax under the raw kind but takes the leaders' upkeep from the other one.
constexpr int32_t AttractionGold = 1;
constexpr int32_t AttractionGoldRaw = 2;

// Not owned, and null until set; the methods that depend on it test it first or are called behind
// such a test.
IAttractionEntityServices* g_services = nullptr;
CPlayerAttractionProps* g_props = nullptr;
int g_propsUsers = 0;

// The first handler loads the properties and later ones only raise the count. After the last
// handler is gone the next one reads the file again, so changed values take effect then.
void AcquireProps() {
    if (g_propsUsers++ > 0)
        return;
    g_props = new CPlayerAttractionProps();
    try {
        GGlue::ReadConfigFile("Data\\Config\\PlayerAttraction.xml", g_props, CPlayerAttractionProps::GetFieldTable());
    } catch (const QN::CException&) {
        QN::Log("PlayerAttraction.xml not read: defaults apply\n");
    }
    // Runs whether or not the file could be read, because the frequencies are used as divisors
    // later.
    g_props->Sanitize();
}

void ReleaseProps() {
    if (--g_propsUsers > 0)
        return;
    delete g_props;
    g_props = nullptr;
}

// Without a world the turn is 0, the same value that GetTimeEntityTypeLeft uses for a type that
// has not left.
int32_t CurrentTurn() {
    const EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    return world ? static_cast<int32_t>(world->GetCurrentTurn()) : 0;
}

EGL::CGLEEntity* Entity(uint32_t id) { return id ? EGL::GetEntityByID(id) : nullptr; }

// The entity the unit is attached to under the type; 0 for none.
uint32_t AttachedTo(EGL::CGLEEntity& unit, uint32_t type) {
    return EGL::GetFirst(unit.GetAttachable().LinksToEntities(), type);
}

bool Remove(std::vector<uint32_t>& ids, uint32_t id) {
    auto it = std::find(ids.begin(), ids.end(), id);
    if (it == ids.end())
        return false;
    ids.erase(it);
    return true;
}

bool Contains(const std::vector<uint32_t>& ids, uint32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

bool AskBool(EGL::CGLEEntity& entity, uint32_t query) {
    EGL::CEventGetValueBool event(query);
    entity.DispatchEvent(event);
    return event.GetValue();
}

// The building writes its answer into the event during the dispatch, so the result is read from
// the same object afterwards.
int32_t AskAttachment(EGL::CGLEEntity& building, uint32_t query, uint32_t type) {
    CEventAttachmentTypeGetInteger event(query, type);
    building.DispatchEvent(event);
    return event.answer;
}

void SendAttachment(EGL::CGLEEntity& building, uint32_t eventId, uint32_t type, uint32_t worker, int32_t value) {
    CEventEntityAttachment event(eventId, type, worker, value);
    building.DispatchEvent(event);
}

// Answers 0 without a landscape; ChoosePlace takes 0 as a position from which no place can be
// reached.
uint32_t Sector(const EGL::C2DVector& position) {
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    EGL::CGLELandscape* landscape = world ? world->GetLandscape() : nullptr;
    return landscape ? landscape->GetSectorAt(position) : 0;
}

// Left squared to save the root, so limits must be squared before they are compared with it.
float SquaredDistance(const EGL::C2DVector& a, const EGL::C2DVector& b) {
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Squares the route length to make it comparable with SquaredDistance: a route of 300 gives 90000.
// When no route is found it falls back to the straight line instead of reporting a failure.
float SquaredPathDistance(const EGL::C2DVector& a, const EGL::C2DVector& b) {
    const EGL::CPathLength path = EGL::GetPathLength(a, b);
    if (!path.found)
        return SquaredDistance(a, b);
    return path.length * path.length;
}

}  // namespace

void SetAttractionEntityServices(IAttractionEntityServices* services) { g_services = services; }
IAttractionEntityServices* GetAttractionEntityServices() { return g_services; }

const QN::CFieldInfo* CPlayerAttractionProps::GetFieldTable() {
    using QN::CFieldInfo;
    using P = CPlayerAttractionProps;
    // Each row ties a name in the file to a member's offset, size and handler, so a changed member
    // type needs its row changed too. The End row closes the table.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("AttractionFrequency", QN_FIELD_OFFSET(P, attractionFrequency), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("PaydayFrequency", QN_FIELD_OFFSET(P, paydayFrequency), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("EntityTypeBanTime", QN_FIELD_OFFSET(P, entityTypeBanTime), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("ReAttachWorkerFrequency", QN_FIELD_OFFSET(P, reAttachWorkerFrequency), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("PlayerMoneyDispo", QN_FIELD_OFFSET(P, playerMoneyDispo), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("MaximumDistanceWorkerToFarm", QN_FIELD_OFFSET(P, maximumDistanceWorkerToFarm), 4,
                           &QN::FloatFieldHandler),
        CFieldInfo::Member("MaximumDistanceWorkerToResidence", QN_FIELD_OFFSET(P, maximumDistanceWorkerToResidence),
                           4, &QN::FloatFieldHandler),
        CFieldInfo::End(),
    };
    return table;
}

// Raises the two frequencies to at least 1, since 0 would make their periods 0 and the modulo in
// AttractWorker and Payday a division by zero. The re-attach frequency may stay 0, which means on
// each tick, so only negative values are raised there.
void CPlayerAttractionProps::Sanitize() {
    for (int32_t* frequency : {&attractionFrequency, &paydayFrequency}) {
        if (*frequency < 1) {
            QN::Log("PlayerAttraction: frequency %d read as 1\n", *frequency);
            *frequency = 1;
        }
    }
    if (reAttachWorkerFrequency < 0)
        reAttachWorkerFrequency = 0;
}

const QN::CFieldInfo* CGLPlayerProps::GetFieldTable() {
    // The class has no fields to read, but the table still needs its closing row.
    static const QN::CFieldInfo table[] = {QN::CFieldInfo::End()};
    return table;
}

const QN::CFieldInfo* CPlayerAttractionHandler::GetFieldTable() {
    using QN::CFieldInfo;
    using H = CPlayerAttractionHandler;
    // The row layouts of the three record lists; the handler's own table below refers to them,
    // which is why they are static and come first.
    static const CFieldInfo inSystem[] = {
        CFieldInfo::Member("EntityID", QN_FIELD_OFFSET(SEntityInSystem, entityId), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("GameTurn", QN_FIELD_OFFSET(SEntityInSystem, gameTurn), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo typeCount[] = {
        CFieldInfo::Member("EntityType", QN_FIELD_OFFSET(STypeCount, entityType), 4, &EGL::EntityTypeFieldHandler),
        CFieldInfo::Member("Count", QN_FIELD_OFFSET(STypeCount, count), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo typeLeft[] = {
        CFieldInfo::Member("EntityType", QN_FIELD_OFFSET(STypeLeft, entityType), 4, &EGL::EntityTypeFieldHandler),
        CFieldInfo::Member("GameTurn", QN_FIELD_OFFSET(STypeLeft, gameTurn), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
#define QN_ID_ARRAY(name, member) \
    CFieldInfo::Member(name, QN_FIELD_OFFSET(H, member), sizeof(std::vector<uint32_t>), &QN::U32VectorFieldHandler)
    // The names are matched as text, so their uneven spelling and prefixes are part of the data
    // format and must not be tidied.
    static const CFieldInfo table[] = {
        CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(H, playerId), 4, &QN::IntFieldHandler),
        CFieldInfo::Member("PaydayActive", QN_FIELD_OFFSET(H, paydayActive), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("PaydayFirstOccuraceGameTurn", QN_FIELD_OFFSET(H, paydayFirstOccuraceGameTurn), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("AIPlayerFlag", QN_FIELD_OFFSET(H, aiPlayerFlag), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("PayLeaderFlag", QN_FIELD_OFFSET(H, payLeaderFlag), 1, &QN::BoolFieldHandler),
        CFieldInfo::Member("GUI_WorkersWithoutSleepPlace", QN_FIELD_OFFSET(H, workersWithoutSleepPlace), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Member("m_GUI_WorkersWithoutEatPlace", QN_FIELD_OFFSET(H, workersWithoutEatPlace), 4,
                           &QN::IntFieldHandler),
        CFieldInfo::Embedded("EntityInSystem", QN_FIELD_OFFSET(H, entityInSystem), sizeof(SEntityInSystem), inSystem,
                             QN::GetVectorListHandler<SEntityInSystem>()),
        QN_ID_ARRAY("HeadquarterArray", headquarterArray),
        QN_ID_ARRAY("VillageCenterArray", villageCenterArray),
        QN_ID_ARRAY("WorkBuildingsArray", workBuildingsArray),
        QN_ID_ARRAY("ResidenceBuildingArray", residenceBuildingArray),
        QN_ID_ARRAY("FarmBuildingArray", farmBuildingArray),
        QN_ID_ARRAY("BarrackBuildingArray", barrackBuildingArray),
        QN_ID_ARRAY("FreeWorkerArray", freeWorkerArray),
        QN_ID_ARRAY("EmployedWorkerArray", employedWorkerArray),
        QN_ID_ARRAY("SoldierArray", soldierArray),
        QN_ID_ARRAY("LeaderArray", leaderArray),
        QN_ID_ARRAY("HeroArray", heroArray),
        QN_ID_ARRAY("SerfArray", serfArray),
        CFieldInfo::Embedded("EntityTypeCountMap", QN_FIELD_OFFSET(H, entityTypeCountMap), sizeof(STypeCount),
                             typeCount, QN::GetVectorListHandler<STypeCount>()),
        CFieldInfo::Embedded("EntityTypeThatLeft", QN_FIELD_OFFSET(H, entityTypeThatLeft), sizeof(STypeLeft), typeLeft,
                             QN::GetVectorListHandler<STypeLeft>()),
        CFieldInfo::End(),
    };
#undef QN_ID_ARRAY
    return table;
}

// Both constructors take a share of the properties, because the destructor gives one back in
// either case.
CPlayerAttractionHandler::CPlayerAttractionHandler() { AcquireProps(); }

CPlayerAttractionHandler::CPlayerAttractionHandler(int32_t player) : playerId(player) { AcquireProps(); }

CPlayerAttractionHandler::~CPlayerAttractionHandler() { ReleaseProps(); }

const CPlayerAttractionProps* CPlayerAttractionHandler::GetProps() { return g_props; }

// Turns seconds into logic turns of 100 ms: 30 seconds give 300 turns. The product with 1000 must
// fit into 32 bits, which limits the argument to about 2.1 million seconds.
int32_t CPlayerAttractionHandler::Period(int32_t seconds) const { return seconds * 1000 / 100; }

// Files a new entity under its kind and notes the turn of its arrival. A building can land in
// several lists at once, a person in exactly one. Nothing here looks for an id that is already
// listed, so callers must not add the same entity twice; AttractWorker checks this before it
// calls.
bool CPlayerAttractionHandler::AddEntity(uint32_t id) {
    EGL::CGLEEntity* entity = Entity(id);
    if (!entity || !g_services)
        return false;
    const IAttractionEntityServices::EKind kind = g_services->GetKind(*entity);
    if (kind == IAttractionEntityServices::Building) {
        if (entity->IsInCategory(CategoryHeadquarters.GetID()))
            headquarterArray.push_back(id);
        if (g_services->GetAttractableDorvains(*entity) != 0)
            villageCenterArray.push_back(id);
        if (g_services->GetWorkerType(*entity) != 0)
            workBuildingsArray.push_back(id);
        if (AskAttachment(*entity, AttachmentEvents::GetLimit, AttachmentResidence) != 0)
            residenceBuildingArray.push_back(id);
        if (AskAttachment(*entity, AttachmentEvents::GetLimit, AttachmentFarm) != 0)
            farmBuildingArray.push_back(id);
        if (entity->IsInCategory(CategoryBarracks.GetID()))
            barrackBuildingArray.push_back(id);
    } else if (kind == IAttractionEntityServices::PersonUnit) {
        // The first matching test decides, and only a person who is no serf, hero, leader or
        // soldier counts as a worker.
        if (g_services->IsSerf(*entity))
            serfArray.push_back(id);
        else if (AskBool(*entity, KindQueries::IsHero))
            heroArray.push_back(id);
        else if (AskBool(*entity, KindQueries::IsLeader))
            leaderArray.push_back(id);
        else if (AskBool(*entity, KindQueries::IsSoldier))
            soldierArray.push_back(id);
        else {
            (AttachedTo(*entity, AttachmentWorkplace) ? employedWorkerArray : freeWorkerArray).push_back(id);
            const uint32_t type = entity->GetType();
            // The counts stay sorted by type: with records for 5 and 9, a new type 7 goes between
            // them. A new record starts at 0, so that the increment below sees the first arrival.
            auto it = std::find_if(entityTypeCountMap.begin(), entityTypeCountMap.end(),
                                   [type](const STypeCount& c) { return c.entityType == type; });
            if (it == entityTypeCountMap.end())
                it = entityTypeCountMap.insert(
                    std::upper_bound(entityTypeCountMap.begin(), entityTypeCountMap.end(), type,
                                     [](uint32_t t, const STypeCount& c) { return t < c.entityType; }),
                    STypeCount{type, 0});
            // Only the step from 0 to 1 is announced. A record stays when its count falls back to
            // 0, so the type is announced again when it returns.
            if (it->count++ == 0) {
                EGL::CNetEventEntityIDAndInteger joined(FeedbackEvents::JoinedSettlement);
                joined.entityId = id;
                joined.value = static_cast<int32_t>(type);
                EGL::CGlobalEventPoster::GetInstance().Post(joined);
            }
        }
    } else {
        return false;
    }
    entityInSystem.push_back({static_cast<int32_t>(id), CurrentTurn()});
    return true;
}

// Takes the entity out of the books and answers false if it was not in them. The type is needed
// for the announcement and the counts, so it should be called while the id still resolves;
// otherwise only the lists are cleaned.
bool CPlayerAttractionHandler::RemoveEntity(uint32_t id, bool announceLeaving) {
    auto entry = std::find_if(entityInSystem.begin(), entityInSystem.end(),
                              [id](const SEntityInSystem& e) { return e.entityId == static_cast<int32_t>(id); });
    if (entry == entityInSystem.end())
        return false;
    if (EGL::CGLEEntity* entity = Entity(id)) {
        const uint32_t type = entity->GetType();
        // NoteEntityTypeLeft must stay last in this condition, because it also records the turn.
        // It then runs only for announced departures of persons, and the event goes out only when
        // the type leaves for the first time.
        if (announceLeaving && g_services &&
            g_services->GetKind(*entity) == IAttractionEntityServices::PersonUnit && !NoteEntityTypeLeft(type)) {
            EGL::CNetEventEntityIDAndInteger left(FeedbackEvents::LeftSettlement);
            left.entityId = id;
            left.value = static_cast<int32_t>(type);
            EGL::CGlobalEventPoster::GetInstance().Post(left);
        }
        // Types without a record match nothing here, since AddEntity counts plain workers only.
        for (STypeCount& count : entityTypeCountMap)
            if (count.entityType == type)
                --count.count;
    }
    // Tries each list instead of asking for the kind again, as the entity may be gone and a worker
    // may have moved between free and employed.
    for (std::vector<uint32_t>* ids :
         {&headquarterArray, &villageCenterArray, &workBuildingsArray, &residenceBuildingArray, &farmBuildingArray,
          &barrackBuildingArray, &freeWorkerArray, &employedWorkerArray, &soldierArray, &leaderArray, &heroArray,
          &serfArray})
        Remove(*ids, id);
    entityInSystem.erase(entry);
    return true;
}

// Answers whether the type had left before; either way its turn is now the current one, which
// restarts the ban in AttractWorker.
bool CPlayerAttractionHandler::NoteEntityTypeLeft(uint32_t entityType) {
    for (STypeLeft& left : entityTypeThatLeft)
        if (left.entityType == entityType) {
            left.gameTurn = CurrentTurn();
            return true;
        }
    entityTypeThatLeft.push_back({entityType, CurrentTurn()});
    return false;
}

// Zero stands for a type that has not left, and AttractWorker then applies no ban.
int32_t CPlayerAttractionHandler::GetTimeEntityTypeLeft(uint32_t entityType) const {
    for (const STypeLeft& left : entityTypeThatLeft)
        if (left.entityType == entityType)
            return left.gameTurn;
    return 0;
}

// Adds up the slots each person takes up, which can differ by type. Heroes are left out and take
// up no attraction.
uint32_t CPlayerAttractionHandler::GetPopulation() const {
    if (!g_services)
        return 0;
    uint32_t population = 0;
    for (const std::vector<uint32_t>* ids : {&freeWorkerArray, &employedWorkerArray, &soldierArray, &leaderArray,
                                              &serfArray})
        for (uint32_t id : *ids)
            if (EGL::CGLEEntity* unit = Entity(id))
                population += static_cast<uint32_t>(g_services->GetAttractionSlots(unit->GetType()));
    return population;
}

uint32_t CPlayerAttractionHandler::GetAttractionCapacity() const {
    if (!g_services)
        return 0;
    uint32_t capacity = 0;
    for (uint32_t id : villageCenterArray)
        if (EGL::CGLEEntity* building = Entity(id))
            capacity += static_cast<uint32_t>(g_services->GetAttractableDorvains(*building));
    return capacity;
}

// Without an owner or rules the centers count as open. The comparison is strict, so an average
// equal to the threshold does not lock them.
bool CPlayerAttractionHandler::AreVillageCentersLocked() const {
    const CLogicProperties* rules = GetLogicProperties();
    return owner && rules && owner->GetAverageMotivation(0) < rules->averageMotivationVillageCenterLockThreshold;
}

bool CPlayerAttractionHandler::HasFreeAttraction() const {
    if (aiPlayerFlag)
        return true;
    if (AreVillageCentersLocked())
        return false;
    // The difference is taken in signed 64 bits: a capacity of 10 and a population of 12 give -2,
    // whereas unsigned numbers would wrap to a huge value and look like free room.
    return static_cast<int64_t>(GetAttractionCapacity()) - static_cast<int64_t>(GetPopulation()) > 0;
}

// Counts heads, not slots, so it can differ from GetPopulation; heroes are left out here as well.
int32_t CPlayerAttractionHandler::GetNumberOfUnits() const {
    return static_cast<int32_t>(freeWorkerArray.size() + employedWorkerArray.size() + soldierArray.size() +
                                leaderArray.size() + serfArray.size());
}

void CPlayerAttractionHandler::GetWorkersOfType(uint32_t entityType, int32_t& employed, int32_t& free) const {
    auto count = [entityType](const std::vector<uint32_t>& ids) {
        int32_t n = 0;
        for (uint32_t id : ids)
            if (EGL::CGLEEntity* unit = Entity(id); unit && unit->GetType() == entityType)
                ++n;
        return n;
    };
    employed = count(employedWorkerArray);
    free = count(freeWorkerArray);
}

int32_t CPlayerAttractionHandler::GetSleepPlacesLimit() const {
    int32_t sum = 0;
    for (uint32_t id : residenceBuildingArray)
        if (EGL::CGLEEntity* building = Entity(id))
            sum += AskAttachment(*building, AttachmentEvents::GetLimit, AttachmentResidence);
    return sum;
}

// Residences report free places, so usage is the remainder: a limit of 12 with 5 free gives 7.
int32_t CPlayerAttractionHandler::GetSleepPlacesUsage() const {
    int32_t free = 0;
    for (uint32_t id : residenceBuildingArray)
        if (EGL::CGLEEntity* building = Entity(id))
            free += AskAttachment(*building, AttachmentEvents::GetFreePlaces, AttachmentResidence);
    return GetSleepPlacesLimit() - free;
}

int32_t CPlayerAttractionHandler::GetEatPlacesLimit() const {
    int32_t sum = 0;
    for (uint32_t id : farmBuildingArray)
        if (EGL::CGLEEntity* building = Entity(id))
            sum += AskAttachment(*building, AttachmentEvents::GetLimit, AttachmentFarm);
    return sum;
}

int32_t CPlayerAttractionHandler::GetEatPlacesUsage() const {
    int32_t unused = 0;
    for (uint32_t id : farmBuildingArray)
        if (EGL::CGLEEntity* building = Entity(id)) {
            // A farm without staff counts its whole limit as unused and so adds nothing to the
            // usage. With a limit of 8 and 2 free places, a staffed farm adds 6 and an unstaffed
            // one 8 - 8 = 0.
            const bool staffed = EGL::Count(building->GetAttachable().LinksFromEntities(), AttachmentWorkplace) > 0;
            unused += AskAttachment(*building, staffed ? AttachmentEvents::GetFreePlaces : AttachmentEvents::GetLimit,
                                    AttachmentFarm);
        }
    return GetEatPlacesLimit() - unused;
}

int32_t CPlayerAttractionHandler::GetWorkersWithout(uint32_t attachmentType) const {
    int32_t n = 0;
    for (const std::vector<uint32_t>* ids : {&freeWorkerArray, &employedWorkerArray})
        for (uint32_t id : *ids)
            if (EGL::CGLEEntity* unit = Entity(id); unit && !AttachedTo(*unit, attachmentType))
                ++n;
    return n;
}

// In milliseconds, unlike the property, which is in seconds.
int32_t CPlayerAttractionHandler::GetPaydayFrequency() const { return g_props ? g_props->paydayFrequency * 1000 : 0; }

int32_t CPlayerAttractionHandler::GetPaydayTimeLeft() const {
    const int32_t frequency = GetPaydayFrequency();
    if (!paydayActive || frequency <= 0)
        return frequency;
    const int64_t elapsed = (static_cast<int64_t>(CurrentTurn()) - paydayFirstOccuraceGameTurn) * 100;
    // The double modulo keeps the result in range even if the first turn lies ahead of the current
    // one. With a frequency of 120000 ms and 50 turns passed, 5000 ms are gone and 115000 are
    // left; on the payday turn itself the full frequency is answered.
    return frequency - static_cast<int32_t>(((elapsed % frequency) + frequency) % frequency);
}

// The same product that Payday books when the tax is positive; the leaders' upkeep is not part of
// it.
int32_t CPlayerAttractionHandler::GetPaydayCost() const {
    return owner ? GetNumberOfWorkers() * owner->GetRegularTaxPerWorker() : 0;
}

float CPlayerAttractionHandler::GetLeaderCosts() const {
    float sum = 0.0f;
    for (uint32_t id : leaderArray)
        if (EGL::CGLEEntity* leader = Entity(id)) {
            EGL::CEventGetValueFloat query(BattleEvents::LeaderUpkeep);
            leader->DispatchEvent(query);
            sum += query.GetValue();
        }
    return sum;
}

// The order matters. Lost jobs are noticed first, so that those workers can be placed again in the
// same tick; free workers get jobs before AttractWorker looks for vacancies, so that nobody is
// brought in for a job a resident could take.
void CPlayerAttractionHandler::Tick() {
    // Collected first and moved afterwards, because erasing from the list would invalidate the
    // loop over it.
    std::vector<uint32_t> unemployed;
    for (uint32_t id : employedWorkerArray) {
        EGL::CGLEEntity* unit = Entity(id);
        if (!unit || !AttachedTo(*unit, AttachmentWorkplace))
            unemployed.push_back(id);
    }
    for (uint32_t id : unemployed) {
        Remove(employedWorkerArray, id);
        freeWorkerArray.push_back(id);
    }
    ReAttachAllWorkers(false);
    AssignFreeWorkers();
    // Employed workers choose before free ones, so they get the places when these are scarce.
    FindPlaces(employedWorkerArray, AttachmentResidence);
    FindPlaces(employedWorkerArray, AttachmentFarm);
    FindPlaces(freeWorkerArray, AttachmentResidence);
    FindPlaces(freeWorkerArray, AttachmentFarm);
    AttractWorker();
    Payday();
}

// Gives up the current homes and farms and hands them out afresh, so that workers can move to
// places that have become nearer. Unless forced, it acts only on turns that divide evenly by the
// period; a frequency of 0 lets it act on each call.
void CPlayerAttractionHandler::ReAttachAllWorkers(bool force) {
    if (!g_props)
        return;
    if (!force && g_props->reAttachWorkerFrequency != 0) {
        const int32_t period = Period(g_props->reAttachWorkerFrequency);
        if (period > 0 && CurrentTurn() % period != 0)
            return;
    }
    // Works on a copy, since the detach events sent below reach code that may change the list.
    const std::vector<uint32_t> employed = employedWorkerArray;
    for (uint32_t id : employed) {
        EGL::CGLEEntity* unit = Entity(id);
        if (!unit)
            continue;
        auto activity = [unit] {
            EGL::CEventGetValueInt query(WorkerEvents::Activity);
            unit->DispatchEvent(query);
            return query.GetValue();
        };
        // A worker who is eating keeps the farm and one who is resting keeps the home. The
        // activity is asked anew for the second test, because a detach event may have been handled
        // in between.
        if (activity() != ActivityEating)
            if (EGL::CGLEEntity* farm = Entity(AttachedTo(*unit, AttachmentFarm)))
                SendAttachment(*farm, AttachmentEvents::Detach, AttachmentFarm, id, WorkerEvents::FarmLost);
        if (activity() != ActivityResting)
            if (EGL::CGLEEntity* residence = Entity(AttachedTo(*unit, AttachmentResidence)))
                SendAttachment(*residence, AttachmentEvents::Detach, AttachmentResidence, id,
                               WorkerEvents::ResidenceLost);
    }
    // A pass gives a building at most one worker, so several are needed to fill it; the loop ends
    // early once nobody is free.
    for (int pass = 0; pass < MaxAssignPasses && !freeWorkerArray.empty(); ++pass)
        AssignFreeWorkers();
    FindPlaces(employedWorkerArray, AttachmentResidence);
    FindPlaces(employedWorkerArray, AttachmentFarm);
    FindPlaces(freeWorkerArray, AttachmentResidence);
    FindPlaces(freeWorkerArray, AttachmentFarm);
    // These stored counts are refreshed only here, so between two rounds they can lag behind the
    // lists.
    workersWithoutEatPlace = GetWorkersWithout(AttachmentFarm);
    workersWithoutSleepPlace = GetWorkersWithout(AttachmentResidence);
}

// Gives each building with a vacancy at most one worker per call, which spreads scarce workers:
// two empty buildings and two fitting workers end with one each instead of two in the first.
void CPlayerAttractionHandler::AssignFreeWorkers() {
    if (!g_services)
        return;
    const std::vector<uint32_t> buildings = workBuildingsArray;
    for (uint32_t id : buildings) {
        EGL::CGLEEntity* building = Entity(id);
        if (!building || g_services->IsBelowClosedHealth(*building))
            continue;
        if (static_cast<int32_t>(EGL::Count(building->GetAttachable().LinksFromEntities(), AttachmentWorkplace)) ==
            g_services->GetMaxWorkers(*building))
            continue;
        // A copy, because AttachWorkerToWorkplace erases from the free list when it succeeds.
        const std::vector<uint32_t> free = freeWorkerArray;
        for (uint32_t worker : free)
            if (AttachWorkerToWorkplace(worker, id))
                break;
    }
}

// Employs a free worker of the building's worker type while a place is left. The lists change only
// after the link is confirmed, so a refused worker stays free.
bool CPlayerAttractionHandler::AttachWorkerToWorkplace(uint32_t worker, uint32_t buildingId) {
    EGL::CGLEEntity* unit = Entity(worker);
    EGL::CGLEEntity* building = Entity(buildingId);
    if (!unit || !building || !g_services || !Contains(freeWorkerArray, worker))
        return false;
    if (static_cast<int32_t>(EGL::Count(building->GetAttachable().LinksFromEntities(), AttachmentWorkplace)) >=
        g_services->GetMaxWorkers(*building))
        return false;
    if (unit->GetType() != g_services->GetWorkerType(*building))
        return false;
    g_services->AddWorker(*building, worker);
    // AddWorker may have made the link already, and a second one would count the worker twice
    // against the building's maximum.
    if (!EGL::HasLinkToEntity(&unit->GetAttachable(), AttachmentWorkplace, buildingId))
        EGL::AttachEntity(&unit->GetAttachable(), AttachmentWorkplace, buildingId, 0, 0);
    // Tick treats a worker without this link as unemployed, so the move to the employed list
    // depends on the link and not on the call above.
    if (!EGL::HasLinkToEntity(&unit->GetAttachable(), AttachmentWorkplace, buildingId))
        return false;
    Remove(freeWorkerArray, worker);
    employedWorkerArray.push_back(worker);
    return true;
}

// Picks the farm or residence with the shortest route that lies in the same sector, has a free
// place and is within the maximum distance; 0 when there is none. Say A is 300 away with a route
// of 500, B 400 away with a route of 420: B replaces A, as 176400 is less than 250000. A third at
// 600 is then dropped without a route search.
uint32_t CPlayerAttractionHandler::ChoosePlace(const EGL::C2DVector& from, uint32_t attachmentType) const {
    const uint32_t sector = Sector(from);
    if (sector == 0 || !g_services || !g_props)
        return 0;
    const bool farms = attachmentType == AttachmentFarm;
    const std::vector<uint32_t>& buildings = farms ? farmBuildingArray : residenceBuildingArray;
    const float maximum = farms ? g_props->maximumDistanceWorkerToFarm : g_props->maximumDistanceWorkerToResidence;
    const float maximumSquared = maximum * maximum;
    uint32_t best = 0;
    float bestSquared = 0.0f;
    for (uint32_t id : buildings) {
        EGL::CGLEEntity* building = Entity(id);
        if (!building)
            continue;
        // The cheap tests first; all must hold.
        const EGL::C2DVector at = g_services->GetApproachPosition(*building);
        const float straight = SquaredDistance(from, at);
        if (!(straight < maximumSquared))
            continue;
        // A route is never shorter than the straight line: such a candidate cannot win.
        if (best != 0 && straight > bestSquared)
            continue;
        if (Sector(at) != sector || AskAttachment(*building, AttachmentEvents::GetFreePlaces, attachmentType) == 0)
            continue;
        const float path = SquaredPathDistance(from, at);
        if (!(path < maximumSquared))
            continue;
        // Strictly less, so of two equal routes the building listed first wins.
        if (best == 0 || path < bestSquared) {
            best = id;
            bestSquared = path;
        }
    }
    return best;
}

// Sends workers without a place of this type to the best one. The attach event goes to the
// building, which carries out the attachment; nothing is linked here.
void CPlayerAttractionHandler::FindPlaces(const std::vector<uint32_t>& workers, uint32_t attachmentType) {
    if (!g_services)
        return;
    // The parameter refers to one of the handler's own lists, which the events may change during
    // the loop, hence the copy.
    const std::vector<uint32_t> ids = workers;
    const int32_t eventValue = attachmentType == AttachmentFarm ? WorkerEvents::FarmLost : WorkerEvents::ResidenceLost;
    for (uint32_t id : ids) {
        EGL::CGLEEntity* unit = Entity(id);
        if (!unit || AttachedTo(*unit, attachmentType))
            continue;
        EGL::C2DVector from = unit->GetPosition();
        // An employed worker searches from the workplace, so the place lies close to the job and
        // not to where the worker happens to stand.
        if (EGL::CGLEEntity* workplace = Entity(AttachedTo(*unit, AttachmentWorkplace)))
            from = g_services->GetApproachPosition(*workplace);
        if (EGL::CGLEEntity* place = Entity(ChoosePlace(from, attachmentType)))
            SendAttachment(*place, AttachmentEvents::Attach, attachmentType, id, eventValue);
    }
}

// Finds the building a new worker comes out of. Village centers are searched first, and a
// headquarters is considered only when no center shares the target's sector, even if it is nearer.
// It uses g_services unchecked, so the caller must have tested it.
uint32_t CPlayerAttractionHandler::NearestSpawnBuilding(const EGL::C2DVector& target) const {
    const uint32_t sector = Sector(target);
    for (const std::vector<uint32_t>* ids : {&villageCenterArray, &headquarterArray}) {
        uint32_t best = 0;
        float bestSquared = 0.0f;
        for (uint32_t id : *ids) {
            EGL::CGLEEntity* building = Entity(id);
            if (!building)
                continue;
            const EGL::C2DVector at = g_services->GetApproachPosition(*building);
            if (Sector(at) != sector)
                continue;
            const float squared = SquaredDistance(at, target);
            if (best == 0 || squared < bestSquared) {
                best = id;
                bestSquared = squared;
            }
        }
        if (best != 0)
            return best;
    }
    return 0;
}

void CPlayerAttractionHandler::AttractWorker() {
    if (!g_props || !g_services || AreVillageCentersLocked())
        return;
    const int32_t turn = CurrentTurn();
    // Sanitize keeps the frequency at 1 or more, so the period is at least 10 turns. A frequency
    // of 20 seconds lets this go on at each 200th turn.
    if (turn % Period(g_props->attractionFrequency) != 0)
        return;
    // Computer players need only a building to spawn from; the free capacity is tested for other
    // players alone.
    if (aiPlayerFlag) {
        if (headquarterArray.empty() && villageCenterArray.empty())
            return;
    } else if (villageCenterArray.empty() ||
               static_cast<int64_t>(GetAttractionCapacity()) - static_cast<int64_t>(GetPopulation()) < 1) {
        return;
    }
    struct SDemand {
        uint32_t type;
        uint32_t building;
        float priority;
    };
    std::vector<SDemand> demands;
    const int32_t ban = Period(g_props->entityTypeBanTime);
    for (uint32_t id : workBuildingsArray) {
        EGL::CGLEEntity* building = Entity(id);
        if (!building || !g_services->IsReadyForWorkers(*building) || g_services->IsBelowClosedHealth(*building))
            continue;
        const int32_t most = g_services->GetMaxWorkers(*building);
        const int32_t employed =
            static_cast<int32_t>(EGL::Count(building->GetAttachable().LinksFromEntities(), AttachmentWorkplace));
        const uint32_t type = g_services->GetWorkerType(*building);
        if (most == 0 || employed == most || type == 0)
            continue;
        const int32_t left = GetTimeEntityTypeLeft(type);
        // A type that left stays away for the ban time. With a ban of 600 turns and a departure at
        // turn 1000, turn 1500 still skips the type and turn 1600 admits it.
        if (left != 0 && turn - left < ban)
            continue;
        // The share of vacant jobs in percent: 1 of 4 workers gives 75, 3 of 4 gives 25, so
        // emptier buildings are served first. A maximum of 0 was skipped above, which keeps the
        // division valid.
        const float priority = (1.0f - static_cast<float>(employed) / static_cast<float>(most)) * 100.0f;
        demands.push_back({type, id, priority});
    }
    // Stable: equal priorities keep the building order.
    std::stable_sort(demands.begin(), demands.end(),
                     [](const SDemand& a, const SDemand& b) { return a.priority > b.priority; });
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::GetCurrent();
    for (const SDemand& demand : demands) {
        EGL::CGLEEntity* building = Entity(demand.building);
        if (!building || !world)
            continue;
        // The spawn building is chosen for each demand, because workplaces can lie in different
        // sectors. When none fits or its alarm is on, the next demand is tried.
        EGL::CGLEEntity* spawn = Entity(NearestSpawnBuilding(g_services->GetApproachPosition(*building)));
        if (!spawn || g_services->IsWorkerAlarmModeActive(*spawn))
            continue;
        EGL::CGLEEntityCreator creator;
        creator.type = demand.type;
        creator.position = g_services->GetDoorPosition(*spawn);
        creator.orientation = 0.0f;
        creator.playerId = playerId;
        const uint32_t worker = world->CreateEntity(creator, true);
        EGL::CGLEEntity* unit = Entity(worker);
        if (!unit)
            continue;
        // A unit that did not enter the settlement by itself is entered here.
        if (std::none_of(entityInSystem.begin(), entityInSystem.end(),
                         [worker](const SEntityInSystem& e) { return e.entityId == static_cast<int32_t>(worker); }))
            AddEntity(worker);
        EGL::AttachEntity(&unit->GetAttachable(), AttachmentEnteredBuilding, spawn->GetID(), 0, 0);
        // The first new worker who gets the job ends the round, so further vacancies wait for the
        // next one.
        if (AttachWorkerToWorkplace(worker, demand.building))
            return;
    }
}

// The first call that finds someone to tax or pay only starts the clock; money moves one full
// period later and then at each further period. The clock is not stopped here when the workers
// leave.
void CPlayerAttractionHandler::Payday() {
    if (!g_props || !owner)
        return;
    const int32_t turn = CurrentTurn();
    if (!paydayActive) {
        if (GetNumberOfWorkers() > 0 || (!leaderArray.empty() && payLeaderFlag)) {
            paydayActive = true;
            paydayFirstOccuraceGameTurn = turn;
        }
        return;
    }
    const int32_t period = Period(g_props->paydayFrequency);
    const int32_t elapsed = turn - paydayFirstOccuraceGameTurn;
    // Leaves out the starting turn, whose elapsed time of 0 would also divide evenly.
    if (elapsed <= 0 || elapsed % period != 0)
        return;
    const int32_t tax = owner->GetRegularTaxPerWorker();
    if (tax > 0)
        owner->resources.Add(AttractionGoldRaw, static_cast<float>(tax * GetNumberOfWorkers()));
    // A tax of 0 brings no gold but still changes the motivation, while a negative tax does
    // neither.
    if (tax >= 0) {
        const float change = owner->GetTaxMotivationChange();
        if (change != 0.0f)
            owner->ChangeWorkersMotivation(change, 1);
    }
    const float costs = GetLeaderCosts();
    if (payLeaderFlag && costs != 0.0f) {
        const float dispo = static_cast<float>(g_props->playerMoneyDispo);
        // If the whole upkeep is refused, the part above the limit is taken instead: costs of 100
        // with 70 gold and a limit of 0 take 70. The unpaid rest is not carried over to the next
        // payday.
        if (!owner->resources.Subtract(AttractionGold, costs, dispo)) {
            const float rest = owner->resources.GetAmount(AttractionGold, true) - dispo;
            if (rest > 0.0f)
                owner->resources.Subtract(AttractionGold, rest, dispo);
        }
    }
    // Posted on each payday, even when neither tax nor upkeep moved any gold.
    EGL::CNetEventPlayerID payday(FeedbackEvents::Payday);
    payday.playerId = playerId;
    EGL::CGlobalEventPoster::GetInstance().Post(payday);
}

}  // namespace GGL

QN_REGISTER_CLASS(GGL::CPlayerAttractionProps);
QN_REGISTER_CLASS(GGL::CGLPlayerProps);
QN_REGISTER_CLASS(GGL::CPlayerAttractionHandler);
