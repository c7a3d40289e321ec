/*
 * Checks refinery buildings: how the refining factor is chosen, what one refining step does, and
 * which supplier building is picked. The factor is tested on the properties alone, the rest by
 * sending events to buildings of player 1. Event 0x1000B makes a refinery take one step, which
 * turns on the stock of raw material and adds the finished good, and query 0x17011 answers the id
 * of the chosen supplier.
 */
#include "EntitiesTestSupport.h"
#include "WorkBuildingWorld.h"

#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/entities/Building.h"
#include "logic/entities/ResourceRefinerBehavior.h"
#include "logic/interfaces/EventValue.h"

#include <set>

namespace EntitiesTest {

namespace {

using GGL::CResourceRefinerBehaviorProperties;

constexpr int32_t Stone = 5;
constexpr int32_t StoneRaw = 6;
constexpr int32_t Knowledge = 16;

TEST(RefineFactor, TakesTheGreatestResearchedFactorAndReadsItsDefaults) {
    CResourceRefinerBehaviorProperties props;
    ASSERT_TRUE(ReadXml("<root><Efficiency/><Efficiency><Factor>1.25</Factor></Efficiency></root>", props));
    EXPECT_EQ(props.initialFactor, 1.0f);
    ASSERT_EQ(props.efficiency.size(), 2u);
    EXPECT_EQ(props.efficiency[0].factor, 2.0f);
    // Replaces the default factor 2.0 just checked, while the second entry keeps its 1.25 from the
    // XML. With both technologies the greater 1.5 wins, with 4 alone it is 1.25, and with none the
    // initial 1.0 remains.
    props.efficiency[0] = {3, 1.5f};
    props.efficiency[1].technology = 4;
    const std::set<uint32_t> both{3, 4};
    EXPECT_EQ(props.GetRefineFactorWith([&](uint32_t t) { return both.count(t) != 0; }), 1.5f);
    EXPECT_EQ(props.GetRefineFactorWith([](uint32_t t) { return t == 4; }), 1.25f);
    EXPECT_EQ(props.GetRefineFactorWith([](uint32_t) { return false; }), 1.0f);
}

// Refineries of player 1 for stone; "Supplier" buildings supply them.
class Refiner : public WorkBuildingWorld {
protected:
    void SetUp() override {
        WorkBuildingWorld::SetUp();
        // The category must exist before Props is called, which copies its id into the refinery
        // properties.
        m_supplierCategory = m_categories->AddID("Supplier", 0);
        m_supplierType = AddBuildingType("PB_Quarry", nullptr, {m_supplierCategory});
        m_stone = AddBuildingType("PB_StoneMason", Props(Stone, 1.5f));
        m_knowledge = AddBuildingType("PB_Library", Props(Knowledge, 1.0f));
    }
    std::unique_ptr<CResourceRefinerBehaviorProperties> Props(int32_t good, float factor) {
        auto props = std::make_unique<CResourceRefinerBehaviorProperties>();
        props->behaviorClass = GGL::CResourceRefinerBehavior::ClassId;
        props->resourceType = good;
        props->initialFactor = factor;
        props->supplierCategory = m_supplierCategory;
        return props;
    }
    int Ask(uint32_t entity, uint32_t query) {
        EGL::CEventGetValueInt event(query);
        EGL::GetEntityByID(entity)->DispatchEvent(event);
        return event.GetValue();
    }
    uint32_t m_supplierCategory = 0;
    uint32_t m_supplierType = 0;
    uint32_t m_stone = 0;
    uint32_t m_knowledge = 0;
};

TEST_F(Refiner, StepNeedsOneRawUnitAndTellsTheGainThreeWays) {
    const uint32_t mason = Create(m_stone, {2000.0f, 2000.0f});
    // Half a unit of raw stone is below the one unit a step needs, so nothing is gained, called or
    // posted.
    Player(1).resources.Set(StoneRaw, 0.5f);
    Send(mason, 0x1000B);
    EXPECT_EQ(Player(1).resources.Get(Stone), 0.0f);
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(m_posted.lines.empty());

    Player(1).resources.Set(StoneRaw, 1.0f);
    Send(mason, 0x1000B);
    EXPECT_EQ(Player(1).resources.Get(Stone), 1.5f);
    // The raw unit has to be there, but the step leaves it in the stock.
    EXPECT_EQ(Player(1).resources.Get(StoneRaw), 1.0f);
    // The call carries the whole number 1, while the stock and the statistic keep the full 1.5.
    EXPECT_EQ(Calls(), "gained 1,5,1;");
    EXPECT_EQ(m_posted.lines, std::vector<std::string>{"13001"});
    EXPECT_EQ(Player(1).statistics.resourceStatistics.FindRecord(Stone).amountRefined, 1.5f);
    EXPECT_EQ(Ask(mason, 0x1301E), Stone);
    EGL::CEventGetValueBool refines(0x1800C);
    EGL::GetEntityByID(mason)->DispatchEvent(refines);
    EXPECT_TRUE(refines.GetValue());
}

TEST_F(Refiner, GoodWithoutRawFormNeverRefines) {
    const uint32_t library = Create(m_knowledge, {2000.0f, 2000.0f});
    // Stocks goods 1 to 17, so a shortage cannot be the reason why nothing is refined.
    for (int32_t good = 1; good <= 17; ++good)
        Player(1).resources.Set(good, 100.0f);
    Send(library, 0x1000B);
    EXPECT_EQ(Player(1).resources.Get(Knowledge), 100.0f);
    // A refinery of no present player does nothing either.
    const uint32_t unowned = Create(m_stone, {4000.0f, 4000.0f}, 0);
    Send(unowned, 0x1000B);
    EXPECT_EQ(Calls(), "");
    EXPECT_TRUE(m_posted.lines.empty());
}

TEST_F(Refiner, NearestIdleSupplierOfThePlayerWinsAndTheFirstListedOnATie) {
    const uint32_t mason = Create(m_stone, {3000.0f, 3000.0f});
    EXPECT_EQ(Ask(mason, 0x17011), 0);
    // Lies 2000 away like the next two and is made before them, so it would win the tie if the
    // owner were ignored.
    Create(m_supplierType, {3000.0f, 5000.0f}, 2);  // another player's
    const uint32_t first = Create(m_supplierType, {1000.0f, 3000.0f});
    const uint32_t second = Create(m_supplierType, {5000.0f, 3000.0f});
    EXPECT_EQ(Ask(mason, 0x17011), static_cast<int>(first));
    // 1800 away against 2000 for the others, so distance beats the order of creation.
    const uint32_t nearer = Create(m_supplierType, {3000.0f, 1200.0f});
    EXPECT_EQ(Ask(mason, 0x17011), static_cast<int>(nearer));
    // Not idle while it is not finished.
    dynamic_cast<GGL::CBuilding*>(EGL::GetEntityByID(nearer))->SetConstructionProgress(0.5f);
    EXPECT_EQ(Ask(mason, 0x17011), static_cast<int>(first));
    (void)second;
}

}  // namespace

}  // namespace EntitiesTest
