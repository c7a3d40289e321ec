// The river of the sample map Greenvale, and a worker of the sample data that
// camps beside it.
#include "GreenvaleGame.h"
#include "core/IDManager.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/TaskArgs.h"
#include "logic/entities/nature/CamperBehavior.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/EngineIDManagers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Adds nothing to the base fixture; it gives these checks a suite name of their own.
class GreenvaleRiver : public QNTest::GreenvaleGame {};

TEST_F(GreenvaleRiver, RunsUnderWaterFromTheNorthAndAWorkerCampsOnItsBank) {
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(m_logic->LoadMap("Maps\\SinglePlayer\\Greenvale"));
    EGL::CGLEGameLogic& world = m_logic->GetEngine();
    const EGL::CGLELandscape& landscape = *world.GetLandscape();
    // Four rows are sampled at column 56, in the river, and ten cells to either side, at columns
    // 46 and 66, which must be dry.
    for (int32_t y : {2, 30, 60, 80}) {
        EXPECT_TRUE(landscape.IsBelowWater(56, y)) << y;
        EXPECT_TRUE(landscape.GetGrid().TestFlags(56, y, EGL::CGrid::Blocked)) << y;
        EXPECT_FALSE(landscape.IsBelowWater(46, y)) << y;
        EXPECT_FALSE(landscape.IsBelowWater(66, y)) << y;
    }
    // The banks meet south of the river.
    EXPECT_EQ(landscape.GetSectorAt({4600.0f, 4000.0f}), landscape.GetSectorAt({6600.0f, 4000.0f}));

    EGL::CGLEEntityCreator creator;
    creator.type = EGL::GetIDTable(EGL::EIDTable::EntityTypes)->GetIDByName("PU_Farmer");
    // World position 5000, 4000 is cell 50, 40, between the dry column 46 and the river at column
    // 56.
    creator.position = {5000.0f, 4000.0f};
    creator.playerId = 1;
    EGL::CGLEEntity* farmer = EGL::GetEntityByID(world.CreateEntity(creator, true));
    ASSERT_NE(farmer, nullptr);
    EGL::CGLETaskArgs goToCamp;
    goToCamp.taskType = GGL::CCamperBehavior::TaskGoToCamp;
    // No turn is run in this test, so the camp has to exist as soon as this call returns.
    farmer->ExecuteTask(goToCamp);
    GGL::CCamperBehavior* camper = nullptr;
    // The loop ends at the first behaviour of the wanted class; the pointer stays null if there is
    // none, which the next check catches.
    for (size_t i = 0; i < farmer->GetBehaviorCount() && !camper; ++i)
        camper = dynamic_cast<GGL::CCamperBehavior*>(farmer->GetBehavior(i));
    ASSERT_NE(camper, nullptr);
    EGL::CGLEEntity* camp = EGL::GetEntityByID(camper->GetCamp());
    ASSERT_NE(camp, nullptr);
    // A cell is 100 units wide, and the cast drops the fraction: 5050 gives cell 50.
    const int32_t x = static_cast<int32_t>(camp->GetPosition().x / 100.0f);
    const int32_t y = static_cast<int32_t>(camp->GetPosition().y / 100.0f);
    // Dry ground: no cell of its 9 x 9 square is under water.
    for (int32_t dy = -4; dy <= 4; ++dy)
        for (int32_t dx = -4; dx <= 4; ++dx)
            EXPECT_FALSE(landscape.IsBelowWater(x + dx, y + dy)) << x + dx << "," << y + dy;
    // Camp and farmer must share a sector, so a dry spot in another sector, cut off from the
    // farmer, would fail.
    EXPECT_EQ(static_cast<uint32_t>(camp->GetSector()), landscape.GetSectorAt(farmer->GetPosition()));
}

}  // namespace
