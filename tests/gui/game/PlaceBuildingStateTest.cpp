/*
 * Drives the state for placing a building through mouse, selection and script callbacks. A typical
 * test selects serfs, activates the state with a category, moves the mouse so that a position is
 * found and judged, and then clicks. The outcome is read in four places: the preview in `view`,
 * the number of searches in `logic`, the commands in `sink` and the script calls from TakeCalls().
 * A preview look of 0 means none, 1 a spot that can be built on and 2 a refused one. Changes of
 * state after an abort are checked after a Frame().
 */
#include "GuiGameFixture.h"

#include "gui/game/PlaceBuildingState.h"
#include "gui/game/StateParameters.h"

#include "logic/interfaces/CommandEvents.h"

#include <algorithm>

namespace GuiGameTest {
namespace {

void ExpectOnePosition(const std::vector<EGL::C2DVector>& positions, float x, float y) {
    // In a helper this ASSERT leaves just the helper; it keeps the indexing below within the list.
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0].x, x);
    EXPECT_EQ(positions[0].y, y);
}

constexpr uint32_t FarmCategory = 7;
// Differs from the category, so mixing up the two shows: the state and the command carry the
// category, the preview and the search the type.
constexpr uint32_t FarmType = 70;

// Player 1 places farms: the mouse at pixel (x, 0) stands over the ground at
// world (x, 1000) with the height 5, so pixels 0-49 and 50-149 lie in the
// tiles 0 and 100 of x; the surface of the display lies at 12.
class PlaceBuildingStateTest : public CGuiGameTest {
protected:
    void SetUp() override {
        CGuiGameTest::SetUp();
        // Both callbacks append to the table `calls`, so their order among the other script calls
        // can be checked.
        ASSERT_EQ(luaL_dostring(L, "function GameCallback_GUI_ConstructBuildAbort() calls[#calls + 1] = 'Abort' end\n"
                                   "function GameCallback_GUI_AfterBuildingPlacement() calls[#calls + 1] = 'Placed' end\n"),
                  0);
        // Ground exists for the pixels 0 to 399 of row 0, so the mouse moves in the tests stay
        // within them.
        for (int32_t x = 0; x < 400; ++x)
            view.ground[{x, 0}] = {float(x), 1000.0f, 5.0f};
        // Different from the ground height 5, so a preview at 12 proves which of the two heights
        // it uses.
        view.surfaceHeight = 12.0f;
        logic.categoryTypes[FarmCategory] = FarmType;
        logic.placeable = true;
    }

    std::vector<uint32_t> SelectSerfs(int count) {
        std::vector<uint32_t> serfs;
        for (int i = 0; i < count; ++i) {
            serfs.push_back(Serf());
            manager->AddToSelection(serfs.back());
        }
        return serfs;
    }
    // Drops the script calls made on entering, so that a test sees just what happens afterwards.
    void Activate(uint32_t category) {
        GGUI::SPlaceBuildingStateParameters parameters;
        parameters.upgradeCategory = category;
        Handler().SetState(GGUI::CPlaceBuildingState::ClassId, &parameters);
        TakeCalls();
    }
    GGUI::CPlaceBuildingState* State() { return QN::CastByClassId<GGUI::CPlaceBuildingState>(Handler().GetState()); }
    void Move(int32_t x, int32_t y = 0) { Input(QN::CMouseEvent(QN::EventMouseMove, 0, 0, x, y, 0)); }
    // Removing the id and announcing the change are two steps; the tests see the state react after
    // the announcement.
    void Deselect(uint32_t id) {
        manager->RemoveFromSelection(id);
        manager->OnSelectionChanged(false);
    }
};

TEST_F(PlaceBuildingStateTest, EnteringShowsTheModelOfTheCategorysBuildingType) {
    SelectSerfs(1);
    Activate(FarmCategory);
    ASSERT_NE(State(), nullptr);
    EXPECT_STREQ(StateName(), "PlaceBuilding");
    EXPECT_EQ(State()->GetUpgradeCategory(), FarmCategory);
    EXPECT_EQ(view.previewModel, FarmType);
    EXPECT_EQ(view.previewAngle, 0.0f);
}

// 60, 120 and 90 all snap to tile 100 and share one search, and 160 snaps to 200. Going back to
// 140 searches again, so the last cell is remembered and not every cell visited.
TEST_F(PlaceBuildingStateTest, MovingWithinOneGridCellAsksForAFreePositionOnce) {
    SelectSerfs(1);
    Activate(FarmCategory);
    Move(60);
    Move(120);
    Move(90);
    EXPECT_EQ(logic.freeBuildingSearches, 1);
    EXPECT_EQ(logic.lastSearchedType, FarmType);
    // The preview stands on the snapped tile, on the display's surface.
    EXPECT_EQ(view.previewAt, (std::array<float, 3>{100.0f, 1000.0f, 12.0f}));
    EXPECT_EQ(view.previewLook, 1u);
    Move(160);
    EXPECT_EQ(logic.freeBuildingSearches, 2);
    EXPECT_EQ(view.previewAt, (std::array<float, 3>{200.0f, 1000.0f, 12.0f}));
    Move(140);
    EXPECT_EQ(logic.freeBuildingSearches, 3);
}

TEST_F(PlaceBuildingStateTest, TheFreePositionFoundNearTheCellIsWhereThePreviewStandsAndTheBuildingGoes) {
    SelectSerfs(1);
    logic.hasFreeBuildingPosition = true;
    // Far from the tile under the mouse, so the preview and the command can be told apart from the
    // snapped position (100, 1000).
    logic.freeBuildingPosition = {300.0f, 1200.0f};
    Activate(FarmCategory);
    Move(100);
    Move(110);
    EXPECT_EQ(logic.freeBuildingSearches, 1);
    EXPECT_EQ(view.previewAt, (std::array<float, 3>{300.0f, 1200.0f, 12.0f}));
    EXPECT_TRUE(Click(110, 0));
    ASSERT_EQ(sink.posted.size(), 1u);
    ExpectOnePosition(sink.posted[0].positions, 300.0f, 1200.0f);
    // The click reuses the position found while moving and does not search again.
    EXPECT_EQ(logic.freeBuildingSearches, 1);
}

TEST_F(PlaceBuildingStateTest, ThreeSelectedSerfsGetOneCommandNamingAllThree) {
    const std::vector<uint32_t> serfs = SelectSerfs(3);
    Activate(FarmCategory);
    Move(100);
    EXPECT_TRUE(Click(100, 0));
    ASSERT_EQ(sink.posted.size(), 1u);
    const SPosted& command = sink.posted[0];
    EXPECT_EQ(command.eventId, 0x11003u);
    EXPECT_EQ(command.classId, GGL::CNetEventBuildingCreator::ClassId);
    EXPECT_EQ(command.player, 1);
    EXPECT_EQ(command.type, FarmCategory);  // the category travels in the type field
    ExpectOnePosition(command.positions, 100.0f, 1000.0f);
    EXPECT_EQ(command.orientation, 0.0f);
    // The order of the serfs in the command is left open, so they are sorted; `serfs` itself is
    // compared as created, which relies on rising ids.
    std::vector<uint32_t> named = command.serfs;
    std::sort(named.begin(), named.end());
    EXPECT_EQ(named, serfs);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Placed"}));
    EXPECT_EQ(view.previewLook, 0u);
}

TEST_F(PlaceBuildingStateTest, AfterAPlacementTheStateStaysButPlacesNothingUntilActivatedAgain) {
    SelectSerfs(2);
    Activate(FarmCategory);
    Move(100);
    ASSERT_TRUE(Click(100, 0));
    TakeCalls();
    // Compared after the next move: with the category back at 0, the mouse no longer causes a
    // search.
    const int searches = logic.freeBuildingSearches;
    Frame();
    EXPECT_STREQ(StateName(), "PlaceBuilding");
    EXPECT_EQ(State()->GetUpgradeCategory(), 0u);
    TakeCalls();
    Move(250);
    EXPECT_EQ(view.previewLook, 0u);
    EXPECT_EQ(logic.freeBuildingSearches, searches);
    EXPECT_FALSE(Click(250, 0));
    EXPECT_EQ(sink.posted.size(), 1u);
    EXPECT_TRUE(TakeCalls().empty());

    // Setting the same state again with a category makes it place once more.
    Activate(FarmCategory);
    Move(250);
    EXPECT_EQ(view.previewLook, 1u);
    EXPECT_TRUE(Click(250, 0));
    EXPECT_EQ(sink.posted.size(), 2u);
}

TEST_F(PlaceBuildingStateTest, OnlyTheSelectedSerfsAreNamed) {
    const std::vector<uint32_t> serfs = SelectSerfs(1);
    // Joins before the state is entered and without an announced change, so the placement goes on;
    // the command must still name the serf alone.
    manager->AddToSelection(Unit());
    Activate(FarmCategory);
    Move(100);
    ASSERT_TRUE(Click(100, 0));
    ASSERT_EQ(sink.posted.size(), 1u);
    EXPECT_EQ(sink.posted[0].serfs, serfs);
}

// A spot the checks refuse shows the invalid look, and a click there is not
// taken and sends nothing; the state stays.
struct SRefusedCase {
    const char* name;
    bool placeable;
    // 0 stands for no sector, in which case the entity's sector decides.
    int32_t positionSector;
    int32_t entitySector;
    bool inBuildArea;
};

class PlaceBuildingRefusedTest : public PlaceBuildingStateTest, public ::testing::WithParamInterface<SRefusedCase> {};

TEST_P(PlaceBuildingRefusedTest, ShowsTheInvalidLookAndAClickSendsNothing) {
    const SRefusedCase& row = GetParam();
    SelectSerfs(2);
    logic.placeable = row.placeable;
    logic.positionSector = row.positionSector;
    logic.entitySector = row.entitySector;
    logic.inBuildArea = row.inBuildArea;
    Activate(FarmCategory);
    Move(100);
    EXPECT_EQ(view.previewLook, 2u);
    // False means the click was not taken; the script is not told of an abort either.
    EXPECT_FALSE(Click(100, 0));
    EXPECT_TRUE(sink.posted.empty());
    EXPECT_TRUE(TakeCalls().empty());
    Frame();
    EXPECT_STREQ(StateName(), "PlaceBuilding");
}

// Each row breaks one condition. The first serf is in sector 1, so sector 2 fails directly in the
// second row and by way of the entity in the third.
INSTANTIATE_TEST_SUITE_P(Checks, PlaceBuildingRefusedTest,
                         ::testing::Values(SRefusedCase{"Unaffordable_or_blocked", false, 1, 0, true},
                                           SRefusedCase{"Another_sector_than_the_serf", true, 2, 0, true},
                                           SRefusedCase{"No_sector_and_unreachable", true, 0, 2, true},
                                           SRefusedCase{"Outside_the_build_area", true, 1, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the third refused row: the position has no sector there either, but here the
// entity's sector matches the serf's.
TEST_F(PlaceBuildingStateTest, APositionWithoutASectorIsReachedThroughTheEntityThere) {
    SelectSerfs(1);
    logic.positionSector = 0;
    logic.entitySector = 1;  // the first serf's sector
    Activate(FarmCategory);
    Move(100);
    EXPECT_EQ(view.previewLook, 1u);
}

// The spot itself is placeable; there is just no serf whose sector could match.
TEST_F(PlaceBuildingStateTest, WithoutASerfNoPositionWithASectorIsReachable) {
    manager->AddToSelection(Unit());
    Activate(FarmCategory);
    Move(100);
    EXPECT_EQ(view.previewLook, 2u);
}

TEST_F(PlaceBuildingStateTest, DeselectingTheLastSerfAbortsAndReturnsToSelection) {
    const std::vector<uint32_t> serfs = SelectSerfs(2);
    Activate(FarmCategory);
    Move(100);
    // One serf is left, so the change is announced but the preview stays.
    Deselect(serfs[0]);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SelectionChanged"}));
    EXPECT_EQ(view.previewLook, 1u);
    Deselect(serfs[1]);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SelectionChanged", "Abort"}));
    EXPECT_EQ(view.previewLook, 0u);
    // The abort hides the preview at once, while the return to the selection state is checked
    // after a frame.
    Frame();
    EXPECT_STREQ(StateName(), "Selection");
}

TEST_F(PlaceBuildingStateTest, ASelectionWithAnythingButSerfsAborts) {
    SelectSerfs(1);
    Activate(FarmCategory);
    // One unit among the serfs is enough to abort, even though a serf is still selected.
    manager->AddToSelection(Unit());
    manager->OnSelectionChanged(false);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SelectionChanged", "Abort"}));
    Frame();
    EXPECT_STREQ(StateName(), "Selection");
}

TEST_F(PlaceBuildingStateTest, ARightClickAborts) {
    SelectSerfs(1);
    Activate(FarmCategory);
    Move(100);
    // Unlike a left click on a refused spot, this click is taken.
    EXPECT_TRUE(Click(100, 0, QN::MouseButtonRight));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Abort"}));
    EXPECT_EQ(view.previewLook, 0u);
    EXPECT_TRUE(sink.posted.empty());
    Frame();
    EXPECT_STREQ(StateName(), "Selection");
}

TEST_F(PlaceBuildingStateTest, ACategoryOfZeroPlacesNothing) {
    SelectSerfs(1);
    // The same condition as after a placement: the state is active but neither searches nor takes
    // a click.
    Activate(0);
    Move(100);
    EXPECT_EQ(logic.freeBuildingSearches, 0);
    EXPECT_FALSE(Click(100, 0));
    EXPECT_TRUE(sink.posted.empty());
}

TEST_F(PlaceBuildingStateTest, AnotherStateTakesThePreviewAway) {
    SelectSerfs(1);
    Activate(FarmCategory);
    Move(100);
    ASSERT_EQ(view.previewLook, 1u);
    Handler().SetState(GGUI::C3DViewHandler::SelectionStateId);
    EXPECT_EQ(view.previewLook, 0u);
    // Other script calls may occur on the change of state; the abort callback must not, since
    // nobody cancelled the placement.
    for (const std::string& call : TakeCalls())
        EXPECT_NE(call, "Abort");
}

}  // namespace
}  // namespace GuiGameTest
