// Buildings in a running game: the owner's researched technologies modify
// their armour and exploration, and a destroyed building gives back the
// research it had started.
#include "LogicGameWorld.h"

#include "logic/entities/Building.h"
#include "logic/entities/BuildingProps.h"
#include "logic/game/PlayerStatus.h"
#include "logic/game/TechnologyStates.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/events/BattleEventIds.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ScriptingTest;
using GGL::CTechnologyStates;

constexpr uint32_t TestTechnology = 1;  // "T_Test": armour times 2, exploration + 500, costs 5 gold
constexpr int32_t Gold = 1;

class BuildingTechnologies : public LogicGameWorld {
protected:
    void SetUp() override {
        LogicGameWorld::SetUp();
        // The base SetUp has to run first, since the type is added to the world it makes.
        // Ownership of the props moves to the world here, so they must be filled in before
        // AddBuildingType.
        auto props = std::make_unique<GGL::CGLBuildingProps>();
        props->armorAmount = 3;
        props->exploration = 1000.0f;
        // One technology sits in both lists, so a single state change has to show in armour and
        // exploration alike.
        props->modifyArmor.technologies.push_back(TestTechnology);
        props->modifyExploration.technologies.push_back(TestTechnology);
        m_type = AddBuildingType("PB_Tower", std::move(props));
    }
    int32_t Armor(uint32_t building) {
        // Armour is asked for by event: the building writes its answer into the query, which is
        // read back after dispatch.
        EGL::CEventGetValueInt query(GGL::BattleEvents::Armor);
        Building(building).DispatchEvent(query);
        return query.GetValue();
    }

    uint32_t m_type = 0;
};

TEST_F(BuildingTechnologies, ResearchedTechnologiesModifyTheOwnersArmorAndExploration) {
    const uint32_t mine = Create(m_type, {3200.0f, 3200.0f}, 1);
    const uint32_t theirs = Create(m_type, {1600.0f, 1600.0f}, 2);
    EXPECT_EQ(Armor(mine), 3);
    EXPECT_FLOAT_EQ(Building(mine).GetExploration(), 1000.0f);

    Player(1).technologyStates.SetState(TestTechnology, CTechnologyStates::StateResearched);
    // Base 3 times 2 gives 6, and base 1000 plus 500 gives 1500.
    EXPECT_EQ(Armor(mine), 6);
    EXPECT_FLOAT_EQ(Building(mine).GetExploration(), 1500.0f);
    // Only the owner's research counts.
    EXPECT_EQ(Armor(theirs), 3);
    EXPECT_FLOAT_EQ(Building(theirs).GetExploration(), 1000.0f);
}

TEST_F(BuildingTechnologies, ADestroyedBuildingCancelsItsResearchAndRefundsIt) {
    const uint32_t id = Create(m_type, {3200.0f, 3200.0f}, 1);
    // Exactly the price of the research, so starting it must leave 0 and the refund must bring
    // back the full 5.
    Player(1).resources.Set(Gold, 5.0f);
    Building(id).StartResearch(TestTechnology);
    // An assert, because the refund below means nothing if the research never started.
    ASSERT_EQ(Player(1).technologyStates.GetState(TestTechnology), CTechnologyStates::StateInResearch);
    EXPECT_FLOAT_EQ(Player(1).resources.Get(Gold), 0.0f);

    Building(id).OnDestroyed();
    EXPECT_EQ(Player(1).technologyStates.GetState(TestTechnology), CTechnologyStates::StateResearchable);
    EXPECT_FLOAT_EQ(Player(1).resources.Get(Gold), 5.0f);
}

}  // namespace
