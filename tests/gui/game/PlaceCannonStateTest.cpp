/*
 * Drives the cannon placement state through mouse moves, clicks and selection changes, and reads
 * the effects from the fakes: the preview in the view, the commands in the sink and the script
 * callbacks through TakeCalls. Activate must come first in a test, since it sets the state and
 * empties the recorded calls. Where a test expects the return to the selection state, it calls
 * Frame before it looks.
 */
#include "GuiGameFixture.h"

#include "gui/game/PlaceCannonState.h"
#include "gui/game/StateParameters.h"

#include "logic/interfaces/CommandEvents.h"

namespace GuiGameTest {
namespace {

// A wrong count ends this helper before positions[0] is read from an empty vector; the calling
// test still goes on.
void ExpectCannonAt(const std::vector<EGL::C2DVector>& positions, float x, float y) {
    ASSERT_EQ(positions.size(), 1u);
    EXPECT_EQ(positions[0].x, x);
    EXPECT_EQ(positions[0].y, y);
}

constexpr uint32_t CannonType = 30;
constexpr uint32_t FoundationType = 31;

// Player 1 places cannons: the mouse at pixel (x, 0) stands over the ground
// at world (x, 2000) with the height 5.
class PlaceCannonStateTest : public CGuiGameTest {
protected:
    void SetUp() override {
        CGuiGameTest::SetUp();
        ASSERT_EQ(luaL_dostring(L, "function GameCallback_GUI_ConstructCannonAbort() calls[#calls + 1] = 'Abort' end\n"
                                   "function GameCallback_GUI_AfterCannonPlacement() calls[#calls + 1] = 'Placed' end\n"),
                  0);
        for (int32_t x = 0; x < 400; ++x)
            view.ground[{x, 0}] = {float(x), 2000.0f, 5.0f};
        logic.placeable = true;
        m_actor = Unit();
        manager->AddToSelection(m_actor);
    }

    // TakeCalls empties the list, so a test's own checks don't see calls recorded by the set-up or
    // by entering the state.
    void Activate() {
        GGUI::SPlaceCannonStateParameters parameters;
        parameters.cannonType = CannonType;
        parameters.foundationType = FoundationType;
        Handler().SetState(GGUI::CPlaceCannonState::ClassId, &parameters);
        TakeCalls();
    }
    void Move(int32_t x) { Input(QN::CMouseEvent(QN::EventMouseMove, 0, 0, x, 0, 0)); }

    uint32_t m_actor = 0;
};

TEST_F(PlaceCannonStateTest, ThePreviewShowsTheCannonOnTheSnappedFoundationPlace) {
    Activate();
    EXPECT_STREQ(StateName(), "PlaceCannon");
    EXPECT_EQ(view.previewModel, CannonType);
    Move(60);
    Move(120);
    // Activation and the moves to 60 and 120 together make one search, so a search repeated for
    // each move would show here.
    EXPECT_EQ(logic.freeBuildingSearches, 1);
    EXPECT_EQ(logic.lastSearchedType, FoundationType);
    EXPECT_EQ(view.previewLook, 1u);
    logic.placeable = false;
    Move(121);
    EXPECT_EQ(view.previewLook, 2u);
}

TEST_F(PlaceCannonStateTest, AClickSendsTheCannonAndTheStateStaysForTheNext) {
    // The free place (300, 2100) differs from the ground under the mouse (100, 2000), so the
    // command proves that the snapped place is sent.
    logic.hasFreeBuildingPosition = true;
    logic.freeBuildingPosition = {300.0f, 2100.0f};
    Activate();
    Move(100);
    EXPECT_TRUE(Click(100, 0));
    ASSERT_EQ(sink.posted.size(), 1u);
    const SPosted& command = sink.posted[0];
    EXPECT_EQ(command.eventId, 0x1102Fu);
    EXPECT_EQ(command.classId, GGL::CNetEventCannonCreator::ClassId);
    EXPECT_EQ(command.entity1, m_actor);
    EXPECT_EQ(command.type, FoundationType);
    EXPECT_EQ(command.type2, CannonType);
    ExpectCannonAt(command.positions, 300.0f, 2100.0f);
    EXPECT_EQ(command.orientation, 0.0f);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Placed"}));
    Frame();
    EXPECT_STREQ(StateName(), "PlaceCannon");
    EXPECT_TRUE(Click(100, 0));
    EXPECT_EQ(sink.posted.size(), 2u);
}

TEST_F(PlaceCannonStateTest, ARefusedPlaceSendsNothing) {
    Activate();
    // The first pass has placeable false and inBuildArea true, the second the reverse: either
    // refusal alone must stop the click.
    for (const bool placeable : {false, true}) {
        logic.placeable = placeable;
        logic.inBuildArea = !placeable;
        EXPECT_FALSE(Click(100, 0));
    }
    EXPECT_TRUE(sink.posted.empty());
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(PlaceCannonStateTest, ASelectionChangeAbortsButAnIdRenewalDoesNot) {
    Activate();
    Move(100);
    manager->OnSelectionChanged(true);
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SelectionChanged"}));
    Frame();
    EXPECT_STREQ(StateName(), "PlaceCannon");
    TakeCalls();
    manager->OnSelectionChanged(false);
    // The scripts hear of the selection change before the abort, and the preview is gone before
    // the next Frame.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SelectionChanged", "Abort"}));
    EXPECT_EQ(view.previewLook, 0u);
    Frame();
    EXPECT_STREQ(StateName(), "Selection");
}

TEST_F(PlaceCannonStateTest, ARightClickAborts) {
    Activate();
    EXPECT_TRUE(Click(100, 0, QN::MouseButtonRight));
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"Abort"}));
    Frame();
    EXPECT_STREQ(StateName(), "Selection");
    EXPECT_TRUE(sink.posted.empty());
}

}  // namespace
}  // namespace GuiGameTest
