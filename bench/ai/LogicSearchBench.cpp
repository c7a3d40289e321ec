// The computer players' searches among 2,400 entities: 1,200 units of two
// players and 1,200 piles of two goods spread over a 256 x 256 map.
#include "ai/LogicQueries.h"
#include "logic/engine/EntityCreator.h"
#include "logic/engine/EntityProps.h"
#include "logic/engine/GameLogic.h"
#include "logic/engine/Players.h"
#include "logic/entities/DorvainProps.h"
#include "logic/entities/EvadingEntity.h"
#include "logic/entities/ResourceDoodad.h"
#include "logic/entities/ResourceDoodadBehavior.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Times two of the computer players' search functions on a fixed world that is built before the
// timed loop. CSearchWorld registers four entity types, creates the game logic over them and fills
// the map. The searches take no world argument, so a CSearchWorld has to stay alive while they
// run. Both benchmarks ask from a fixed point and report an error if the last result is 0.
constexpr uint32_t UnitType = 1;
constexpr uint32_t OtherUnitType = 2;
constexpr uint32_t StoneType = 3;
constexpr uint32_t ClayType = 4;
constexpr int32_t GoodStone = 6;
constexpr int32_t GoodClay = 12;
constexpr int EntityCount = 2400;

std::unique_ptr<GGL::CResourceDoodadProperties> PileProps(int32_t good) {
    auto pile = std::make_unique<GGL::CResourceDoodadProperties>();
    pile->entityClass = GGL::CResourceDoodad::ClassId;
    pile->accessCategory = 4;
    auto behavior = std::make_unique<GGL::CGLResourceDoodadBehaviorProps>();
    behavior->behaviorClass = GGL::CResourceDoodadBehavior::ClassId;
    behavior->resource.good = good;
    behavior->resource.amount = 100;
    pile->AddBehaviorProps(std::move(behavior));
    return pile;
}

std::unique_ptr<EGL::CGLEEntityProps> UnitProps() {
    auto unit = std::make_unique<GGL::CGLDorvainProps>();
    unit->entityClass = GGL::CEvadingEntity::ClassId;
    unit->accessCategory = 1;
    return unit;
}

// The world with its 2,400 entities: every fourth one a unit of player 1, of
// player 2, a stone pile, a clay pile, on a grid of 49 columns, 5 cells apart.
class CSearchWorld {
public:
    CSearchWorld() {
        m_props.SetProps(UnitType, UnitProps());
        m_props.SetProps(OtherUnitType, UnitProps());
        m_props.SetProps(StoneType, PileProps(GoodStone));
        m_props.SetProps(ClayType, PileProps(GoodClay));
        EGL::CGLEGameLogicParams params;
        // The world is given the address of m_props, so the table has to outlive it: the
        // destructor body releases the world before the members go.
        params.entitiesProps = &m_props;
        m_world = EGL::CGLEGameLogic::Create(params);
        m_world->NewMap(256, 256);
        for (int player = 1; player <= 2; ++player)
            m_world->GetPlayers()->AddPlayer(player);
        for (int i = 0; i < EntityCount; ++i) {
            EGL::CGLEEntityCreator creator;
            const int kind = i % 4;
            // Kinds 0 and 1 are units of players 1 and 2, kinds 2 and 3 are piles with player 0.
            // As 49 leaves 1 when divided by 4, the pattern shifts by one column per row, which
            // mixes the kinds in both directions.
            creator.type = kind == 0 ? UnitType : kind == 1 ? OtherUnitType : kind == 2 ? StoneType : ClayType;
            creator.playerId = kind < 2 ? kind + 1 : 0;
            creator.position = {500.0f * static_cast<float>(1 + i % 49), 500.0f * static_cast<float>(1 + i / 49)};
            m_world->CreateEntity(creator, true);
        }
    }
    ~CSearchWorld() { EGL::IGLEGameLogic::Release(m_world); }

private:
    EGL::CGLEEntitiesProps m_props{nullptr, nullptr};
    EGL::CGLEGameLogic* m_world = nullptr;
};

void BM_FindNearestEntityOfPlayer(benchmark::State& state) {
    CSearchWorld world;
    uint32_t found = 0;
    for (auto _ : state) {
        // Any type, then one type: a unit stands one cell away.
        found = GAI::FindNearestEntityOfPlayer(1, -1, 106.0f, 125.0f);
        // Entity 1196 (column 20, row 24, kind 0) stands at (10500, 12500), which is cell (105,
        // 125), so a unit of player 1 is close by for both calls.
        found += GAI::FindNearestEntityOfPlayer(1, UnitType, 106.0f, 125.0f);
        benchmark::DoNotOptimize(found);
    }
    if (found == 0)
        state.SkipWithError("no unit found");
}
BENCHMARK(BM_FindNearestEntityOfPlayer)->Unit(benchmark::kMicrosecond);

void BM_FindResourceProvider(benchmark::State& state) {
    CSearchWorld world;
    uint32_t found = 0;
    for (auto _ : state) {
        // Entity 1150 (column 23, row 23) is of kind 2 and stands at (12000, 12000), so a stone
        // pile lies exactly on the searched point.
        found = GAI::FindResourceProvider(120.0f, 120.0f, GoodStone, 0);
        benchmark::DoNotOptimize(found);
    }
    if (found == 0)
        state.SkipWithError("no pile found");
}
BENCHMARK(BM_FindResourceProvider)->Unit(benchmark::kMicrosecond);

}  // namespace
