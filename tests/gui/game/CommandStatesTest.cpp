/*
 * Drives command states and right-click defaults against fake entities and checks which commands
 * reach the sink. Apart from the right-click test, each test selects entities, places targets or
 * ground points under pixels of the fake view, sets a state by its numeric id and clicks. Results
 * are read from sink.posted, from the view and from the name of the current state. An accepted
 * click leaves its state current until Frame() runs, so tests that issue a second command through
 * a state call Frame() before setting it again.
 */
#include "GuiGameFixture.h"

#include "gui/game/PositionCommandStates.h"

#include <cmath>

namespace GuiGameTest {
namespace {

constexpr uint32_t AttackCommand = 0x816584DD;
constexpr uint32_t WalkCommand = 0xC6BF8157;
constexpr uint32_t PatrolCommand = 0xC2DE9816;

class CommandStatesTest : public CGuiGameTest {
protected:
    // Passing false as the second argument of SelectEntity adds to the selection instead of
    // replacing it. The ids come back in selection order, which is also the order in which tests
    // expect the commands.
    std::vector<uint32_t> SelectUnits(int count, uint32_t category = GGL::CategoryMilitary) {
        std::vector<uint32_t> ids;
        for (int i = 0; i < count; ++i) {
            ids.push_back(Unit(category));
            manager->SelectEntity(ids.back(), false, false);
        }
        return ids;
    }
    // Each call adds its thief to the selection, so after two calls both are selected and the
    // second is the last one.
    uint32_t Thief(bool carrying = false) {
        SFakeEntity e;
        e.person = true;
        e.thief = true;
        e.carriesGoods = carrying;
        e.categories = {GGL::CategoryThief};
        const uint32_t id = logic.Add(e);
        manager->SelectEntity(id, false, false);
        return id;
    }
    // An entity under pixel (x, y).
    void Under(int32_t x, int32_t y, uint32_t id) { view.entities[{x, y}] = id; }
    void GroundUnder(int32_t x, int32_t y, float wx, float wy) { view.ground[{x, y}] = {wx, wy, 0.0f}; }
};

TEST_F(CommandStatesTest, AttackingAnEnemyPostsOneCommandPerActorThenReturnsAtTheNextFrame) {
    const std::vector<uint32_t> units = SelectUnits(3);
    // The second argument is the owner. The enemy is created after SelectUnits and never selected,
    // so it acts only as the target.
    const uint32_t enemy = Unit(GGL::CategoryMilitary, 2);
    Under(10, 10, enemy);
    Handler().SetState(AttackCommand);
    EXPECT_TRUE(Click(10, 10));
    ASSERT_EQ(sink.posted.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sink.posted[i].eventId, 0x11012u);
        EXPECT_EQ(sink.posted[i].entity1, units[i]);
        EXPECT_EQ(sink.posted[i].entity2, enemy);
    }
    // The click posts its commands at once, but the return to Selection is seen only after the
    // next Frame().
    EXPECT_STREQ(StateName(), "AttackCommand");
    Frame();
    EXPECT_STREQ(StateName(), "Selection");
}

TEST_F(CommandStatesTest, AttackingAnOwnUnitIsRejectedAndTheStateStays) {
    SelectUnits(2);
    Under(10, 10, Unit());
    Handler().SetState(AttackCommand);
    EXPECT_FALSE(Click(10, 10));
    EXPECT_FALSE(Click(11, 11));  // nothing there
    // A pending return to Selection would happen here, so the state check below shows that a
    // refused click schedules none.
    Frame();
    EXPECT_TRUE(sink.posted.empty());
    EXPECT_STREQ(StateName(), "AttackCommand");
}

TEST_F(CommandStatesTest, StealingAndDisarmingAreDoneByTheLastThiefOnly) {
    Thief();
    const uint32_t last = Thief();
    SFakeEntity storehouse;
    storehouse.building = true;
    storehouse.stealable = true;
    storehouse.player = 2;
    Under(1, 1, logic.Add(storehouse));
    SFakeEntity keg;
    keg.keg = true;
    keg.player = 2;
    Under(2, 2, logic.Add(keg));

    // Both thieves are selected for both commands, yet one event is expected per click, carrying
    // the second thief. The sink is not cleared in between, so index 0 belongs to the first click
    // and index 1 to the second.
    Handler().SetState(0x112C3B07);
    EXPECT_TRUE(Click(1, 1));
    Frame();
    Handler().SetState(0x7355BF67);
    EXPECT_TRUE(Click(2, 2));
    ASSERT_EQ(sink.posted.size(), 2u);
    EXPECT_EQ(sink.posted[0].eventId, 0x11043u);
    EXPECT_EQ(sink.posted[0].entity1, last);
    EXPECT_EQ(sink.posted[1].eventId, 0x11046u);
    EXPECT_EQ(sink.posted[1].entity1, last);
}

// Slot i stands in row i / 3 and column i % 3. The columns have y offsets 0, +500 and -500 from
// the target, and each row lies 500 further back. For i = 5 that is row 1, column 2: (5000 - 500,
// 1000 - 500) = (4500, 500).
TEST_F(CommandStatesTest, NineWalkersLandThreeAbreastInThreeRows500Apart) {
    const std::vector<uint32_t> units = SelectUnits(9);
    GroundUnder(7, 7, 5000.0f, 1000.0f);  // east of the units at (1000, 1000)
    Handler().SetState(WalkCommand);
    ASSERT_TRUE(Click(7, 7));
    ASSERT_EQ(sink.posted.size(), 9u);
    // Facing east: the first row on the target line, the others 500 behind (west) each.
    const float expected[9][2] = {{5000, 1000}, {5000, 1500}, {5000, 500},  {4500, 1000}, {4500, 1500},
                                  {4500, 500},  {4000, 1000}, {4000, 1500}, {4000, 500}};
    for (size_t i = 0; i < 9; ++i) {
        const SPosted& walk = sink.posted[i];
        EXPECT_EQ(walk.eventId, 0x11002u);
        EXPECT_EQ(walk.entity1, units[i]);
        ASSERT_EQ(walk.positions.size(), 1u);
        EXPECT_NEAR(walk.positions[0].x, expected[i][0], 0.01f) << i;
        EXPECT_NEAR(walk.positions[0].y, expected[i][1], 0.01f) << i;
        EXPECT_EQ(walk.orientation, -1.0f);
    }
    // Nine walk orders give a single acknowledgement, at the clicked point and not at the slots.
    ASSERT_EQ(view.acknowledged.size(), 1u);
    EXPECT_EQ(view.acknowledged[0].x, 5000.0f);
}

TEST_F(CommandStatesTest, ASlotBehindAWallEndsAtTheLastFreeStepTowardsIt) {
    SelectUnits(2);
    GroundUnder(7, 7, 5000.0f, 1000.0f);
    // The second slot (5000, 1500) is blocked: the unit stops at the free cell north of it.
    logic.blockedCells.insert({50, 14});
    // Cells are 100 units wide, so (5000, 1500) lies in cell (50, 15). With cell 14 blocked as
    // well, the expected stop is y = 1600, in cell 16, and not 1400.
    logic.blockedCells.insert({50, 15});
    Handler().SetState(WalkCommand);
    ASSERT_TRUE(Click(7, 7));
    ASSERT_EQ(sink.posted.size(), 2u);
    EXPECT_EQ(sink.posted[1].positions[0].x, 5000.0f);
    EXPECT_EQ(sink.posted[1].positions[0].y, 1600.0f);
}

TEST_F(CommandStatesTest, ShiftClicksInPatrolCollectWaypointsAndThePlainClickSendsAPath) {
    const std::vector<uint32_t> units = SelectUnits(2);
    GroundUnder(1, 1, 2000.0f, 2000.0f);
    GroundUnder(2, 2, 4000.0f, 2000.0f);
    GroundUnder(3, 3, 4000.0f, 4000.0f);
    Handler().SetState(PatrolCommand);
    EXPECT_TRUE(Click(1, 1, QN::MouseButtonLeft, QN::ModifierShift));
    EXPECT_TRUE(Click(2, 2, QN::MouseButtonLeft, QN::ModifierShift));
    EXPECT_TRUE(sink.posted.empty());
    // Shift clicks are accepted, yet they post nothing and the state survives the frame, so
    // waypoints can go on being collected.
    Frame();
    EXPECT_STREQ(StateName(), "PatrolCommand");
    // The plain click adds its own point before sending: two stored waypoints plus (4000, 4000)
    // make the three positions checked below.
    EXPECT_TRUE(Click(3, 3));
    ASSERT_EQ(sink.posted.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(sink.posted[i].eventId, 0x11025u);
        EXPECT_EQ(sink.posted[i].entity1, units[i]);
        EXPECT_EQ(sink.posted[i].positions.size(), 3u);
        EXPECT_EQ(sink.posted[i].orientation, -1.0f);
    }
    // The first actor goes to each waypoint itself.
    EXPECT_EQ(sink.posted[0].positions[0].x, 2000.0f);
    EXPECT_EQ(sink.posted[0].positions[2].y, 4000.0f);
    Frame();
    EXPECT_STREQ(StateName(), "Selection");
}

TEST_F(CommandStatesTest, AWalkingWorkerSendsNothingAndGivesFeedback) {
    manager->SelectEntity(Worker(), true, false);
    GroundUnder(7, 7, 3000.0f, 3000.0f);
    Handler().SetState(WalkCommand);
    Click(7, 7);
    EXPECT_TRUE(sink.posted.empty());
    // Comparing the whole vector also shows that the feedback is given exactly once.
    EXPECT_EQ(view.feedback, std::vector<uint32_t>{0x23003});
}

TEST_F(CommandStatesTest, BinocularsOutsideTheWorldAreRejected) {
    SelectUnits(1, GGL::CategoryScout);
    // A negative x is enough for the click to be refused, with no command posted.
    GroundUnder(7, 7, -500.0f, 100.0f);
    Handler().SetState(0x19F674B7);
    EXPECT_FALSE(Click(7, 7));
    EXPECT_TRUE(sink.posted.empty());
}

// Calls ExecuteForSelection directly, without a state or a click. The first target carries only a
// position and gives walk events; the second carries only an entity and gives attack events, for
// soldier and serf alike.
TEST_F(CommandStatesTest, RightClickDefaultsGiveEachActorItsOwnCommand) {
    const uint32_t soldier = Unit();
    const uint32_t serf = Serf();
    manager->SelectEntity(soldier, true, false);
    manager->SelectEntity(serf, false, false);
    GGUI::SCommandTarget ground;
    ground.position = {3000.0f, 3000.0f};
    EXPECT_TRUE(manager->ExecuteForSelection(ground, nullptr));
    ASSERT_EQ(sink.posted.size(), 2u);
    EXPECT_EQ(sink.posted[0].eventId, 0x11002u);
    EXPECT_EQ(sink.posted[1].eventId, 0x11002u);

    // Clearing the sink lets the second half count from index 0 again.
    sink.posted.clear();
    GGUI::SCommandTarget enemy;
    enemy.entity = Unit(GGL::CategoryMilitary, 2);
    EXPECT_TRUE(manager->ExecuteForSelection(enemy, nullptr));
    ASSERT_EQ(sink.posted.size(), 2u);
    EXPECT_EQ(sink.posted[0].eventId, 0x11012u);
    EXPECT_EQ(sink.posted[1].eventId, 0x11012u);
}

// One row of the table below: name becomes the test's suffix, state is the id given to SetState,
// and command is the event id expected in the sink.
struct SWorkerCommandCase {
    const char* name;
    uint32_t state;
    uint32_t command;
};

class WorkerCommandTest : public CGuiGameTest, public ::testing::WithParamInterface<SWorkerCommandCase> {};

// The event names the clicked worker as entity1, not the selected unit. Two selected units
// therefore give two events for the same worker.
TEST_P(WorkerCommandTest, PostsTheWorkerOncePerSelectedEntity) {
    manager->SelectEntity(Unit(), true, false);
    manager->SelectEntity(Unit(), false, false);
    const uint32_t worker = Worker();
    view.entities[{3, 3}] = worker;
    Handler().SetState(GetParam().state);
    EXPECT_TRUE(Click(3, 3));
    ASSERT_EQ(sink.posted.size(), 2u);
    EXPECT_EQ(sink.posted[0].eventId, GetParam().command);
    EXPECT_EQ(sink.posted[0].entity1, worker);
    // A foreign worker is no target.
    logic.Get(worker).player = 2;
    // Lets the first command return to Selection before the same state is set again for the
    // foreign worker.
    Frame();
    Handler().SetState(GetParam().state);
    EXPECT_FALSE(Click(3, 3));
}

const SWorkerCommandCase WorkerCommandCases[] = {
    {"Bless", 0x6027D046, 0x11010},
    {"ForceToWork", 0xDF71DC86, 0x11011},
    {"Expel", 0xF8794A47, 0x1100F},
};

// The generator uses the name field as suffix, so a failing case shows up as Bless, ForceToWork or
// Expel instead of an index. GoogleTest requires these names to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(States, WorkerCommandTest, ::testing::ValuesIn(WorkerCommandCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace GuiGameTest
