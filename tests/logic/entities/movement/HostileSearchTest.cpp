/*
 * Checks the penalties that standing units put on cells during path searches, and the routes that
 * result. The fixture builds a game logic on a 64 by 64 map with two players and gives its units
 * settable answers to the searches' two queries. A path object runs the search, which leaves its
 * penalties in one shared search context; the tests then read that context cell by cell. It must
 * therefore be read after its own search and before the next one. Expected values come from fixed
 * rows, from plain searches or from a count over the units.
 */
#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/Attachable.h"
#include "logic/engine/Entity.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityManager.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Grid.h"
#include "logic/engine/Handlers.h"
#include "logic/engine/Landscape.h"
#include "logic/engine/PathFinder.h"
#include "logic/engine/Players.h"
#include "logic/entities/movement/UnitPaths.h"
#include "logic/game/DiplomacyData.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/game/PlayerStatus.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/EventValue.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// The attachment kind under which Group ties soldiers to their leader.
constexpr uint32_t LeaderSoldier = 31;

// What a nearby unit answers to the searches' queries.
struct CAnswers {
    bool soldier = false;
    bool fighting = false;
    // Event 0x18005 gets the soldier flag and any other event the fighting flag, so it suits only
    // the two events that Create registers. The cast is static: the event must really be a
    // CEventGetValueBool.
    void On(QN::CEvent* event) {
        auto* query = static_cast<EGL::CEventGetValueBool*>(event);
        query->SetValue(event->GetEventType() == 0x18005 ? soldier : fighting);
    }
};

// The engine gets the type table, the props and the answers as raw pointers. The fixture owns them
// and has to keep them alive until TearDown has released the logic.
class HostileSearches : public testing::Test {
protected:
    // The order counts: the type ID must exist before props are set for it, and the props before
    // the logic is created from them. Players are added after the new map.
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
        // A failed ASSERT leaves SetUp at once and skips the test body, but TearDown still runs.
        // That is why TearDown asks whether m_logic is set.
        ASSERT_NE(m_logic, nullptr);
        m_logic->GetEngine().NewMap(64, 64);
        for (int player : {1, 2})
            m_logic->GetEngine().GetPlayers()->AddPlayer(player);
        ASSERT_NE(m_logic->GetPlayerManager().GetPlayer(1), nullptr);
        // Only player 1's view of player 2 is set. The tests use this one-sided hostility: a
        // searcher of player 1 meets enemies, one of player 2 does not.
        m_logic->GetPlayerManager().GetPlayer(1)->GetDiplomacy().SetState(2, GGL::DiplomacyHostile);
    }
    // The logic goes first, while the type table and the file system it was built with are still
    // in place. Then the globals are reset, so that the next test does not find a pointer to a
    // destroyed table.
    void TearDown() override {
        if (m_logic)
            m_logic->Release();
        EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
        QN::CFileSystemMgr::DestroyInstance();
    }
    // Creates a unit and hooks its own CAnswers to both queries. A test can change the flags later
    // through m_answers, and the next query sees the new value, because the handler holds a
    // pointer and not a copy.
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
    // Names the searcher, runs one search and returns a copy of the way points, since the path
    // object dies here. The default cells lie on one straight row, from (10, 11) to (22, 11), so a
    // unit at cell (15, 11) stands in the way.
    template <class TPath>
    std::vector<EGL::C2DVector> Search(uint32_t searcher, uint32_t from = EGL::PackCell(10, 11),
                                       uint32_t to = EGL::PackCell(22, 11)) {
        TPath path;
        path.SetEntity(searcher);
        path.FindAgain(from, to);
        return path.wayPoints;
    }
    // A cell is 100 units wide and a point belongs to the nearest multiple of 100: (1500, 1100) is
    // cell (15, 11), while x = 1560 would already count as 16.
    static bool Visits(const std::vector<EGL::C2DVector>& points, int32_t x, int32_t y) {
        for (const EGL::C2DVector& p : points) {
            if (std::lround(p.x / 100.0f) == x && std::lround(p.y / 100.0f) == y)
                return true;
        }
        return false;
    }

    // Members are destroyed in reverse order, so the props go before the two ID managers they were
    // built from, and the folder goes last.
    QNTest::TempDir m_dir;
    QN::TReleasePtr<QN::CIDManagerEx> m_types{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> m_categories{QN::CIDManagerEx::Create()};
    std::unique_ptr<EGL::CGLEEntitiesProps> m_props;
    // Stays null if SetUp fails before creating the logic; TearDown releases it by hand.
    GGL::CGLGameLogic* m_logic = nullptr;
    uint32_t m_unit = 0;
    // Each entry is allocated on its own, so the addresses held by the event handlers stay valid
    // when the vector grows.
    std::vector<std::unique_ptr<CAnswers>> m_answers;
};

struct PenaltyCase {
    const char* name;
    bool leader;
    int player;  // of the unit standing in the way
    bool soldier;
    bool fighting;
    // Expected on the cells the unit covers: 100 and 200 make a cell dearer, 1000 must turn the
    // route away.
    int32_t penalty;
};

class HostilePenalties : public HostileSearches, public testing::WithParamInterface<PenaltyCase> {};

// The unit at (1550, 1150) stands in cell (15, 11) and covers the block from there to (16, 12).
// Reading the two opposite corners shows that the penalty reaches the next column and row as well.
TEST_P(HostilePenalties, ByKindDiplomacyAndFighting) {
    const PenaltyCase& row = GetParam();
    const uint32_t searcher = Create(1, {1000.0f, 1100.0f});
    Create(row.player, {1550.0f, 1150.0f}, row.soldier, row.fighting);
    const auto points = row.leader ? Search<GGL::CLeaderPath>(searcher) : Search<GGL::CWorkerPath>(searcher);
    const GGL::SUnitSearchContext& grid = GGL::GetUnitSearchContext();
    EXPECT_EQ(grid.Penalty(15, 11), row.penalty);
    EXPECT_EQ(grid.Penalty(16, 12), row.penalty);
    ASSERT_FALSE(points.empty());
    // Only the highest penalty promises a detour. The straight route would cross (15, 11) and (16,
    // 11), so none of the four covered cells may appear among the way points.
    if (row.penalty == 1000) {
        for (int32_t x : {15, 16})
            for (int32_t y : {11, 12})
                EXPECT_FALSE(Visits(points, x, y)) << x << "," << y;
    }
}

// The rows change one condition at a time. For a worker, a hostile soldier costs 1000 even when
// idle; for a leader it must be hostile, a soldier and fighting, and if one of these is missing
// the cost falls to 100. The lambda turns the row's name into the test's name, so names must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, HostilePenalties,
                         testing::Values(PenaltyCase{"worker_hostile_soldier", false, 2, true, false, 1000},
                                         PenaltyCase{"worker_hostile_civilian", false, 2, false, false, 200},
                                         PenaltyCase{"worker_own_soldier", false, 1, true, false, 100},
                                         PenaltyCase{"leader_hostile_soldier_idle", true, 2, true, false, 100},
                                         PenaltyCase{"leader_hostile_soldier_fighting", true, 2, true, true, 1000},
                                         PenaltyCase{"leader_hostile_civilian_fighting", true, 2, false, true, 100}),
                         [](const testing::TestParamInfo<PenaltyCase>& info) { return std::string(info.param.name); });

// The same hostile, fighting soldier costs a leader 1000; a soldier's search counts it as any
// other standing unit.
TEST_F(HostileSearches, ASoldierPaysForAHostileSoldierButIsNotBlocked) {
    const uint32_t searcher = Create(1, {1000.0f, 1100.0f});
    Create(2, {1550.0f, 1150.0f}, true, true);
    const auto points = Search<GGL::CSoldierPath>(searcher);
    EXPECT_EQ(GGL::GetUnitSearchContext().Penalty(15, 11), 100);
    EXPECT_FALSE(points.empty());
}

// The unit searches keep each cell's answer for the rest of a search; the
// engine's callbacks of the same kinds, run right after on the same window,
// ask every time. Over walls and standing units of every penalty both find
// the same moves.
TEST_F(HostileSearches, KeptCellAnswersGiveThePlainSearchesMoves) {
    // A fixed seed repeats the same sequence of raw numbers on each run, so a failing pair can be
    // found again.
    std::mt19937 random(68);
    std::uniform_int_distribution<int32_t> coordinate(0, 63);
    std::uniform_int_distribution<int32_t> percent(0, 99);
    EGL::CGLELandscape& land = *m_logic->GetEngine().GetLandscape();
    // About 12 in 100 cells become walls, some 490 of the 4096: enough for detours, yet most
    // places can still be reached.
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
            if (percent(random) < 12)
                land.SetCellBlocking(x, y, EGL::CGrid::Blocked);
    // A walled yard round (50, 50): searches into it from outside find no way.
    for (int32_t d = -2; d <= 2; ++d) {
        // The four sides of a 5 by 5 square, which leave the 3 by 3 cells from (49, 49) to (51,
        // 51) inside.
        for (const auto& [x, y] :
             {std::pair{50 + d, 48}, std::pair{50 + d, 52}, std::pair{48, 50 + d}, std::pair{52, 50 + d}})
            land.SetCellBlocking(x, y, EGL::CGrid::Blocked);
    }
    std::vector<uint32_t> units;
    for (int i = 0; i < 160; ++i) {
        // The added 50 puts the unit in the middle of its cell: coordinate 12 gives 1250. Several
        // units may share a cell, and a unit may stand on a wall.
        const EGL::C2DVector at{100.0f * static_cast<float>(coordinate(random)) + 50.0f,
                                100.0f * static_cast<float>(coordinate(random)) + 50.0f};
        units.push_back(Create(1 + i % 2, at, percent(random) < 60, percent(random) < 50));
    }
    // Replays the moves from the start cell and lists the cells passed as x * 100 + y, so (12, 7)
    // becomes 1207; y stays below 100, so no two cells share a number. Three moves give four
    // cells, which is why the loop runs once more than there are moves. A failed search gives an
    // empty list.
    const auto moves = [](bool found, const EGL::CMoveRing& ring, uint32_t from) {
        std::vector<int32_t> cells;
        int32_t x = static_cast<int32_t>(from & 0xFFFF);
        int32_t y = static_cast<int32_t>(from >> 16);
        for (uint32_t i = 0; found && i <= ring.count; ++i) {
            cells.push_back(x * 100 + y);
            if (i < ring.count) {
                x += EGL::MoveDX[ring.Move(i)];
                y += EGL::MoveDY[ring.Move(i)];
            }
        }
        return cells;
    };
    // Numbers way points in the same way as above: the point (1200, 700) becomes 1207 too, so the
    // two lists can be compared directly.
    const auto cellsOf = [](const std::vector<EGL::C2DVector>& points) {
        std::vector<int32_t> cells;
        for (const EGL::C2DVector& p : points)
            cells.push_back(static_cast<int32_t>(std::lround(p.x / 100.0f)) * 100 +
                            static_cast<int32_t>(std::lround(p.y / 100.0f)));
        return cells;
    };
    int found = 0;
    int searches = 0;
    // Every sixth pair aims into the yard, which is 10 of the 60 pairs, so failed searches are
    // compared as well as successful ones.
    for (int pair = 0; pair < 60; ++pair) {
        const uint32_t from = EGL::PackCell(coordinate(random), coordinate(random));
        const uint32_t to =
            pair % 6 == 0 ? EGL::PackCell(50, 50) : EGL::PackCell(coordinate(random), coordinate(random));
        const uint32_t searcher = units[static_cast<size_t>(pair) % units.size()];
        for (int kind = 0; kind < 3; ++kind) {
            std::vector<EGL::C2DVector> points;
            EGL::CMoveRing ring;
            bool plain = false;
            // The path search has to come first: the plain search is given two cells and a ring
            // but no searcher, and works with what the path search left in the shared context.
            if (kind == 0) {
                points = Search<GGL::CWorkerPath>(searcher, from, to);
                plain = GGL::CAStarWorker{}.Search(from, to, ring);
            } else if (kind == 1) {
                points = Search<GGL::CSoldierPath>(searcher, from, to);
                plain = GGL::CAStarSoldier{}.Search(from, to, ring);
            } else {
                points = Search<GGL::CLeaderPath>(searcher, from, to);
                plain = GGL::CAStarLeader{}.Search(from, to, ring);
            }
            EXPECT_EQ(cellsOf(points), moves(plain, ring, from)) << "kind " << kind << ", pair " << pair;
            found += plain ? 1 : 0;
            ++searches;
        }
    }
    // Guards against an empty comparison. Of the 180 searches more than 90 must find a way, or
    // mostly empty lists would be compared, and at least one must fail.
    EXPECT_GT(found, searches / 2);
    EXPECT_LT(found, searches);
}

// A crowd of standing units over the whole map, some in the groups of two
// leaders (one with more soldiers than a search keeps by id): after a search,
// every cell of its window reads the highest penalty of the units on the cell
// and on the cells before it, as a plain count over the units gives.
class CrowdedWindows : public HostileSearches {
protected:
    enum class EKind { Worker, Soldier, Leader };
    // The test's own record of a unit, from which the expected penalties are counted without
    // asking the engine.
    struct CUnit {
        uint32_t id;
        int player;
        int32_t x;
        int32_t y;
        // Points at the live answers, so flags changed during a test also change the expected
        // penalties.
        const CAnswers* answers;
        uint32_t leader;  // of the unit's group; 0 for none
    };

    // Each draw has a statement of its own, so the numbers are used in a fixed order. The tests
    // pick units by index and depend on this order and on the groups below.
    void SetUp() override {
        HostileSearches::SetUp();
        std::mt19937 random(681);
        std::uniform_int_distribution<int32_t> coordinate(0, 63);
        std::uniform_int_distribution<int32_t> percent(0, 99);
        for (int i = 0; i < 400; ++i) {
            const int32_t x = coordinate(random);
            const int32_t y = coordinate(random);
            const int player = 1 + percent(random) % 2;
            const bool soldier = percent(random) < 60;
            const bool fighting = percent(random) < 50;
            const EGL::C2DVector at{100.0f * static_cast<float>(x) + 50.0f, 100.0f * static_cast<float>(y) + 50.0f};
            const uint32_t id = Create(player, at, soldier, fighting);
            m_units.push_back({id, player, x, y, m_answers.back().get(), 0});
        }
        // Unit 0 leads units 1 to 40 and unit 41 leads units 42 to 46; the end index is not
        // included. Units from 47 on belong to no group.
        Group(0, 1, 41);
        Group(41, 42, 47);
    }
    // The units from `first` to before `last` become soldiers of the unit `leader`.
    void Group(size_t leader, size_t first, size_t last) {
        // The attachment tells the engine of the group and the record tells the expected count;
        // both must agree. The leader's own record keeps 0, so its soldiers do not count it as a
        // mate.
        for (size_t i = first; i < last; ++i) {
            EGL::AttachEntity(&EGL::GetEntityByID(m_units[leader].id)->GetAttachable(), LeaderSoldier, m_units[i].id,
                              0, 0);
            m_units[i].leader = m_units[leader].id;
        }
    }
    // Hides the template of the base class, hence the qualified calls. The way points are dropped,
    // since only the penalties left in the context matter here.
    void Search(EKind kind, const CUnit& searcher, uint32_t from = EGL::PackCell(10, 11),
                uint32_t to = EGL::PackCell(22, 11)) {
        if (kind == EKind::Worker)
            HostileSearches::Search<GGL::CWorkerPath>(searcher.id, from, to);
        else if (kind == EKind::Soldier)
            HostileSearches::Search<GGL::CSoldierPath>(searcher.id, from, to);
        else
            HostileSearches::Search<GGL::CLeaderPath>(searcher.id, from, to);
    }
    // Player 1 is hostile to player 2, not the other way round.
    static int32_t PenaltyOf(EKind kind, const CUnit& searcher, const CUnit& unit) {
        // A leader's group is found by its own id, a soldier's by its leader's. Without the test
        // for 0, two soldiers without a group would pass for mates. Units 5 and 12 both belong to
        // unit 0, so they cost each other nothing, while unit 5 pays 100 for unit 200.
        const bool hostile = searcher.player == 1 && unit.player == 2;
        const uint32_t leader = kind == EKind::Leader ? searcher.id : searcher.leader;
        const bool mate = leader != 0 && unit.leader == leader;
        switch (kind) {
            case EKind::Worker:
                return !hostile ? 100 : unit.answers->soldier ? 1000 : 200;
            case EKind::Soldier:
                return mate ? 0 : 100;
            case EKind::Leader:
                return mate ? 0 : hostile && unit.answers->soldier && unit.answers->fighting ? 1000 : 100;
        }
        return -1;
    }
    // Looks from the cell back to the units: one at (15, 11) is found from (16, 12), as 15 = 16 -
    // 1 and 11 = 12 - 1. The searcher is left out, overlapping units give the highest penalty and
    // not the sum, and a cell nobody covers gives 0.
    int32_t Expected(EKind kind, const CUnit& searcher, int32_t x, int32_t y) const {
        int32_t best = 0;
        for (const CUnit& unit : m_units) {
            if (unit.id != searcher.id && (unit.x == x || unit.x == x - 1) && (unit.y == y || unit.y == y - 1))
                best = std::max(best, PenaltyOf(kind, searcher, unit));
        }
        return best;
    }
    // The window from cell (left, top); by default it spans the whole map.
    void ExpectWindow(EKind kind, const CUnit& searcher, int32_t left = 0, int32_t top = 0) const {
        const GGL::SUnitSearchContext& grid = GGL::GetUnitSearchContext();
        int wrong = 0;
        for (int32_t y = top; y < top + 64; ++y) {
            for (int32_t x = left; x < left + 64; ++x) {
                const int32_t expected = Expected(kind, searcher, x, y);
                // Every wrong cell is counted, but only the first five are printed; the check
                // after the loops reports the total.
                if (grid.Penalty(x, y) != expected && ++wrong <= 5)
                    ADD_FAILURE() << x << "," << y << ": " << grid.Penalty(x, y) << " for " << expected;
            }
        }
        EXPECT_EQ(wrong, 0);
    }

    std::vector<CUnit> m_units;
};

TEST_F(CrowdedWindows, EveryCellReadsThePlainCountForEachKindAndGroup) {
    // Searcher 5 is a soldier of the large group, 43 of the small one, and 200 has no group. Units
    // 0 and 41 lead those groups, and 300 searches as a leader without soldiers.
    const struct {
        EKind kind;
        size_t searcher;
    } cases[] = {
        {EKind::Worker, 100}, {EKind::Worker, 101}, {EKind::Soldier, 5},  {EKind::Soldier, 43},
        {EKind::Soldier, 200}, {EKind::Leader, 0},  {EKind::Leader, 41}, {EKind::Leader, 300},
    };
    // The two worker rows are meant to differ: one searcher sees enemies and the other does not.
    // The players are drawn at random, so this is checked first.
    ASSERT_NE(m_units[100].player, m_units[101].player);
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(row.kind) << ", searcher " << row.searcher);
        Search(row.kind, m_units[row.searcher]);
        ExpectWindow(row.kind, m_units[row.searcher]);
    }
}

// Windows that reach past the map's last row or column: the units on the
// map's edge cells cover the cells beyond, and nothing else does.
TEST_F(CrowdedWindows, WindowsPastTheMapsEdgesReadThePlainCount) {
    // The expected corners are the middle of both cells less 32, but not below 0. For the first
    // row (50 + 62) / 2 - 32 = 24, so the window runs to column 87 on a map that ends at 63. For
    // the second, (10 + 12) / 2 - 32 = -21 gives top 0.
    const struct {
        uint32_t from;
        uint32_t to;
        int32_t left;
        int32_t top;
    } cases[] = {
        {EGL::PackCell(50, 52), EGL::PackCell(62, 60), 24, 24},
        {EGL::PackCell(60, 10), EGL::PackCell(62, 12), 29, 0},
        {EGL::PackCell(5, 61), EGL::PackCell(8, 60), 0, 28},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(testing::Message() << "window from " << row.left << "," << row.top);
        for (const EKind kind : {EKind::Worker, EKind::Leader}) {
            Search(kind, m_units[0], row.from, row.to);
            const GGL::SUnitSearchContext& grid = GGL::GetUnitSearchContext();
            // Checked before the cells are read, because a different corner would make the loops
            // read cells outside the window.
            ASSERT_EQ(grid.x0 - GGL::SUnitSearchContext::Half, row.left);
            ASSERT_EQ(grid.y0 - GGL::SUnitSearchContext::Half, row.top);
            ExpectWindow(kind, m_units[0], row.left, row.top);
        }
    }
}

// The lowest of four cells reads the cells as Penalty does, those the search
// never read included.
TEST_F(CrowdedWindows, LowestOfFourReadsThePlainCount) {
    const CUnit& searcher = m_units[100];
    Search(EKind::Worker, searcher);
    const GGL::SUnitSearchContext& grid = GGL::GetUnitSearchContext();
    // Stops before 63, so that x + 1 and y + 1 stay inside the window.
    for (int32_t y = 0; y < 63; y += 3) {
        for (int32_t x = 0; x < 63; x += 5) {
            const int32_t lowest = std::min({Expected(EKind::Worker, searcher, x, y),
                                             Expected(EKind::Worker, searcher, x + 1, y),
                                             Expected(EKind::Worker, searcher, x, y + 1),
                                             Expected(EKind::Worker, searcher, x + 1, y + 1)});
            ASSERT_EQ(grid.LowestOfFour(x, y), lowest) << x << "," << y;
        }
    }
}

// A search keeps what it read under a stamp of its own; the stamps run out
// after 65,535 searches and start again. The search that gets the stamp of
// one long ago reads none of that search's answers.
TEST_F(CrowdedWindows, AnswersOfASearchLongAgoAreNotReadAfterTheStampsWrap) {
    // The searcher must be of player 1. For it a flipped soldier flag turns 1000 into 200 or back,
    // while a searcher of player 2 pays 100 either way and old answers would go unnoticed.
    const CUnit& searcher = m_units[100];
    ASSERT_EQ(searcher.player, 1);
    Search(EKind::Worker, searcher);
    ExpectWindow(EKind::Worker, searcher);
    for (auto& answers : m_answers)
        answers->soldier = !answers->soldier;
    // Runs 65,534 short searches. With the first one that makes 65,535, so the next search gets
    // the first one's stamp again.
    for (int i = 1; i < 65535; ++i)
        Search(EKind::Worker, searcher, EGL::PackCell(40, 40), EGL::PackCell(42, 40));
    Search(EKind::Worker, searcher);
    ExpectWindow(EKind::Worker, searcher);
    // One search further, to see that the stamp after the repeated one works too.
    Search(EKind::Worker, searcher);
    ExpectWindow(EKind::Worker, searcher);
}

// SetUp adds only players 1 and 2, so player 5 has no status to look up hostility in. The soldier
// that costs player 1's worker 1000 then costs the plain 100.
TEST_F(HostileSearches, ASearcherWithoutPlayerStatusSeesNoEnemy) {
    const uint32_t searcher = Create(5, {1000.0f, 1100.0f});
    Create(2, {1550.0f, 1150.0f}, true);
    Search<GGL::CWorkerPath>(searcher);
    EXPECT_EQ(GGL::GetUnitSearchContext().Penalty(15, 11), 100);
}

}  // namespace
