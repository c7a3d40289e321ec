/*
 * Checks how the map cells a player has seen or sees now are worked out, shared, displayed and
 * saved. The world tests create scouts, tick turns and read the cells through the handlers, while
 * the plain tests drive the updater by hand with a table of handlers. Circles go into a work map
 * first, and a publish carries them to the current and seen maps and raises updateCounter. The
 * updater's state decides what a tick does, so the number of ticks before a check matters. The
 * save tests compare a read handler with the written one or feed it damaged data.
 */
#include "LiveWorldSupport.h"

#include "logic/engine/EntityVectorMap.h"
#include "logic/engine/PlayerExploration.h"
#include "logic/engine/Players.h"

namespace {

using EGL::C2DArray1Bit;
using EGL::CPlayerExplorationHandler;
using EGL::CPlayerExplorationUpdate;

// Adds up the set bits word by word, so the result is a number of cells and not of words.
size_t CountSet(const C2DArray1Bit& grid) {
    size_t count = 0;
    for (uint32_t word : grid.valueArray)
        count += static_cast<size_t>(__builtin_popcount(word));
    return count;
}

class ExplorationTest : public EngineTest::LiveWorldTest {
protected:
    // Adds a new entity type for every call, so scouts of one test can differ in range. The range
    // is signed to let a test pass zero or a negative value.
    uint32_t Scout(int player, EGL::C2DVector position, int32_t range = 3) {
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->maxHealth = 100;
        props->exploration = range;
        return Create(AddType(std::move(props)), player, -1, position);
    }
    CPlayerExplorationHandler& Handler(int player) { return *m_world->GetPlayers()->GetExplorationHandler(player); }
    CPlayerExplorationUpdate& Update() { return m_world->GetPlayers()->GetExplorationUpdate(); }
};

// Positions are a hundred times the cell numbers: a scout at 1000 stands in cell 10, one at 4000
// in cell 40.
TEST_F(ExplorationTest, OwnCirclesOnlyUntilSharingMakesAFullUpdate) {
    Scout(1, {1000.0f, 1000.0f});
    Scout(3, {4000.0f, 4000.0f});
    // The counter starts at 1 in its low bits with bit 26 set, and each publish adds one.
    EXPECT_EQ(Handler(1).updateCounter, (1u << 26) | 1);
    Ticks(1);  // the full update of the first turn
    EXPECT_EQ(Handler(1).updateCounter, (1u << 26) | 2);
    EXPECT_EQ(Handler(1).GetCurrent().Get(10, 10), 1u);
    EXPECT_EQ(Handler(1).GetCurrent().Get(40, 40), 0u);
    EXPECT_EQ(Handler(3).GetCurrent().Get(40, 40), 1u);

    // Sharing works in one direction: player 1 gains the cells of player 3, but player 3 gains
    // none of player 1's, as the last check shows.
    m_world->GetPlayers()->SetShareExploration(1, 3, true);
    m_world->GetPlayers()->SetShareExploration(1, 1, false);  // never for oneself
    // State 0 is the full update, so a change of sharing takes effect within the next single tick
    // instead of after a whole cycle.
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
    // The first tick was the full update, so this move is picked up by the cycle spread over turns
    // that follows it.
    Entity(scout).SetPosition({3000.0f, 3000.0f});
    // A cycle: states 1..6 take at least ten turns.
    uint32_t counter = Handler(2).updateCounter;
    // The limit of 20 only ends the loop if no publish comes. The old cell is checked before every
    // tick, so it must stay visible up to the very turn that publishes.
    int turns = 0;
    while (Handler(2).updateCounter == counter && turns < 20) {
        EXPECT_EQ(Handler(2).GetCurrent().Get(10, 10), 1u);
        Ticks(1);
        ++turns;
    }
    // One turn each for reset, gather, budget and publish plus six for drawing make ten.
    EXPECT_EQ(turns, 10);
    EXPECT_EQ(Handler(2).GetCurrent().Get(10, 10), 0u);
    EXPECT_EQ(Handler(2).GetCurrent().Get(30, 30), 1u);
    // The cell left behind drops out of the current map but stays in the seen map, which gathers
    // cells over all publishes.
    EXPECT_EQ(Handler(2).GetSeen().Get(10, 10), 1u);
    EXPECT_EQ(Handler(2).GetSeen().Get(30, 30), 1u);
}

TEST_F(ExplorationTest, TheDisplaysViewIsTheCurrentAndTheSeenMapAndTheirCounter) {
    Scout(2, {1000.0f, 1000.0f});
    Ticks(1);
    const EGL::IPlayerExplorationView* view = m_world->GetPlayerExplorationView(2);
    // The view is the handler itself under its interface, not a separate object. Player 9 lies
    // past the last player, 8, and gets null.
    ASSERT_EQ(view, &Handler(2));
    EXPECT_EQ(m_world->GetPlayerExplorationView(9), nullptr);
    const uint32_t counter = Handler(2).updateCounter;
    // Runs to the next publish, so the view is read after a cycle spread over turns and not just
    // after the first full update.
    while (Handler(2).updateCounter == counter)
        Ticks(1);
    const EGL::SExplorationView now = view->GetExplorationView();
    EXPECT_EQ(now.updateCounter, Handler(2).updateCounter);
    // Comparing the pointers, not the contents, shows that the view refers to the handler's own
    // words. It must therefore not be used after those arrays are gone.
    EXPECT_EQ(now.visible.words, Handler(2).GetCurrent().valueArray.data());
    EXPECT_EQ(now.explored.words, Handler(2).GetSeen().valueArray.data());
    EXPECT_EQ(now.visible.sizeX, Handler(2).mapSizeX);
    EXPECT_TRUE(now.visible.Get(10, 10));
    EXPECT_TRUE(now.explored.Get(10, 10));
}

// Neither zero nor a negative range may reach the circle list; a negative one would otherwise turn
// into a huge unsigned radius.
TEST_F(ExplorationTest, RangeZeroAddsNoCircle) {
    Scout(4, {1000.0f, 1000.0f}, 0);
    Scout(4, {2000.0f, 1000.0f}, -3);
    Ticks(1);
    EXPECT_TRUE(Handler(4).circles.empty());
    EXPECT_EQ(CountSet(Handler(4).GetCurrent()), 0u);
}

TEST(ExplorationUpdate, SixHundredCirclesTakeSixDrawingTurns) {
    CPlayerExplorationHandler one(1, 64, 64);
    // The table is indexed by player number, so slot 0 stays empty and the player range 1 to 8
    // matches the nine slots.
    CPlayerExplorationHandler* handlers[9] = {nullptr, &one};
    CPlayerExplorationUpdate update;
    update.SetPlayerRange(1, 8);
    // Starting at state 1 skips the full update of state 0 and enters the cycle that is spread
    // over turns.
    update.state = 1;
    update.Tick(handlers, nullptr);  // 1: reset
    update.Tick(handlers, nullptr);  // 2: gather (no entities)
    // The circles go in after the gather turn, which has no entities to collect from, and before
    // the budget turn, which sizes the drawing turns by their number.
    one.circles.assign(600, {20, 20, 1});
    update.Tick(handlers, nullptr);  // 3: budget
    EXPECT_EQ(update.budget, 101u);
    int drawingTurns = 0;
    // At 101 circles a turn, five turns draw 505 and the sixth draws the last 95. The limit of 10
    // keeps a drawing that does not finish from looping on.
    while (update.state == 4 && drawingTurns < 10) {
        update.Tick(handlers, nullptr);
        ++drawingTurns;
    }
    EXPECT_EQ(drawingTurns, 6);
    EXPECT_EQ(update.state, 6u);
    const uint32_t counter = one.updateCounter;
    // The tick in state 6 publishes and goes back to state 1, not 0, so the next cycle is again
    // spread over turns.
    update.Tick(handlers, nullptr);
    EXPECT_EQ(one.updateCounter, counter + 1);
    EXPECT_EQ(one.GetCurrent().Get(20, 20), 1u);
    EXPECT_EQ(update.state, 1u);

    update.state = 99;  // damaged save: starts over with a full update
    update.Tick(handlers, nullptr);
    EXPECT_EQ(update.state, 0u);
    // Drawing positions far out of range must not matter to a full update, which still ends in
    // state 1.
    update.drawPlayer = 1000;
    update.drawOwner = 77;
    update.Tick(handlers, nullptr);
    EXPECT_EQ(update.state, 1u);
}

// The arguments are the list, the first index and the largest number to draw. Of five circles,
// three from index 0 gives 3, three from index 3 gives the 2 left, and index 5 is past the end and
// gives 0. Repeats count as drawn, since all five are equal here.
TEST(ExplorationUpdate, DrawCirclesCountsWhatItDrew) {
    CPlayerExplorationHandler one(1, 32, 32);
    const std::vector<EGL::CExplorationCircle> circles(5, {3, 3, 1});
    EXPECT_EQ(one.DrawCircles(circles, 0, 3), 3u);
    EXPECT_EQ(one.DrawCircles(circles, 3, 3), 2u);
    EXPECT_EQ(one.DrawCircles(circles, 5, 3), 0u);
    EXPECT_EQ(one.GetWork().Get(3, 3), 1u);
}

// Repeated circles, drawn in any budget, leave the cells of every circle drawn on its own.
TEST(ExplorationUpdate, RepeatedCirclesDrawEveryCell) {
    using Circles = std::vector<EGL::CExplorationCircle>;
    // The rows cover equal neighbours, one centre with a growing and then shrinking radius, a
    // circle that returns after another one, and centres with swapped coordinates. A shortcut for
    // repeats that compares too little would lose cells in one of them.
    const std::vector<Circles> lists = {
        {{10, 10, 3}, {10, 10, 3}, {10, 10, 3}},
        {{10, 10, 3}, {10, 10, 5}, {10, 10, 5}, {10, 10, 2}},
        {{5, 5, 1}, {5, 5, 1}, {20, 20, 4}, {20, 20, 4}, {5, 5, 1}},
        {{8, 9, 2}, {9, 8, 2}, {9, 8, 2}, {8, 9, 2}},
    };
    for (const Circles& circles : lists) {
        // The reference map fills every circle directly, with no list or budget involved.
        C2DArray1Bit expected(32, 32);
        for (const auto& c : circles)
            expected.FillCircle(static_cast<int32_t>(c.centerV), static_cast<int32_t>(c.centerW),
                                static_cast<int32_t>(c.radius));
        // Every budget from one circle to the whole list is tried, so the calls split the repeats
        // at different places. With three circles and a budget of 2, the calls start at 0 and 2.
        for (uint32_t budget = 1; budget <= circles.size(); ++budget) {
            CPlayerExplorationHandler one(1, 32, 32);
            for (uint32_t from = 0; from < circles.size(); from += budget)
                one.DrawCircles(circles, from, budget);
            EXPECT_EQ(one.GetWork().valueArray, expected.valueArray) << budget;
        }
    }
    // A draw that starts after a circle (as a read game goes on) draws its first circle even when
    // it repeats the one before.
    CPlayerExplorationHandler later(1, 32, 32);
    // The work map is still empty here, so skipping index 1 as a repeat of index 0 would leave the
    // cell clear.
    EXPECT_EQ(later.DrawCircles({{10, 10, 3}, {10, 10, 3}}, 1, 1), 1u);
    EXPECT_EQ(later.GetWork().Get(10, 10), 1u);
}

}  // namespace

#include "core/BinarySerializer.h"
#include "core/MemoryStream.h"
#include "core/TypeHandler.h"
#include "core/VectorListHandler.h"

namespace {

// Writes `from` by its class's table and reads it into `into`.
bool RoundTrip(QN::IObject& from, QN::IObject& into, uint32_t references) {
    std::unique_ptr<QN::CBinarySerializer> serializer(
        QN::CBinarySerializer::Create(QN::IBinarySerializer::SelfDescribing, references));
    QN::CMemoryStream stream;
    serializer->Serialize(&stream, &from);
    // Writing leaves the position at the end, so it has to go back to the start before the read.
    stream.SetPosition(0);
    return serializer->Deserialize(&stream, &into);
}

// The parameter is the way the serializer writes references, so each test runs once for every mode
// listed at the instantiation.
class ExplorationSaveTest : public ::testing::TestWithParam<uint32_t> {};

// Saves handlers and updater in the middle of drawing, then runs the originals and the read copies
// side by side and expects equal maps.
TEST_P(ExplorationSaveTest, ReadMidCycleGoesOnAsTheHandlersSaved) {
    CPlayerExplorationHandler one(1, 64, 64);
    CPlayerExplorationHandler two(2, 64, 64);
    one.SetShareExploration(2, true);
    // This publish raises the counter from 1 to 2 before the cycle begins.
    one.DrawCircles({{5, 5, 3}}, 0, 1);
    one.Publish();  // something seen before
    CPlayerExplorationHandler* handlers[9] = {nullptr, &one, &two};
    CPlayerExplorationUpdate update;
    update.SetPlayerRange(1, 8);
    update.state = 1;
    update.Tick(handlers, nullptr);  // reset
    update.Tick(handlers, nullptr);  // gather (no entities)
    // The centres stay inside the 64 by 64 map, for instance 2 * 39 % 64 = 14, and the radii
    // include 0. The two lists differ, so mixing up the players would show in the maps.
    for (uint32_t i = 0; i < 40; ++i) {
        one.circles.push_back({i, 2 * i % 64, i % 5});
        two.circles.push_back({63 - i, i, i % 3});
    }
    update.Tick(handlers, nullptr);  // budget
    update.Tick(handlers, nullptr);  // the first drawing turn
    // Still being in state 4 proves that drawing is unfinished, which makes this a save in
    // mid-cycle.
    ASSERT_EQ(update.state, 4u);

    CPlayerExplorationHandler oneRead;
    CPlayerExplorationHandler twoRead;
    CPlayerExplorationUpdate updateRead;
    ASSERT_TRUE(RoundTrip(one, oneRead, GetParam()));
    ASSERT_TRUE(RoundTrip(two, twoRead, GetParam()));
    ASSERT_TRUE(RoundTrip(update, updateRead, GetParam()));
    EXPECT_TRUE(oneRead.AfterLoad());
    EXPECT_TRUE(twoRead.AfterLoad());
    // Tick takes the handlers as an argument, so the read updater is given a table of its own with
    // the read handlers.
    CPlayerExplorationHandler* read[9] = {nullptr, &oneRead, &twoRead};

    // Eight turns finish the drawing and publish, which takes the counter from 2 to 3.
    for (int turn = 0; turn < 8; ++turn) {
        update.Tick(handlers, nullptr);
        updateRead.Tick(read, nullptr);
    }
    ASSERT_EQ(one.updateCounter, (1u << 26) | 3);  // this cycle has published
    const std::pair<CPlayerExplorationHandler*, CPlayerExplorationHandler*> pairs[] = {{&one, &oneRead},
                                                                                         {&two, &twoRead}};
    for (const auto& [straight, loaded] : pairs) {
        EXPECT_EQ(loaded->updateCounter, straight->updateCounter);
        EXPECT_EQ(loaded->shareMask, straight->shareMask);
        EXPECT_EQ(loaded->GetCurrent().valueArray, straight->GetCurrent().valueArray);
        EXPECT_EQ(loaded->GetSeen().valueArray, straight->GetSeen().valueArray);
        EXPECT_EQ(loaded->GetWork().valueArray, straight->GetWork().valueArray);
    }
    EXPECT_EQ(oneRead.GetSeen().Get(5, 5), 1u);
    EXPECT_GT(CountSet(oneRead.GetCurrent()), CountSet(twoRead.GetCurrent()));  // two's circles too
}

INSTANTIATE_TEST_SUITE_P(References, ExplorationSaveTest,
                         ::testing::Values(QN::IBinarySerializer::ReferenceInline,
                                           QN::IBinarySerializer::ReferenceCopies));

// A handler as a damaged save describes it.
struct CSavedHandler : QN::IObject {
    // Claims the identifier of the real handler, so that the reader accepts the data as one.
    uint32_t GetClassIdentifier() const override { return CPlayerExplorationHandler::ClassId; }
    uint32_t playerId = 1;
    uint32_t sizeX = 16;
    uint32_t sizeY = 16;
    // Not owned: the test keeps the map alive while it writes.
    QN::IObject* work = nullptr;
    C2DArray1Bit current{16, 16};
    C2DArray1Bit seen{16, 16};
    // The pointer fields need an object pointer to read from. These two point into this same
    // object, so it must not be copied or moved.
    QN::IObject* currentSlot = &current;
    QN::IObject* seenSlot = &seen;
    std::vector<EGL::CExplorationCircle> circles;

    // The field names are what ties the data to the real handler, while the offsets are those of
    // this struct. The tables are static because the outer one keeps a pointer to the inner one.
    static const QN::CFieldInfo* Table() {
        using QN::CFieldInfo;
        // Only the radius is written, so the centre of a read circle keeps its default.
        static const CFieldInfo circle[] = {
            CFieldInfo::Member("Radius", QN_FIELD_OFFSET(EGL::CExplorationCircle, radius), 4, &QN::UIntFieldHandler),
            CFieldInfo::End(),
        };
        static const CFieldInfo table[] = {
            CFieldInfo::Member("PlayerID", QN_FIELD_OFFSET(CSavedHandler, playerId), 4, &QN::UIntFieldHandler),
            CFieldInfo::Member("ExplorationMapSizeX", QN_FIELD_OFFSET(CSavedHandler, sizeX), 4, &QN::UIntFieldHandler),
            CFieldInfo::Member("ExplorationMapSizeY", QN_FIELD_OFFSET(CSavedHandler, sizeY), 4, &QN::UIntFieldHandler),
            CFieldInfo::Pointer("ExplorationMapWork", QN_FIELD_OFFSET(CSavedHandler, work)),
            CFieldInfo::Pointer("ExplorationMapCurrent", QN_FIELD_OFFSET(CSavedHandler, currentSlot)),
            CFieldInfo::Pointer("ExplorationMapSeen", QN_FIELD_OFFSET(CSavedHandler, seenSlot)),
            CFieldInfo::Embedded("ExplorationCircle", QN_FIELD_OFFSET(CSavedHandler, circles),
                                 sizeof(EGL::CExplorationCircle), circle,
                                 QN::GetVectorListHandler<EGL::CExplorationCircle>()),
            CFieldInfo::End(),
        };
        return table;
    }
};

TEST(ExplorationSave, DamagedHandlersAreReportedAndStayUsable) {
    enum Map { Fitting, Small, Foreign, Null };
    // Each row but the first damages one thing. whole is the expected result of AfterLoad, and
    // sizeAfter the side of the maps afterwards, where 0 means a handler left without cells.
    const struct {
        const char* name;
        uint32_t player;
        uint32_t size;
        Map work;
        uint32_t radius;
        bool whole;
        uint32_t sizeAfter;
    } rows[] = {
        {"whole", 3, 16, Fitting, 4, true, 16},
        {"map of another size", 3, 16, Small, 4, false, 16},
        {"map of another class", 3, 16, Foreign, 4, false, 16},
        {"no map", 3, 16, Null, 4, false, 16},
        {"circle too large", 3, 16, Fitting, 2000000, false, 16},
        {"player 9", 9, 16, Fitting, 4, false, 16},
        {"map too large", 3, 100000, Fitting, 4, false, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CSavedHandler saved;
        saved.playerId = row.player;
        saved.sizeX = saved.sizeY = row.size;
        // Owns the work map for one row; for the Null row it stays empty and a null pointer is
        // written.
        std::unique_ptr<QN::IObject> work;
        if (row.work == Fitting)
            work = std::make_unique<C2DArray1Bit>(16, 16);
        else if (row.work == Small)
            work = std::make_unique<C2DArray1Bit>(8, 8);
        else if (row.work == Foreign)
            work = std::make_unique<EGL::C2DArray4Bit>();
        saved.work = work.get();
        saved.circles.push_back({0, 0, row.radius});

        std::unique_ptr<QN::CBinarySerializer> serializer(QN::CBinarySerializer::Create(
            QN::IBinarySerializer::SelfDescribing, QN::IBinarySerializer::ReferenceCopies));
        QN::CMemoryStream stream;
        serializer->SerializeStruct(&stream, &saved, CSavedHandler::Table(), CPlayerExplorationHandler::ClassId);
        stream.SetPosition(0);
        CPlayerExplorationHandler read;
        // The read itself succeeds for damaged rows too; it is AfterLoad that reports the damage.
        ASSERT_TRUE(serializer->Deserialize(&stream, &read));
        EXPECT_EQ(read.AfterLoad(), row.whole);
        EXPECT_EQ(read.GetWork().sizeX, row.sizeAfter);
        EXPECT_EQ(read.GetCurrent().sizeX, row.sizeAfter);
        // The 1000 merely separates the two radii in the rows, 4 and 2000000. A circle that is too
        // large is dropped, while the row without cells keeps its circle but has nowhere to draw
        // it.
        const bool drawn = row.radius < 1000 && row.sizeAfter > 0;
        EXPECT_EQ(read.circles.size(), row.radius < 1000 ? 1u : 0u);
        // Drawing and publishing must work after every kind of damage, even with maps of size 0,
        // where the cell then reads as 0.
        read.DrawCircles(read.circles, 0, 10);
        read.Publish();
        EXPECT_EQ(read.GetSeen().Get(0, 0), drawn ? 1u : 0u);
    }
}

}  // namespace
