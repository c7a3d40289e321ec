/*
 * Tests how input events travel from the engine through the event manager to the widgets. The
 * manager remembers the widget under the mouse, the widgets that captured a button press, the
 * takers of held keys and the last modifiers, and this state decides where the next event goes.
 * Most tests therefore start with a move and a press to build it up. They then clear the journal
 * and check which widgets the next event reached, in which order.
 */
#include "GuiDoubles.h"
#include "MemoryMount.h"
#include "ProjectXml.h"
#include "WidgetFixture.h"

#include "gui/engine/Engine.h"
#include "gui/engine/EventManager.h"
#include "gui/engine/ProjectWidget.h"

#include <gtest/gtest.h>

namespace {

using EGUIX::CBaseWidget;
using EGUIX::CEngine;
using EGUIX::CEventManager;
using GuiTest::Journal;
using GuiTest::Rect;
using GuiTest::Widget;
using Lines = std::vector<std::string>;

constexpr const char* Path = "Data\\Menu\\Projects\\MainMenu.xml";

// A screen with a panel (100, 100, 300 x 300) holding a capturing button
// (10, 10, 100 x 50, absolute 110, 110) and a plain label beside it
// (200, 10, 50 x 50, absolute 300, 110).
class EventDispatchTest : public testing::Test {
protected:
    // Uses EXPECT for the load because the ASSERT macros cannot be used in a constructor. The
    // journal is cleared last to drop whatever loading wrote into it.
    EventDispatchTest() {
        CEngine::Create(nullptr, nullptr, "Data", "en");
        m_files.files[Path] = GuiTest::Project({Widget(
            "EGUIX::CContainerWidget", "Screen", Rect(0, 0, 1024, 768),
            {Widget("EGUIX::CContainerWidget", "Panel", Rect(100, 100, 300, 300),
                    {Widget("GuiTest::CCapturingTestWidget", "Button", Rect(10, 10, 100, 50)),
                     Widget("GuiTest::CTestWidget", "Label", Rect(200, 10, 50, 50))})})});
        EXPECT_TRUE(CEngine::GetInstance()->LoadProject(Path, false));
        Journal().clear();
    }
    ~EventDispatchTest() override { CEngine::Destroy(); }

    // Sends the event through the engine's entry point, in screen coordinates. Without a renderer
    // these equal GUI units.
    static bool Mouse(uint32_t type, uint32_t keyData, int32_t x, int32_t y) {
        return CEngine::GetInstance()->HandleInputEvent(QN::CMouseEvent(type, keyData, 1, x, y, 0));
    }
    static CEventManager& Events() { return *CEventManager::GetInstance(); }
    static uint32_t Id(const char* name) { return EGUIX::CWidgetManager::GetInstance()->GetWidgetID(name); }
    // Looks the widget up by name each time, since the manager's answers are ids and not pointers.
    static CBaseWidget* Find(const char* name) { return EGUIX::CWidgetManager::GetInstance()->GetWidget(Id(name)); }

    GuiTest::CMemoryFiles m_files;
};

TEST_F(EventDispatchTest, AMoveMakesTheWidgetUnderTheMouseCurrentAndAnswersFalse) {
    EXPECT_FALSE(Mouse(QN::EventMouseMove, 0, 120, 120));
    EXPECT_EQ(Events().GetCurrentWidget(), Id("Button"));
    // The move itself arrives first; 50001 follows once the button has become current.
    EXPECT_EQ(Journal(), (Lines{"Button 1004", "Button 50001"}));
    float x = 0, y = 0;
    Events().GetMousePosition(x, y);
    EXPECT_EQ(x, 120.0f);
    EXPECT_EQ(y, 120.0f);
}

TEST_F(EventDispatchTest, MousePositionsAreConvertedToGuiUnits) {
    GuiTest::CRecordingRenderer renderer;
    // The scale turns 240 into 120 GUI units. The panel starts at 100, so the button sees 20.
    renderer.scale = 0.5f;
    Mouse(QN::EventMouseMove, 0, 240, 240);
    EXPECT_EQ(Events().GetCurrentWidget(), Id("Button"));
    auto* button = static_cast<GuiTest::CTestWidget*>(Find("Button"));
    // Relative to the panel.
    EXPECT_EQ(button->lastX, 20);
    EXPECT_EQ(button->lastY, 20);
}

TEST_F(EventDispatchTest, PressMoveOutAndReleaseGoesThroughTheTree) {
    Mouse(QN::EventMouseMove, 0, 120, 120);
    EXPECT_TRUE(Mouse(QN::EventButtonDown, QN::MouseButtonLeft, 120, 120));
    EXPECT_EQ(Events().GetLeftPressedWidget(), Id("Button"));
    // The point lies over the label, yet the capture keeps the button current.
    Mouse(QN::EventMouseMove, QN::MouseButtonLeft, 310, 120);  // captured: the button gets it, stays current
    EXPECT_EQ(Events().GetCurrentWidget(), Id("Button"));
    Journal().clear();
    EXPECT_TRUE(Mouse(QN::EventButtonUp, QN::MouseButtonLeft, 310, 120));
    // Released outside the button, the event goes through the tree to the label. Only then is the
    // button left (50002) and the label entered (50001).
    EXPECT_EQ(Journal(), (Lines{"Label 1006", "Button 50002", "Label 50001"}));
    EXPECT_EQ(Events().GetCurrentWidget(), Id("Label"));
    EXPECT_EQ(Events().GetLeftPressedWidget(), 0u);
}

TEST_F(EventDispatchTest, AReleaseInsideTheCapturingWidgetGoesToIt) {
    Mouse(QN::EventMouseMove, 0, 120, 120);
    Mouse(QN::EventButtonDown, QN::MouseButtonLeft, 120, 120);
    Journal().clear();
    // Still inside the button, which reaches from 110 to 210, so nothing is left or entered.
    // Relative to the panel x would be 30.
    EXPECT_TRUE(Mouse(QN::EventButtonUp, QN::MouseButtonLeft, 130, 130));
    EXPECT_EQ(Journal(), (Lines{"Button 1006"}));
    auto* button = static_cast<GuiTest::CTestWidget*>(Find("Button"));
    // The captured widget gets the GUI position itself.
    EXPECT_EQ(button->lastX, 130);
}

TEST_F(EventDispatchTest, ARightPressDoesNotCaptureWhileTheLeftHolds) {
    Mouse(QN::EventMouseMove, 0, 120, 120);
    Mouse(QN::EventButtonDown, QN::MouseButtonLeft, 120, 120);
    // The first capture holds: the right press changes neither entry.
    Mouse(QN::EventButtonDown, QN::MouseButtonRight, 120, 120);
    EXPECT_EQ(Events().GetLeftPressedWidget(), Id("Button"));
    EXPECT_EQ(Events().GetRightPressedWidget(), 0u);
}

TEST_F(EventDispatchTest, APlainWidgetDoesNotCapture) {
    Mouse(QN::EventMouseMove, 0, 310, 120);
    EXPECT_TRUE(Mouse(QN::EventButtonDown, QN::MouseButtonLeft, 310, 120));
    EXPECT_EQ(Events().GetLeftPressedWidget(), 0u);
    // The flag lets a plain widget capture. The left press above captured nothing, so it does not
    // stand in the way of the right one.
    Find("Label")->SetForceToHandleMouseEvents(true);
    Mouse(QN::EventButtonDown, QN::MouseButtonRight, 310, 120);
    EXPECT_EQ(Events().GetRightPressedWidget(), Id("Label"));
}

TEST_F(EventDispatchTest, KeysGoDownTheTreeWithoutChangingTheCurrentWidget) {
    Mouse(QN::EventMouseMove, 0, 120, 120);
    static_cast<GuiTest::CTestWidget*>(Find("Label"))->handlesEverything = true;
    Journal().clear();
    EXPECT_TRUE(CEngine::GetInstance()->HandleInputEvent(QN::CKeyEvent(QN::EventKeyDown, 'A')));
    // The button comes first in the tree and declines the key, so it goes on to the label, which
    // takes it. The mouse plays no part in the choice.
    EXPECT_EQ(Journal(), (Lines{"Button 1001", "Label 1001"}));
    EXPECT_EQ(Events().GetCurrentWidget(), Id("Button"));
}

// The label stands for the camera's view, the button for a text input shown
// while the key is held, which takes every key.
TEST_F(EventDispatchTest, AKeysReleaseGoesToTheWidgetThatTookItsPressOnce) {
    static_cast<GuiTest::CTestWidget*>(Find("Label"))->handlesEverything = true;
    // The button is asked first but does not take keys yet, so the label becomes the holder of key
    // 37.
    EXPECT_TRUE(CEngine::GetInstance()->HandleInputEvent(QN::CKeyEvent(QN::EventKeyDown, 37)));
    static_cast<GuiTest::CTestWidget*>(Find("Button"))->handlesEverything = true;
    Journal().clear();
    // The button would now win any search through the tree, yet the release goes to the label
    // alone. Shift is added to show that press and release are matched by the key without its
    // modifiers.
    EXPECT_TRUE(CEngine::GetInstance()->HandleInputEvent(QN::CKeyEvent(QN::EventKeyUp, 37 | QN::ModifierShift)));
    EXPECT_EQ(Journal(), (Lines{"Label 1002"}));
    Journal().clear();
    // The holder was forgotten with the first release, so the tree is searched again and the
    // button takes it.
    EXPECT_TRUE(CEngine::GetInstance()->HandleInputEvent(QN::CKeyEvent(QN::EventKeyUp, 37)));
    EXPECT_EQ(Journal(), (Lines{"Button 1002"})) << "a second release goes through the tree";
}

TEST_F(EventDispatchTest, AKeyHeldByAHiddenWidgetIsReleasedThroughTheTree) {
    static_cast<GuiTest::CTestWidget*>(Find("Label"))->handlesEverything = true;
    CEngine::GetInstance()->HandleInputEvent(QN::CKeyEvent(QN::EventKeyDown, 'A'));
    Find("Label")->SetShown(false);
    Journal().clear();
    // The hidden label is passed over although it took the press. The button sees the release but
    // declines it, hence false.
    EXPECT_FALSE(CEngine::GetInstance()->HandleInputEvent(QN::CKeyEvent(QN::EventKeyUp, 'A')));
    EXPECT_EQ(Journal(), (Lines{"Button 1002"}));
}

TEST_F(EventDispatchTest, ModifiersComeFromTheLastEventCarryingThem) {
    // An empty mask asks for nothing and is met before any event has arrived.
    EXPECT_TRUE(Events().IsModifierPressed(0));
    CEngine::GetInstance()->HandleInputEvent(QN::CKeyEvent(QN::EventKeyDown, 'A' | QN::ModifierShift));
    EXPECT_TRUE(Events().IsModifierPressed(QN::ModifierShift));
    // All bits of the mask must be set; Shift alone does not meet Shift with Control.
    EXPECT_FALSE(Events().IsModifierPressed(QN::ModifierShift | QN::ModifierControl));
    CEngine::GetInstance()->HandleInputEvent(QN::CKeyPressEvent('a', QN::ModifierControl | QN::ModifierAlt));
    EXPECT_TRUE(Events().IsModifierPressed(QN::ModifierControl | QN::ModifierAlt));
    // A plain event carries no modifiers and must leave the remembered ones as they are.
    CEngine::GetInstance()->HandleInputEvent(QN::CEvent(0x50004));
    EXPECT_TRUE(Events().IsModifierPressed(QN::ModifierControl));
    // A mouse event does carry them, here none, and so clears Control.
    Mouse(QN::EventMouseMove, 0, 1, 1);
    EXPECT_FALSE(Events().IsModifierPressed(QN::ModifierControl));
    EXPECT_TRUE(Events().IsModifierPressed(0));
}

TEST_F(EventDispatchTest, HidingThePanelOfTheCurrentWidgetClearsItAfterLeaving) {
    Mouse(QN::EventMouseMove, 0, 120, 120);
    Mouse(QN::EventButtonDown, QN::MouseButtonLeft, 120, 120);
    Journal().clear();
    // Hiding an ancestor is enough: the button itself is not touched, yet it loses both its
    // current state and its capture.
    Find("Panel")->SetShown(false);
    // The panel passes its hidden event to its children first.
    EXPECT_EQ(Journal(), (Lines{"Button 50007", "Label 50007", "Button 50002"}));
    EXPECT_EQ(Events().GetCurrentWidget(), 0u);
    EXPECT_EQ(Events().GetLeftPressedWidget(), 0u);
}

TEST_F(EventDispatchTest, RemovingTheCurrentWidgetClearsItAndTheCapture) {
    Mouse(QN::EventMouseMove, 0, 120, 120);
    Mouse(QN::EventButtonDown, QN::MouseButtonLeft, 120, 120);
    // Renaming serves as the removal here. Both remembered ids must drop to 0, or later events
    // would be aimed at an id that no longer fits.
    Find("Button")->SetName("Elsewhere");
    EXPECT_EQ(Events().GetCurrentWidget(), 0u);
    EXPECT_EQ(Events().GetLeftPressedWidget(), 0u);
}

TEST_F(EventDispatchTest, TheEventInProgressIsKnownOnlyDuringADispatch) {
    EXPECT_EQ(Events().GetEventInProgress(), nullptr);
    // The event is a temporary that dies when the call returns, so a pointer kept beyond the
    // dispatch would dangle.
    Mouse(QN::EventMouseMove, 0, 120, 120);
    EXPECT_EQ(Events().GetEventInProgress(), nullptr);
}

TEST_F(EventDispatchTest, DeliverToProjectNeedsACurrentRoot) {
    const QN::CEvent manual(0x50004);
    // With no root there is nobody to deliver to, which is an answer of false and not an error.
    EXPECT_FALSE(CEventManager::DeliverToProject(nullptr, manual));
    EXPECT_TRUE(CEventManager::DeliverToProject(CEngine::GetInstance()->GetCurrentProject(), manual));
    EXPECT_EQ(Journal(), (Lines{"Button 50004", "Label 50004"}));
}

TEST_F(EventDispatchTest, HiddenLeavesStillTakeTheManualUpdate) {
    Find("Label")->SetShown(false);
    Journal().clear();
    // Unlike a key, this event also reaches a hidden widget, and in the same order as when both
    // are shown.
    EXPECT_TRUE(CEventManager::DeliverToProject(CEngine::GetInstance()->GetCurrentProject(), QN::CEvent(0x50004)));
    EXPECT_EQ(Journal(), (Lines{"Button 50004", "Label 50004"}));
}

}  // namespace
