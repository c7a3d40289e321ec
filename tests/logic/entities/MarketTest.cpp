/*
 * Tests trading at a market and the work amounts that drive it. An order event is paid at once
 * from player 1's resources and becomes the market's running transaction; each 0x17007 event adds
 * work, and when the total is reached the bought goods arrive, prices move and notices go out. The
 * tests read the transaction from the behavior and compare it with the player's resources. Others
 * check the choice of work amount, its reading from XML, and saving and loading a transaction in
 * progress.
 */
#include "EntitiesTestSupport.h"
#include "WorkBuildingWorld.h"

#include "core/BinarySerializer.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/entities/MarketBehavior.h"
#include "logic/entities/ServiceBuildingBehaviorProps.h"
#include "logic/game/TradeManager.h"
#include "logic/interfaces/EventValue.h"

#include <set>

namespace EntitiesTest {

namespace {

using GGL::CServiceBuildingBehaviorProperties;

// Resource numbers as used in the player's stock and in orders; they appear again in the expected
// trigger text.
constexpr int32_t Gold = 1;
constexpr int32_t Stone = 5;
constexpr int32_t Iron = 7;

// One row: pairs of technology and work amount, the technologies taken as researched, and the
// amount that must result.
struct WorkCase {
    const char* name;
    std::vector<std::pair<uint32_t, float>> records;
    std::set<uint32_t> researched;
    float expected;
};

class WorkAmount : public testing::TestWithParam<WorkCase> {};

// The base is 1, so a researched 0.5 cannot lower it, and an unresearched 5 does not count.
TEST_P(WorkAmount, IsTheGreatestOfTheBaseAndTheResearchedAmounts) {
    const WorkCase& row = GetParam();
    CServiceBuildingBehaviorProperties props;
    props.initialWorkAmount = 1.0f;
    for (const auto& [technology, amount] : row.records)
        props.work.push_back({technology, amount});
    // Research is supplied as a function, so these rows need neither a player nor a game.
    const float amount =
        props.GetWorkAmountWith([&](uint32_t technology) { return row.researched.count(technology) != 0; });
    EXPECT_EQ(amount, row.expected) << row.name;
}

// The same two records in both orders must give 3, which rules out taking simply the first or the
// last researched one.
INSTANTIATE_TEST_SUITE_P(Rows, WorkAmount,
                         testing::Values(WorkCase{"no records", {}, {}, 1.0f},
                                         WorkCase{"rising order", {{1, 2.0f}, {2, 3.0f}}, {1, 2}, 3.0f},
                                         WorkCase{"falling order", {{2, 3.0f}, {1, 2.0f}}, {1, 2}, 3.0f},
                                         WorkCase{"below the base", {{1, 0.5f}}, {1}, 1.0f},
                                         WorkCase{"not researched", {{1, 5.0f}}, {}, 1.0f}));

// An empty Work element still makes a record, with technology 0 and amount 1; it is not skipped,
// so the second element stays at index 1.
TEST(WorkAmountXml, ReadsRecordsInFileOrderWithTheirDefault) {
    CServiceBuildingBehaviorProperties props;
    ASSERT_TRUE(ReadXml("<root><InitialWorkAmount>2.5</InitialWorkAmount><Work/><Work><WorkAmount>4</WorkAmount>"
                        "</Work></root>",
                        props));
    EXPECT_EQ(props.initialWorkAmount, 2.5f);
    ASSERT_EQ(props.work.size(), 2u);
    EXPECT_EQ(props.work[0].workAmount, 1.0f);
    EXPECT_EQ(props.work[0].technology, 0u);
    EXPECT_EQ(props.work[1].workAmount, 4.0f);
    // A player that is not in any game researched nothing.
    EXPECT_EQ(props.GetWorkAmount(1), 2.5f);
}

// A market of player 1 working 30 per step; stone costs 2, iron 1, each
// with work 1 per unit.
class Market : public WorkBuildingWorld {
protected:
    void SetUp() override {
        WorkBuildingWorld::SetUp();
        auto props = std::make_unique<CServiceBuildingBehaviorProperties>();
        props->behaviorClass = GGL::CMarketBehavior::ClassId;
        // With no technology records, the base alone sets the 30 units of work done per step.
        props->initialWorkAmount = 30.0f;
        m_type = AddType("PB_Market", std::move(props));
        // The first number after the resource is its starting price: 1 for gold and iron, 2 for
        // stone.
        SetTradeResource(Gold, 1.0f, 0.5f, 2.0f, 0.1f, 0.1f, 1.0f);
        SetTradeResource(Stone, 2.0f, 1.0f, 4.0f, 0.1f, 0.1f, 1.0f);
        SetTradeResource(Iron, 1.0f, 0.5f, 2.0f, 0.1f, 0.1f, 1.0f);
        m_market = Create(m_type, {1000.0f, 1000.0f});
        ASSERT_NE(m_market, 0u);
    }
    // The cast is unchecked and holds only because the market's type carries CMarketBehavior at
    // index 0.
    GGL::CMarketBehavior& Behavior() {
        return *static_cast<GGL::CMarketBehavior*>(EGL::GetEntityByID(m_market)->GetBehavior(0));
    }
    // The amount counts the goods bought; the market works out how much of the sold resource that
    // costs.
    void Order(int32_t sell, int32_t buy, float amount) {
        GGL::CEventTransaction order(0x1700A, static_cast<uint32_t>(sell), static_cast<uint32_t>(buy), amount);
        EGL::GetEntityByID(m_market)->DispatchEvent(order);
    }
    // Gives the share of work done, from 0 to 1; a market without a transaction answers 1.
    float Progress() {
        EGL::CEventGetValueFloat query(0x17009);
        EGL::GetEntityByID(m_market)->DispatchEvent(query);
        return query.GetValue();
    }
    uint32_t m_type = 0;
    uint32_t m_market = 0;
};

TEST_F(Market, OrderIsPaidAtOnceAndStepsCompleteItExactlyAtTheTotal) {
    Player(1).resources.Set(Iron, 200.0f);
    EXPECT_EQ(Progress(), 1.0f);
    // 40 stone at 2 over 1: the price is ceil(40 x 2 x 0.1) x 10 = 80 iron; work 80 + 40 = 120.
    Order(Iron, Stone, 40.0f);
    EXPECT_EQ(Behavior().GetTransaction().sellAmount, 80.0f);
    EXPECT_EQ(Player(1).resources.Get(Iron), 120.0f);
    EXPECT_EQ(Behavior().GetTransaction().GetTotalWork(), 120.0f);
    // Three steps of 30 make 90 of 120, so progress is 0.75 and no stone arrives early, not even
    // in part.
    for (int step = 1; step <= 3; ++step) {
        Send(m_market, 0x17007);
        EXPECT_EQ(Player(1).resources.Get(Stone), 0.0f) << step;
    }
    EXPECT_EQ(Progress(), 0.75f);
    EXPECT_TRUE(m_posted.lines.empty());
    // The fourth step reaches exactly 120 and delivers all 40 stone together.
    Send(m_market, 0x17007);
    EXPECT_EQ(Behavior().GetTransaction().progress, 120.0f);
    EXPECT_EQ(Player(1).resources.Get(Stone), 40.0f);
    // The trade moves both prices away from their start: stone, which was bought, rises above 2,
    // and iron, which was sold, falls below 1.
    EXPECT_GT(Player(1).GetTradeManager()->GetCurrentPrice(Stone), 2.0f);
    EXPECT_LT(Player(1).GetTradeManager()->GetCurrentPrice(Iron), 1.0f);
    ASSERT_FALSE(m_triggers.lines.empty());
    // After the event number and the market come the sold resource with its amount, then the
    // bought one: 80 of 7 for 40 of 5.
    EXPECT_EQ(m_triggers.lines.back(), "1C005 " + std::to_string(m_market) + " 7 80 5 40");
    EXPECT_EQ(Calls(), "traded " + std::to_string(m_market) + ",0;");
    EXPECT_EQ(m_posted.lines, std::vector<std::string>{"1300C " + std::to_string(m_market)});
    // Complete: later steps and the cancel change nothing, and nothing is told twice.
    Send(m_market, 0x17007);
    Send(m_market, 0x1700B);
    EXPECT_EQ(Player(1).resources.Get(Stone), 40.0f);
    EXPECT_EQ(Player(1).resources.Get(Iron), 120.0f);
    EXPECT_EQ(m_posted.lines.size(), 1u);
    // A playerId of 0 means that no transaction is running.
    EXPECT_EQ(Behavior().GetTransaction().playerId, 0);
    EXPECT_EQ(Progress(), 1.0f);
}

// Ten stone cost ceil(10 x 2 x 0.1) x 10 = 20 iron. The first order leaves 10 of the 30, so the
// second cannot be paid; it must be refused before it touches the stock or the running
// transaction.
TEST_F(Market, UnpaidOrderIsRefusedAndTheRunningOneStays) {
    Player(1).resources.Set(Iron, 30.0f);
    Order(Iron, Stone, 10.0f);  // 20 iron
    EXPECT_EQ(Player(1).resources.Get(Iron), 10.0f);
    Order(Iron, Stone, 10.0f);  // 20 more: cannot pay
    EXPECT_EQ(Player(1).resources.Get(Iron), 10.0f);
    EXPECT_EQ(Behavior().GetTransaction().sellAmount, 20.0f);
    EXPECT_EQ(Behavior().GetTransaction().playerId, 1);
}

// The iron goes from 200 to 120 with the first order and to 100 with the second. The new order
// starts at progress 0, so the 30 already worked are lost with the first payment; the cancel then
// returns only the 20 of the open order.
TEST_F(Market, NewOrderDropsTheRunningOneAndCancelRefundsTheOpenOne) {
    Player(1).resources.Set(Iron, 200.0f);
    Order(Iron, Stone, 40.0f);  // 80 iron, work 120
    Send(m_market, 0x17007);
    Order(Iron, Stone, 10.0f);  // 20 iron; the first 80 are not given back
    EXPECT_EQ(Player(1).resources.Get(Iron), 100.0f);
    EXPECT_EQ(Behavior().GetTransaction().progress, 0.0f);
    Send(m_market, 0x1700B);
    EXPECT_EQ(Player(1).resources.Get(Iron), 120.0f);
    EXPECT_EQ(Behavior().GetTransaction().playerId, 0);
    // With nothing open, a second cancel must not pay the 20 back again.
    Send(m_market, 0x1700B);
    EXPECT_EQ(Player(1).resources.Get(Iron), 120.0f);
    EXPECT_EQ(Player(1).resources.Get(Stone), 0.0f);
}

}  // namespace

}  // namespace EntitiesTest

namespace EntitiesTest {

namespace {

// The stream is written after one step, at 30 of 120, so the values read back differ from those of
// an empty transaction. The target is a bare behavior attached to no entity, so its entity ID can
// come only from the stream.
TEST_F(Market, RunningTransactionComesBackFromTheBinaryStream) {
    Player(1).resources.Set(Iron, 200.0f);
    Order(Iron, Stone, 40.0f);
    Send(m_market, 0x17007);
    QN::CMemoryStream stream;
    QN::TReleasePtr<QN::CBinarySerializer> writer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceInline));
    writer->Serialize(&stream, &Behavior());
    // Writing leaves the position behind the data, so it has to return to the start before
    // reading.
    stream.SetPosition(0);
    GGL::CMarketBehavior loaded;
    ASSERT_TRUE(writer->Deserialize(&stream, &loaded));
    const GGL::CTransaction& back = loaded.GetTransaction();
    EXPECT_EQ(back.playerId, 1);
    EXPECT_EQ(back.sellResourceType, Iron);
    EXPECT_EQ(back.buyResourceType, Stone);
    EXPECT_EQ(back.buyAmount, 40.0f);
    EXPECT_EQ(back.sellAmount, 80.0f);
    EXPECT_EQ(back.progress, 30.0f);
    EXPECT_EQ(loaded.GetEntityID(), m_market);
}

}  // namespace

}  // namespace EntitiesTest
