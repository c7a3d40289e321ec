// The nearest pile of a good by distance among 500 piles (target 20 us).
#include "logic/engine/GameLogic.h"
#include "logic/entities/ResourceDoodad.h"
#include "logic/entities/ResourceDoodadBehavior.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The two entity types differ only in the good their pile holds. These ids are keys into the props
// table built in the benchmark, so any creator must use one that was registered with SetProps.
constexpr uint32_t StoneType = 1;
constexpr uint32_t ClayType = 2;
constexpr int32_t GoodStone = 6;
constexpr int32_t GoodClay = 12;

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

void BM_FindNearestResourceProviderAmong500Piles(benchmark::State& state) {
    // The world receives a raw pointer to these props through params, so they are declared before
    // it and the world is released while they still exist.
    EGL::CGLEEntitiesProps props(nullptr, nullptr);
    props.SetProps(StoneType, PileProps(GoodStone));
    props.SetProps(ClayType, PileProps(GoodClay));
    EGL::CGLEGameLogicParams params;
    params.entitiesProps = &props;
    EGL::CGLEGameLogic* world = EGL::CGLEGameLogic::Create(params);
    world->NewMap(256, 256);
    // 500 piles, every other one of the good, on a grid around the centre.
    for (int i = 0; i < 500; ++i) {
        EGL::CGLEEntityCreator creator;
        // Odd i is stone. A row has 25 piles, an odd number, so the two goods alternate down the
        // columns as well as along the rows, like a chessboard.
        creator.type = i % 2 ? StoneType : ClayType;
        const float column = static_cast<float>(i % 25);
        const float row = static_cast<float>(i / 25);
        creator.position = {8000.0f + 300.0f * column, 8000.0f + 300.0f * row};
        world->CreateEntity(creator, true);
    }
    // The closest pile is number 262 at (11600, 11000), which is clay. The nearest stone piles are
    // 237 and 261, both about 224 away, so the right answer is not simply the closest pile. The
    // farthest pile is about 4640 away, less than the 6000 passed below.
    const EGL::C2DVector centre{11500.0f, 10900.0f};
    uint32_t found = 0;
    for (auto _ : state) {
        found = GGL::FindNearestResourceProvider(centre, 6000.0f, GoodStone, 0);
        benchmark::DoNotOptimize(found);
    }
    if (found == 0)
        state.SkipWithError("no pile found");
    EGL::IGLEGameLogic::Release(world);
}
BENCHMARK(BM_FindNearestResourceProviderAmong500Piles)->Unit(benchmark::kMicrosecond);

}  // namespace
