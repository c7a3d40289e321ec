/*
 * Times two pieces of per-player work: the turn of the player manager and the average motivation
 * of one player's workers. The first needs only an empty map. The second builds a worker type and
 * publishes its type and category ids in global tables before the game logic is made. Those tables
 * point to objects owned by the benchmark, so they are cleared again before it returns.
 */
#include "BenchRules.h"

#include "core/IDManager.h"
#include "core/ReleasePtr.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/game/GLGameLogic.h"
#include "logic/game/PlayerManager.h"
#include "logic/interfaces/EngineIDManagers.h"
#include "logic/interfaces/StaticCategoryIDs.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The players' share of a turn: the status turns of 8 present players.
void BM_PlayerManagerTickEightPlayers(benchmark::State& state) {
    QNBench::CMountedRules rules;
    GGL::CGLGameLogic* logic = GGL::CGLGameLogic::Create({});
    logic->GetEngine().NewMap(64, 64);
    GGL::CPlayerManager& players = logic->GetPlayerManager();
    for (int player = 1; player <= 8; ++player)
        players.GetPlayer(player)->alarmRechargeTime = 1 << 30;
    for (auto _ : state)
        players.Tick();
    state.SetItemsProcessed(state.iterations() * 8);
    logic->Release();
}
BENCHMARK(BM_PlayerManagerTickEightPlayers);

// The average motivation of a player with 500 workers (each asked once).
void BM_AverageMotivation500Workers(benchmark::State& state) {
    QNBench::CMountedRules rules;
    QN::TReleasePtr<QN::CIDManagerEx> types(QN::CIDManagerEx::Create());
    // Made before CategoryWorker.GetID() is read below, since the worker type must carry the id
    // from this manager.
    QN::TReleasePtr<QN::CIDManagerEx> categories(GGL::CreateEntityCategoryIDManager());
    const uint32_t worker = types->AddID("PU_Worker", 0);
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, types.get());
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, categories.get());
    EGL::CGLEEntitiesProps props(types.get(), categories.get());
    auto workerProps = std::make_unique<EGL::CGLEEntityProps>();
    workerProps->categories.push_back(GGL::CategoryWorker.GetID());
    props.SetProps(worker, std::move(workerProps));
    GGL::SGameLogicInitData init;
    init.entitiesProps = &props;
    GGL::CGLGameLogic* logic = GGL::CGLGameLogic::Create(init);
    logic->GetEngine().NewMap(64, 64);
    for (int i = 0; i < 500; ++i) {
        EGL::CGLEEntityCreator creator;
        creator.type = worker;
        creator.playerId = 1;
        // Fifty workers a row, 100 apart. Worker 73 stands in column 23 of row 1, at (2400, 200).
        creator.position = {static_cast<float>(100 + (i % 50) * 100), static_cast<float>(100 + (i / 50) * 100)};
        logic->GetEngine().CreateEntity(creator, true);
    }
    // The status belongs to the logic, so the reference must not be used after the release below.
    const GGL::CPlayerStatus& status = *logic->GetPlayerManager().GetPlayer(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(status.GetAverageMotivation(0));
    state.SetItemsProcessed(state.iterations() * 500);
    logic->Release();
    // The tables hold bare pointers to managers that are freed when this function returns. They
    // are cleared after the logic is gone, so that the next benchmark does not find dangling ones.
    EGL::SetIDTable(EGL::EIDTable::EntityTypes, nullptr);
    EGL::SetIDTable(EGL::EIDTable::EntityCategories, nullptr);
    GGL::PublishEntityCategoryIDs(nullptr);
}
BENCHMARK(BM_AverageMotivation500Workers);

}  // namespace
