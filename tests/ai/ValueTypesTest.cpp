/*
 * Checks cell conversions, vectors, states, timers, deployments and the time line. The clock is
 * the current turn of a small world, so a test sets the turn before it sets or asks a state or
 * timer. Save blocks make a round trip through one stream: the object writes to Writer(), then
 * Reader() closes the chunk, rewinds and hands out a formatter from which the block is loaded. The
 * time line is one shared object that calls Lua functions by name, so its fixture installs the
 * script state and clears the entries before and after a test.
 */
#include "ai/Deployment.h"
#include "ai/LogicQueries.h"
#include "ai/SaveTags.h"
#include "ai/State.h"
#include "ai/TimeLine.h"
#include "ai/Timer.h"
#include "ai/Vector.h"
#include "ai/script/ScriptTable.h"
#include "core/Formatter.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "logic/engine/GameLogic.h"
#include "logic/world/AsciiWorld.h"
#include "script/LuaCompat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The computer players' small value types: cells, vectors, state records,
// timers, deployments and the time line, with their save blocks.
namespace {

using FormatterPtr = QN::TReleasePtr<QN::IFormatter>;

// A formatter writing into the stream; Reader() reads back what was written.
class CBlockStream {
public:
    CBlockStream() : m_writer(QN::CBinaryFormatter::CreateForID(&m_stream, QN::IFormatter::BinaryFormatterId)) {
        m_writer->BeginChunk();
    }
    QN::IFormatter& Writer() { return *m_writer; }
    // Call it once, after the last write: it ends the chunk begun in the constructor and rewinds,
    // since writing has left the position behind the data.
    QN::IFormatter& Reader() {
        m_writer->EndChunk();
        m_stream.SetPosition(0);
        m_reader.reset(QN::IFormatter::CreateFromStream(&m_stream));
        return *m_reader;
    }
    // Says something only after a load: true when loading took exactly the bytes that saving
    // wrote. Right after a write the position is at the end as well.
    bool AtEnd() const { return m_stream.GetPosition() == m_stream.GetSize(); }

private:
    // Comes before the formatters because the constructor hands its address to the writer; members
    // are destroyed in reverse order, so it also outlives both.
    QN::CMemoryStream m_stream;
    FormatterPtr m_writer;
    FormatterPtr m_reader;
};

// A 32 x 32 world: open ground with a wall across x = 16 and one blocked cell.
std::vector<std::string> SmallRows() {
    std::vector<std::string> rows(31, "#" + std::string(15, '.') + "#" + std::string(13, '.') + "#");
    rows.front() = std::string(31, '#');
    rows.back() = std::string(31, '#');
    rows[5][5] = '#';
    return rows;
}

class AIValues : public testing::Test {
protected:
    void SetTime(uint32_t turn) { world.Engine().GetGameTime().currentTurn = turn; }

    LogicTest::CAsciiWorld world{SmallRows()};
};

TEST(AIGrid, WorldAndCellConversions) {
    struct Row {
        float world;
        float cell;
    };
    // A cell is 100 units wide around its centre, and halves go up, as floor(x / 100 + 0.5) does:
    // 149.9 gives 1, 150 gives 2, -50 gives 0 and -50.1 gives -1.
    const Row toCell[] = {{149.9f, 1.0f}, {150.0f, 2.0f}, {0.0f, 0.0f}, {49.9f, 0.0f}, {-50.0f, 0.0f}, {-50.1f, -1.0f}};
    for (const Row& row : toCell)
        EXPECT_EQ(GAI::WorldToGrid(row.world), row.cell) << row.world;
    // The way back drops the fraction towards zero, then multiplies by 100: 2.7 gives 200 and -1.5
    // gives -100.
    const Row toWorld[] = {{200.0f, 2.7f}, {100.0f, 1.0f}, {0.0f, 0.9f}, {-100.0f, -1.5f}};
    for (const Row& row : toWorld)
        EXPECT_EQ(GAI::GridToWorld(row.cell), row.world) << row.cell;
}

TEST(AIGrid, ResourceSlotsNameTheirGoods) {
    const int32_t goods[] = {1, 9, 3, 7, 5, 11, 13, -1, -1};
    const int32_t slots[] = {0, 1, 2, 3, 4, 5, 6, 7, -1};
    for (size_t i = 0; i < std::size(slots); ++i)
        EXPECT_EQ(GAI::GetGoodOfResourceSlot(slots[i]), goods[i]) << slots[i];
}

TEST(AIVector, NormalisesOnlyVectorsWithALength) {
    GAI::CVector zero{0.0f, 0.0f};
    GAI::NormalizeVector(zero);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.y, 0.0f);
    // Not zero, but too short to scale: it comes back as it was, not as (1, 0).
    GAI::CVector tiny{1.0e-7f, 0.0f};
    GAI::NormalizeVector(tiny);
    EXPECT_EQ(tiny.x, 1.0e-7f);
    GAI::CVector v{3.0f, -4.0f};
    GAI::NormalizeVector(v);
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, -0.8f);
    EXPECT_FLOAT_EQ(GAI::Length(GAI::Difference({4.0f, 6.0f}, {1.0f, 2.0f})), 5.0f);
}

// With one id for three kinds of block, the id cannot tell a loader which kind it has; the order
// of reading must match the order of writing.
TEST(AIVector, VectorBlocksShareTheTimerAndStateId) {
    EXPECT_EQ(GAI::VectorTag.id, 0xEFC835AEu);
    EXPECT_EQ(GAI::TimerTag.id, GAI::VectorTag.id);
    EXPECT_EQ(GAI::StateTag.id, GAI::VectorTag.id);
    CBlockStream blocks;
    GAI::WriteVector(blocks.Writer(), {1.5f, -2.25f});
    QN::IFormatter& reader = blocks.Reader();
    const GAI::CVector read = GAI::ReadVector(reader);
    EXPECT_EQ(read.x, 1.5f);
    EXPECT_EQ(read.y, -2.25f);
    EXPECT_TRUE(blocks.AtEnd());
}

TEST_F(AIValues, GameTimeIsTurnsOfATenthSecond) {
    SetTime(1234);
    EXPECT_FLOAT_EQ(GAI::GetGameTime(), 123.4f);
}

TEST_F(AIValues, AStateSetForADurationIsUpOnlyAfterIt) {
    SetTime(1000);
    GAI::CState state;
    EXPECT_TRUE(state.IsTimeUp());
    EXPECT_EQ(state.SetFor(11, 15.0f), 11);
    EXPECT_EQ(state.GetEntered(), 100.0f);
    // Entered at 100.0 for 15 seconds: 115.0 is still within the wait, as the bound itself does
    // not count, and 115.1 is past it.
    SetTime(1150);
    EXPECT_FALSE(state.IsTimeUp());
    SetTime(1151);
    EXPECT_TRUE(state.IsTimeUp());
    // Without a duration the entry time goes to 0 and the duration to -1, which counts as up at
    // once.
    EXPECT_EQ(state.Set(3), 3);
    EXPECT_EQ(state.GetEntered(), 0.0f);
    EXPECT_EQ(state.GetDuration(), -1.0f);
    EXPECT_TRUE(state.IsTimeUp());
    state.Reset();
    EXPECT_EQ(state.Get(), 0);
}

TEST_F(AIValues, ALoadedStateKeepsItsRemainingWait) {
    SetTime(1000);
    GAI::CState state;
    state.SetFor(11, 15.0f);
    CBlockStream blocks;
    state.Save(blocks.Writer());
    GAI::CState loaded(99);
    loaded.Load(blocks.Reader());
    EXPECT_TRUE(blocks.AtEnd());
    EXPECT_EQ(loaded.Get(), 11);
    EXPECT_EQ(loaded.GetEntered(), 100.0f);
    EXPECT_EQ(loaded.GetDuration(), 15.0f);
    // The entry time was saved as it stood, so the loaded wait ends at the same turn as the saved
    // one.
    SetTime(1150);
    EXPECT_FALSE(loaded.IsTimeUp());
    SetTime(1151);
    EXPECT_TRUE(loaded.IsTimeUp());
}

TEST_F(AIValues, ATimerIsDueAtItsFirstTestThenAfterItsInterval) {
    GAI::CTimer timer(3.0f);
    // Times 1, 2, 4 and 5.5 with an interval of 3: due at the first test, not 1 second later, due
    // again 3 seconds after 1, not 1.5 after 4. A yes also notes the time, from which the next
    // wait runs.
    const uint32_t turns[] = {10, 20, 40, 55};
    const bool due[] = {true, false, true, false};
    for (size_t i = 0; i < std::size(turns); ++i) {
        SetTime(turns[i]);
        EXPECT_EQ(timer.IsDue(), due[i]) << turns[i];
    }
    EXPECT_EQ(timer.GetLastTime(), 4.0f);

    // Due at game time 0 leaves the last time at 0: due again at the next test.
    GAI::CTimer early(3.0f);
    SetTime(0);
    EXPECT_TRUE(early.IsDue());
    SetTime(1);
    EXPECT_TRUE(early.IsDue());

    CBlockStream blocks;
    timer.Save(blocks.Writer());
    GAI::CTimer loaded;
    loaded.Load(blocks.Reader());
    EXPECT_EQ(loaded.GetLastTime(), 4.0f);
    EXPECT_EQ(loaded.GetInterval(), 3.0f);
}

TEST_F(AIValues, ADeploymentInSnapModeMovesToAFreeCell) {
    ASSERT_FALSE(GAI::IsCellFree(5.0f, 5.0f));
    GAI::CDeployment kept(GAI::CDeployment::ModeAsGiven);
    kept.SetPosition({5.0f, 5.0f});
    EXPECT_EQ(kept.GetPosition().x, 5.0f);
    EXPECT_EQ(kept.GetPosition().y, 5.0f);

    GAI::CDeployment snapped(GAI::CDeployment::ModeSnap);
    snapped.SetPosition({5.0f, 5.0f});
    const GAI::CVector at = snapped.GetPosition();
    EXPECT_TRUE(GAI::IsCellFree(at.x, at.y));
    EXPECT_LE(std::abs(at.x - 5.0f) + std::abs(at.y - 5.0f), 2.0f);

    // Off the map: clamped in first.
    snapped.SetPosition({-40.0f, 500.0f});
    EXPECT_TRUE(GAI::IsCellFree(snapped.GetPosition().x, snapped.GetPosition().y));

    snapped.SetDirection({0.0f, -2.0f});
    EXPECT_EQ(snapped.GetDirection().x, 0.0f);
    EXPECT_EQ(snapped.GetDirection().y, -1.0f);
    GAI::CDeployment copy(GAI::CDeployment::ModeAsGiven);
    EXPECT_EQ(copy.GetDirection().x, 1.0f);
    copy.Assign(snapped);
    EXPECT_EQ(copy.GetPosition().x, snapped.GetPosition().x);
    EXPECT_EQ(copy.GetDirection().y, -1.0f);

    CBlockStream blocks;
    snapped.Save(blocks.Writer());
    // Built in the other mode, so the mode checked below can only come from the block.
    GAI::CDeployment loaded(GAI::CDeployment::ModeAsGiven);
    loaded.Load(blocks.Reader());
    EXPECT_TRUE(blocks.AtEnd());
    EXPECT_EQ(loaded.GetMode(), GAI::CDeployment::ModeSnap);
    EXPECT_EQ(loaded.GetPosition().y, snapped.GetPosition().y);
    EXPECT_EQ(loaded.GetDirection().y, -1.0f);
}

class AITimeLine : public AIValues {
protected:
    void SetUp() override {
        // Each function adds its own letter to calls, which so holds the calls made and their
        // order.
        ASSERT_EQ(lua_dostring(world.Script(), "calls = ''\n"
                                               "function F() calls = calls .. 'F' end\n"
                                               "function G() calls = calls .. 'G' end\n"
                                               "function Upper() calls = calls .. 'B' end\n"
                                               "function Lower() calls = calls .. 'a' end\n"),
                  0);
        GAI::SetScriptState(world.Script());
        GAI::GetTimeLine().Clear();
    }
    // The Lua state dies with the world after the test, so the shared time line must not keep
    // using it.
    void TearDown() override {
        GAI::GetTimeLine().Clear();
        GAI::SetScriptState(nullptr);
    }
    std::string Calls() {
        lua_getglobal(world.Script(), "calls");
        std::string text = lua_tostring(world.Script(), -1);
        lua_pop(world.Script(), 1);
        return text;
    }
};

TEST_F(AITimeLine, CallsTheEntriesOfExactlyThatTimeEachTime) {
    GAI::CTimeLine& line = GAI::GetTimeLine();
    line.AddEvent("a", 10.0f, "F");
    line.AddEvent("b", 10.5f, "G");
    line.Update(10.0f);
    EXPECT_EQ(Calls(), "F");
    line.Update(10.0f);
    EXPECT_EQ(Calls(), "FF");
    line.Update(10.25f);
    EXPECT_EQ(Calls(), "FF");
    // The same name replaces its entry.
    line.AddEvent("a", 10.5f, "F");
    line.Update(10.5f);
    EXPECT_EQ(Calls(), "FFFG");
    EXPECT_EQ(line.GetEntries().size(), 2u);
}

// A function of the time line that updates it again is refused: with n
// entries of one time, each level called all n anew (n^200 calls in a game).
TEST_F(AITimeLine, AnUpdateFromAFunctionOfTheTimeLineCallsNothing) {
    GAI::RegisterScriptFunctions(world.Script());
    // The depth limit ends the recursion after three levels if nested updates were let through;
    // the test then fails on the count instead of running on.
    ASSERT_EQ(lua_dostring(world.Script(), "depth = 0\n"
                                           "function Again()\n"
                                           "  calls = calls .. 'A'\n"
                                           "  if depth < 3 then\n"
                                           "    depth = depth + 1\n"
                                           "    AI.TimeLine_Update(7)\n"
                                           "    depth = depth - 1\n"
                                           "  end\n"
                                           "end\n"),
              0);
    GAI::CTimeLine& line = GAI::GetTimeLine();
    line.AddEvent("a", 7.0f, "Again");
    line.AddEvent("b", 7.0f, "Again");
    EXPECT_TRUE(line.Update(7.0f));
    EXPECT_EQ(Calls(), "AA");
    EXPECT_TRUE(line.Update(7.0f)) << "the refusal ends with the update";
    EXPECT_EQ(Calls(), "AAAA");
}

TEST_F(AITimeLine, VisitsNamesInByteOrderAndRoundTrips) {
    GAI::CTimeLine& line = GAI::GetTimeLine();
    // 'a' is added first but 'B' is the smaller byte, 66 against 97, so Upper runs first.
    line.AddEvent("a", 3.0f, "Lower");
    line.AddEvent("B", 3.0f, "Upper");
    line.Update(3.0f);
    EXPECT_EQ(Calls(), "Ba");

    CBlockStream blocks;
    line.Save(blocks.Writer());
    line.Clear();
    // Loading replaces the entries: this one must be gone, leaving the two saved.
    line.AddEvent("left over", 1.0f, "F");
    line.Load(blocks.Reader());
    EXPECT_TRUE(blocks.AtEnd());
    ASSERT_EQ(line.GetEntries().size(), 2u);
    EXPECT_EQ(line.GetEntries().begin()->first, "B");
    EXPECT_EQ(line.GetEntries().at("a").function, "Lower");
    EXPECT_EQ(line.GetEntries().at("a").time, 3.0f);
}

}  // namespace
