/*
 * Checks how a university building researches, using a real game logic instead of a mock. The
 * fixture writes a small configuration, starts a game and places one building of player 1. Each
 * test sets the building's currentTechnology and the player's technology states by hand, then
 * sends the research step or asks for progress through events. Research needs both: the technology
 * must be the building's current one and be in StateInResearch. The time gained is kept in the
 * player's state entry, not in the building, so the tests read it from there.
 */
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/behaviours/buildings/UniversityBehavior.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Players.h"
#include "logic/engine/StaticEntry.h"
#include "logic/entities/Building.h"
#include "logic/entities/ServiceBuildingBehaviorProps.h"
#include "logic/game/GLGameLogic.h"
#include "logic/interfaces/GameLogicInterface.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "logic/interfaces/GlueIDManagers.h"
#include "logic/interfaces/StaticCategoryIDs.h"
#include "logic/interfaces/events/BuildingEventIds.h"
#include "logic/world/TestTypes.h"
#include "script/LuaState.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

using GGL::CTechnologyStates;
using GGL::CUniversityBehavior;

// Technologies 1 "T_A", 2 "T_B", 3 "T_C" (100 s each) and a university of
// player 1 whose work is 1.0, 2.0 with T_A and 3.0 with T_B.
class University : public testing::Test {
protected:
    // The order matters. The ID tables and the entity properties must be ready before the logic is
    // created, because init takes plain pointers to them, and the map and player 1 must exist
    // before the building that belongs to that player.
    void SetUp() override {
        m_categories.reset(GGL::CreateEntityCategoryIDManager());
        for (const char* name : {"T_A", "T_B", "T_C"}) {
            m_technologies->AddID(name, 0);
            m_dir.WriteFile(std::string("Data/Config/Technologies/") + name + ".xml",
                            "<root><TimeToResearch>100</TimeToResearch></root>");
        }
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::Technologies, m_technologies.get());
        m_types->AddID("PB_University", 1);
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types.get());
        EGL::SetIDTable(EGL::EIDTable::EntityCategories, m_categories.get());
        m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types.get(), m_categories.get());
        auto building = EntitiesTest::TestBuildingProps();
        auto service = std::make_unique<GGL::CServiceBuildingBehaviorProperties>();
        service->behaviorClass = CUniversityBehavior::ClassId;
        service->initialWorkAmount = 1.0f;
        // Each pair is a technology ID and the work amount it grants, so the IDs have to agree
        // with the order in which the names were added above.
        service->work = {{1, 2.0f}, {2, 3.0f}};
        building->AddBehaviorProps(std::move(service));
        m_props->SetProps(1, std::move(building));
        m_dir.WriteFile("Data/Config/Logic.xml", "<root/>");
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});
        m_lua = EScr::CreateLuaState(nullptr, true);
        GGL::SGameLogicInitData init;
        init.entitiesProps = m_props.get();
        init.callbackScriptState = m_lua;
        init.secondScriptState = m_lua;
        m_logic = GGL::CGLGameLogic::Create(init);
        ASSERT_NE(m_logic, nullptr);
        m_logic->GetEngine().NewMap(64, 64);
        m_logic->GetEngine().GetPlayers()->AddPlayer(1);
        EGL::CGLEEntityCreator creator;
        creator.type = 1;
        creator.playerId = 1;
        creator.position = {3000.0f, 3000.0f};
        m_building = GGL::CBuilding::FromEntity(EGL::GetEntityByID(m_logic->GetEngine().CreateEntity(creator, true)));
        ASSERT_NE(m_building, nullptr);
    }
    // This also runs when an ASSERT in SetUp stopped it early, hence the null checks. The logic
    // goes first because it was given pointers to the properties and the Lua state. The global
    // tables are then cleared, since the ID managers they point to die with the fixture.
    void TearDown() override {
        if (m_logic)
            m_logic->Release();
        if (m_lua)
            EScr::CloseLuaState(m_lua);
        QN::CFileSystemMgr::DestroyInstance();
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
        EGL::SetIDTable(EGL::EIDTable::EntityCategories, nullptr);
        GGlue::SetGlueIDTable(GGlue::EGlueIDTable::Technologies, nullptr);
        m_props.reset();
        GGL::PublishEntityCategoryIDs(nullptr);
        EGL::ResolveStaticIDs();
    }
    CTechnologyStates& States() { return m_logic->GetPlayerManager().GetPlayer(1)->technologyStates; }
    void Step() {
        QN::CEvent step(GGL::BuildingEvents::ResearchStep);
        m_building->DispatchEvent(step);
    }
    // The query event carries the answer back: dispatching it lets the behaviour fill in the value
    // before GetValue reads it.
    float Progress() {
        EGL::CEventGetValueFloat query(GGL::BuildingEvents::ResearchProgress);
        m_building->DispatchEvent(query);
        return query.GetValue();
    }
    // The entry is used without a null check, so the technology must be one of the three set up.
    int32_t Elapsed(uint32_t technology) { return States().GetEntry(technology)->elapsed; }

    QNTest::TempDir m_dir;
    QN::TReleasePtr<QN::CIDManagerEx> m_types{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_categories;
    QN::TReleasePtr<QN::CIDManagerEx> m_technologies{QN::CIDManagerEx::Create()};
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    EScr::CLuaState* m_lua = nullptr;
    GGL::CGLGameLogic* m_logic = nullptr;
    GGL::CBuilding* m_building = nullptr;
};

TEST_F(University, WithoutResearchAStepChangesNothingAndProgressIsOne) {
    Step();
    EXPECT_EQ(Progress(), 1.0f);
    EXPECT_EQ(Elapsed(3), 0);
    // A current technology already researched is not under research.
    m_building->currentTechnology = 3;
    States().SetState(3, CTechnologyStates::StateResearched);
    Step();
    EXPECT_EQ(Progress(), 1.0f);
}

TEST_F(University, ProgressIsPercentTimesAHundredth) {
    m_building->currentTechnology = 3;
    States().SetState(3, CTechnologyStates::StateInResearch);
    // Time is counted in milliseconds: 37000 of the 100 s in the XML file is 37 percent. Both
    // comparisons below are exact, without a tolerance.
    States().AddTime(3, 37000);
    EXPECT_EQ(Progress(), 37 * 0.01f);
    EXPECT_EQ(Progress(), 0.37f);
}

TEST_F(University, EachStepAddsTheLargestResearchedWorkAmount) {
    m_building->currentTechnology = 3;
    States().SetState(3, CTechnologyStates::StateInResearch);
    Step();
    EXPECT_EQ(Elapsed(3), 1000) << "InitialWorkAmount 1.0 alone";
    States().SetState(2, CTechnologyStates::StateInResearch);
    Step();
    EXPECT_EQ(Elapsed(3), 2000) << "an entry not researched is ignored";
    States().SetState(1, CTechnologyStates::StateResearched);
    States().SetState(2, CTechnologyStates::StateResearched);
    Step();
    EXPECT_EQ(Elapsed(3), 5000) << "2.0 and 3.0 researched: 3.0";
}

}  // namespace
