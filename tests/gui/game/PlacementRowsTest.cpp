/*
 * Activates placements by script calls and reads the resulting state back from the handler by its
 * class id, checking the values it took from the arguments and the preview model.
 */
#include "ScriptTableFixture.h"

#include "gui/game/PlaceBuildingState.h"
#include "gui/game/PlaceCannonState.h"

namespace GuiGameTest {
namespace {

using PlacementRowsTest = CScriptTableTest;

TEST_F(PlacementRowsTest, TheBuildingRowPlacesItsCategoryAndAZeroKeepsTheState) {
    // Category 7 maps to type 70, so the preview model of 70 shows that the category was resolved
    // to a building type.
    logic.categoryTypes[7] = 70;
    Run("GUI.ActivateAttackCommandState()");
    EXPECT_EQ(Run("GUI.ActivatePlaceBuildingState(0)"), "");
    EXPECT_STREQ(StateName(), "AttackCommand");
    EXPECT_EQ(Run("GUI.ActivatePlaceBuildingState(7)"), "");
    const auto* state = QN::CastByClassId<GGUI::CPlaceBuildingState>(Handler().GetState());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetUpgradeCategory(), 7u);
    EXPECT_EQ(view.previewModel, 70u);
}

// The script passes the foundation 31 before the cannon 30; distinct numbers reveal an exchange,
// and the preview must show the cannon.
TEST_F(PlacementRowsTest, TheCannonRowTakesTheFoundationFirst) {
    EXPECT_EQ(Run("GUI.ActivatePlaceCannonState(31, 30)"), "");
    const auto* state = QN::CastByClassId<GGUI::CPlaceCannonState>(Handler().GetState());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetFoundationType(), 31u);
    EXPECT_EQ(state->GetCannonType(), 30u);
    EXPECT_EQ(view.previewModel, 30u);
}

// A placement activated again starts afresh: the last one's category is replaced.
TEST_F(PlacementRowsTest, ActivatingAgainReplacesThePlacement) {
    Run("GUI.ActivatePlaceBuildingState(7)");
    Run("GUI.ActivatePlaceBuildingState(8)");
    const auto* state = QN::CastByClassId<GGUI::CPlaceBuildingState>(Handler().GetState());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetUpgradeCategory(), 8u);
}

}  // namespace
}  // namespace GuiGameTest
