// The exploration update and the distance checks inside the world's turn:
// 8 players with 300 exploring entities each on a 768 x 768 map, and 1,000
// watched entities. Target: the whole turn stays within 2 ms (median).
#include "logic/engine/DistanceChecks.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times whole turns of a world in which exploring entities of all players are spread over the map
// and some of them are also watched for distance. The constructor readies the properties before
// the world that points to them, and adds the distance checks as it creates the entities. Twenty
// turns run before the timed loop, so work done only in the first turns is left out.
constexpr int Players = 8;
constexpr int CirclesPerPlayer = 300;
constexpr int Watched = 1000;

class CExploringWorld {
public:
    CExploringWorld() : m_props(nullptr, nullptr) {
        auto props = std::make_unique<EGL::CGLEEntityProps>();
        props->maxHealth = 100;
        props->exploration = 12;
        m_props.SetProps(1, std::move(props));
        EGL::CGLEGameLogicParams params;
        params.entitiesProps = &m_props;
        m_world = EGL::CGLEGameLogic::Create(params);
        m_world->NewMap(768, 768);
        EGL::CGLEEntityCreator creator;
        creator.type = 1;
        for (int i = 0; i < Players * CirclesPerPlayer; ++i) {
            creator.playerId = 1 + i % Players;
            // Steps of 37 and 53 modulo 760 scatter the entities and keep them inside the 768
            // cells: i = 30 gives cells 350 and 70, so (35000, 7000). The pattern repeats after
            // 760 entities.
            creator.position = {static_cast<float>((i * 37) % 760) * 100.0f, static_cast<float>((i * 53) % 760) * 100.0f};
            const uint32_t id = m_world->CreateEntity(creator, true);
            if (i < Watched)
                m_world->GetDistanceChecks().Add(id, id + 1, 500.0f, 0x20019);
        }
    }
    ~CExploringWorld() { EGL::IGLEGameLogic::Release(m_world); }
    EGL::CGLEGameLogic& World() { return *m_world; }

private:
    EGL::CGLEEntitiesProps m_props;
    EGL::CGLEGameLogic* m_world = nullptr;
};

void BM_TurnWithExplorationAndDistanceChecks(benchmark::State& state) {
    CExploringWorld live;
    for (int i = 0; i < 20; ++i)
        live.World().Tick(nullptr);
    for (auto _ : state)
        live.World().Tick(nullptr);
    state.SetItemsProcessed(state.iterations() * Players * CirclesPerPlayer);
}
BENCHMARK(BM_TurnWithExplorationAndDistanceChecks)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
