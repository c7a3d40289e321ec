// Buttons: the state rule, presses, the shortcut, the application callback
// before the action, group events and update functions.
#include "ScriptedScreen.h"

#include "gui/engine/ButtonHelper.h"
#include "gui/engine/EventManager.h"
#include "gui/engine/GfxButtonWidget.h"
#include "gui/engine/GuiEvents.h"
#include "gui/engine/TextButtonWidget.h"
#include "gui/engine/WidgetGroupManager.h"
#include "core/IDManager.h"

namespace {

using EGUIX::CButtonHelper;
using EGUIX::CTextButtonWidget;
using GuiTest::Appends;
using GuiTest::Rect;
using GuiTest::Widget;

// One row: the helper is brought to the state in before, gets both flags, and must end in after.
// The numbers are the helper's states: 0 normal, 2 pressed, 3 disabled, 4 highlighted.
struct StateRuleCase {
    const char* name;
    int32_t before;  // 2 (pressed) or 0
    bool disabled;
    bool highLighted;
    int32_t after;
};

class GuiButtonStateRule : public testing::TestWithParam<StateRuleCase> {};

TEST_P(GuiButtonStateRule, TheFlagsPickTheState) {
    const StateRuleCase& c = GetParam();
    CButtonHelper helper;
    // A pressed row sends a real button-down to a helper that has no widget around it. The other
    // rows keep the state a new helper starts with, which the assertion below requires to be 0.
    if (c.before == CButtonHelper::Pressed)
        helper.OnEvent(1, 0, QN::CMouseEvent(QN::EventButtonDown, QN::MouseButtonLeft, 1, 0, 0, 0));
    ASSERT_EQ(helper.GetState(), c.before);
    // Both setters run in every row, also with false, so a setter that resets the state is caught:
    // PressedStaysPressed starts at 2, is highlighted and enabled, and must still be 2.
    helper.SetHighLighted(c.highLighted);
    helper.SetDisabled(c.disabled);
    EXPECT_EQ(helper.GetState(), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GuiButtonStateRule,
    testing::Values(StateRuleCase{"DisabledShowsMaterial3", 0, true, false, 3},
                    StateRuleCase{"DisabledWinsOverPressed", 2, true, true, 3},
                    StateRuleCase{"EnabledShowsMaterial0", 0, false, false, 0},
                    StateRuleCase{"EnabledHighLightedShowsMaterial4", 0, false, true, 4},
                    StateRuleCase{"PressedStaysPressed", 2, false, true, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GuiButtonStateRule, EnablingAgainShowsNormalOrHighLighted) {
    CButtonHelper helper;
    helper.SetDisabled(true);
    helper.SetDisabled(false);
    EXPECT_EQ(helper.GetState(), CButtonHelper::Normal);
    helper.SetDisabled(true);
    // Highlighting a disabled button does not show at once, but it is remembered: the state stays
    // Disabled here and turns to HighLighted, not Normal, when the button is enabled again.
    helper.SetHighLighted(true);
    EXPECT_EQ(helper.GetState(), CButtonHelper::Disabled);
    helper.SetDisabled(false);
    EXPECT_EQ(helper.GetState(), CButtonHelper::HighLighted);
}

// A screen with the text button "Start" (100, 100, 200 x 40) whose action
// and the application callback write into "Log".
class ButtonTest : public GuiTest::ScriptedScreen {
protected:
    void SetUp() override {
        // A global Lua function looked up by its name, so a test can take it away again by setting
        // the global to nil. It appends to the same Log as the action, which makes the order of
        // the two visible.
        ASSERT_TRUE(Run("function EGUIX_ApplicationCallback_Feedback_ButtonClicked() " + Appends("callback") +
                        " end"));
        // The action also keeps CurrentId() in the global Id, since that value can only be
        // observed while the action runs. The group and the shortcut are there for the group event
        // and key tests.
        ASSERT_TRUE(Load({Widget(
            "EGUIX::CContainerWidget", "Screen", Rect(0, 0, 1024, 768),
            {Widget("EGUIX::CTextButtonWidget", "Start", Rect(100, 100, 200, 40), {},
                    "<Group>Pages</Group><ButtonHelper><ActionFunction><LuaCommand>" + Appends("action") +
                        " Id = CurrentId()</LuaCommand></ActionFunction><ShortCutString><RawString>S"
                        "</RawString></ShortCutString></ButtonHelper>")})}));
        start = Find<CTextButtonWidget>("Start");
        ASSERT_NE(start, nullptr);
    }
    // Dereferences start, so it is valid only after SetUp has found the button.
    CButtonHelper& Helper() { return start->ButtonHelper(); }
    // Answers whether the screen took the key, which the shortcut rows compare with their
    // expectation.
    static bool Key(uint32_t keyData) { return Input(QN::CKeyEvent(QN::EventKeyDown, keyData)); }
    // A click at (150, 120): the move makes the button current first, as a
    // window does before a press.
    static void Click() {
        Mouse(QN::EventMouseMove, 150, 120, 0);
        Mouse(QN::EventButtonDown, 150, 120);
        Mouse(QN::EventButtonUp, 150, 120);
    }

    CTextButtonWidget* start = nullptr;
};

// Follows the state through one click: the move gives MouseOver, the press Pressed, and the
// release runs the scripts and returns to MouseOver because the pointer is still on the button.
TEST_F(ButtonTest, AClickRunsTheCallbackThenTheActionWithTheButtonsId) {
    Mouse(QN::EventMouseMove, 150, 120, 0);
    EXPECT_EQ(Helper().GetState(), CButtonHelper::MouseOver);
    EXPECT_TRUE(Mouse(QN::EventButtonDown, 150, 120));
    EXPECT_EQ(Helper().GetState(), CButtonHelper::Pressed);
    EXPECT_TRUE(Mouse(QN::EventButtonUp, 150, 120));
    EXPECT_EQ(Global("Log"), "callback;action;");
    EXPECT_EQ(Global("Id"), std::to_string(Id("Start")));
    // The current widget id is set only around the script call: Id holds what the action saw, and
    // afterwards the helper is back at 0.
    EXPECT_EQ(EGUIX::CLuaHelper::GetInstance()->GetCurrentWidgetID(), 0u);
    EXPECT_EQ(Helper().GetState(), CButtonHelper::MouseOver);
}

// A press with no move before it (the mouse stood still while the button
// appeared under it, or a replay clicks only): the button becomes current
// after the press and must stay pressed, so that its release clicks.
TEST_F(ButtonTest, APressWithoutAMoveBeforeItClicksToo) {
    // Parks the pointer outside the button, which covers x 100 to 300 and y 100 to 140, so that
    // the first press meets a button that is not current.
    Mouse(QN::EventMouseMove, 500, 500, 0);
    // The first round presses a button that is not yet current, the second one that the first
    // release left in MouseOver. Both have to click.
    for (int click = 0; click < 2; ++click) {
        EXPECT_TRUE(Mouse(QN::EventButtonDown, 150, 120));
        EXPECT_EQ(Helper().GetState(), CButtonHelper::Pressed);
        EXPECT_TRUE(Mouse(QN::EventButtonUp, 150, 120));
        EXPECT_EQ(Helper().GetState(), CButtonHelper::MouseOver);
    }
    EXPECT_EQ(Global("Log"), "callback;action;callback;action;");
}

// A missing callback is skipped and does not hold back the action.
TEST_F(ButtonTest, WithoutTheCallbackOnlyTheActionRuns) {
    ASSERT_TRUE(Run("EGUIX_ApplicationCallback_Feedback_ButtonClicked = nil"));
    Click();
    EXPECT_EQ(Global("Log"), "action;");
}

TEST_F(ButtonTest, ReleasingOutsideRunsNoActionAndTheButtonReturnsToNormal) {
    Mouse(QN::EventMouseMove, 150, 120, 0);
    Mouse(QN::EventButtonDown, 150, 120);
    // The press began on the button, but the pointer leaves before the release. Neither callback
    // nor action may run, and the button must give up being current as well as its pressed look.
    Mouse(QN::EventMouseMove, 500, 500);
    Mouse(QN::EventButtonUp, 500, 500);
    EXPECT_EQ(Global("Log"), "");
    EXPECT_NE(EGUIX::CEventManager::GetInstance()->GetCurrentWidget(), Id("Start"));
    EXPECT_EQ(Helper().GetState(), CButtonHelper::Normal);
}

TEST_F(ButtonTest, ADisabledButtonIgnoresPressesAndStaysDisabled) {
    Helper().SetDisabled(true);
    Mouse(QN::EventMouseMove, 150, 120, 0);
    // A disabled button still answers true to the mouse, so the click counts as taken although no
    // script runs.
    EXPECT_TRUE(Mouse(QN::EventButtonDown, 150, 120));
    EXPECT_TRUE(Mouse(QN::EventButtonUp, 150, 120));
    EXPECT_EQ(Global("Log"), "");
    EXPECT_EQ(Helper().GetState(), CButtonHelper::Disabled);
}

// One row: the shortcut text and both flags are applied to the button, then the key is sent. The
// field fires is the expected answer and also decides the expected log.
struct ShortCutCase {
    const char* name;
    uint32_t keyData;
    const char* shortCut;
    bool disabled;
    bool highLighted;
    bool fires;
};

class ButtonShortCut : public ButtonTest, public testing::WithParamInterface<ShortCutCase> {};

TEST_P(ButtonShortCut, FiresOnlyOnItsKeyWithoutModifier) {
    const ShortCutCase& c = GetParam();
    // Replaces the "S" from the screen's markup, so each row brings its own text.
    Helper().ShortCut().SetRawString(c.shortCut, true);
    Helper().SetDisabled(c.disabled);
    Helper().SetHighLighted(c.highLighted);
    // A key that does not fire must also be answered with false, unlike a mouse press on a
    // disabled button, which is answered with true.
    EXPECT_EQ(Key(c.keyData), c.fires);
    EXPECT_EQ(Global("Log"), c.fires ? "callback;action;" : "");
}

// Each row after the first changes one thing about it. 0x53 is the letter S and modifiers are
// or-ed into the same number, so S with Shift is a different key. "SS" starts with the right
// letter and still must not fire: the text has to be exactly one letter.
INSTANTIATE_TEST_SUITE_P(
    Rows, ButtonShortCut,
    testing::Values(ShortCutCase{"TheLettersKey", 0x53, "S", false, false, true},
                    ShortCutCase{"WithShift", 0x53 | QN::ModifierShift, "S", false, false, false},
                    ShortCutCase{"WithControl", 0x53 | QN::ModifierControl, "S", false, false, false},
                    ShortCutCase{"WithAlt", 0x53 | QN::ModifierAlt, "S", false, false, false},
                    ShortCutCase{"AnotherKey", 0x51, "S", false, false, false},
                    ShortCutCase{"WhileDisabled", 0x53, "S", true, false, false},
                    ShortCutCase{"WhileHighLighted", 0x53, "S", false, true, false},
                    ShortCutCase{"LongerThanOneLetter", 0x53, "SS", false, false, false},
                    ShortCutCase{"Empty", 0x53, "", false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonTest, AGroupEventClearsTheHighlightOfItsGroupOnly) {
    Helper().SetHighLighted(true);
    auto& groups = EGUIX::CWidgetGroupManager::GetInstance()->GetNameTable();
    const uint32_t group = groups.GetIDByName("Pages");
    // An id of 0 would mean that the markup's group name was never registered, and the ids used
    // below would prove nothing.
    ASSERT_NE(group, 0u);
    // This group need not exist; its id only has to differ from the button's own.
    const EGUIX::CGroupEvent other(group + 1);
    start->OnEvent(other, other);
    EXPECT_TRUE(Helper().IsHighLighted());
    const EGUIX::CGroupEvent own(group);
    // The answer 0 leaves the event unclaimed, even though the button has acted on it.
    EXPECT_EQ(start->OnEvent(own, own), 0u);
    EXPECT_FALSE(Helper().IsHighLighted());
    EXPECT_EQ(Helper().GetState(), CButtonHelper::Normal);
}

// One row: the button's manual flag, the event sent to it, and whether the update function is
// expected to run.
struct UpdateCase {
    const char* name;
    bool manual;
    uint32_t event;
    bool runs;
};

class ButtonUpdate : public ButtonTest, public testing::WithParamInterface<UpdateCase> {};

TEST_P(ButtonUpdate, RunsOnTheFrameOrTheManualUpdateAndPassesTheEventOn) {
    // The function is set in the test because the screen's markup gives the button none. It
    // records CurrentId() just as the action does.
    start->UpdateFunction().SetCommand((Appends("update") + " Id = CurrentId()").c_str());
    start->SetUpdateManual(GetParam().manual);
    const QN::CEvent event(GetParam().event);
    EXPECT_EQ(start->OnEvent(event, event), 0u);
    EXPECT_EQ(Global("Log"), GetParam().runs ? "update;" : "");
    // Checked only where the function ran; in the other rows nothing has set Id.
    if (GetParam().runs)
        EXPECT_EQ(Global("Id"), std::to_string(Id("Start")));
}

// The four rows are every pairing of the flag with the two events: the flag selects exactly one
// event that runs the function, and the other is ignored.
INSTANTIATE_TEST_SUITE_P(Rows, ButtonUpdate,
                         testing::Values(UpdateCase{"FrameWhenNotManual", false, EGUIX::EventUpdateTime, true},
                                         UpdateCase{"NotTheManualWhenNotManual", false, EGUIX::EventManualUpdate,
                                                    false},
                                         UpdateCase{"ManualWhenManual", true, EGUIX::EventManualUpdate, true},
                                         UpdateCase{"NotTheFrameWhenManual", true, EGUIX::EventUpdateTime, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A command that is not valid Lua fails quietly: the callback before it has already run, and the
// button stays usable. The second click therefore adds "callback;fixed;" to the "callback;" left
// by the first.
TEST_F(ButtonTest, AFaultyActionDoesNothingAndTheButtonGoesOn) {
    Helper().Action().SetCommand("this is not lua");
    Click();
    EXPECT_EQ(Global("Log"), "callback;");
    Helper().Action().SetCommand(Appends("fixed").c_str());
    Click();
    EXPECT_EQ(Global("Log"), "callback;callback;fixed;");
}

}  // namespace
