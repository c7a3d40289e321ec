/*
 * Checks which input state the view handler has current and when it reports a change to the
 * script. SetState picks a state by class id, and names get numbers as they are first asked for.
 * Input passes the camera first and then the current state. A state that ends itself is replaced
 * at the next Frame, which also makes the callback "StateChanged" with the state's number and the
 * camera mode. Tests call TakeCalls before the step they examine, so that earlier callbacks do not
 * mix in.
 */
#include "GuiGameFixture.h"

#include "gui/game/BasicStates.h"
#include "logic/interfaces/NetEvents.h"

namespace GuiGameTest {
namespace {

constexpr uint32_t AttackCommand = 0x816584DD;
constexpr uint32_t WalkCommand = 0xC6BF8157;

class ViewHandlerTest : public CGuiGameTest {};

TEST_F(ViewHandlerTest, StartsInTheSelectionStateAndNumbersNamesOnFirstAsk) {
    EXPECT_STREQ(StateName(), "Selection");
    EXPECT_EQ(Handler().GetStateID(), 1u);
    Handler().SetState(WalkCommand);
    EXPECT_EQ(Handler().GetStateID(), 2u);
    Handler().SetState(AttackCommand);
    // Numbers follow the order of asking, here Selection 1, WalkCommand 2 and AttackCommand 3.
    // Another order gives other numbers, so tests with several states look the number up by name.
    EXPECT_EQ(Handler().GetStateID(), 3u);
    EXPECT_STREQ(Handler().GetStateNameByID(2), "WalkCommand");
    EXPECT_EQ(Handler().GetStateNameByID(9), nullptr);
    EXPECT_EQ(Handler().GetStateNumber("Selection"), 1u);
}

TEST_F(ViewHandlerTest, SettingTheCurrentStateAgainKeepsTheObject) {
    Handler().SetState(AttackCommand);
    // The pointer is compared because a newly made state would have the same name.
    GGUI::CState* first = Handler().GetState();
    Handler().SetState(AttackCommand);
    EXPECT_EQ(Handler().GetState(), first);
}

TEST_F(ViewHandlerTest, OnlyStateClassesBecomeCurrent) {
    // This id belongs to a class that is not a state. The former state is dropped all the same,
    // leaving null and the number 0, and clicks are then not consumed.
    Handler().SetState(EGL::CNetEventEntityID::ClassId);
    EXPECT_EQ(Handler().GetState(), nullptr);
    EXPECT_EQ(Handler().GetStateID(), 0u);
    EXPECT_FALSE(Click(5, 5));
    Handler().SetState(0x12345678);
    EXPECT_EQ(Handler().GetState(), nullptr);
    Handler().SetState(GGUI::CCutsceneState::ClassId);
    EXPECT_STREQ(StateName(), "CutScene");
    // Unlike the attack command, the cutscene state does not consume a right click.
    EXPECT_FALSE(Click(5, 5, QN::MouseButtonRight));
}

TEST_F(ViewHandlerTest, ARightClickReturnsToSelectionAtTheNextFrameAndTheCallbackRunsThen) {
    Handler().SetState(AttackCommand);
    TakeCalls();
    EXPECT_TRUE(Click(10, 10, QN::MouseButtonRight));
    // The click is consumed, but the old state stays current until Frame runs.
    EXPECT_STREQ(StateName(), "AttackCommand");
    EXPECT_TRUE(TakeCalls().empty());
    Frame();
    EXPECT_STREQ(StateName(), "Selection");
    const std::vector<std::string> calls = TakeCalls();
    ASSERT_FALSE(calls.empty());
    // The trailing 0 is the camera mode; it is 1 while the camera drags.
    EXPECT_EQ(calls.front(), "StateChanged " + std::to_string(Handler().GetStateNumber("Selection")) + " 0");
}

TEST_F(ViewHandlerTest, AnEventTheCameraConsumesNeverReachesTheState) {
    Handler().SetState(AttackCommand);
    camera.consume = true;
    EXPECT_TRUE(Click(10, 10, QN::MouseButtonRight));
    // Without the camera's consume flag this Frame would bring back Selection, as in the test
    // above.
    Frame();
    EXPECT_STREQ(StateName(), "AttackCommand");
    EXPECT_GT(camera.seen, 0);
}

TEST_F(ViewHandlerTest, ACameraModeChangeIsReported) {
    TakeCalls();
    camera.dragging = true;
    Input(QN::CMouseEvent(QN::EventMouseMove, 0, 0, 3, 4, 0));
    // The state is still Selection, number 1. The camera mode alone changed, and that is enough
    // for a report.
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"StateChanged 1 1"});
    EXPECT_EQ(Handler().GetMouseX(), 3);
    EXPECT_EQ(Handler().GetMouseY(), 4);
}

TEST_F(ViewHandlerTest, TheStateNumberIsTheRightClickCommandUnderTheMouse) {
    const uint32_t unit = Unit();
    const uint32_t enemy = Unit(GGL::CategoryMilitary, 2);
    // The command under the mouse depends on the selection, so a unit has to be selected before
    // the mouse moves.
    manager->SelectEntity(unit, true, false);
    view.entities[{40, 50}] = enemy;
    view.ground[{40, 50}] = {500.0f, 600.0f, 0.0f};
    // No entity lies at (60, 70), just ground, so the same unit would walk there instead of
    // attacking.
    view.ground[{60, 70}] = {700.0f, 800.0f, 0.0f};
    Input(QN::CMouseEvent(QN::EventMouseMove, 0, 0, 40, 50, 0));
    TakeCalls();
    Frame();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"StateChanged " +
                                                    std::to_string(Handler().GetStateNumber("AttackCommand")) + " 0"});
    Input(QN::CMouseEvent(QN::EventMouseMove, 0, 0, 60, 70, 0));
    Frame();
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"StateChanged " +
                                                    std::to_string(Handler().GetStateNumber("WalkCommand")) + " 0"});
    // Over a view that is not the current widget the state's own name counts.
    Handler().HandleInput(EGUIX::CEventUpdateTime(0.0f), false);
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"StateChanged " +
                                                    std::to_string(Handler().GetStateNumber("Selection")) + " 0"});
}

TEST_F(ViewHandlerTest, OnSnowTheIceAboveTheGroundIsAimedAt) {
    const uint32_t unit = Unit(GGL::CategoryScout);
    manager->SelectEntity(unit, true, false);
    view.ground[{5, 5}] = {100.0f, 100.0f, 10.0f};
    view.water[{5, 5}] = {120.0f, 130.0f, 20.0f};
    Handler().SetState(0x19F674B7);  // binoculars
    ASSERT_TRUE(Click(5, 5));
    // The same screen point is clicked with and without snow, so the difference between the two
    // posted positions comes from the snow alone.
    logic.snow = true;
    Frame();
    Handler().SetState(0x19F674B7);
    ASSERT_TRUE(Click(5, 5));
    ASSERT_EQ(sink.posted.size(), 2u);
    EXPECT_EQ(sink.posted[0].positions[0].x, 100.0f);
    EXPECT_EQ(sink.posted[1].positions[0].x, 120.0f);
    EXPECT_EQ(sink.posted[1].positions[0].y, 130.0f);
}

}  // namespace
}  // namespace GuiGameTest
