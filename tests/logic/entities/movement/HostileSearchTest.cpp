#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EngineIDManagers.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/EventValue.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/PathFinder.h"
#include "logic/engine/Players.h"
#include "logic/entities/movement/UnitPaths.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// What a nearby unit answers to the searches' queries.
struct CAnswers {
    bool soldier = false;
    bool fighting = false;
    void On(QN::CEvent* event) {
        auto* query = static_cast<EGL::CEventGetValueBool*>(event);
        query->SetValue(event->GetEventType() == 0x18005 ? soldier : fighting);
    }
};

class HostileSearches : public testing::Test {
protected:
    void SetUp() override {
        m_dir.WriteFile("Data/Config/Logic.xml", "<root></root>");
        QN::CFileSystemMgr::DestroyInstance();
        QN::CFileSystemMgr::CreateInstance()->AddDirectory(m_dir.Path().string().c_str(), false, {});
        m_unit = m_types->AddID("PU_Unit", 0);
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, m_types.get());
        m_props = std::make_unique<EGL::CGLEEntitiesProps>(m_types.get(), m_categories.get());
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->accessCategory = 1;
        m_props->SetProps(m_unit, std::move(props));
        GGL::SGameLogicInitData init;
        init.entitiesProps = m_props.get();
        m_logic = GGL::CGLGameLogic::Create(init);
        ASSERT_NE(m_logic, nullptr);
        m_logic->GetEngine().NewMap(64, 64);
        for (int player : {1, 2})
            m_logic->GetEngine().GetPlayers()->AddPlayer(player);
        ASSERT_NE(m_logic->GetPlayerManager().GetPlayer(1), nullptr);
        m_logic->GetPlayerManager().GetPlayer(1)->GetDiplomacy().SetState(2, GGL::DiplomacyHostile);
    }
    void TearDown() override {
        if (m_logic)
            m_logic->Release();
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
        QN::CFileSystemMgr::DestroyInstance();
    }
    uint32_t Create(int player, EGL::C2DVector position, bool soldier = false, bool fighting = false) {
        EGL::CGLEEntityCreator creator;
        creator.type = m_unit;
        creator.playerId = player;
        creator.position = position;
        const uint32_t id = m_logic->GetEngine().CreateEntity(creator, true);
        EGL::CGLEEntity* entity = EGL::GetEntityByID(id);
        auto& answers = *m_answers.emplace_back(std::make_unique<CAnswers>());
        answers.soldier = soldier;
        answers.fighting = fighting;
        for (uint32_t eventId : {0x18005u, 0x15049u})
            entity->AddEventHandler(eventId, new EGL::TEventHandler<0, QN::CEvent, CAnswers>(&answers, &CAnswers::On));
        return id;
    }
    template <class TPath>
    std::vector<EGL::C2DVector> Search(uint32_t searcher) {
        TPath path;
        path.SetEntity(searcher);
        path.FindAgain(EGL::PackCell(10, 11), EGL::PackCell(22, 11));
        return path.wayPoints;
    }
    static bool Visits(const std::vector<EGL::C2DVector>& points, int32_t x, int32_t y) {
        for (const EGL::C2DVector& p : points) {
            if (std::lround(p.x / 100.0f) == x && std::lround(p.y / 100.0f) == y)
                return true;
        }
        return false;
    }

    QNTest::TempDir m_dir;
    QN::TReleasePtr<QN::CIDManagerEx> m_types{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_categories{QN::CIDManagerEx::Create()};
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    GGL::CGLGameLogic* m_logic = nullptr;
    uint32_t m_unit = 0;
    std::vector<std::unique_ptr<CAnswers>> m_answers;
};

struct PenaltyCase {
    const char* name;
    bool leader;
    int player;  // of the unit standing in the way
    bool soldier;
    bool fighting;
    int32_t penalty;
};

class HostilePenalties : public HostileSearches, public testing::WithParamInterface<PenaltyCase> {};

TEST_P(HostilePenalties, ByKindDiplomacyAndFighting) {
    const PenaltyCase& row = GetParam();
    const uint32_t searcher = Create(1, {1000.0f, 1100.0f});
    Create(row.player, {1550.0f, 1150.0f}, row.soldier, row.fighting);
    const auto points = row.leader ? Search<GGL::CLeaderPath>(searcher) : Search<GGL::CWorkerPath>(searcher);
    const GGL::SUnitSearchContext& grid = GGL::GetUnitSearchContext();
    EXPECT_EQ(grid.Penalty(15, 11), row.penalty);
    EXPECT_EQ(grid.Penalty(16, 12), row.penalty);
    ASSERT_FALSE(points.empty());
    if (row.penalty == 1000) {
        for (int32_t x : {15, 16})
            for (int32_t y : {11, 12})
                EXPECT_FALSE(Visits(points, x, y)) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostilePenalties,
                         testing::Values(PenaltyCase{"worker_hostile_soldier", false, 2, true, false, 1000},
                                         PenaltyCase{"worker_hostile_civilian", false, 2, false, false, 200},
                                         PenaltyCase{"worker_own_soldier", false, 1, true, false, 100},
                                         PenaltyCase{"leader_hostile_soldier_idle", true, 2, true, false, 100},
                                         PenaltyCase{"leader_hostile_soldier_fighting", true, 2, true, true, 1000},
                                         PenaltyCase{"leader_hostile_civilian_fighting", true, 2, false, true, 100}),
                         [](const testing::TestParamInfo<PenaltyCase>& info) { return std::string(info.param.name); });

TEST_F(HostileSearches, ASoldierPaysForAHostileSoldierButIsNotBlocked) {
    const uint32_t searcher = Create(1, {1000.0f, 1100.0f});
    Create(2, {1550.0f, 1150.0f}, true, true);
    const auto points = Search<GGL::CSoldierPath>(searcher);
    EXPECT_EQ(GGL::GetUnitSearchContext().Penalty(15, 11), 100);
    EXPECT_FALSE(points.empty());
}

TEST_F(HostileSearches, ASearcherWithoutPlayerStatusSeesNoEnemy) {
    const uint32_t searcher = Create(5, {1000.0f, 1100.0f});
    Create(2, {1550.0f, 1150.0f}, true);
    Search<GGL::CWorkerPath>(searcher);
    EXPECT_EQ(GGL::GetUnitSearchContext().Penalty(15, 11), 100);
}

}  // namespace
