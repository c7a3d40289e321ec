/*
 * Checks how a player's trade manager moves prices, bounds them and turns them into exchange
 * rates. The fixture fills the rules with four trade resources before a test constructs its
 * manager, which takes one entry from each. Price steps are tested through a table of cases, and
 * the remaining tests cover script-set values, goods without an entry and a complete transaction.
 * Expected numbers depend on the rates and limits given in SetUp, so changing those means
 * recalculating the results.
 */
#include "PlayerWorld.h"

#include "logic/game/LogicProperties.h"
#include "logic/game/TradeManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using GGL::CTradeManager;

constexpr int32_t Gold = 1;
constexpr int32_t Stone = 5;
constexpr int32_t Iron = 7;
constexpr int32_t Wood = 13;
// Has no trade record on purpose: it stands for a good the manager does not know.
constexpr int32_t Knowledge = 16;

class TradeManager : public QNTest::PlayerWorld {
protected:
    void SetUp() override {
        PlayerWorld::SetUp();
        Add(Gold, 1.0f, 0.5f, 2.0f, 0.01f, 0.01f);
        // The two rates differ so that a test can tell which one was applied. Iron also follows
        // Gold ahead of Stone, although its id is higher, so entry order cannot be mistaken for id
        // order.
        Add(Iron, 1.0f, 0.5f, 1.05f, 0.01f, 0.02f);
        Add(Stone, 2.0f, 1.5f, 4.0f, 0.02f, 0.1f);
        Add(Wood, 0.8f, 0.4f, 1.6f, 0.0f, 0.0f);
    }
    void Add(int32_t good, float base, float min, float max, float inflation, float deflation) {
        GGL::CLogicProperties::STradeResource record;
        record.resourceType = static_cast<uint32_t>(good);
        record.basePrice = base;
        record.minPrice = min;
        record.maxPrice = max;
        record.inflation = inflation;
        record.deflation = deflation;
        m_rules.tradeResources.push_back(record);
    }
};

TEST_F(TradeManager, NewManagerHasOneEntryPerTradeResourceInOrder) {
    const CTradeManager manager(3);
    EXPECT_EQ(manager.GetPlayerID(), 3);
    ASSERT_EQ(manager.GetEntries().size(), 4u);
    // The order in which SetUp added the records, not ascending ids, which would put Stone (5)
    // before Iron (7).
    const int32_t order[] = {Gold, Iron, Stone, Wood};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(manager.GetEntries()[i].resourceType, order[i]);
    EXPECT_EQ(manager.GetCurrentPrice(Stone), 2.0f);
    EXPECT_EQ(manager.GetCurrentInflation(Stone), 0.02f);
    EXPECT_EQ(manager.GetCurrentDeflation(Stone), 0.1f);
    EXPECT_TRUE(manager.CanBeSold(Stone));
    EXPECT_TRUE(manager.CanBeBought(Stone));
}

struct PriceCase {
    const char* name;
    int32_t good;
    float start;
    float amount;
    // Chooses the rate: true compounds with the good's inflation, false with its deflation.
    bool rising;
    float expected;
};

class TradeManagerPrices : public TradeManager, public testing::WithParamInterface<PriceCase> {};

TEST_P(TradeManagerPrices, UpdateCompoundsPerWholeUnitThenBounds) {
    const PriceCase& row = GetParam();
    CTradeManager manager(1);
    manager.SetCurrentPrice(row.good, row.start);
    // Both Iron rates become 0.01 so the rows can use 1.01 and 0.99 as factors; rows for other
    // goods keep the rates from SetUp.
    manager.SetCurrentInflation(Iron, 0.01f);
    manager.SetCurrentDeflation(Iron, 0.01f);
    manager.UpdatePrice(row.good, row.amount, row.rising);
    EXPECT_FLOAT_EQ(manager.GetCurrentPrice(row.good), row.expected) << row.name;
}

// The amount is cut to whole units, each unit multiplies the price once, and the result is then
// held between minimum and maximum. So 2.5 Iron up is 1.01 * 1.01 = 1.0201, and ten up would be
// about 1.105 but stops at 1.05. Limits apply even without a step: 0.1 rises to 0.5. Gold is
// exempt, since 50 steps would give about 1.64, still under its maximum of 2. Infinity ends at the
// limit, and NaN counts as no step.
INSTANTIATE_TEST_SUITE_P(Rows, TradeManagerPrices,
                         testing::Values(PriceCase{"three up", Iron, 1.0f, 3.0f, true, 1.030301f},
                                         PriceCase{"under one unit", Iron, 1.0f, 0.9f, true, 1.0f},
                                         PriceCase{"two and a half", Iron, 1.0f, 2.5f, true, 1.0201f},
                                         PriceCase{"two down", Iron, 1.0f, 2.0f, false, 0.9801f},
                                         PriceCase{"gold stays", Gold, 1.0f, 50.0f, true, 1.0f},
                                         PriceCase{"past the maximum", Iron, 1.0f, 10.0f, true, 1.05f},
                                         PriceCase{"set above, traded", Iron, 3.0f, 1.0f, false, 1.05f},
                                         PriceCase{"set below, no step", Iron, 0.1f, 0.5f, true, 0.5f},
                                         PriceCase{"huge amount up", Stone, 2.0f, 1.0e9f, true, 4.0f},
                                         PriceCase{"huge amount down", Stone, 2.0f, 1.0e9f, false, 1.5f},
                                         PriceCase{"no inflation", Wood, 0.8f, 1.0e30f, true, 0.8f},
                                         PriceCase{"infinite amount", Stone, 2.0f,
                                                   std::numeric_limits<float>::infinity(), true, 4.0f},
                                         PriceCase{"NaN amount", Stone, 2.0f, std::nanf(""), true, 2.0f}));

TEST_F(TradeManager, ScriptPricesAreUnboundedUntilTheNextTrade) {
    CTradeManager manager(1);
    manager.SetCurrentPrice(Iron, 9.0f);
    EXPECT_EQ(manager.GetCurrentPrice(Iron), 9.0f);
    // Half a unit makes no price step, so the fall from 9 to 1.05 comes from the bounding alone.
    manager.UpdatePrice(Iron, 0.5f, true);
    EXPECT_EQ(manager.GetCurrentPrice(Iron), 1.05f);
}

TEST_F(TradeManager, ExchangeRateIsBuyOverSellAndZeroForAFreeBuyGood) {
    CTradeManager manager(1);
    // The first argument is the good bought: Stone at 2 over Iron at 1 gives 2, and swapping them
    // gives 0.5.
    EXPECT_FLOAT_EQ(manager.GetExchangeRate(Stone, Iron), 2.0f);
    EXPECT_FLOAT_EQ(manager.GetExchangeRate(Iron, Stone), 0.5f);
    manager.SetCurrentPrice(Stone, 0.0f);
    EXPECT_EQ(manager.GetExchangeRate(Stone, Iron), 0.0f);
    // A zero price on the sold side is not caught: 1 / 0 gives infinity. Only the bought side is
    // answered with 0, and that includes negative prices.
    EXPECT_TRUE(std::isinf(manager.GetExchangeRate(Iron, Stone)));
    manager.SetCurrentPrice(Stone, -1.0f);
    EXPECT_EQ(manager.GetExchangeRate(Stone, Iron), 0.0f);
}

TEST_F(TradeManager, GoodWithoutEntryReadsZeroAndIgnoresWrites) {
    CTradeManager manager(1);
    manager.SetCurrentPrice(Knowledge, 5.0f);
    manager.SetCurrentInflation(Knowledge, 5.0f);
    manager.SetCanBeSold(Knowledge, true);
    manager.UpdatePrice(Knowledge, 10.0f, true);
    // A null pointer in place of the good is accepted and changes nothing.
    manager.UpdatePrice(nullptr, 10.0f, true);
    EXPECT_EQ(manager.FindEntry(Knowledge), nullptr);
    EXPECT_EQ(manager.GetCurrentPrice(Knowledge), 0.0f);
    EXPECT_EQ(manager.GetCurrentInflation(Knowledge), 0.0f);
    EXPECT_FALSE(manager.CanBeSold(Knowledge));
    EXPECT_FALSE(manager.CanBeBought(Knowledge));
    EXPECT_EQ(manager.GetExchangeRate(Knowledge, Iron), 0.0f);
    EXPECT_EQ(manager.GetExchangeRate(Iron, Knowledge), 0.0f);
    // Still the four entries from SetUp, so none of the writes above created one for Knowledge.
    EXPECT_EQ(manager.GetEntries().size(), 4u);
}

TEST_F(TradeManager, TransactionRaisesTheBoughtAndLowersTheSoldGood) {
    CTradeManager manager(1);
    GGL::STrade trade;
    trade.player = 1;
    trade.buyGood = Stone;
    trade.buyAmount = 2.0f;
    trade.sellGood = Iron;
    trade.sellAmount = 1.0f;
    manager.ApplyTransaction(trade);
    // Two units bought raise Stone by its inflation twice, 2 * 1.02 * 1.02 = 2.0808. One unit sold
    // lowers Iron once by its deflation of 0.02, not its inflation of 0.01.
    EXPECT_FLOAT_EQ(manager.GetCurrentPrice(Stone), 2.0f * 1.02f * 1.02f);
    EXPECT_FLOAT_EQ(manager.GetCurrentPrice(Iron), 0.98f);
}

}  // namespace
