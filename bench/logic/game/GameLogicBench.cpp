#include "BenchRules.h"

#include "logic/engine/GameLogic.h"
#include "logic/engine/Handlers.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/ResourceRecord.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace {

// The game logic's share of a turn: 8 players, no entities.
void BM_GameLogicTurnEightPlayers(benchmark::State& state) {
    QNBench::CMountedRules rules;
    GGL::CGLGameLogic* logic = GGL::CGLGameLogic::Create({});
    logic->GetEngine().NewMap(64, 64);
    for (auto _ : state)
        logic->Tick();
    state.SetItemsProcessed(state.iterations());
    logic->Release();
}
BENCHMARK(BM_GameLogicTurnEightPlayers);

struct CCounter {
    uint64_t calls = 0;
    void OnEvent(QN::CEvent*) { ++calls; }
};

// 10^5 events through a handler table of 75 ids (one handler each), as many
// as the player commands and the checksum query fill it.
void BM_GameLogicDispatch100k(benchmark::State& state) {
    QNBench::CMountedRules rules;
    GGL::CGLGameLogic* logic = GGL::CGLGameLogic::Create({});
    CCounter counter;
    constexpr uint32_t FirstId = 0x70002;  // no player commands: those are checked first
    constexpr uint32_t IdCount = 75;
    for (uint32_t id = FirstId; id < FirstId + IdCount; ++id)
        logic->AddEventHandler(id, new EGL::TEventHandler<0, QN::CEvent, CCounter>(&counter, &CCounter::OnEvent));
    for (auto _ : state) {
        for (uint32_t i = 0; i < 100000; ++i)
            logic->PostEvent(QN::CEvent(FirstId + i % IdCount));
    }
    benchmark::DoNotOptimize(counter.calls);
    state.SetItemsProcessed(state.iterations() * 100000);
    logic->Release();
}
BENCHMARK(BM_GameLogicDispatch100k)->Unit(benchmark::kMillisecond);

// 10^6 payments of a three-good cost from a stock that borrows from raw goods.
void BM_ResourcePay1M(benchmark::State& state) {
    GGL::CResourceRecord costs;
    costs.Set(1, 1.5f);
    costs.Set(13, 2.0f);
    costs.Set(16, 0.5f);
    for (auto _ : state) {
        GGL::CResourceRecord stock;
        stock.Set(2, 3.0e6f);
        stock.Set(14, 4.0e6f);
        stock.Set(16, 1.0e6f);
        for (int i = 0; i < 1000000; ++i)
            benchmark::DoNotOptimize(stock.Pay(costs));
        benchmark::DoNotOptimize(stock);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_ResourcePay1M)->Unit(benchmark::kMillisecond);

// 10^6 subtractions of a refined good, half of them taking the shortfall from the raw good.
void BM_ResourceSubtract1M(benchmark::State& state) {
    for (auto _ : state) {
        GGL::CResourceRecord stock;
        stock.Set(2, 3.0e6f);
        for (int i = 0; i < 1000000; ++i) {
            if (i % 2 == 0)
                stock.Add(1, 1.0f);
            benchmark::DoNotOptimize(stock.Subtract(1, 1.5f, 0.0f));
        }
        benchmark::DoNotOptimize(stock);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_ResourceSubtract1M)->Unit(benchmark::kMillisecond);

}  // namespace
