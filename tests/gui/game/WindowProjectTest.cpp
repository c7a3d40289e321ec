// The game's windows as the in-game screen project gives them: each window
// hidden, its controllers hosted by the named custom widgets.
#include "GuiGameFixture.h"

#include "core/InputEvent.h"

#include "gui/game/DiplomacyWindowController.h"
#include "gui/game/NetworkInfoWidget.h"
#include "gui/game/NetworkWindowController.h"
#include "gui/game/QuestWindowController.h"
#include "gui/game/StatisticsRendererWidget.h"
#include "gui/game/TradeWindowController.h"

#include "gui/engine/CustomWidget.h"
#include "gui/engine/GfxButtonWidget.h"
#include "gui/engine/Material.h"
#include "gui/engine/Engine.h"
#include "gui/engine/ProjectWidget.h"
#include "gui/engine/WidgetManager.h"
#include "support/Paths.h"
#include "support/TempDir.h"
#include "tests/gui/engine/MemoryMount.h"

#include <utility>

namespace GuiGameTest {
namespace {

// Fixture that loads the real in-game project into a fresh engine. gtest builds a new fixture for
// each test, so a window left shown by a failed test does not reach the next one.
class WindowProjectTest : public CGuiGameTest {
protected:
    void SetUp() override {
        CGuiGameTest::SetUp();
        // The engine is made after the base fixture is up and destroyed before the base goes down;
        // keep the two orders mirrored.
        EGUIX::CEngine::Create(nullptr, nullptr, "Data", "en");
        const char* path = "Data\\Menu\\Projects\\Ingame.xml";
        // The project is read from the source tree, two levels above the test data, and put into
        // the memory files under the backslashed path that LoadProject is given. It has to be
        // there before the load.
        files.files[path] = QNTest::ReadFile(QNTest::TestDataDir().parent_path().parent_path() / "data" / "menu" /
                                             "projects" / "Ingame.xml");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may count on a
        // loaded project.
        ASSERT_TRUE(EGUIX::CEngine::GetInstance()->LoadProject(path, false));
    }
    void TearDown() override {
        EGUIX::CEngine::Destroy();
        CGuiGameTest::TearDown();
    }
    // Goes from name to id to widget. Id 0 means that no widget has the name, and the answer is
    // then null, so callers assert on it before they use the widget.
    static EGUIX::CBaseWidget* Widget(const char* name) {
        const EGUIX::CWidgetManager* manager = EGUIX::CWidgetManager::GetInstance();
        const uint32_t id = manager->GetWidgetID(name);
        return id ? manager->GetWidget(id) : nullptr;
    }
    // Two casts in a row: the named widget must be a custom widget, and the object it hosts must
    // be a T. Null tells that one of them did not hold.
    template <class T>
    static T* Hosted(const char* name) {
        auto* custom = QN::CastByClassId<EGUIX::CCustomWidget>(Widget(name));
        return custom ? QN::CastByClassId<T>(custom->GetHostedObject()) : nullptr;
    }

    GuiTest::CMemoryFiles files;
};

TEST_F(WindowProjectTest, TheWindowsAreHiddenAndHostTheirControllers) {
    for (const char* window : {"DiplomacyWindow", "QuestWindow", "TradeWindow", "NetworkWindow", "StatisticsWindow"}) {
        // Fatal, because the next line dereferences the widget.
        ASSERT_NE(Widget(window), nullptr) << window;
        EXPECT_FALSE(Widget(window)->IsShown()) << window;
    }
    EXPECT_NE(Hosted<GGUI::CDiplomacyWindowControllerCustomWidget>("DiplomacyWindowController"), nullptr);
    EXPECT_NE(Hosted<GGUI::CTradeWindowControllerCustomWidget>("TradeWindowController"), nullptr);
    EXPECT_NE(Hosted<GGUI::CQuestWindowQuestOutputCustomWidget>("QuestWindowQuestOutput"), nullptr);
    EXPECT_NE(Hosted<GGUI::CNetworkWindowControllerCustomWidget>("NetworkWindowController"), nullptr);
    EXPECT_NE(Hosted<GGUI::CStatisticsRendererCustomWidget>("StatisticsRenderer"), nullptr);
    // The info widget is also reached through its static instance, which must be the very object
    // the project hosts. Two nulls would compare equal too, hence the separate null check after
    // it.
    EXPECT_EQ(GGUI::CNetworkInfoCustomWidget::GetInstance(), Hosted<GGUI::CNetworkInfoCustomWidget>("NetworkWindowInfo"));
    EXPECT_NE(GGUI::CNetworkInfoCustomWidget::GetInstance(), nullptr);
    auto* quests = Hosted<GGUI::CQuestWindowControllerCustomWidget>("QuestWindowController");
    ASSERT_NE(quests, nullptr);
    // The quest controller must report the id of the custom widget that hosts it.
    EXPECT_EQ(quests->GetWidgetID(), Widget("QuestWindowController")->GetID());

    // Every row the controllers fill is there.
    for (const char* name : {"DiplomacyWindowPlayer08MPResourceSend", "DiplomacyStatusHostile", "QuestWindowQuest08Status",
                             "QuestWindowQuestStatusPrototype00", "QuestWindowQuestOutputBG", "TradeWindowOffer06Accept",
                             "NetworkWindowPlayer8KickButton", "StatisticsTopButtonContainer",
                             "StatisticsWindowTimeScaleText", "Statistics_Selected"})
        EXPECT_NE(Widget(name), nullptr) << name;
}

// A shown window lies over the 3D view: the mouse finds its buttons, not the
// land behind them (the project's order of the in-game screen's children).
TEST_F(WindowProjectTest, TheMouseFindsAShownWindowsButtonsNotThe3DView) {
    // Each window is paired with one button inside it to aim at.
    const std::pair<const char*, const char*> buttons[] = {
        {"StatisticsWindow", "StatisticsButtonScores"}, {"DiplomacyWindow", "DiplomacyWindowPlayer01SetAlly"},
        {"QuestWindow", "QuestWindowQuest01Name"},      {"TradeWindow", "TradeWindowOffer01Accept"},
        {"NetworkWindow", "NetworkWindowPlayer1KickButton"}};
    EGUIX::CProjectWidget* project = EGUIX::CEngine::GetInstance()->GetCurrentProject();
    ASSERT_NE(project, nullptr);
    for (const auto& [window, button] : buttons) {
        ASSERT_NE(Widget(button), nullptr) << button;
        // One window is shown at a time and hidden again after its check, so that no earlier
        // window can cover the next one's button.
        Widget(window)->SetShown(true);
        const EGUIX::CRectangle r = Widget(button)->GetAbsoluteRectangle();
        // Aims at the button's middle: with x 100 and width 40 the test point is at x 120.
        EXPECT_EQ(project->HitTest(r.x + r.w / 2, r.y + r.h / 2, true, false), Widget(button)->GetID()) << button;
        Widget(window)->SetShown(false);
    }
}

// A click on an empty place of a shown window (its bottom right corner) stays
// in the window: its background takes it, the land behind gets nothing.
TEST_F(WindowProjectTest, AClickOnAShownWindowsEmptyPlaceStaysInTheWindow) {
    EGUIX::CBaseWidget* root = EGUIX::CEngine::GetInstance()->GetCurrentProject()->GetCurrentRootWidget();
    ASSERT_NE(root, nullptr);
    for (const char* window :
         {"InGameMenu", "StatisticsWindow", "DiplomacyWindow", "QuestWindow", "TradeWindow", "NetworkWindow"}) {
        Widget(window)->SetShown(true);
        const EGUIX::CRectangle r = Widget(window)->GetAbsoluteRectangle();
        // Press and release are checked apart, since either one could slip through to the land by
        // itself.
        for (const uint32_t type : {QN::EventButtonDown, QN::EventButtonUp}) {
            // Three units inside the bottom right corner: a window at x 100 with width 200 is
            // clicked at x 297.
            const QN::CMouseEvent click(type, QN::MouseButtonLeft, 1, int32_t(r.x + r.w) - 3, int32_t(r.y + r.h) - 3, 0);
            const uint32_t handled = root->OnEvent(click, click);
            // OnEvent answers the id of the widget that took the event, 0 for none. A taken event
            // is not enough: the taker must also belong to the window.
            EXPECT_NE(handled, 0u) << window;
            EXPECT_TRUE(Widget(window)->ContainsID(handled)) << window << " gave the click to " << handled;
        }
        Widget(window)->SetShown(false);
    }
}

// A graphic button draws its icon over its state's material: an icon without
// a texture must be see-through, or the button shows as a flat box of its colour.
TEST_F(WindowProjectTest, NoGraphicButtonCoversItselfWithAnUntexturedIcon) {
    EGUIX::CWidgetManager* manager = EGUIX::CWidgetManager::GetInstance();
    int buttons = 0;
    // Walks the name table's ids from 1, as 0 stands for no widget, and picks out the graphic
    // buttons by class.
    for (uint32_t id = 1; id < manager->GetNameTable().GetCount(); ++id) {
        auto* button = QN::CastByClassId<EGUIX::CGfxButtonWidget>(manager->GetWidget(id));
        if (!button)
            continue;
        ++buttons;
        const EGUIX::CMaterial* icon = button->GetMaterial(EGUIX::CGfxButtonWidget::IconMaterialIndex);
        ASSERT_NE(icon, nullptr);
        // Either a texture or a fully transparent colour will do; only an opaque or
        // half-transparent icon without a texture fails.
        EXPECT_TRUE(icon->texture != 0 || icon->color.alpha == 0) << manager->GetWidgetName(id);
    }
    // Keeps the loop from passing with nothing checked: if the cast matched no widget, every
    // expectation above would be skipped.
    EXPECT_GT(buttons, 30) << "the short messages' buttons are graphic buttons";
}

}  // namespace
}  // namespace GuiGameTest
