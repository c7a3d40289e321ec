/*
 * Checks a per-player statistics record that samples counters, entity counts, motivation and goods
 * into time lines as turns pass. The record fetches the turn and the game values from a globally
 * installed service object, so the fixture installs a fake there. A test sets the fake's values,
 * ticks the record and reads what was appended. Further tests save and reload a record through its
 * field table, copy it and build it by class id. The last fixture runs the real service class
 * against entities in a world.
 */
#include "logic/game/GameStatistics.h"

#include "TechnologyTestWorld.h"
#include "core/ClassFactory.h"
#include "core/IDManager.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "core/XmlSerializer.h"
#include "logic/game/GameStatisticsServices.h"
#include "logic/game/Goods.h"
#include "logic/game/ResourceRecord.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "logic/interfaces/StaticCategoryIDs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using GGL::CGameStatistics;
using GGL::CResourceStatistics;

// Answers with its stored values only for player 2, so a record that asked for the wrong player
// would sample zeros and miss the expected numbers.
class CFakeStatisticsServices : public GGL::IGameStatisticsServices {
public:
    uint32_t GetCurrentTurn() override { return turn; }
    // The category is noted before the player is checked, so the list holds each query in call
    // order, even one answered with 0. One test compares that order, another proves that no query
    // was made.
    uint32_t CountEntities(int player, uint32_t category) override {
        asked.push_back(category);
        auto it = counts.find(category);
        return player == 2 && it != counts.end() ? it->second : 0;
    }
    float GetAverageMotivation(int player) override { return player == 2 ? motivation : 0.0f; }
    float GetResourceAmount(int player, int32_t good) override {
        return player == 2 ? goods.GetAmount(good, true) : 0.0f;
    }

    uint32_t turn = 0;
    std::map<uint32_t, uint32_t> counts;
    std::vector<uint32_t> asked;
    float motivation = 0.0f;
    GGL::CResourceRecord goods;
};

// Statistics of player 2 with the fixed entity categories resolved.
class GameStatistics : public testing::Test {
protected:
    void SetUp() override {
        m_categoryIds = GGL::CreateEntityCategoryIDManager();
        GGL::SetGameStatisticsServices(&m_services);
        GGlue::CreateGoodNamesIDManager();
    }
    // The globals are cleared while their targets still exist: the fake is a member that dies
    // after this method, and the category manager is unpublished before its reference is released.
    void TearDown() override {
        GGlue::DestroyGoodNamesIDManager();
        GGL::SetGameStatisticsServices(nullptr);
        GGL::PublishEntityCategoryIDs(nullptr);
        m_categoryIds->Release();
    }
    // Tick takes no turn argument, so the fake's clock has to be set first or the sample would
    // carry the previous turn.
    void TickAt(uint32_t turn) {
        m_services.turn = turn;
        m_statistics.Tick();
    }

    QN::CIDManagerEx* m_categoryIds = nullptr;
    CFakeStatisticsServices m_services;
    CGameStatistics m_statistics{2};
};

// A sample is due on the first tick and then once 601 turns have passed since the last one: 1 +
// 601 = 602 and 602 + 601 = 1203. At turn 601 the gap is 600, which is not yet enough.
TEST_F(GameStatistics, TicksAtEveryTurnSampleAtOneSixHundredTwoAndTwelveHundredThree) {
    std::vector<uint32_t> sampledAt;
    for (uint32_t turn = 1; turn <= 1203; ++turn) {
        const size_t before = m_statistics.timeLines[CGameStatistics::MotivationTimeLine].amounts.size();
        TickAt(turn);
        if (m_statistics.timeLines[CGameStatistics::MotivationTimeLine].amounts.size() != before)
            sampledAt.push_back(turn);
    }
    EXPECT_EQ(sampledAt, (std::vector<uint32_t>{1, 602, 1203}));
    for (const GGL::STimeLine& line : m_statistics.timeLines) {
        EXPECT_EQ(line.amounts.size(), 3u);
        EXPECT_EQ(line.lastGatherTurn, 1203);
        EXPECT_EQ(line.playerId, 2);
    }
    for (const CResourceStatistics::SEntry& entry : m_statistics.resourceStatistics.GetData())
        EXPECT_EQ(entry.timeLine.amounts.size(), 3u) << entry.resourceType;
}

// Each source gets a different number, so a value that lands in the wrong line shows up. The rows
// follow the order in which the record queries the categories.
TEST_F(GameStatistics, EachLineSamplesItsValueSoldierBeforeHero) {
    m_statistics.numberOfUnitsKilled = 7;
    m_statistics.numberOfUnitsDied = 6;
    m_statistics.numberOfBuildingsDestroyed = 5;
    m_statistics.numberOfBuildingsLost = 4;
    const struct {
        const GGL::CStaticCategoryID& category;
        uint32_t count;
        CGameStatistics::ETimeLine line;
    } rows[] = {
        {GGL::CategorySerf, 11, CGameStatistics::SerfTimeLine},
        {GGL::CategoryWorker, 12, CGameStatistics::WorkerTimeLine},
        {GGL::CategoryLeader, 13, CGameStatistics::LeaderTimeLine},
        {GGL::CategorySoldier, 14, CGameStatistics::SoldierTimeLine},
        {GGL::CategoryHero, 15, CGameStatistics::HeroTimeLine},
        {GGL::CategoryFarm, 16, CGameStatistics::FarmTimeLine},
        {GGL::CategoryResidence, 17, CGameStatistics::ResidenceTimeLine},
        {GGL::CategoryWorkplace, 18, CGameStatistics::WorkplaceTimeLine},
        {GGL::CategoryMilitaryBuilding, 19, CGameStatistics::MilitaryBuildingTimeLine},
        {GGL::CategoryVillageCenter, 20, CGameStatistics::VillageCenterTimeLine},
    };
    for (const auto& row : rows)
        m_services.counts[row.category.GetID()] = row.count;
    // Headquarters has no line of its own and shows only in the building total. Left out, the sum
    // would be 90 and not 190.
    m_services.counts[GGL::CategoryHeadquarters.GetID()] = 100;
    m_services.motivation = 0.756f;
    TickAt(5);
    const auto& lines = m_statistics.timeLines;
    EXPECT_EQ(lines[CGameStatistics::UnitsKilledTimeLine].amounts, std::vector<uint32_t>{7});
    EXPECT_EQ(lines[CGameStatistics::UnitsDiedTimeLine].amounts, std::vector<uint32_t>{6});
    EXPECT_EQ(lines[CGameStatistics::BuildingsDestroyedTimeLine].amounts, std::vector<uint32_t>{5});
    EXPECT_EQ(lines[CGameStatistics::BuildingsLostTimeLine].amounts, std::vector<uint32_t>{4});
    std::vector<uint32_t> askedFirst;
    for (const auto& row : rows) {
        EXPECT_EQ(lines[row.line].amounts, std::vector<uint32_t>{row.count}) << row.line;
        askedFirst.push_back(row.category.GetID());
    }
    // Farm 16 + Residence 17 + Workplace 18 + Military 19 + VillageCenter 20 + Headquarters 100.
    EXPECT_EQ(lines[CGameStatistics::BuildingTimeLine].amounts, std::vector<uint32_t>{190});
    // The motivation is stored in whole percent and cut, not rounded: 0.756 gives 75.6 and then
    // 75.
    EXPECT_EQ(lines[CGameStatistics::MotivationTimeLine].amounts, std::vector<uint32_t>{75});
    ASSERT_GE(m_services.asked.size(), askedFirst.size());
    EXPECT_EQ(std::vector<uint32_t>(m_services.asked.begin(), m_services.asked.begin() + 10), askedFirst);
}

TEST_F(GameStatistics, SavedOrderOfTheTimeLinesPutsHeroBeforeSoldier) {
    std::vector<std::string> names;
    for (const QN::CFieldInfo* row = CGameStatistics::GetFieldTable(); !row->IsEnd(); ++row)
        names.push_back(row->name);
    // HeroTimeLine precedes SoldierTimeLine here although sampling goes the other way round.
    // Adding or moving a row of the field table means changing this list too.
    const std::vector<std::string> expected = {
        "PlayerID", "NumberOfUnitsKilled", "NumberOfUnitsDied", "NumberOfBuildingsDestroyed",
        "NumberOfBuildingsLost", "ResourceStatistics", "UnitsKilledTimeLine", "UnitsDiedTimeLine",
        "BuildingsDestroyedTimeLine", "BuildingsLostTimeLine", "SerfTimeLine", "WorkerTimeLine", "LeaderTimeLine",
        "HeroTimeLine", "SoldierTimeLine", "FarmTimeLine", "ResidenceTimeLine", "WorkplaceTimeLine",
        "MilitaryBuildingTimeLine", "VillageCenterTimeLine", "BuildingTimeLine", "MotivationTimeLine",
        "ResearchedTechnologies", "UpgradedBuildings",
    };
    EXPECT_EQ(names, expected);
}

TEST_F(GameStatistics, GoodsEntriesExistAfterTheFirstTickAndSampleStocksWithRaw) {
    m_services.goods.Set(GGL::GoodIron, 3.0f);
    m_services.goods.Set(GGL::GoodIronRaw, 4.5f);
    TickAt(1);
    const auto& data = m_statistics.resourceStatistics.GetData();
    std::vector<int32_t> goods;
    for (const auto& entry : data)
        goods.push_back(entry.resourceType);
    EXPECT_EQ(goods, (std::vector<int32_t>{GGL::GoodClay, GGL::GoodGold, GGL::GoodIron, GGL::GoodStone,
                                           GGL::GoodSulfur, GGL::GoodWood}));
    // No wood was set, yet its entry exists and holds a sample of 0.
    const auto& wood = m_statistics.resourceStatistics.FindRecord(GGL::GoodWood);
    EXPECT_EQ(wood.timeLine.amounts, std::vector<uint32_t>{0});
    EXPECT_EQ(wood.amountMined, 0.0f);
    // 3.0 iron plus 4.5 raw iron makes 7.5, which is cut to 7.
    EXPECT_EQ(m_statistics.resourceStatistics.FindRecord(GGL::GoodIron).timeLine.amounts,
              std::vector<uint32_t>{7});
}

// A raw good and its refined form share one entry. Adding and looking up both go through that
// mapping, so 5.0 raw and 1.0 refined iron make 6.0 mined in a single entry.
TEST_F(GameStatistics, MinedRawGoodCountsForItsRefinedEntry) {
    CResourceStatistics& resources = m_statistics.resourceStatistics;
    resources.AddMined(GGL::GoodIronRaw, 5.0f);
    resources.AddMined(GGL::GoodIron, 1.0f);
    resources.AddRefined(GGL::GoodIron, 2.0f);
    ASSERT_EQ(resources.GetData().size(), 1u);
    EXPECT_EQ(resources.FindRecord(GGL::GoodIron).amountMined, 6.0f);
    EXPECT_EQ(resources.FindRecord(GGL::GoodIronRaw).amountRefined, 2.0f);
    EXPECT_EQ(resources.FindRecord(GGL::GoodIron).timeLine.playerId, 2);
    // The numbers 0, 18 and -3 lead to no entry, and GetRecord answers null, so the size stays at
    // 1.
    resources.AddMined(0, 1.0f);
    resources.AddMined(18, 1.0f);
    EXPECT_EQ(resources.GetRecord(-3), nullptr);
    EXPECT_EQ(resources.GetData().size(), 1u);
}

// A good without an entry gets one shared empty record, as the equal addresses for silver, faith
// and the number 99 prove. Callers can read it without a null check; its resourceType of 0 tells
// it from a real entry.
TEST_F(GameStatistics, FindRecordOfAGoodNeverSeenAnswersZerosAndMakesNothing) {
    const CResourceStatistics& resources = m_statistics.resourceStatistics;
    const auto& silver = resources.FindRecord(GGL::GoodSilver);
    EXPECT_EQ(silver.resourceType, 0);
    EXPECT_EQ(silver.amountMined, 0.0f);
    EXPECT_EQ(silver.amountRefined, 0.0f);
    EXPECT_TRUE(silver.timeLine.amounts.empty());
    EXPECT_EQ(&resources.FindRecord(GGL::GoodFaith), &silver);
    EXPECT_EQ(&resources.FindRecord(99), &silver);
    EXPECT_TRUE(resources.GetData().empty());
}

// The loop runs to turn 1901 in steps of 100, far enough for samples at 1, 701 and 1401 in an
// owned record. Here nothing is stored and the services are not even asked for a count.
TEST_F(GameStatistics, PlayerZeroNeverSamples) {
    CGameStatistics unowned;
    for (uint32_t turn = 1; turn < 2000; turn += 100) {
        m_services.turn = turn;
        unowned.Tick();
    }
    for (const GGL::STimeLine& line : unowned.timeLines)
        EXPECT_TRUE(line.amounts.empty());
    EXPECT_TRUE(unowned.resourceStatistics.GetData().empty());
    EXPECT_TRUE(m_services.asked.empty());
}

TEST_F(GameStatistics, ListsTakeTheTurnInSecondsAndCopiesCarryEverything) {
    // The turn is set without a tick, because the lists read the clock when an item is added. The
    // stored time is the turn divided by ten and cut: 1234 becomes 123.
    m_services.turn = 1234;
    m_statistics.AddResearchedTechnology(3);
    m_statistics.AddUpgradedBuilding(8);
    m_statistics.numberOfUnitsDied = 9;
    TickAt(1300);
    m_statistics.resourceStatistics.AddRefined(GGL::GoodGold, 4.0f);
    ASSERT_EQ(m_statistics.researchedTechnologies.size(), 1u);
    EXPECT_EQ(m_statistics.researchedTechnologies[0].technologyType, 3u);
    EXPECT_EQ(m_statistics.researchedTechnologies[0].time, 123);
    EXPECT_EQ(m_statistics.upgradedBuildings[0].buildingType, 8u);
    EXPECT_EQ(m_statistics.upgradedBuildings[0].time, 123);

    // The target starts without a player, so the assignment has to bring over the owner along with
    // the counters, lists and samples.
    CGameStatistics copy;
    copy = m_statistics;
    EXPECT_EQ(copy.playerId, 2);
    EXPECT_EQ(copy.numberOfUnitsDied, 9u);
    EXPECT_EQ(copy.researchedTechnologies.size(), 1u);
    EXPECT_EQ(copy.upgradedBuildings.size(), 1u);
    EXPECT_EQ(copy.timeLines[CGameStatistics::UnitsDiedTimeLine].amounts, std::vector<uint32_t>{9});
    EXPECT_EQ(copy.resourceStatistics.FindRecord(GGL::GoodGold).amountRefined, 4.0f);
    // The identifiers are written out as numbers, so a changed ClassId constant fails here, while
    // the factory test compares against the constants themselves.
    EXPECT_EQ(copy.GetClassIdentifier(), 0x964BEA57u);
    EXPECT_EQ(copy.resourceStatistics.GetClassIdentifier(), 0xC1488787u);
}

TEST_F(GameStatistics, SavedFieldsComeBackAndTheLoadedRecordSamplesOnTime) {
    m_services.goods.Set(GGL::GoodClay, 12.0f);
    TickAt(1);
    m_statistics.resourceStatistics.AddMined(GGL::GoodClayRaw, 2.5f);
    m_statistics.numberOfBuildingsLost = 3;
    m_services.turn = 40;
    m_statistics.AddResearchedTechnology(1);

    QN::CMemoryStream stream;
    QN::TReleasePtr<QN::IXmlSerializer> xml(QN::CXmlSerializer::Create(false));
    xml->SerializeStruct(&stream, &m_statistics, CGameStatistics::GetFieldTable(), "Statistics");
    // Reading has to start at the beginning again, since writing moved the position to the end.
    stream.SetPosition(0);
    CGameStatistics loaded;
    ASSERT_TRUE(xml->DeserializeStruct(&stream, &loaded, CGameStatistics::GetFieldTable()));
    EXPECT_EQ(loaded.playerId, 2);
    EXPECT_EQ(loaded.numberOfBuildingsLost, 3u);
    EXPECT_EQ(loaded.researchedTechnologies.size(), 1u);
    const auto& clay = loaded.resourceStatistics.FindRecord(GGL::GoodClay);
    EXPECT_EQ(clay.resourceType, GGL::GoodClay);
    EXPECT_EQ(clay.amountMined, 2.5f);
    EXPECT_EQ(clay.timeLine.amounts, std::vector<uint32_t>{12});
    EXPECT_EQ(loaded.timeLines[CGameStatistics::SerfTimeLine].lastGatherTurn, 1);

    // The loaded lastGatherTurn of 1 makes 602 the next due turn, as 602 - 1 = 601. The second
    // clay sample shows that loaded lines are continued, not started anew.
    m_services.turn = 602;
    loaded.Tick();
    loaded.resourceStatistics.AddMined(GGL::GoodSilver, 1.0f);  // new entries belong to the owner too
    EXPECT_EQ(loaded.resourceStatistics.FindRecord(GGL::GoodSilver).timeLine.playerId, 2);
    EXPECT_EQ(loaded.resourceStatistics.FindRecord(GGL::GoodClay).timeLine.amounts.size(), 2u);
}

TEST_F(GameStatistics, FactoryMakesBothClassesEmpty) {
    QN::IClassFactory* factory = QN::GetClassFactory();
    for (uint32_t classId : {CGameStatistics::ClassId, CResourceStatistics::ClassId}) {
        std::unique_ptr<QN::IObject> made(factory->CreateObject(classId));
        ASSERT_NE(made, nullptr) << classId;
        EXPECT_EQ(made->GetClassIdentifier(), classId);
        EXPECT_NE(factory->GetMemberDescription(classId), nullptr);
    }
}

class StatisticsWorld : public TechnologyTest::TechnologyWorld {};

TEST_F(StatisticsWorld, GameServicesCountThePlayersEntitiesOfTheCategory) {
    Create(m_hut, 3);
    Create(m_house, 3);
    Create(m_tower, 3);
    Create(m_hut, 4);
    GGL::CGameStatisticsServices game;
    // Player 3 owns a hut, a house and a tower, but only two of them count for this category. The
    // counts are read before the world has ticked, so new entities are included at once.
    EXPECT_EQ(game.CountEntities(3, m_home), 2u);
    EXPECT_EQ(game.CountEntities(4, m_home), 1u);
    EXPECT_EQ(game.CountEntities(5, m_home), 0u);
    EXPECT_EQ(game.CountEntities(3, 999), 0u);
    m_world->Tick(nullptr);
    EXPECT_EQ(game.GetCurrentTurn(), 1u);
}

}  // namespace
