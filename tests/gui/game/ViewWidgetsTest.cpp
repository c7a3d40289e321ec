/*
 * Checks the widget that passes events of the 3D view to the view handler, and the debug widget
 * that collects text lines about the game. Mouse and key events go through the view widget to the
 * handler, where the camera or the selection state acts on them. The debug widget is reached by
 * the Lua switch functions through its current instance, so it has to be alive for a switch to
 * change. CollectTexts then turns the switches and the fake view, logic and network data into
 * texts with positions, which the tests compare in order.
 */
#include "GuiGameFixture.h"

#include "gui/game/OnScreenDebugWidget.h"
#include "gui/game/SelectionState.h"
#include "gui/game/ViewCustomWidget.h"

#include "core/ClassFactory.h"
#include "gui/engine/CustomWidget.h"

namespace GuiGameTest {
namespace {

using CDebugWidget = GGUI::C3DOnScreenDebugCustomWidget;

class ViewWidgetsTest : public CGuiGameTest {
protected:
    // Meant for tests that stay in the selection state, which is the handler's starting state.
    GGUI::CSelectionState* Selection() { return QN::CastByClassId<GGUI::CSelectionState>(Handler().GetState()); }
    // HandleEvent takes two events; the same one serves for both here.
    bool ToWidget(const QN::CEvent& event) { return m_view.HandleEvent(m_host, event, event); }

    GGUI::C3DViewCustomWidget m_view;
    EGUIX::CCustomWidget m_host;
};

TEST_F(ViewWidgetsTest, TheClassesAreMadeByTheirNamesAsCustomWidgets) {
    for (const char* name : {"GGUI::C3DViewCustomWidget", "GGUI::C3DOnScreenDebugCustomWidget"}) {
        QN::IClassFactory* factory = QN::GetClassFactory();
        // The caller owns the object the factory makes, so the smart pointer has to take it over.
        std::unique_ptr<QN::IObject> made(factory->CreateObject(factory->GetIdentifierByName(name)));
        ASSERT_NE(made, nullptr) << name;
        EXPECT_NE(made->CastToIdentifier(EGUIX::ICustomWidget::InterfaceId), nullptr) << name;
    }
    EXPECT_EQ(QN::GetClassFactory()->GetIdentifierByName("GGUI::C3DViewCustomWidget"), 0x7FA7DB06u);
    EXPECT_EQ(QN::GetClassFactory()->GetIdentifierByName("GGUI::C3DOnScreenDebugCustomWidget"), 0x20BFE706u);
    EXPECT_TRUE(m_view.CapturesMouseButtons());
}

TEST_F(ViewWidgetsTest, EveryEventGoesToTheHandler) {
    const uint32_t serf = Serf();
    view.entities[{40, 40}] = serf;
    // Button down and up at the same point make a click, which selects the serf lying there.
    EXPECT_TRUE(ToWidget(QN::CMouseEvent(QN::EventButtonDown, QN::MouseButtonLeft, 1, 40, 40, 0)));
    EXPECT_TRUE(ToWidget(QN::CMouseEvent(QN::EventButtonUp, QN::MouseButtonLeft, 1, 40, 40, 0)));
    EXPECT_EQ(manager->GetSelectedEntities(), std::vector<uint32_t>{serf});
    camera.consume = true;
    // The camera's answer must come back through the widget, and for key events as well as for the
    // mouse.
    EXPECT_TRUE(ToWidget(QN::CKeyEvent(QN::EventKeyDown, 0x41)));
}

// Leaving the view with the mouse while a drag of the button is armed.
class LeaveViewTest : public ViewWidgetsTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(LeaveViewTest, LeavingTheViewWhileDraggingEndsTheDrag) {
    manager->SelectEntity(Serf(), true, false);
    ASSERT_TRUE(ToWidget(QN::CMouseEvent(QN::EventButtonDown, GetParam(), 1, 10, 10, 0)));
    // Which drag is armed depends on the button under test, so either one will do here. After
    // leaving, both must be off.
    ASSERT_TRUE(Selection()->IsLeftDragArmed() || Selection()->IsRightDragArmed());
    // The camera's mouse flag is off while the drag is armed. Ending the drag has to switch it on
    // again, which the last check covers.
    EXPECT_FALSE(view.cameraMouseFlag);
    ToWidget(QN::CEvent(EGUIX::EventLeftCurrent));
    EXPECT_FALSE(Selection()->IsLeftDragArmed());
    EXPECT_FALSE(Selection()->IsRightDragArmed());
    EXPECT_TRUE(view.cameraMouseFlag);
}

INSTANTIATE_TEST_SUITE_P(Buttons, LeaveViewTest, ::testing::Values(QN::MouseButtonLeft, QN::MouseButtonRight));

// A switch function called with the Lua arguments on a switch that was `before`.
struct SSwitchCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // Pasted between the parentheses of the call as it stands: an empty text calls the function
    // with no argument, and 'on' keeps its quotes to be a Lua string.
    const char* arguments;
    bool before;
    bool after;
};

class DebugSwitchTest : public ViewWidgetsTest, public ::testing::WithParamInterface<SSwitchCase> {};

TEST_P(DebugSwitchTest, MinusOneTogglesZeroNothingOrANonNumberSwitchOffOtherNumbersOn) {
    const SSwitchCase& row = GetParam();
    // Pairs each Lua function with the switch it must change, so every row of arguments is tried
    // on three functions.
    const struct {
        lua_CFunction function;
        CDebugWidget::ESwitch which;
    } functions[] = {
        {&GGUI::DebugShowTileInfo, CDebugWidget::TileInfo},
        {&GGUI::DebugShowDorvainInfo, CDebugWidget::UnitInfo},
        {&GGUI::DebugShowBuildingInfo, CDebugWidget::BuildingInfo},
    };
    // Must exist before the Lua calls, because the functions find their widget through
    // GetInstance.
    CDebugWidget widget;
    for (const auto& function : functions) {
        widget.SetSwitch(function.which, row.before);
        // Each round overwrites the global Switch, so the same script text reaches the next
        // function.
        lua_register(L, "Switch", function.function);
        ASSERT_EQ(luaL_dostring(L, (std::string("Switch(") + row.arguments + ")").c_str()), 0);
        EXPECT_EQ(widget.GetSwitch(function.which), row.after) << function.which;
    }
}

// In all rows the switch must end up different from its start, so a function that did nothing
// would fail every one. -1 is listed from both sides because it toggles. 0.5 is cut to 0 and
// switches off, while '3' switches on because Lua converts number texts. A boolean is not
// converted and counts like no argument.
const SSwitchCase SwitchCases[] = {
    {"MinusOneTurnsOn", "-1", false, true},
    {"MinusOneTurnsOff", "-1", true, false},
    {"ZeroTurnsOff", "0", true, false},
    {"NothingTurnsOff", "", true, false},
    {"AStringTurnsOff", "'on'", true, false},
    {"ABooleanTurnsOff", "true", true, false},
    {"OneTurnsOn", "1", false, true},
    {"SevenTurnsOn", "7", false, true},
    {"MinusTwoTurnsOn", "-2", false, true},
    {"AFractionTruncatesToZero", "0.5", true, false},
    {"ANumberTextCountsAsTheNumber", "'3'", false, true},
};
INSTANTIATE_TEST_SUITE_P(Arguments, DebugSwitchTest, ::testing::ValuesIn(SwitchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ViewWidgetsTest, TheSwitchFunctionsDoNothingWithoutTheDebugWidget) {
    {
        // The widget becomes the current instance when made and stops being it when destroyed at
        // the end of this block.
        CDebugWidget widget;
        EXPECT_EQ(CDebugWidget::GetInstance(), &widget);
    }
    EXPECT_EQ(CDebugWidget::GetInstance(), nullptr);
    lua_register(L, "Switch", &GGUI::DebugShowTileInfo);
    // The result 0 means that the script ran without a Lua error.
    EXPECT_EQ(luaL_dostring(L, "Switch(1)"), 0);
}

// Leaves out the positions, which the tests check one by one.
std::vector<std::string> Texts(const std::vector<CDebugWidget::SText>& texts) {
    std::vector<std::string> out;
    for (const auto& text : texts)
        out.push_back(text.text);
    return out;
}

TEST_F(ViewWidgetsTest, WithoutANetworkTheDebugShowsOneNetworkLineAndTheGameTurn) {
    CDebugWidget widget;
    // These are the switches of a new widget: units, camera and network are on, tiles and
    // buildings off.
    EXPECT_TRUE(widget.GetSwitch(CDebugWidget::UnitInfo));
    EXPECT_TRUE(widget.GetSwitch(CDebugWidget::CameraInfo));
    EXPECT_TRUE(widget.GetSwitch(CDebugWidget::NetworkInfo));
    EXPECT_FALSE(widget.GetSwitch(CDebugWidget::TileInfo));
    EXPECT_FALSE(widget.GetSwitch(CDebugWidget::BuildingInfo));
    Input(QN::CMouseEvent(QN::EventMouseMove, 0, 0, 30, 40, 0));
    // The cursor line divides by 100 and cuts the fraction: 1234.5 gives cell 12 and 678 gives
    // cell 6.
    view.ground[{30, 40}] = {1234.5f, 678.0f, 0.0f};
    logic.turn = 77;
    const std::vector<CDebugWidget::SText> texts = widget.CollectTexts();
    // The camera switch is on, yet no camera line appears, as the view has no camera in this test.
    // The check sum is padded to eight characters.
    EXPECT_EQ(Texts(texts), (std::vector<std::string>{
                                "Cursor position: world: 1234.50, 678.00 - hires: 12, 6",
                                "Network: NOT ACCESSABLE!",
                                "Network: game turn: 77 - current game check sum:        0",
                            }));
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0].x, 20.0f);
    EXPECT_EQ(texts[0].y, 200.0f);
    // A new block starts 20 below the one before, and lines within the network block are 12 apart.
    EXPECT_EQ(texts[1].y, 220.0f);
    EXPECT_EQ(texts[2].y, 232.0f);
}

TEST_F(ViewWidgetsTest, TheDebugShowsTheCameraTheNetworkAndTheEntitiesOnScreen) {
    CDebugWidget widget;
    widget.SetSwitch(CDebugWidget::TileInfo, true);
    widget.SetSwitch(CDebugWidget::BuildingInfo, true);
    view.hasCamera = true;
    view.camera = {100.0f, 200.0f, -45.0f, 2800.0f, 40.0f};
    view.hasNetwork = true;
    // The values show up in this order as tick, speed, synchronous or not, address and clients.
    // The address is written in hexadecimal, so 0xC0A8 reads c0a8. The text follows on a line of
    // its own.
    view.network = {12, 2, false, 0xC0A8, 3, "waiting"};
    // The one visible region takes in the cells at 32 and 40 but not the one at 5.
    view.regions = {{1, 0}};
    view.tiles[{32, 0}] = 0x1F;
    view.tiles[{40, 3}] = 0x2;
    view.tiles[{5, 5}] = 0x3;  // in no visible region
    const uint32_t serf = Serf();
    logic.Get(serf).position = {3300.0f, 500.0f};
    // The building gets no name, so it adds just an ID line while the serf adds two.
    logic.GetEntity(serf)->SetName("Serf1_1");
    const uint32_t building = Building();
    logic.Get(building).position = {3500.0f, 700.0f};
    view.regionEntities.insert({{1, 0, 0x2}, serf});
    view.regionEntities.insert({{1, 0, 0x8}, building});
    const std::vector<CDebugWidget::SText> texts = widget.CollectTexts();
    EXPECT_EQ(Texts(texts), (std::vector<std::string>{
                                "Cursor position: world: 0.00, 0.00 - hires: 0, 0",
                                "1f",
                                "2",
                                "ID: " + std::to_string(serf),
                                "Name: Serf1_1",
                                "ID: " + std::to_string(building),
                                "Camera: look at: 100.00, 200.00 - rot angle: -45.00 - zoom distance: 2800.00 - "
                                "zoom angle: 40.00",
                                "Network: net tick: 12 - net speed: 2 - net synchron: NO! - net address:     c0a8 - "
                                "net clients: 3",
                                "waiting",
                                "Network: game turn: 0 - current game check sum:        0",
                            }));
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[1].x, 320.0f);  // grid cell (32, 0) at a tenth of (3200, 0)
    // Entities are placed like the cells, at a tenth of their world position: 3300 becomes 330.
    EXPECT_EQ(texts[3].x, 330.0f);
    EXPECT_EQ(texts[4].y, texts[3].y + 12.0f);
    EXPECT_EQ(texts[6].y, 220.0f);
    // The camera line now takes 220 and moves the network block from 220 to 240.
    EXPECT_EQ(texts[7].y, 240.0f);
    EXPECT_EQ(texts[8].y, 252.0f);
    EXPECT_EQ(texts[9].y, 264.0f);
}

}  // namespace
}  // namespace GuiGameTest
