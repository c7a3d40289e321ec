// Scripts that switch the mouse state from a callback the placement states
// run inside their own click or cancel: the state that runs the callback
// must outlive it (ASan sees a freed state otherwise), and the state the
// script made stays current with its preview.
#include "ScriptTableFixture.h"

#include "gui/game/PlaceBuildingState.h"
#include "gui/game/PlaceCannonState.h"

namespace GuiGameTest {
namespace {

constexpr uint32_t FarmCategory = 7;
constexpr uint32_t FarmType = 70;
constexpr uint32_t ResidenceCategory = 8;
constexpr uint32_t ResidenceType = 80;

// The mouse at pixel (x, 0) stands over the ground at world (x, 1000).
class PlacementStateSwitchTest : public CScriptTableTest {
protected:
    void SetUp() override {
        CScriptTableTest::SetUp();
        for (int32_t x = 0; x < 400; ++x)
            view.ground[{x, 0}] = {float(x), 1000.0f, 5.0f};
        logic.categoryTypes[FarmCategory] = FarmType;
        logic.categoryTypes[ResidenceCategory] = ResidenceType;
        logic.placeable = true;
        for (int i = 0; i < 2; ++i)
            manager->AddToSelection(Serf());
    }
    void Move(int32_t x) { Input(QN::CMouseEvent(QN::EventMouseMove, 0, 0, x, 0, 0)); }
    const GGUI::CPlaceBuildingState* Building() {
        return QN::CastByClassId<GGUI::CPlaceBuildingState>(Handler().GetState());
    }
};

TEST_F(PlacementStateSwitchTest, APlacementActivatedAfterABuildingPlacementStaysWithItsPreview) {
    ASSERT_EQ(Run("function GameCallback_GUI_AfterBuildingPlacement()\n"
                  "    GUI.ActivatePlaceBuildingState(8)\n"
                  "end\n"
                  "GUI.ActivatePlaceBuildingState(7)"),
              "");
    Move(100);
    EXPECT_TRUE(Click(100, 0));
    EXPECT_EQ(copies.posted.size(), 1u);
    ASSERT_NE(Building(), nullptr);
    EXPECT_EQ(Building()->GetUpgradeCategory(), ResidenceCategory);
    EXPECT_EQ(view.previewModel, ResidenceType);
    EXPECT_EQ(view.previewLook, 1u);
    Frame();
    ASSERT_NE(Building(), nullptr);
    EXPECT_EQ(Building()->GetUpgradeCategory(), ResidenceCategory);
}

// Cancelling by a right click or by the script's own "CancelState": the
// abort callback's state wins over the return to the selection.
TEST_F(PlacementStateSwitchTest, AStateActivatedByTheAbortCallbackIsNotUndone) {
    for (const char* cancel : {"right click", "GUI.CancelState()"}) {
        SCOPED_TRACE(cancel);
        ASSERT_EQ(Run("function GameCallback_GUI_ConstructBuildAbort()\n"
                      "    GUI.ActivatePlaceCannonState(31, 30)\n"
                      "end\n"
                      "GUI.ActivatePlaceBuildingState(7)"),
                  "");
        Move(100);
        if (std::string(cancel) == "right click")
            EXPECT_TRUE(Click(100, 0, QN::MouseButtonRight));
        else
            EXPECT_EQ(Run(cancel), "");
        EXPECT_STREQ(StateName(), "PlaceCannon");
        Frame();
        EXPECT_STREQ(StateName(), "PlaceCannon");
        EXPECT_EQ(view.previewModel, 30u);
        ASSERT_EQ(Run("GameCallback_GUI_ConstructBuildAbort = nil\n"
                      "GUI.ActivateSelectionState()"),
                  "");
    }
}

// Every selected serf would run the cannon state's click: the state the
// callback made takes over, and the cannon is sent once.
TEST_F(PlacementStateSwitchTest, ACannonPlacementReplacedByItsCallbackSendsOnce) {
    ASSERT_EQ(Run("function GameCallback_GUI_AfterCannonPlacement()\n"
                  "    GUI.ActivatePlaceBuildingState(7)\n"
                  "end\n"
                  "GUI.ActivatePlaceCannonState(31, 30)"),
              "");
    Move(100);
    EXPECT_TRUE(Click(100, 0));
    EXPECT_EQ(copies.posted.size(), 1u);
    ASSERT_NE(Building(), nullptr);
    EXPECT_EQ(Building()->GetUpgradeCategory(), FarmCategory);
    EXPECT_EQ(view.previewLook, 1u);
}

// A command state made by the callback: the placement's preview goes.
TEST_F(PlacementStateSwitchTest, ACommandStateActivatedAfterAPlacementTakesThePreviewAway) {
    ASSERT_EQ(Run("function GameCallback_GUI_AfterBuildingPlacement()\n"
                  "    GUI.ActivateAttackCommandState()\n"
                  "end\n"
                  "GUI.ActivatePlaceBuildingState(7)"),
              "");
    Move(100);
    EXPECT_TRUE(Click(100, 0));
    EXPECT_STREQ(StateName(), "AttackCommand");
    EXPECT_EQ(view.previewLook, 0u);
    Frame();
    EXPECT_STREQ(StateName(), "AttackCommand");
}

}  // namespace
}  // namespace GuiGameTest
