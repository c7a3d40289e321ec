#include "logic/game/LogicProperties.h"
#include "logic/game/TradeManager.h"
#include "logic/interfaces/GameLogicAccessors.h"

#include <benchmark/benchmark.h>

namespace {

// One price update of 10^9 units, rising and falling in turn, with the
// sample rules' stone record; each must stay within a microsecond.
void BM_TradeManagerUpdatePriceBillion(benchmark::State& state) {
    GGL::CLogicProperties rules;
    GGL::CLogicProperties::STradeResource stone;
    stone.resourceType = 5;
    stone.basePrice = 0.9f;
    stone.minPrice = 0.45f;
    stone.maxPrice = 1.8f;
    stone.inflation = 0.02f;
    stone.deflation = 0.01f;
    rules.tradeResources.push_back(stone);
    GGL::PublishedAccessors().logicProperties = &rules;
    GGL::CTradeManager manager(1);
    bool rising = true;
    for (auto _ : state) {
        manager.UpdatePrice(5, 1.0e9f, rising);
        rising = !rising;
        benchmark::DoNotOptimize(manager.GetCurrentPrice(5));
    }
    GGL::PublishedAccessors().logicProperties = nullptr;
}
BENCHMARK(BM_TradeManagerUpdatePriceBillion);

}  // namespace
