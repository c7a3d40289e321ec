/*
 * Exercises the widget tree against real managers: layout inside a mother, drawing order, hit
 * tests, event delivery, renaming, ownership and the manager's lookups. Most tests hang widgets
 * under a lazily built container called Screen, then act on the container or the child and compare
 * rectangles, ids or the shared Journal that the test widgets write to. Since the Journal also
 * collects events from setup, tests that compare it after other steps clear it first. Ids come
 * from the manager's name table when a widget is made, but a lookup by name finds it after
 * registration.
 */
#include "WidgetFixture.h"

#include "core/IDManager.h"
#include "core/InputEvent.h"
#include "gui/engine/WidgetInterfaces.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using EGUIX::CBaseWidget;
using EGUIX::CContainerWidget;
using EGUIX::CRectangle;
using GuiTest::CTestWidget;
using GuiTest::Journal;
using Lines = std::vector<std::string>;

// Records what the widget manager tells its listeners.
class CListener final : public EGUIX::IWidgetRegistrationCallback {
public:
    // Keeps the id and not the widget, so an entry stays readable after the widget is deleted.
    void OnWidgetChange(uint32_t id, int32_t code) override { changes.emplace_back(id, code); }
    std::vector<std::pair<uint32_t, int32_t>> changes;
};

class WidgetTreeTest : public GuiTest::WidgetTreeFixture {
protected:
    // A 1024 x 768 container "Screen" holding what the test adds, registered.
    CContainerWidget& Screen() {
        // Built on first use, so a test can decide when Screen's own registration takes place, or
        // do without it.
        if (!m_screen) {
            m_screen.reset(Make<CContainerWidget>("Screen", CRectangle(0, 0, 1024, 768)));
            m_screen->RegisterInManager();
        }
        return *m_screen;
    }
    // Without a mother the child goes under Screen, which this call creates if need be. The child
    // joins the tree first and is registered second.
    void Add(CBaseWidget* child, CContainerWidget* mother = nullptr) {
        (mother ? mother : &Screen())->AddChild(child);
        child->RegisterInManager();
    }

    // As a member of the derived fixture it is destroyed before the base destructor runs, so the
    // container goes while both managers still exist.
    std::unique_ptr<CContainerWidget> m_screen;
};

TEST_F(WidgetTreeTest, AChildPastItsMothersRightEdgeIsMovedInside) {
    // 900 + 200 = 1100 passes the right edge at 1024, so x becomes 1024 - 200 = 824. Width and y
    // stay as they were.
    CTestWidget* child = Leaf("Child", CRectangle(900, 10, 200, 20));
    Add(child);
    EXPECT_EQ(child->GetRectangle(), CRectangle(824, 10, 200, 20));
    EXPECT_EQ(child->GetMotherID(), Screen().GetID());
}

TEST_F(WidgetTreeTest, AChildWiderThanItsMotherTakesItsWidthAtZero) {
    // A width of 2000 fits nowhere in 1024, so moving is not enough: x drops to 0 and the width is
    // cut to 1024.
    CTestWidget* child = Leaf("Child", CRectangle(100, 10, 2000, 20));
    Add(child);
    EXPECT_EQ(child->GetRectangle(), CRectangle(0, 10, 1024, 20));
}

TEST_F(WidgetTreeTest, SetPositionAndSizeKeepsTheWidgetInsideItsMother) {
    CTestWidget* child = Leaf("Child", CRectangle(0, 0, 10, 10));
    Add(child);
    // The result tells whether the request had to be corrected: 1020 + 10 = 1030 is past 1024, so
    // x becomes 1014 and the answer is true. The later request at 5, 5 fits as given and answers
    // false.
    EXPECT_TRUE(child->SetPositionAndSize(1020, 0, 10, 10));
    EXPECT_EQ(child->GetRectangle(), CRectangle(1014, 0, 10, 10));
    EXPECT_FALSE(child->SetPositionAndSize(5, 5, 10, 10));
}

TEST_F(WidgetTreeTest, EqualZPrioritiesKeepTheirOrderTheEarlierIsHitFirstAndDrawnLast) {
    CTestWidget* first = Leaf("First", CRectangle(0, 0, 100, 100));
    CTestWidget* second = Leaf("Second", CRectangle(50, 50, 100, 100));
    Add(first);
    Add(second);
    // Sorts again on purpose: with equal priorities the order of adding has to survive it.
    Screen().Relayout();
    ASSERT_EQ(Screen().GetChildren(), (std::vector<CBaseWidget*>{first, second}));
    // The point 75, 75 lies in both rectangles, since First covers 0 to 100 and Second 50 to 150.
    // The hit goes to the front of the list, and drawing runs from the back, so the widget that is
    // hit is also the one seen on top.
    EXPECT_EQ(Screen().HitTest(75, 75, true, false), first->GetID());
    Screen().Render(CRectangle(0, 0, 1024, 768));
    EXPECT_EQ(Journal(), (Lines{"draw Second", "draw First"}));
}

TEST_F(WidgetTreeTest, AddChildSortsByZPriorityHighestFirst) {
    CTestWidget* low = Leaf("Low", CRectangle(0, 0, 100, 100));
    CTestWidget* high = Leaf("High", CRectangle(0, 0, 100, 100));
    // Set before Add, because the place in the list is chosen when the child is added. Low is
    // added first and still ends up second.
    high->SetZPriority(2.0f);
    Add(low);
    Add(high);
    EXPECT_EQ(Screen().GetChildren(), (std::vector<CBaseWidget*>{high, low}));
    EXPECT_EQ(Screen().HitTest(10, 10, true, false), high->GetID());
}

TEST_F(WidgetTreeTest, HidingAContainerHidesItsDescendantsWithoutChangingTheirFlags) {
    auto* panel = Make<CContainerWidget>("Panel", CRectangle(100, 100, 200, 200));
    CTestWidget* button = Leaf("Button", CRectangle(10, 10, 50, 50));
    Add(panel);
    Add(button, panel);
    // 120, 120 is 20, 20 inside Panel, which falls in Button's 10 to 60.
    EXPECT_EQ(Screen().HitTest(120, 120, true, false), button->GetID());
    panel->SetShown(false);
    EXPECT_EQ(Screen().HitTest(120, 120, true, false), 0u);
    // IsShown gives the widget's own flag, so it stays true under a hidden mother. Hit tests and
    // drawing stop at the hidden container instead.
    EXPECT_TRUE(button->IsShown());
    Journal().clear();
    Screen().Render(CRectangle(0, 0, 1024, 768));
    EXPECT_TRUE(Journal().empty());
}

TEST_F(WidgetTreeTest, HitTestsReachNestedWidgetsAndFindNoContainerWithoutSelf) {
    auto* panel = Make<CContainerWidget>("Panel", CRectangle(100, 100, 200, 200));
    CTestWidget* button = Leaf("Button", CRectangle(10, 10, 50, 50));
    Add(panel);
    Add(button, panel);
    // 150, 150 is 50, 50 inside Panel and so within Button. 250, 250 is 150, 150 inside Panel,
    // past Button, where just the container remains: it is answered when the last argument is
    // true, and it is Panel, the innermost one, not Screen.
    EXPECT_EQ(Screen().HitTest(150, 150, true, false), button->GetID());
    EXPECT_EQ(Screen().HitTest(250, 250, true, false), 0u);
    EXPECT_EQ(Screen().HitTest(250, 250, true, true), panel->GetID());
    // Takes the button out of hit tests without hiding it.
    button->SetForceToNeverBeFound(true);
    EXPECT_EQ(Screen().HitTest(150, 150, true, false), 0u);
}

TEST_F(WidgetTreeTest, RenderingOffsetsChildrenByTheirMothersAbsolutePosition) {
    auto* panel = Make<CContainerWidget>("Panel", CRectangle(100, 100, 200, 200));
    CTestWidget* button = Leaf("Button", CRectangle(10, 20, 50, 60));
    Add(panel);
    Add(button, panel);
    Screen().Render(CRectangle(0, 0, 1024, 768));
    // The rectangle handed to Render is already absolute: 100 + 10 = 110 and 100 + 20 = 120, with
    // the size unchanged. GetAbsoluteRectangle has to reach the same numbers without a drawing
    // pass.
    EXPECT_EQ(button->lastDrawn, CRectangle(110, 120, 50, 60));
    EXPECT_EQ(button->GetAbsoluteRectangle(), CRectangle(110, 120, 50, 60));
}

TEST_F(WidgetTreeTest, RenamingToARegisteredNameLeavesIdZero) {
    CTestWidget* a = Leaf("A", CRectangle(0, 0, 10, 10));
    CTestWidget* b = Leaf("B", CRectangle(20, 0, 10, 10));
    Add(a);
    Add(b);
    // The name belongs to a, so b loses its old name and gets no new one. The entry of a must not
    // be overwritten.
    b->SetName("A");
    EXPECT_EQ(b->GetID(), 0u);
    EXPECT_EQ(Manager().GetWidget(a->GetID()), a);
    EXPECT_EQ(Manager().GetWidgetID("B"), 0u);
    // Still a child, once.
    EXPECT_EQ(std::count(Screen().GetChildren().begin(), Screen().GetChildren().end(), b), 1);
    // A widget at id 0 can be named again and is then found, in any letter case. The count guards
    // against the rename putting it into its mother's list a second time.
    b->SetName("Renamed");
    EXPECT_EQ(Manager().GetWidget(Manager().GetWidgetID("renamed")), b);
    EXPECT_EQ(std::count(Screen().GetChildren().begin(), Screen().GetChildren().end(), b), 1);
}

TEST_F(WidgetTreeTest, RenamingAContainerKeepsItsChildren) {
    auto* panel = Make<CContainerWidget>("Panel", CRectangle(100, 100, 200, 200));
    CTestWidget* button = Leaf("Button", CRectangle(10, 10, 50, 50));
    Add(panel);
    Add(button, panel);
    panel->SetName("Other");
    // Children know their mother by id, so a rename has to leave them with the id now found under
    // the new name.
    EXPECT_EQ(button->GetMotherID(), Manager().GetWidgetID("Other"));
    EXPECT_EQ(Screen().HitTest(120, 120, true, false), button->GetID());
}

TEST_F(WidgetTreeTest, RemoveChildHandsTheChildBack) {
    CTestWidget* child = Leaf("Child", CRectangle(0, 0, 10, 10));
    Add(child);
    auto* other = Make<CContainerWidget>("Other", CRectangle(0, 0, 10, 10));
    // Other is neither registered nor put in a tree, so the test owns it.
    std::unique_ptr<CContainerWidget> otherOwner(other);
    EXPECT_FALSE(other->RemoveChild(child));
    EXPECT_FALSE(other->AddChild(child));  // it has a mother
    // Succeeds just for the real mother. From here on the child belongs to the caller, hence the
    // delete at the end.
    ASSERT_TRUE(Screen().RemoveChild(child));
    EXPECT_EQ(child->GetMotherID(), 0u);
    EXPECT_TRUE(Screen().GetChildren().empty());
    delete child;
}

TEST_F(WidgetTreeTest, DestroyingAChildDropsItFromItsMother) {
    CTestWidget* a = Leaf("A", CRectangle(0, 0, 10, 10));
    CTestWidget* b = Leaf("B", CRectangle(0, 0, 10, 10));
    Add(a);
    Add(b);
    // Deleted without RemoveChild: both the mother's list and the name lookup have to forget it by
    // themselves.
    delete a;
    EXPECT_EQ(Screen().GetChildren(), (std::vector<CBaseWidget*>{b}));
    EXPECT_EQ(Manager().GetWidgetID("A"), 0u);
}

TEST_F(WidgetTreeTest, ContainersDeliverEventsInListOrderWithRelativeMousePositions) {
    auto* panel = Make<CContainerWidget>("Panel", CRectangle(100, 100, 200, 200));
    CTestWidget* button = Leaf("Button", CRectangle(10, 10, 50, 50));
    Add(panel);
    Add(button, panel);
    const QN::CMouseEvent press(QN::EventButtonDown, QN::MouseButtonLeft, 1, 125, 130, 0);
    // The answer is the id of the widget that handled the event. Positions are relative to the
    // receiver's mother and not to the receiver: 125 - 100 = 25 and 130 - 100 = 30, while Button
    // itself starts at 10, 10 in Panel.
    EXPECT_EQ(Screen().OnEvent(press, press), button->GetID());
    EXPECT_EQ(button->lastX, 25);
    EXPECT_EQ(button->lastY, 30);
    const QN::CMouseEvent outside(QN::EventButtonDown, QN::MouseButtonLeft, 1, 500, 500, 0);
    Journal().clear();
    // 500, 500 is beyond Panel's edge at 300, so no widget sees the press and the result is 0.
    EXPECT_EQ(Screen().OnEvent(outside, outside), 0u);
    EXPECT_TRUE(Journal().empty());
}

TEST_F(WidgetTreeTest, ForceToHandleMouseEventsTakesPressesButNotMoves) {
    auto* plain = Make<CBaseWidget>("Plain", CRectangle(0, 0, 10, 10));
    std::unique_ptr<CBaseWidget> owner(plain);
    const QN::CMouseEvent press(QN::EventButtonDown, QN::MouseButtonLeft, 1, 5, 5, 0);
    const QN::CMouseEvent move(QN::EventMouseMove, 0, 0, 5, 5, 0);
    // A plain widget handles nothing until forced, and then presses but still no moves.
    EXPECT_EQ(plain->OnEvent(press, press), 0u);
    plain->SetForceToHandleMouseEvents(true);
    EXPECT_EQ(plain->OnEvent(press, press), plain->GetID());
    EXPECT_EQ(plain->OnEvent(move, move), 0u);
}

TEST_F(WidgetTreeTest, TheManagerTellsItsListenersCodesOneToFour) {
    // Created before the listener is added, so that Screen's own registration is not among the
    // recorded changes.
    Screen();
    CListener listener;
    EXPECT_TRUE(Manager().AddListener(&listener));
    EXPECT_FALSE(Manager().AddListener(&listener));
    CTestWidget* child = Leaf("Child", CRectangle(0, 0, 10, 10));
    Add(child);
    // Saved now, because the child is deleted before the comparison.
    const uint32_t id = child->GetID();
    // The child is shown already, so this answers false and must add no entry to the list.
    EXPECT_FALSE(child->SetShown(true));
    child->SetShown(false);
    child->SetShown(true);
    delete child;
    // The listener lives on the stack and Screen is torn down later, so it has to be taken off
    // before it goes out of scope.
    Manager().RemoveListener(&listener);
    using Change = std::pair<uint32_t, int32_t>;
    EXPECT_EQ(listener.changes, (std::vector<Change>{{id, EGUIX::WidgetRegistered},
                                                     {id, EGUIX::WidgetHidden},
                                                     {id, EGUIX::WidgetShown},
                                                     {id, EGUIX::WidgetRemoved}}));
}

TEST_F(WidgetTreeTest, SetShownTellsTheWidgetItself) {
    CTestWidget* child = Leaf("Child", CRectangle(0, 0, 10, 10));
    Add(child);
    Journal().clear();
    child->SetShown(false);
    child->SetShown(true);
    // Each line is the label and the event type in hex: hiding sends 50007, showing sends 50006.
    EXPECT_EQ(Journal(), (Lines{"Child 50007", "Child 50006"}));
}

TEST_F(WidgetTreeTest, TheManagerAnswersIdsNamesAndWidgets) {
    CTestWidget* child = Leaf("Child", CRectangle(0, 0, 10, 10));
    EXPECT_EQ(Manager().GetWidgetID("Child"), 0u);  // named, not registered
    Add(child);
    const uint32_t id = child->GetID();
    // Lookup ignores case, while GetWidgetName gives back the spelling used when naming.
    EXPECT_EQ(Manager().GetWidgetID("CHILD"), id);
    EXPECT_STREQ(Manager().GetWidgetName(id), "Child");
    EXPECT_EQ(Manager().GetWidget(0), nullptr);
    EXPECT_EQ(Manager().GetWidget(100000), nullptr);
    // A name held by a registered widget answers 0, as does null. A name without a widget gets an
    // id, and asking again in another case gives the same one.
    EXPECT_EQ(Manager().GetOrCreateID("Child"), 0u);
    EXPECT_EQ(Manager().GetOrCreateID(nullptr), 0u);
    const uint32_t fresh = Manager().GetOrCreateID("Fresh");
    EXPECT_NE(fresh, 0u);
    EXPECT_EQ(Manager().GetOrCreateID("fresh"), fresh);
    // A second widget under a taken id is not registered.
    auto* twin = Make<CBaseWidget>("Child", CRectangle(0, 0, 1, 1));
    EXPECT_FALSE(twin->RegisterInManager());
    EXPECT_EQ(Manager().GetWidget(id), child);
    // The twin was refused, so its destruction must not clear the slot that child holds under the
    // same id.
    delete twin;
    EXPECT_EQ(Manager().GetWidget(id), child);
}

TEST_F(WidgetTreeTest, CloneCopiesAllButIdAndMother) {
    CTestWidget* child = Leaf("Child", CRectangle(0, 0, 10, 10));
    Add(child);
    child->SetZPriority(3.0f);
    child->SetUserVariable(1, 7);
    // The qualified call skips virtual dispatch, so the base version makes the copy. With id 0 and
    // no mother the copy is outside the tree, and the test owns it.
    std::unique_ptr<CBaseWidget> copy(static_cast<CBaseWidget*>(child)->CBaseWidget::Clone());
    EXPECT_EQ(copy->GetID(), 0u);
    EXPECT_EQ(copy->GetMotherID(), 0u);
    EXPECT_EQ(copy->GetRectangle(), child->GetRectangle());
    EXPECT_EQ(copy->GetZPriority(), 3.0f);
    EXPECT_EQ(copy->GetUserVariable(1), 7);
}

TEST_F(WidgetTreeTest, LeftoverWidgetsAreDestroyedWithTheManager) {
    CTestWidget* orphan = Leaf("Orphan", CRectangle(0, 0, 10, 10));
    // It has no mother to destroy it, which leaves the manager.
    ASSERT_TRUE(orphan->RegisterInManager());
    // The fixture's teardown destroys it (the leak checker would tell otherwise).
}

TEST_F(WidgetTreeTest, TheVectorGrowsToLeaveFiftySpareSlots) {
    auto* far = Make<CBaseWidget>("Far", CRectangle(0, 0, 1, 1));
    far->SetID(Manager().GetNameTable().AddID("FarAway", 300));
    ASSERT_TRUE(far->RegisterInManager());
    auto* near = Make<CBaseWidget>("Near", CRectangle(0, 0, 1, 1));
    // Set directly, past the name table: 300 + 50 = 350 has to fit in the room made when Far was
    // registered.
    near->SetID(350);
    EXPECT_TRUE(near->RegisterInManager());
    EXPECT_EQ(Manager().GetWidget(350), near);
    delete near;
    delete far;
}

}  // namespace
