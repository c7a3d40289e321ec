// The building functions of "Logic": placement checks, places of eaters,
// buildings of an upgrade category, offers of trade buildings and overtime.
#include "LogicGameWorld.h"

#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Players.h"
#include "logic/entities/Building.h"
#include "logic/entities/BuildingPlacement.h"
#include "logic/entities/BuildingProps.h"
#include "logic/game/AttachmentEvents.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/OfferEvents.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/UpgradeManager.h"
#include "logic/interfaces/GameEvents.h"
#include "logic/scripting/IsBuildingPredicate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ScriptingTest;

// Attachment types: Attach ties units to a building under one of them, and the handlers set by
// Places compare their type with the one a query asks about.
constexpr uint32_t Eaters = 21;
constexpr uint32_t Workers = 23;
// The script strings spell this category as a literal 4, so a change here has to be made in them
// too.
constexpr uint32_t Category = 4;

class LogicBuildings : public LogicGameWorld {
protected:
    // The base class has to build the world first, as the types are added to it. The worker
    // maximum of 4 comes back in the work place figures of the last test.
    void SetUp() override {
        LogicGameWorld::SetUp();
        auto props = std::make_unique<GGL::CGLBuildingProps>();
        props->upgrade.category = Category;
        props->maxWorkers = 4;
        m_building = AddBuildingType("PB_Test", std::move(props));
        m_unit = AddUnitType("PU_Test");
    }
    // The placement switch is set through a free function and not through the world, so a test
    // that turned it on would leave it on for the next test without this reset.
    void TearDown() override {
        GGL::SetBuildingPlacementChecks(false);
        LogicGameWorld::TearDown();
    }
    void Attach(uint32_t who, uint32_t type, uint32_t to) {
        EGL::AttachEntity(EGL::AttachmentProxyOf(EGL::GetEntityByID(who)), type, to, 0, 0);
    }
    // The building answers 0x1A007 and 0x1A008 for one attachment type.
    void Places(uint32_t building, uint32_t type, int32_t limit, int32_t free) {
        // Both handlers run long after this loop, so they keep copies of the type and the number;
        // a reference to the loop's entry would dangle. A query for another attachment type keeps
        // the answer it came with.
        for (const auto& entry : {std::pair{0x1A007u, limit}, std::pair{0x1A008u, free}})
            On(building, entry.first, [type, answer = entry.second](QN::CEvent& event) {
                auto& query = static_cast<GGL::CEventAttachmentTypeGetInteger&>(event);
                if (query.attachmentType == type)
                    query.answer = answer;
            });
    }

    uint32_t m_building = 0;
    uint32_t m_unit = 0;
};

TEST_F(LogicBuildings, PlacementChecksApplyOnlyOnceActivated) {
    GGL::CBuilding& building = Building(Create(m_building, {3200.0f, 3200.0f}));
    // Without its build block the building fails the cell check, yet the check still answers true
    // while the switch is off. Only the switch changes between the three expectations.
    building.ClearBuildBlock();
    EXPECT_TRUE(GGL::CheckBuildingCells(building));
    Run("Logic.ActivateBuildingPlacementChecks()");
    EXPECT_FALSE(GGL::CheckBuildingCells(building));
    Run("Logic.DeactivateBuildingPlacementChecks()");
    EXPECT_TRUE(GGL::CheckBuildingCells(building));
}

TEST_F(LogicBuildings, CheckingPlacementKeepsTheSwitchAsItWas) {
    Create(m_building, {3200.0f, 3200.0f});
    Run("Logic.CheckBuildingPlacement()");
    EXPECT_FALSE(GGL::AreBuildingPlacementChecksOn());
    // Starting with the switch on matters: a function that turned the checks on and then always
    // off again would pass the first half and fail here.
    Run("Logic.ActivateBuildingPlacementChecks()\nLogic.CheckBuildingPlacement()");
    EXPECT_TRUE(GGL::AreBuildingPlacementChecksOn());
}

TEST_F(LogicBuildings, AFarmWithoutWorkersUsesNoPlaces) {
    const uint32_t farm = Create(m_building, {3200.0f, 3200.0f});
    // With 8 places and 5 of them free, 3 count as used. That figure comes from these answers and
    // not from the single eater attached below.
    Places(farm, Eaters, 8, 5);
    const uint32_t eater = Create(m_unit, {2000.0f, 2000.0f});
    Attach(eater, Eaters, farm);
    const std::string id = std::to_string(farm);
    EXPECT_EQ(Eval("Logic.GetBuildingFarmPlaceLimit(" + id + "), Logic.GetBuildingFarmPlaceUsage(" + id + ")"), "8,0");
    // The answer is a count followed by the ids of the eaters, here one.
    EXPECT_EQ(Eval("Logic.GetAttachedEaterToBuilding(" + id + ")"), "1," + std::to_string(eater));
    // The first worker makes the farm count its places: usage goes from 0 to 8 - 5 = 3, while the
    // work place usage is the one attached worker.
    Attach(Create(m_unit, {2100.0f, 2000.0f}), Workers, farm);
    EXPECT_EQ(Eval("Logic.GetBuildingFarmPlaceUsage(" + id + "), Logic.GetBuildingWorkPlaceUsage(" + id + ")"), "3,1");
    EXPECT_EQ(Eval("Logic.GetMaxNumberOfEaters(" + id + "), Logic.GetMaxNumberOfEaters(0)"), "8,0");
    // A unit has no eaters, so the count 0 comes alone, with no id after it.
    EXPECT_EQ(Eval("Logic.GetAttachedEaterToBuilding(" + std::to_string(eater) + ")"), "0");
}

TEST_F(LogicBuildings, BuildingsOfACategoryComeNearestFirstUpToTheMaximum) {
    std::vector<uint32_t> ids;
    // The x values are out of order on purpose. Cutting off at three before sorting would give
    // 9000, 3000 and 12000 instead of 1500, 3000 and 6000.
    for (float x : {9000.0f, 3000.0f, 12000.0f, 1500.0f, 6000.0f})
        ids.push_back(Create(m_building, {x, 1500.0f}));
    // This building of player 2 is about 3354 away from the point (0, 1500), nearer than the one
    // at 6000. It would take third place if the player were not checked.
    Create(m_building, {1500.0f, 4500.0f}, 2);
    const std::string expected =
        std::to_string(ids[3]) + "," + std::to_string(ids[1]) + "," + std::to_string(ids[4]);
    // The arguments are category, player, x, y, range and maximum. All five buildings of player 1
    // lie within 20000, so only the maximum of 3 leaves out those at 9000 and 12000.
    EXPECT_EQ(Eval("Logic.GetBuildingsByUpgradeCategory(4, 1, 0, 1500, 20000, 3)"), expected);
    // A maximum of 0, a category without buildings and an absent player each give no values at
    // all, not a 0.
    EXPECT_EQ(Eval("Logic.GetBuildingsByUpgradeCategory(4, 1, 0, 1500, 20000, 0)"), "");
    EXPECT_EQ(Eval("Logic.GetBuildingsByUpgradeCategory(5, 1, 0, 1500, 20000, 3)"), "");
    EXPECT_EQ(Eval("Logic.GetBuildingsByUpgradeCategory(4, 9, 0, 1500, 20000, 3)"), "");
}

TEST_F(LogicBuildings, OfferNumbersCountFromOne) {
    const uint32_t merchant = Create(m_building, {3200.0f, 3200.0f});
    std::vector<std::string> bought;
    On(merchant, 0x17027, [&bought](QN::CEvent& event) {
        auto& buy = static_cast<GGL::CEventPlayerIDInteger&>(event);
        bought.push_back(std::to_string(buy.GetPlayerID()) + ":" + std::to_string(buy.value));
    });
    GGL::CEventMercenaryOffer added;
    // The handler keeps a copy of the offer, since the event need not outlive the call. The
    // variable is captured by reference and so has to live until the last script call of the test.
    On(merchant, 0x17025, [&added](QN::CEvent& event) {
        added = static_cast<GGL::CEventMercenaryOffer&>(event);
    });
    On(merchant, 0x17026, [&added](QN::CEvent& event) {
        auto& query = static_cast<GGL::CEventGetMercenaryOffer&>(event);
        // Only the offer part of the query is overwritten, through its base class, so its index
        // stays. The script's offer 1 must arrive as index 0 to get an answer.
        if (query.offerIndex == 0)
            static_cast<GGL::CEventMercenaryOffer&>(query) = added;
    });
    const std::string id = std::to_string(merchant);
    // Player 2 buys offer 1, which the building sees as index 0, hence "2:0". The new offer has
    // type 17 and amount 3, followed by pairs of resource and cost: 100 of resource 1 and 20 of
    // resource 5.
    Run("Logic.BuyMerchantOffer(" + id + ", 2, 1)\nLogic.AddMercenaryOffer(" + id + ", 17, 3, 1, 100, 5, 20)");
    EXPECT_EQ(bought, (std::vector<std::string>{"2:0"}));
    Run("t = {}\ntype, amount = Logic.GetMercenaryOffer(" + id + ", 1, t)");
    // The costs land in the table under their resource numbers. Resource 2 was not named and reads
    // 0, and the table has 17 entries however few costs the offer has.
    EXPECT_EQ(Eval("type, amount, t[1], t[5], t[2], table.getn(t)"), "17,3,100,20,0,17");
    EXPECT_EQ(Eval("Logic.GetMercenaryOffer(0, 1, {})"), "");
}

// The index is the number less one, in 32 bits. Numbers below the range are first held at
// -2147483648, which then wraps to 2147483647; 0/0 counts as 0 and gives -1.
TEST_F(LogicBuildings, OfferNumbersAtTheLimitsWrapToAnIndexNoBuildingHas) {
    const uint32_t merchant = Create(m_building, {3200.0f, 3200.0f});
    std::vector<int32_t> indices;
    On(merchant, 0x17027, [&indices](QN::CEvent& event) {
        indices.push_back(static_cast<GGL::CEventPlayerIDInteger&>(event).value);
    });
    On(merchant, 0x17026, [&indices](QN::CEvent& event) {
        indices.push_back(static_cast<GGL::CEventGetMercenaryOffer&>(event).offerIndex);
    });
    const std::string id = std::to_string(merchant);
    for (const char* number : {"-2147483648", "-1e300", "-1/0", "0", "2147483647", "0/0"}) {
        Run(std::string("Logic.BuyMerchantOffer(") + id + ", 1, " + number + ")");
        Run(std::string("Logic.GetMercenaryOffer(") + id + ", " + number + ", {})");
    }
    // Each number leaves two equal entries, first from buying and then from asking, so six numbers
    // make twelve.
    EXPECT_EQ(indices, (std::vector<int32_t>{2147483647, 2147483647, 2147483647, 2147483647, 2147483647, 2147483647,
                                             -1, -1, 2147483646, 2147483646, -1, -1}));
}

TEST_F(LogicBuildings, OvertimeRechargeIsInPerCentAndFullForNoBuilding) {
    GGL::CBuilding& building = Building(Create(m_building, {3200.0f, 3200.0f}));
    // A time of 30000 comes out as 50 per cent, which makes 60000 the full time.
    building.overtimeRechargeTime = 30000;
    const std::string unit = std::to_string(Create(m_unit, {2000.0f, 2000.0f}));
    EXPECT_EQ(Eval("Logic.GetOvertimeRechargeTimeAtBuilding(" + std::to_string(building.GetID()) + ")"), "50");
    // A unit and the id 0 answer 100, not 0, so a script can't tell them from a building with a
    // full value.
    EXPECT_EQ(Eval("Logic.GetOvertimeRechargeTimeAtBuilding(" + unit + "), Logic.GetOvertimeRechargeTimeAtBuilding(0)"),
              "100,100");
}

struct CategoryOfTypeRow {
    const char* name;
    // Kept as text because it is pasted into the script, and because the building type's number is
    // only known once SetUp has run.
    const char* type;  // "T" stands for the building type
    int expected;
};

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
const CategoryOfTypeRow CategoryOfTypeRows[] = {
    {"TheTypeOfTheCategory", "T", Category},
    {"TypeZero", "0", 0},
    {"TypeBeyondTheTypes", "1000", 0},
    {"NegativeType", "-1", 0},
};

class LogicCategoryOfType : public LogicBuildings, public testing::WithParamInterface<CategoryOfTypeRow> {};

TEST_P(LogicCategoryOfType, Answers) {
    auto* upgrades = dynamic_cast<GGL::CUpgradeManager*>(Player(1).buildingUpgradeManager);
    // Stops the test before the pointer is used if the player's manager is of another class.
    ASSERT_NE(upgrades, nullptr);
    upgrades->AddCategory(Category, m_building);
    const std::string type = GetParam().type[0] == 'T' ? std::to_string(m_building) : GetParam().type;
    EXPECT_EQ(Eval("Logic.GetUpgradeCategoryByBuildingType(" + type + ")"), std::to_string(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Rows, LogicCategoryOfType, testing::ValuesIn(CategoryOfTypeRows),
                         [](const testing::TestParamInfo<CategoryOfTypeRow>& row) { return row.param.name; });

// Questions about types read the first present player's manager.
TEST_F(LogicBuildings, TypeQuestionsWithoutPlayerOneAskTheNextPresentPlayer) {
    auto* upgrades = dynamic_cast<GGL::CUpgradeManager*>(Player(2).buildingUpgradeManager);
    // Only player 2's manager learns the category, so the answer 4 below shows which manager was
    // asked.
    upgrades->AddCategory(Category, m_building);
    ASSERT_TRUE(m_logic->GetEngine().GetPlayers()->RemovePlayer(1));
    const std::string type = std::to_string(m_building);
    EXPECT_EQ(Eval("Logic.GetUpgradeCategoryByBuildingType(" + type + ")"), "4");
    EXPECT_EQ(Eval("Logic.GetBuildingTypesInUpgradeCategory(4)"), "1," + type);
    // With no player left there is no manager to ask, and both functions answer a plain 0 instead
    // of failing.
    m_logic->GetEngine().GetPlayers()->RemoveAllPlayers();
    EXPECT_EQ(Eval("Logic.GetUpgradeCategoryByBuildingType(" + type + "), Logic.GetBuildingTypesInUpgradeCategory(4)"),
              "0,0");
}

TEST_F(LogicBuildings, TypesOfACategoryAndWorkerFigures) {
    auto* upgrades = dynamic_cast<GGL::CUpgradeManager*>(Player(1).buildingUpgradeManager);
    upgrades->AddCategory(Category, m_building);
    EXPECT_EQ(Eval("Logic.GetBuildingTypesInUpgradeCategory(4)"), "1," + std::to_string(m_building));
    EXPECT_EQ(Eval("Logic.GetBuildingTypesInUpgradeCategory(0)"), "0");
    // The second argument is the player; 9 is not present and gives type 0.
    EXPECT_EQ(Eval("Logic.GetBuildingTypeByUpgradeCategory(4, 1), Logic.GetBuildingTypeByUpgradeCategory(4, 9)"),
              std::to_string(m_building) + ",0");
    const std::string id = std::to_string(Create(m_building, {3200.0f, 3200.0f}));
    EXPECT_EQ(Eval("Logic.GetBuildingWorkPlaceLimit(" + id + "), Logic.GetMaxNumWorkersInBuilding(" + id + ")"), "4,4");
    EXPECT_EQ(Eval("Logic.IsBuilding(" + id + "), Logic.IsBuildingActive(" + id + "), Logic.IsConstructionComplete(" +
                   id + ")"),
              "1,1,1");
    // Two calls but one value: Lua cuts the first call to one result and takes all results of the
    // last, so IsBuildingActive returns nothing for the id 0.
    EXPECT_EQ(Eval("Logic.IsBuilding(0), Logic.IsBuildingActive(0)"), "0");
    EXPECT_TRUE(GGL::CGLIsBuildingPredicate().Test(Building(std::stoul(id))));
}

}  // namespace
