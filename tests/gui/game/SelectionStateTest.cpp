/*
 * Feeds made-up mouse presses, moves and releases to the GUI's selection state and checks what
 * gets selected, which callbacks fire and which commands are posted. A test places entities in the
 * fake view, sends events through the input handler, then reads the outcome from the manager, the
 * recorded calls or the command sink. The fake clock `view.now` is shared by all clicks of a test,
 * so it has to be moved on between clicks that must not pair up as a double click. Calls recorded
 * during setup are taken out before the step under test, so that only its own callbacks are
 * compared.
 */
#include "GuiGameFixture.h"

#include "gui/game/SelectionState.h"

#include <algorithm>

namespace GuiGameTest {
namespace {

constexpr uint32_t Shift = QN::ModifierShift;
constexpr uint32_t Control = QN::ModifierControl;
// Lies outside the range of real directions, which the drag cases below expect as radians from 0
// up to a full turn.
constexpr float NoOrientation = -1.0f;

class SelectionStateTest : public CGuiGameTest {
protected:
    // Asks the handler anew on each call, so a test sees the state that is current after the
    // events sent so far.
    GGUI::CSelectionState& State() {
        auto* state = QN::CastByClassId<GGUI::CSelectionState>(Handler().GetState());
        EXPECT_NE(state, nullptr);
        return *state;
    }
    // The modifiers travel in the same word as the button, hence the OR. The result tells whether
    // the GUI consumed the event.
    bool Press(int32_t x, int32_t y, uint32_t button = QN::MouseButtonLeft, uint32_t modifiers = 0) {
        return Input(QN::CMouseEvent(QN::EventButtonDown, button | modifiers, 1, x, y, 0));
    }
    bool Release(int32_t x, int32_t y, uint32_t button = QN::MouseButtonLeft, uint32_t modifiers = 0) {
        return Input(QN::CMouseEvent(QN::EventButtonUp, button | modifiers, 1, x, y, 0));
    }
    // Answers for the release only; the result of the press is dropped. The clock stands still
    // here, so two calls at one pixel without a change of `view.now` have no gap between them.
    bool ClickAt(int32_t x, int32_t y, uint32_t modifiers = 0) {
        Press(x, y, QN::MouseButtonLeft, modifiers);
        return Release(x, y, QN::MouseButtonLeft, modifiers);
    }
    // The entity is drawn at the pixel; `pickable` puts it under the mouse there too.
    void Show(uint32_t id, int32_t x, int32_t y, bool pickable = true) {
        // The stored position is ten times the pixel: an entity shown at (120, 100) stands at
        // (1200, 1000). The player is copied from the logic at this moment, so it must be set
        // before the call.
        view.shown[id] = {logic.Get(id).player, x * 10.0f, y * 10.0f, true};
        if (pickable)
            view.entities[{x, y}] = id;
    }
    uint32_t SerfOf(int32_t player, uint32_t type) {
        const uint32_t id = Serf();
        logic.Get(id).player = player;
        logic.Get(id).type = type;
        return id;
    }
    // Sorted, because the order of selection is not under test. A selected leader's soldiers are
    // not listed here; they show up only in the selection's GetCount().
    std::vector<uint32_t> Selected() {
        std::vector<uint32_t> ids = manager->GetSelectedEntities();
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static std::vector<uint32_t> Sorted(std::vector<uint32_t> ids) {
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

// Press at an empty pixel and release `dx`, `dy` away, where an entity is drawn
// but not picked: a click clears the selection, a rectangle selects that entity.
struct SClickOrRectangleCase {
    const char* name;
    int32_t dx;
    int32_t dy;
    // The limit is measured on a screen 1024 units wide, so on 2048 pixels two pixels make one
    // unit.
    int32_t screenWidth;
    bool rectangle;
};

class ClickOrRectangleTest : public SelectionStateTest, public ::testing::WithParamInterface<SClickOrRectangleCase> {};

// Something is selected beforehand, so a click shows as an emptied selection and a rectangle as a
// replaced one. Either way the callback fires exactly once.
TEST_P(ClickOrRectangleTest, TellsAClickFromARectangleByDesignUnits) {
    const SClickOrRectangleCase& row = GetParam();
    view.screenWidth = row.screenWidth;
    const uint32_t other = Serf();
    const uint32_t inside = Serf();
    manager->SelectEntity(other, true, false);
    // Drawn but not pickable: if the release is taken for a click it finds nothing there, and only
    // a rectangle can reach the entity. It sits on the rectangle's corner, so the borders must
    // count; a drag of (21, 0) even has no height.
    Show(inside, 300 + row.dx, 300 + row.dy, false);
    TakeCalls();
    EXPECT_TRUE(Press(300, 300));
    EXPECT_TRUE(State().IsLeftDragArmed());
    // An armed drag takes the mouse from the camera, and the release must give it back.
    EXPECT_FALSE(view.cameraMouseFlag);
    EXPECT_TRUE(Release(300 + row.dx, 300 + row.dy));
    EXPECT_FALSE(State().IsLeftDragArmed());
    EXPECT_TRUE(view.cameraMouseFlag);
    EXPECT_EQ(Selected(), row.rectangle ? std::vector<uint32_t>{inside} : std::vector<uint32_t>{});
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SelectionChanged"});
}

// Each axis is compared on its own and 20 still counts as a click: (20, 20) stays one although its
// diagonal is about 28. At a width of 2048, 40 pixels are 20 units and 44 are 22.
const SClickOrRectangleCase ClickOrRectangleCases[] = {
    {"TwentyOnBothAxesIsAClick", 20, 20, 1024, false},
    {"TwentyBackwardsIsAClick", -20, -20, 1024, false},
    {"TwentyOneAcrossIsARectangle", 21, 0, 1024, true},
    {"TwentyOneDownIsARectangle", 0, 21, 1024, true},
    {"TwentyOneBackwardsIsARectangle", -21, 3, 1024, true},
    {"FortyPixelsOnAWideScreenIsAClick", 40, 0, 2048, false},
    {"FortyFourPixelsOnAWideScreenIsARectangle", 44, 0, 2048, true},
};
INSTANTIATE_TEST_SUITE_P(Distances, ClickOrRectangleTest, ::testing::ValuesIn(ClickOrRectangleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SelectionStateTest, AClickOnEmptyGroundClearsAndFiresTheCallbackOnlyWhenSomethingWasSelected) {
    const uint32_t serf = Serf();
    manager->SelectEntity(serf, true, false);
    TakeCalls();
    EXPECT_TRUE(ClickAt(600, 400));
    EXPECT_TRUE(manager->GetSelection().IsEmpty());
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SelectionChanged"});
    // Keeps the next click from pairing with the first as a double click.
    view.now += 1.0;
    EXPECT_TRUE(ClickAt(600, 400));
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(SelectionStateTest, AClickSelectsTheEntityUnderTheMouseAndShiftTogglesIt) {
    const uint32_t first = Serf();
    const uint32_t second = Serf();
    Show(first, 100, 100);
    Show(second, 200, 100);
    ClickAt(100, 100);
    EXPECT_EQ(Selected(), std::vector<uint32_t>{first});
    view.now += 1.0;
    ClickAt(200, 100);
    EXPECT_EQ(Selected(), std::vector<uint32_t>{second});
    view.now += 1.0;
    ClickAt(100, 100, Shift);
    EXPECT_EQ(Selected(), Sorted({first, second}));
    view.now += 1.0;
    ClickAt(200, 100, Shift);
    EXPECT_EQ(Selected(), std::vector<uint32_t>{first});
}

// Clicking the soldier selects the whole troop, so with the serf the count is 4: leader, two
// soldiers and serf. Removing the leader takes its soldiers along and leaves 1.
TEST_F(SelectionStateTest, ShiftClickOnASelectedLeaderRemovesItWithItsSoldiers) {
    std::vector<uint32_t> soldiers;
    const uint32_t leader = Leader(GGL::CategorySword, 2, &soldiers);
    const uint32_t serf = Serf();
    Show(soldiers[0], 100, 100);
    ClickAt(100, 100);  // a soldier selects its leader
    manager->SelectEntity(serf, false, false);
    ASSERT_EQ(Selected(), Sorted({leader, serf}));
    EXPECT_EQ(manager->GetSelection().GetCount(), 4u);
    Show(leader, 150, 150);
    view.now += 1.0;
    ClickAt(150, 150, Shift);
    EXPECT_EQ(Selected(), std::vector<uint32_t>{serf});
    EXPECT_EQ(manager->GetSelection().GetCount(), 1u);
}

// All three stand inside the rectangle, yet the count must be 3: the soldiers come with their
// leader and are not added a second time.
TEST_F(SelectionStateTest, ARectangleOverALeaderAndItsSoldiersSelectsTheLeaderWhoBringsThem) {
    std::vector<uint32_t> soldiers;
    const uint32_t leader = Leader(GGL::CategorySword, 2, &soldiers);
    Show(leader, 100, 100);
    Show(soldiers[0], 110, 100);
    Show(soldiers[1], 120, 100);
    Press(90, 90);
    Release(130, 130);
    EXPECT_EQ(Selected(), std::vector<uint32_t>{leader});
    EXPECT_EQ(manager->GetSelection().GetCount(), 3u);
}

// Selected before: `a` outside the rectangle and `b` inside; `c` inside is not.
struct SRectangleModifierCase {
    const char* name;
    uint32_t modifiers;
    bool keepsA;
    bool keepsB;
};

class RectangleModifierTest : public SelectionStateTest, public ::testing::WithParamInterface<SRectangleModifierCase> {};

TEST_P(RectangleModifierTest, ControlAddsShiftTogglesBothAdd) {
    const SRectangleModifierCase& row = GetParam();
    const uint32_t a = Serf();
    const uint32_t b = Serf();
    const uint32_t c = Serf();
    Show(a, 500, 500);
    Show(b, 120, 120);
    Show(c, 150, 150);
    manager->SelectEntity(a, true, false);
    manager->SelectEntity(b, false, false);
    TakeCalls();
    EXPECT_TRUE(Press(100, 100, QN::MouseButtonLeft, row.modifiers));
    EXPECT_TRUE(Release(200, 200, QN::MouseButtonLeft, row.modifiers));
    // `c` is inside and not selected before, so every modifier ends with it selected; only `a` and
    // `b` tell the cases apart.
    std::vector<uint32_t> expected{c};
    if (row.keepsA)
        expected.push_back(a);
    if (row.keepsB)
        expected.push_back(b);
    EXPECT_EQ(Selected(), Sorted(expected));
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SelectionChanged"});
}

// Without a modifier `a` is dropped and `b` stays because it is inside. Shift leaves `a` alone,
// switches `b` off and `c` on. With both keys Control wins, so `b` is not switched off.
const SRectangleModifierCase RectangleModifierCases[] = {
    {"NoneReplaces", 0, false, true},
    {"ControlAdds", Control, true, true},
    {"ShiftToggles", Shift, true, false},
    {"ControlAndShiftAdd", Control | Shift, true, true},
};
INSTANTIATE_TEST_SUITE_P(Modifiers, RectangleModifierTest, ::testing::ValuesIn(RectangleModifierCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Three serfs of type 5 of player 1 on screen, one off the display, one of
// player 2, a worker of another type; presses `gap` seconds apart on the first.
struct SDoubleClickCase {
    const char* name;
    double gap;
    bool doubleClick;
};

class DoubleClickTest : public SelectionStateTest, public ::testing::WithParamInterface<SDoubleClickCase> {};

// Each entity beside the three serfs fails one condition: `hidden` is not displayed, `enemy` has
// another player, `worker` another type. Distance from the click does not matter, so `s2` and `s3`
// are far away from it.
TEST_P(DoubleClickTest, SelectsTheControlledPlayersVisibleEntitiesOfTheType) {
    const uint32_t s1 = SerfOf(1, 5);
    const uint32_t s2 = SerfOf(1, 5);
    const uint32_t s3 = SerfOf(1, 5);
    const uint32_t hidden = SerfOf(1, 5);
    const uint32_t enemy = SerfOf(2, 5);
    const uint32_t worker = Worker();
    logic.Get(worker).type = 6;
    Show(s1, 100, 100);
    Show(s2, 1000, 700);
    Show(s3, 0, 0);
    Show(hidden, 200, 200);
    view.shown[hidden].displayed = false;
    Show(enemy, 300, 300);
    Show(worker, 400, 400);
    ClickAt(100, 100);
    TakeCalls();
    view.now += GetParam().gap;
    EXPECT_TRUE(Press(100, 100));
    // A double click acts on the press and arms no drag, so the release after it changes nothing
    // and fires no second callback.
    EXPECT_EQ(State().IsLeftDragArmed(), !GetParam().doubleClick);
    Release(100, 100);
    if (GetParam().doubleClick) {
        EXPECT_EQ(Selected(), Sorted({s1, s2, s3}));
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SelectionChanged"});
    } else {
        // The second press starts a new click, which replaces the selection.
        EXPECT_EQ(Selected(), std::vector<uint32_t>{s1});
        // The callback fires even though `s1` was already the whole selection.
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{"SelectionChanged"});
    }
}

// The limit lies somewhere between these two gaps.
const SDoubleClickCase DoubleClickCases[] = {
    {"Within0_39Seconds", 0.39, true},
    {"After0_41Seconds", 0.41, false},
};
INSTANTIATE_TEST_SUITE_P(Gaps, DoubleClickTest, ::testing::ValuesIn(DoubleClickCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both buildings share a type, so serfs in their place would both be selected; for a building the
// second click leaves just the clicked one.
TEST_F(SelectionStateTest, ADoubleClickOnABuildingSelectsNothingMore) {
    const uint32_t first = Building();
    const uint32_t second = Building();
    logic.Get(first).type = logic.Get(second).type = 9;
    Show(first, 100, 100);
    Show(second, 200, 200);
    ClickAt(100, 100);
    view.now += 0.2;
    ClickAt(100, 100);
    EXPECT_EQ(Selected(), std::vector<uint32_t>{first});
}

// The first click adds `s1` to `s2`. The double click then skips `s1`, switches `s2` off and `s3`
// on, which leaves `s1` and `s3`. The press alone does this, so no release is sent.
TEST_F(SelectionStateTest, AShiftDoubleClickTogglesTheOthersOfTheTypeAndSkipsTheClickedOne) {
    const uint32_t s1 = SerfOf(1, 5);
    const uint32_t s2 = SerfOf(1, 5);
    const uint32_t s3 = SerfOf(1, 5);
    Show(s1, 100, 100);
    Show(s2, 200, 100);
    Show(s3, 300, 100);
    manager->SelectEntity(s2, true, false);
    ClickAt(100, 100, Shift);
    ASSERT_EQ(Selected(), Sorted({s1, s2}));
    view.now += 0.3;
    Press(100, 100, QN::MouseButtonLeft, Shift);
    EXPECT_EQ(Selected(), Sorted({s1, s3}));
}

TEST_F(SelectionStateTest, ARightClickWithNothingSelectedIsNotConsumed) {
    // The ground under the mouse is known, so the click is refused for the empty selection and not
    // for want of a target point.
    view.ground[{50, 50}] = {500.0f, 500.0f, 0.0f};
    EXPECT_FALSE(Press(50, 50, QN::MouseButtonRight));
    EXPECT_FALSE(Release(50, 50, QN::MouseButtonRight));
    EXPECT_TRUE(sink.posted.empty());
    EXPECT_TRUE(view.cameraMouseFlag);
}

// A selected unit is dragged from (100, 100) by the pixels; the ground under
// the press is (1000, 1000) and under the release `ground` away along y.
struct SRightDragCase {
    const char* name;
    int32_t dx;
    int32_t dy;
    float ground;
    float orientation;
};

class RightDragTest : public SelectionStateTest, public ::testing::WithParamInterface<SRightDragCase> {};

// Both limits are exclusive. Unlike the left button's rectangle, the screen distance is the length
// of the drag, not the larger axis.
TEST_P(RightDragTest, AnOrientationNeedsMoreThanTwentyUnitsOnScreenAndOneOnTheGround) {
    const SRightDragCase& row = GetParam();
    const uint32_t unit = Unit();
    manager->SelectEntity(unit, true, false);
    view.ground[{100, 100}] = {1000.0f, 1000.0f, 0.0f};
    // For the plain click this is the same pixel as the press, and a `ground` of 0 writes the same
    // point again.
    view.ground[{100 + row.dx, 100 + row.dy}] = {1000.0f, 1000.0f + row.ground, 0.0f};
    EXPECT_TRUE(Press(100, 100, QN::MouseButtonRight));
    EXPECT_TRUE(State().IsRightDragArmed());
    EXPECT_FALSE(view.cameraMouseFlag);
    EXPECT_TRUE(Release(100 + row.dx, 100 + row.dy, QN::MouseButtonRight));
    EXPECT_FALSE(State().IsRightDragArmed());
    EXPECT_TRUE(view.cameraMouseFlag);
    ASSERT_EQ(sink.posted.size(), 1u);
    EXPECT_EQ(sink.posted[0].entity1, unit);
    ASSERT_EQ(sink.posted[0].positions.size(), 1u);
    EXPECT_EQ(sink.posted[0].positions[0].x, 1000.0f);
    EXPECT_NEAR(sink.posted[0].orientation, row.orientation, 1e-5f);
}

// 12 and 16 give a length of exactly 20, still too short. The ground moves along y only, so +500
// points a quarter turn (1.5708) and -500 three quarters (4.7124).
const SRightDragCase RightDragCases[] = {
    {"AClickGivesNone", 0, 0, 0.0f, NoOrientation},
    {"TwentyUnitsGiveNone", 20, 0, 500.0f, NoOrientation},
    {"TwelveAndSixteenMakeTwentyAndGiveNone", 12, 16, 500.0f, NoOrientation},
    {"TwentyOneUnitsGiveTheGroundDirection", 21, 0, 500.0f, 1.57079633f},
    {"BackwardsOnTheGroundIsThreeQuartersOfATurn", 30, 0, -500.0f, 4.71238898f},
    {"OneUnitOnTheGroundGivesNone", 30, 0, 1.0f, NoOrientation},
};
INSTANTIATE_TEST_SUITE_P(Drags, RightDragTest, ::testing::ValuesIn(RightDragCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The release is five pixels off, where neither an entity nor a ground point is set, so the target
// can only come from the press.
TEST_F(SelectionStateTest, TheRightClickTargetsTheEntityUnderThePress) {
    const uint32_t unit = Unit();
    const uint32_t enemy = Unit(GGL::CategoryMilitary, 2);
    manager->SelectEntity(unit, true, false);
    view.entities[{70, 70}] = enemy;
    view.ground[{70, 70}] = {700.0f, 700.0f, 0.0f};
    EXPECT_TRUE(Press(70, 70, QN::MouseButtonRight));
    EXPECT_TRUE(Release(75, 75, QN::MouseButtonRight));
    ASSERT_EQ(sink.posted.size(), 1u);
    EXPECT_EQ(sink.posted[0].eventId, 0x11012u);
    EXPECT_EQ(sink.posted[0].entity2, enemy);
}

// While one button drags, the other cannot arm. The results differ: a right press during a left
// drag is not consumed, a left press during a right drag is.
TEST_F(SelectionStateTest, TheButtonsDoNotDragTogether) {
    const uint32_t unit = Unit();
    manager->SelectEntity(unit, true, false);
    Press(10, 10);
    EXPECT_FALSE(Press(20, 20, QN::MouseButtonRight));
    EXPECT_FALSE(State().IsRightDragArmed());
    Release(10, 10);
    view.now += 1.0;
    // The left release above was a click on empty ground and cleared the selection, and a right
    // press needs one to be consumed.
    manager->SelectEntity(unit, true, false);
    EXPECT_TRUE(Press(20, 20, QN::MouseButtonRight));
    EXPECT_TRUE(Press(10, 10));
    EXPECT_FALSE(State().IsLeftDragArmed());
}

TEST_F(SelectionStateTest, NothingIsConsumedInTheCameraModeAndAModeChangeEndsTheDrags) {
    const uint32_t unit = Unit();
    manager->SelectEntity(unit, true, false);
    Press(10, 10);
    ASSERT_TRUE(State().IsLeftDragArmed());
    camera.dragging = true;
    // The move carries no button; it gives the GUI an event on which to notice the camera's drag
    // and let go of its own.
    Input(QN::CMouseEvent(QN::EventMouseMove, 0, 0, 30, 30, 0));
    EXPECT_FALSE(State().IsLeftDragArmed());
    EXPECT_TRUE(view.cameraMouseFlag);
    EXPECT_FALSE(Press(50, 50, QN::MouseButtonRight));
    EXPECT_FALSE(Release(50, 50));
    EXPECT_FALSE(State().IsRightDragArmed());
}

TEST_F(SelectionStateTest, CollectingTakesTheHigherOfTerrainAndWaterAndIncludesTheBorders) {
    const uint32_t corner = Serf();
    const uint32_t inside = Serf();
    const uint32_t outside = Serf();
    const uint32_t hidden = Serf();
    const uint32_t enemy = Unit(GGL::CategoryMilitary, 2);
    const uint32_t building = Building();
    // A building site that belongs to `building`. Both are inside the rectangle, but only the
    // building may be collected.
    SFakeEntity site;
    site.site = true;
    site.buildingOf = building;
    const uint32_t siteId = logic.Add(site);
    // Lies on two borders at once, x = 200 and y = 100, while `outside` at x = 201 misses by one
    // pixel.
    Show(corner, 200, 100);
    Show(inside, 150, 150);
    Show(outside, 201, 150);
    Show(hidden, 160, 160);
    view.shown[hidden].displayed = false;
    Show(enemy, 170, 170);
    Show(building, 120, 120);
    Show(siteId, 130, 130);
    view.terrainHeight = 5.0f;
    view.waterHeight = 12.0f;
    std::vector<uint32_t> ids;
    // The corners come in reverse order here and in rising order below; both must work. The 1 is
    // the player whose entities are collected, which leaves `enemy` out.
    State().CollectEntitiesInRect(200, 200, 100, 100, 1, ids);
    EXPECT_EQ(Sorted(ids), Sorted({corner, inside, building}));
    ASSERT_FALSE(view.projectedHeights.empty());
    // The higher of terrain 5 and water 12. Below, the terrain rises to 20 and takes over.
    EXPECT_EQ(view.projectedHeights.front(), 12.0f);
    view.terrainHeight = 20.0f;
    // Emptied so that front() is a height from the second call.
    view.projectedHeights.clear();
    ids.clear();
    State().CollectEntitiesInRect(100, 100, 200, 200, 1, ids);
    EXPECT_EQ(view.projectedHeights.front(), 20.0f);
}

}  // namespace
}  // namespace GuiGameTest
