// One computer-player turn of eight enabled players with 300 records each.
#include "ai/Manager.h"
#include "ai/Player.h"
#include "logic/world/AsciiWorld.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::string> OpenMap(int size) {
    std::vector<std::string> rows(static_cast<size_t>(size), "#" + std::string(static_cast<size_t>(size - 2), '.') + "#");
    rows.front() = rows.back() = std::string(static_cast<size_t>(size), '#');
    return rows;
}

void ManagerUpdateEightPlayersOf300Records(benchmark::State& state) {
    LogicTest::CAsciiWorld world(OpenMap(64));
    GAI::CManager& manager = GAI::CManager::GetInstance();
    manager.Create();
    const uint32_t unit = world.UnitType(0, 0.0f);
    for (uint32_t player = 1; player <= 8; ++player) {
        for (int i = 0; i < 300; ++i) {
            const float x = 100.0f + 100.0f * static_cast<float>(i % 60);
            const float y = 100.0f + 700.0f * static_cast<float>(player - 1) + 100.0f * static_cast<float>(i / 60);
            manager.CreateDynamicEntityRecord(world.Create(unit, {x, y}, static_cast<int>(player)), player);
        }
        manager.FindPlayer(player)->SetAiEnabled(true);
    }
    for (auto _ : state)
        manager.Update();
    state.counters["records"] = static_cast<double>(manager.GetDynamicRecords().size());
    GAI::CManager::FreeInstance();
}
BENCHMARK(ManagerUpdateEightPlayersOf300Records)->Unit(benchmark::kMicrosecond);

}  // namespace
