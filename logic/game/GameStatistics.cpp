/*
 * Records a player's statistics over the game: event counters, time lines of entity counts,
 * motivation and stock, and lists of researched technologies and upgraded buildings. Tick reads
 * the current turn once and passes it with a value callback to every line, so that the samples of
 * one call share a turn. The figures come from the statistics services, except for the four
 * counters held in the record itself. The field table describes the same members to the
 * serialiser, so member, enum order and table must change together.
 */
#include "logic/game/GameStatistics.h"

#include "core/ClassFactory.h"
#include "core/FieldTable.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"
#include "logic/game/GameStatisticsServices.h"
#include "logic/game/Goods.h"
#include "logic/game/Technology.h"
#include "logic/interfaces/EngineFieldTypes.h"
#include "logic/interfaces/StaticCategoryIDs.h"

namespace GGL {

namespace {

// The entity-category lines in sampling order (soldier before hero).
struct SCategoryLine {
    CGameStatistics::ETimeLine line;
    // A reference to the category object, not its id; Tick asks for the id when it samples.
    const CStaticCategoryID& category;
};

// Each row names its line, so this order may differ from the enum: soldiers come before heroes
// here but after them in TimeLineNames.
const SCategoryLine CategoryLines[] = {
    {CGameStatistics::SerfTimeLine, CategorySerf},
    {CGameStatistics::WorkerTimeLine, CategoryWorker},
    {CGameStatistics::LeaderTimeLine, CategoryLeader},
    {CGameStatistics::SoldierTimeLine, CategorySoldier},
    {CGameStatistics::HeroTimeLine, CategoryHero},
    {CGameStatistics::FarmTimeLine, CategoryFarm},
    {CGameStatistics::ResidenceTimeLine, CategoryResidence},
    {CGameStatistics::WorkplaceTimeLine, CategoryWorkplace},
    {CGameStatistics::MilitaryBuildingTimeLine, CategoryMilitaryBuilding},
    {CGameStatistics::VillageCenterTimeLine, CategoryVillageCenter},
};

// The categories whose counts add up to the building line (an entity in several counts in each).
const CStaticCategoryID* const BuildingCategories[] = {
    &CategoryResidence, &CategoryWorkplace, &CategoryMilitaryBuilding,
    &CategoryVillageCenter, &CategoryHeadquarters, &CategoryFarm,
};

// The goods whose stock is sampled, in sampling order.
constexpr int32_t SampledGoods[] = {GoodClay, GoodGold, GoodIron, GoodStone, GoodSulfur, GoodWood};

// Indexed by ETimeLine, so the order must follow the enum. A swapped pair would save and load two
// lines under each other's names.
const char* const TimeLineNames[CGameStatistics::TimeLineCount] = {
    "UnitsKilledTimeLine", "UnitsDiedTimeLine",  "BuildingsDestroyedTimeLine", "BuildingsLostTimeLine",
    "SerfTimeLine",        "WorkerTimeLine",     "LeaderTimeLine",             "HeroTimeLine",
    "SoldierTimeLine",     "FarmTimeLine",       "ResidenceTimeLine",          "WorkplaceTimeLine",
    "MilitaryBuildingTimeLine", "VillageCenterTimeLine", "BuildingTimeLine",   "MotivationTimeLine",
};

int32_t SecondsOfGameTime() {
    // Ten turns make one second, and the integer division drops the rest: turn 125 gives 12.
    return static_cast<int32_t>(GetGameStatisticsServices().GetCurrentTurn() / 10);
}

}  // namespace

CGameStatistics::CGameStatistics(int32_t player) : playerId(player) {
    // The goods entries and the time lines keep the player id themselves, as their sampling
    // callbacks receive it as an argument, so the owner is passed on to both.
    resourceStatistics.SetPlayerID(player);
    for (STimeLine& line : timeLines)
        line = STimeLine(player);
}

void CGameStatistics::Tick() {
    // Player 0 stands for a record without an owner, which is not sampled.
    if (playerId == 0)
        return;
    IGameStatisticsServices& services = GetGameStatisticsServices();
    const uint32_t turn = services.GetCurrentTurn();
    // In the order of the first four time lines, because the loop below uses the line number as
    // index. This needs UnitsKilledTimeLine to be 0 and the other three to follow it.
    const uint32_t counters[] = {numberOfUnitsKilled, numberOfUnitsDied, numberOfBuildingsDestroyed,
                                 numberOfBuildingsLost};
    for (int line = UnitsKilledTimeLine; line <= BuildingsLostTimeLine; ++line)
        timeLines[line].Sample(turn, [&](int32_t) { return counters[line]; });
    // These lines hold the number of entities at the sampled turn, unlike the four counters above,
    // which are kept in the record.
    for (const SCategoryLine& entry : CategoryLines)
        timeLines[entry.line].Sample(
            turn, [&](int32_t player) { return services.CountEntities(player, entry.category.GetID()); });
    timeLines[BuildingTimeLine].Sample(turn, [&](int32_t player) {
        uint32_t sum = 0;
        for (const CStaticCategoryID* category : BuildingCategories)
            sum += services.CountEntities(player, category->GetID());
        return sum;
    });
    // Stored as a percentage: an average motivation of 0.75 is handed to ToSample as 75.
    timeLines[MotivationTimeLine].Sample(
        turn, [&](int32_t player) { return ToSample(services.GetAverageMotivation(player) * 100.0f); });
    // A loaded record does not carry the owner of its goods entries.
    resourceStatistics.SetPlayerID(playerId);
    for (int32_t good : SampledGoods) {
        // Looked up by good on every tick, so no pointer into the resource statistics is kept
        // between calls.
        CResourceStatistics::SEntry* entry = resourceStatistics.GetRecord(good);
        entry->timeLine.Sample(turn,
                               [&](int32_t player) { return ToSample(services.GetResourceAmount(player, good)); });
    }
}

void CGameStatistics::AddResearchedTechnology(uint32_t technology) {
    // Appended without a search for an earlier entry, so adding the same technology twice gives
    // two entries, each with its own time in seconds.
    researchedTechnologies.push_back({technology, SecondsOfGameTime()});
}

void CGameStatistics::AddUpgradedBuilding(uint32_t entityType) {
    upgradedBuildings.push_back({entityType, SecondsOfGameTime()});
}

const QN::CFieldInfo* CGameStatistics::GetFieldTable() {
    using QN::CFieldInfo;
    using S = CGameStatistics;
    // The row layout of one list element; the main table below attaches it to the vector through a
    // list handler. The offsets count from the element, not from the statistics object.
    static const CFieldInfo technology[] = {
        CFieldInfo::Member("TechnologyType", QN_FIELD_OFFSET(STechnologyTime, technologyType), 4,
                           &GetTechnologyIdFieldHandler()),
        CFieldInfo::Member("Time", QN_FIELD_OFFSET(STechnologyTime, time), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    static const CFieldInfo building[] = {
        CFieldInfo::Member("BuildingType", QN_FIELD_OFFSET(SBuildingTime, buildingType), 4,
                           &EGL::EntityTypeFieldHandler),
        CFieldInfo::Member("Time", QN_FIELD_OFFSET(SBuildingTime, time), 4, &QN::IntFieldHandler),
        CFieldInfo::End(),
    };
    auto counter = [](const char* name, uint32_t offset) {
        return CFieldInfo::Member(name, offset, 4, &QN::UIntFieldHandler);
    };
    // Finds a line by its place in the array: line(2) lies two STimeLine sizes after the start of
    // timeLines and takes the third name.
    auto line = [](int index) {
        return CFieldInfo::Embedded(TimeLineNames[index], QN_FIELD_OFFSET(S, timeLines) + index * sizeof(STimeLine),
                                    sizeof(STimeLine), STimeLine::GetFieldTable());
    };
    static const CFieldInfo table[] = {
        CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(S, playerId), 4, &QN::IntFieldHandler),
        counter("NumberOfUnitsKilled", QN_FIELD_OFFSET(S, numberOfUnitsKilled)),
        counter("NumberOfUnitsDied", QN_FIELD_OFFSET(S, numberOfUnitsDied)),
        counter("NumberOfBuildingsDestroyed", QN_FIELD_OFFSET(S, numberOfBuildingsDestroyed)),
        counter("NumberOfBuildingsLost", QN_FIELD_OFFSET(S, numberOfBuildingsLost)),
        CFieldInfo::Embedded("ResourceStatistics", QN_FIELD_OFFSET(S, resourceStatistics),
                             sizeof(CResourceStatistics), CResourceStatistics::GetFieldTable()),
        line(0), line(1), line(2), line(3), line(4), line(5), line(6), line(7),
        line(8), line(9), line(10), line(11), line(12), line(13), line(14), line(15),
        CFieldInfo::Embedded("ResearchedTechnologies", QN_FIELD_OFFSET(S, researchedTechnologies),
                             sizeof(STechnologyTime), technology, QN::GetVectorListHandler<STechnologyTime>()),
        CFieldInfo::Embedded("UpgradedBuildings", QN_FIELD_OFFSET(S, upgradedBuildings), sizeof(SBuildingTime),
                             building, QN::GetVectorListHandler<SBuildingTime>()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace GGL

// Registers the type with the class factory; it stands outside the namespace and so uses the
// qualified name.
QN_REGISTER_CLASS(GGL::CGameStatistics);
