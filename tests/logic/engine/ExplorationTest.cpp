#include "LiveWorldSupport.h"

#include "logic/engine/EntityVectorMap.h"
#include "logic/engine/PlayerExploration.h"
#include "logic/engine/Players.h"

namespace {

using EGL::C2DArray1Bit;
using EGL::CPlayerExplorationHandler;
using EGL::CPlayerExplorationUpdate;

size_t CountSet(const C2DArray1Bit& grid) {
    size_t count = 0;
    for (uint32_t word : grid.valueArray)
        count += static_cast<size_t>(__builtin_popcount(word));
    return count;
}

class ExplorationTest : public EngineTest::LiveWorldTest {
protected:
    uint32_t Scout(int player, EGL::C2DVector position, int32_t range = 3) {
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->maxHealth = 100;
        props->exploration = range;
        return Create(AddType(std::move(props)), player, -1, position);
    }
    CPlayerExplorationHandler& Handler(int player) { return *m_world->GetPlayers()->GetExplorationHandler(player); }
    CPlayerExplorationUpdate& Update() { return m_world->GetPlayers()->GetExplorationUpdate(); }
};

TEST_F(ExplorationTest, OwnCirclesOnlyUntilSharingMakesAFullUpdate) {
    Scout(1, {1000.0f, 1000.0f});
    Scout(3, {4000.0f, 4000.0f});
    EXPECT_EQ(Handler(1).updateCounter, (1u << 26) | 1);
    Ticks(1);  // the full update of the first turn
    EXPECT_EQ(Handler(1).updateCounter, (1u << 26) | 2);
    EXPECT_EQ(Handler(1).GetCurrent().Get(10, 10), 1u);
    EXPECT_EQ(Handler(1).GetCurrent().Get(40, 40), 0u);
    EXPECT_EQ(Handler(3).GetCurrent().Get(40, 40), 1u);

    m_world->GetPlayers()->SetShareExploration(1, 3, true);
    m_world->GetPlayers()->SetShareExploration(1, 1, false);  // never for oneself
    EXPECT_EQ(Update().state, 0u);
    Ticks(1);
    EXPECT_EQ(Handler(1).GetCurrent().Get(40, 40), 1u);
    EXPECT_EQ(Handler(1).GetCurrent().Get(10, 10), 1u);
    EXPECT_EQ(Handler(3).GetCurrent().Get(10, 10), 0u);
}

TEST_F(ExplorationTest, CurrentChangesOnlyAtPublishAndSeenKeepsCells) {
    const uint32_t scout = Scout(2, {1000.0f, 1000.0f});
    Ticks(1);
    const size_t firstCells = CountSet(Handler(2).GetCurrent());
    EXPECT_GT(firstCells, 0u);
    Entity(scout).SetPosition({3000.0f, 3000.0f});
    // A cycle: states 1..6 take at least ten turns.
    uint32_t counter = Handler(2).updateCounter;
    int turns = 0;
    while (Handler(2).updateCounter == counter && turns < 20) {
        EXPECT_EQ(Handler(2).GetCurrent().Get(10, 10), 1u);
        Ticks(1);
        ++turns;
    }
    EXPECT_EQ(turns, 10);
    EXPECT_EQ(Handler(2).GetCurrent().Get(10, 10), 0u);
    EXPECT_EQ(Handler(2).GetCurrent().Get(30, 30), 1u);
    EXPECT_EQ(Handler(2).GetSeen().Get(10, 10), 1u);
    EXPECT_EQ(Handler(2).GetSeen().Get(30, 30), 1u);
}

TEST_F(ExplorationTest, RangeZeroAddsNoCircle) {
    Scout(4, {1000.0f, 1000.0f}, 0);
    Scout(4, {2000.0f, 1000.0f}, -3);
    Ticks(1);
    EXPECT_TRUE(Handler(4).circles.empty());
    EXPECT_EQ(CountSet(Handler(4).GetCurrent()), 0u);
}

TEST(ExplorationUpdate, SixHundredCirclesTakeSixDrawingTurns) {
    CPlayerExplorationHandler one(1, 64, 64);
    CPlayerExplorationHandler* handlers[9] = {nullptr, &one};
    CPlayerExplorationUpdate update;
    update.SetPlayerRange(1, 8);
    update.state = 1;
    update.Tick(handlers, nullptr);  // 1: reset
    update.Tick(handlers, nullptr);  // 2: gather (no entities)
    one.circles.assign(600, {20, 20, 1});
    update.Tick(handlers, nullptr);  // 3: budget
    EXPECT_EQ(update.budget, 101u);
    int drawingTurns = 0;
    while (update.state == 4 && drawingTurns < 10) {
        update.Tick(handlers, nullptr);
        ++drawingTurns;
    }
    EXPECT_EQ(drawingTurns, 6);
    EXPECT_EQ(update.state, 6u);
    const uint32_t counter = one.updateCounter;
    update.Tick(handlers, nullptr);
    EXPECT_EQ(one.updateCounter, counter + 1);
    EXPECT_EQ(one.GetCurrent().Get(20, 20), 1u);
    EXPECT_EQ(update.state, 1u);

    update.state = 99;  // damaged save: starts over with a full update
    update.Tick(handlers, nullptr);
    EXPECT_EQ(update.state, 0u);
    update.drawPlayer = 1000;
    update.drawOwner = 77;
    update.Tick(handlers, nullptr);
    EXPECT_EQ(update.state, 1u);
}

TEST(ExplorationUpdate, DrawCirclesCountsWhatItDrew) {
    CPlayerExplorationHandler one(1, 32, 32);
    const std::vector<EGL::CExplorationCircle> circles(5, {3, 3, 1});
    EXPECT_EQ(one.DrawCircles(circles, 0, 3), 3u);
    EXPECT_EQ(one.DrawCircles(circles, 3, 3), 2u);
    EXPECT_EQ(one.DrawCircles(circles, 5, 3), 0u);
    EXPECT_EQ(one.GetWork().Get(3, 3), 1u);
}

}  // namespace
