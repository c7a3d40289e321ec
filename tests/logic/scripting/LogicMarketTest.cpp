// The market functions of "Logic": the cost of a trade, instant trades and
// the price figures of a player's goods.
#include "LogicGameWorld.h"

#include "logic/game/PlayerStatus.h"
#include "logic/game/TradeManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ScriptingTest;

class LogicMarket : public LogicGameWorld {
protected:
    // Reaches the trade manager directly, so prices can be checked without going through Lua.
    // Player ends the program for a missing player, so pass 1 to 8.
    GGL::CTradeManager& Trade(int player = 1) { return *Player(player).GetTradeManager(); }
};

// The call text holds the player, the good to sell, the good to buy and the amount to buy. Costs
// come in steps of ten, rounded up: at equal prices 15 becomes 20 and 0.5 becomes 10. A cost that
// cannot be paid is answered as 2147483647, the largest signed 32-bit integer.
struct SellAmountRow {
    const char* name;
    const char* call;
    const char* expected;
};

// Gold (1) and Stone (5) are priced 1.0, Iron (7) 0.0; Clay (11) has no entry.
const SellAmountRow SellAmountRows[] = {
    {"FifteenAtRatioOneCostsTwenty", "1, 5, 1, 15", "20"},
    {"TenCostsTen", "1, 5, 1, 10", "10"},
    {"AFractionRoundsUp", "1, 5, 1, 0.5", "10"},
    {"ABuyGoodPricedZeroIsFree", "1, 5, 7, 100", "0"},
    {"ASellGoodPricedZeroCannotBePaid", "1, 7, 5, 10", "2147483647"},
    {"AGoodWithoutEntryIsZero", "1, 11, 5, 10", "0"},
    {"AnAbsentPlayerIsZero", "9, 5, 1, 15", "0"},
};

class LogicSellAmount : public LogicMarket, public testing::WithParamInterface<SellAmountRow> {};

TEST_P(LogicSellAmount, Answers) {
    EXPECT_EQ(Eval(std::string("Logic.GetSellAmount(") + GetParam().call + ")"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, LogicSellAmount, testing::ValuesIn(SellAmountRows),
                         [](const testing::TestParamInfo<SellAmountRow>& row) { return row.param.name; });

// At equal prices 15 of good 5 cost 15 of good 1, rounded up to 20. With 15 in stock the trade
// succeeds because good 2 is counted as well.
TEST_F(LogicMarket, AnInstantTradeAddsTakesAndMovesPrices) {
    GGL::CResourceRecord& goods = Player(1).resources;
    goods.Set(1, 15.0f);
    goods.Set(2, 10.0f);
    EXPECT_EQ(Eval("Logic.DoInstantTransaction(1, 1, 5, 15)"), "1");
    EXPECT_EQ(goods.Get(5), 15.0f);
    // The cost of 20 gold takes 15 refined and the shortfall from the raw good.
    EXPECT_EQ(goods.Get(1), 0.0f);
    // 10 were held and 20 - 15 = 5 were missing, so 5 remain.
    EXPECT_EQ(goods.Get(2), 5.0f);
    // The purchase raises the price of the good bought, while the price of the good paid with
    // stays where it was.
    EXPECT_GT(Trade().GetCurrentPrice(5), 1.0f);
    EXPECT_EQ(Trade().GetCurrentPrice(1), 1.0f);
}

// The before text is a Lua chunk run ahead of the trade; an empty one does nothing.
struct RefusedRow {
    const char* name;
    const char* before;
    const char* call;
};

// The test stocks 50 of good 5, which covers the cost of 10 in the two disabled rows, so there the
// flag alone causes the refusal. TooLittleToPay would need 100.
const RefusedRow RefusedRows[] = {
    {"TooLittleToPay", "", "1, 5, 1, 100"},
    {"SellGoodPricedZero", "", "1, 7, 1, 10"},
    {"GoodWithoutEntry", "", "1, 11, 1, 10"},
    {"SellingDisabled", "Logic.DisableCanSellResource(1, 5)", "1, 5, 1, 10"},
    {"BuyingDisabled", "Logic.DisableCanBuyResource(1, 1)", "1, 5, 1, 10"},
    {"NegativeAmount", "", "1, 5, 1, -10"},
    {"AbsentPlayer", "", "9, 5, 1, 10"},
};

class LogicInstantTradeRefused : public LogicMarket, public testing::WithParamInterface<RefusedRow> {};

TEST_P(LogicInstantTradeRefused, AnswersZeroAndChangesNothing) {
    GGL::CResourceRecord& goods = Player(1).resources;
    goods.Set(5, 50.0f);
    goods.Set(7, 50.0f);
    goods.Set(11, 50.0f);
    // A copy of the stock, whereas goods refers to the live record. Comparing the two afterwards
    // shows whether a refused call took or added anything.
    const GGL::CResourceRecord before = goods;
    Run(GetParam().before);
    EXPECT_EQ(Eval(std::string("Logic.DoInstantTransaction(") + GetParam().call + ")"), "0");
    for (int good = 1; good <= 17; ++good)
        EXPECT_EQ(goods.Get(good), before.Get(good)) << good;
    EXPECT_EQ(Trade().GetCurrentPrice(1), 1.0f);
    EXPECT_EQ(Trade().GetCurrentPrice(5), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Rows, LogicInstantTradeRefused, testing::ValuesIn(RefusedRows),
                         [](const testing::TestParamInfo<RefusedRow>& row) { return row.param.name; });

// The numbers 1.5, 0.25 and 0.5 are exact in binary, so they can be compared as text. Setting a
// price for good 11, which has no entry, has no visible effect: it reads back as 0 and not as 3.
TEST_F(LogicMarket, PriceFiguresAndFlagsAreReadAndWritten) {
    Run("Logic.SetCurrentPrice(1, 5, 1.5)\n"
        "Logic.SetCurrentInflation(1, 5, 0.25)\n"
        "Logic.SetCurrentDeflation(1, 5, 0.5)\n"
        "Logic.SetCurrentPrice(1, 11, 3)\n"
        "Logic.DisableCanBuyResource(1, 5)\n");
    EXPECT_EQ(Eval("Logic.GetCurrentPrice(1, 5), Logic.GetCurrentInflation(1, 5), Logic.GetCurrentDeflation(1, 5)"),
              "1.5,0.25,0.5");
    EXPECT_EQ(Eval("Logic.GetCurrentPrice(1, 11), Logic.GetCurrentPrice(9, 5)"), "0,0");
    // Buying was switched off and selling was not, which shows that the two flags are separate.
    // The absent player 9 answers 0, just like a disabled good.
    EXPECT_EQ(Eval("Logic.CanSellResource(1, 5), Logic.CanBuyResource(1, 5), Logic.CanBuyResource(9, 1)"), "1,0,0");
    Run("Logic.EnableCanBuyResource(1, 5)");
    EXPECT_EQ(Eval("Logic.CanBuyResource(1, 5)"), "1");
    // Every player has a manager of their own, so player 2 still sees the base price after player
    // 1's was set to 1.5.
    EXPECT_EQ(Trade(2).GetCurrentPrice(5), 1.0f);
}

}  // namespace
