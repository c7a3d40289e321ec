// The armies' share of a turn: the enemy search over 2,400 records, and one
// computer-player turn of 8 players with 10 armies of 8 leaders each.
#include "ai/Army.h"
#include "ai/EntityDynamic.h"
#include "ai/Manager.h"
#include "ai/Player.h"
#include "ai/TargetFinder.h"
#include "logic/behaviours/leaders/LeaderWorld.h"
#include "logic/engine/GameLogic.h"
#include "logic/game/DiplomacyData.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int PlayerCount = 8;

// An open map of 128 x 128 cells (walls on the border).
std::vector<std::string> OpenRows() {
    std::vector<std::string> rows(128, "#" + std::string(126, '.') + "#");
    rows.front() = std::string(128, '#');
    rows.back() = std::string(128, '#');
    return rows;
}

// The leaders' world on 128 x 128 cells with all 8 players hostile to each
// other and a computer-player manager: every leader made gets its record.
class CArmyBenchWorld {
public:
    CArmyBenchWorld() : m_world(OpenRows()) {
        for (int a = 1; a <= PlayerCount; ++a) {
            for (int b = a + 1; b <= PlayerCount; ++b)
                m_world.world.SetDiplomacy(a, b, GGL::DiplomacyHostile);
        }
        GAI::CManager::GetInstance().Create();
    }
    ~CArmyBenchWorld() { GAI::CManager::FreeInstance(); }

    // A leader of the player at the cell with its record; the player's AI on.
    GAI::CEntityDynamic& Unit(int player, float x, float y) {
        const uint32_t id = m_world.Leader({x * 100.0f, y * 100.0f}, player);
        GAI::CManager& manager = GAI::CManager::GetInstance();
        manager.FindPlayer(static_cast<uint32_t>(player))->SetAiEnabled(true);
        return *manager.FindDynamicEntityRecord(id);
    }
    // The next turn for the computer players' clocks (the entities stand still).
    void NextTurn() { ++m_world.world.Engine().GetGameTime().currentTurn; }

private:
    LeadersTest::CLeaderWorld m_world;
};

// 300 leaders of each player in a band of 60 x 5 cells, 2 cells apart; the
// search runs from the map's middle for player 1.
void BM_FindEnemyOver2400Records(benchmark::State& state) {
    CArmyBenchWorld world;
    for (int player = 1; player <= PlayerCount; ++player) {
        for (int i = 0; i < 300; ++i)
            world.Unit(player, 4.0f + 2.0f * static_cast<float>(i % 60),
                       2.0f + 15.0f * static_cast<float>(player - 1) + 2.0f * static_cast<float>(i / 60));
    }
    GAI::CManager::GetInstance().Update();  // the records' cells
    GAI::CTargetFinder& finder = GAI::CTargetFinder::GetInstance();
    const float radius = static_cast<float>(state.range(0));
    size_t candidates = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(finder.FindEnemy({64.0f, 64.0f}, 1, radius, true));
        candidates = finder.GetCandidates().size();
    }
    state.counters["records"] = static_cast<double>(GAI::CManager::GetInstance().GetDynamicRecords().size());
    state.counters["candidates"] = static_cast<double>(candidates);
}
BENCHMARK(BM_FindEnemyOver2400Records)->Arg(-1)->Arg(15)->Unit(benchmark::kMicrosecond);

// 8 players, each with 10 armies of 8 leaders facing the next player's
// armies; each iteration is one turn of the computer players.
void BM_TurnOfEightPlayersWithTenArmiesOfEightLeaders(benchmark::State& state) {
    CArmyBenchWorld world;
    std::vector<std::vector<GAI::CEntityDynamic*>> leaders(PlayerCount + 1);
    for (int player = 1; player <= PlayerCount; ++player) {
        for (int army = 0; army < GAI::CPlayer::ArmyCount; ++army) {
            for (int i = 0; i < 8; ++i) {
                const float x = 6.0f + 12.0f * static_cast<float>(army) + static_cast<float>(i);
                const float y = 4.0f + 15.0f * static_cast<float>(player - 1) + static_cast<float>(i % 2);
                GAI::CEntityDynamic& record = world.Unit(player, x, y);
                record.SetArmySlot(static_cast<uint32_t>(army));
            }
        }
    }
    GAI::CManager& manager = GAI::CManager::GetInstance();
    // Two turns: the armies start, then the leaders join them.
    for (int turn = 0; turn < 2; ++turn) {
        world.NextTurn();
        manager.Update();
    }
    for (auto _ : state) {
        world.NextTurn();
        manager.Update();
    }
    uint32_t members = 0;
    for (const auto& player : manager.GetPlayers()) {
        for (int army = 0; army < GAI::CPlayer::ArmyCount; ++army)
            members += player->GetArmy(army).GetFormation().GetMemberCount();
    }
    state.counters["members"] = static_cast<double>(members);
}
BENCHMARK(BM_TurnOfEightPlayersWithTenArmiesOfEightLeaders)->Unit(benchmark::kMicrosecond);

}  // namespace
