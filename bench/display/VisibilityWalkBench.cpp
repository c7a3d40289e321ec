// The display logic's visibility walk over 5,000 atomics in 1,000 clumps,
// spread over a 30,000 x 30,000 world seen from above (target: at most 2 ms
// a frame, and no allocation after the first frame).
#include "support/AllocationCounter.h"
#include "bench/display/BenchEngine.h"
#include "display/CameraEx.h"
#include "display/DisplayLogic.h"
#include "display/World.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/ext/AtomicEffectData.h"
#include "render/ext/Engine.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/sectors/RpWorld.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Times how the display logic walks the world and sorts visible atomics into its queues, and fails
// if that takes memory once warmed up. The scene fills the world with clumps and takes them out
// again when it is destroyed. A camera high above looks straight down and sees only the middle
// part. One untimed walk lets the lists grow, then the allocation counter is read before and after
// the timed walks. The queue sizes and visible clumps are read from the logic at the end.
constexpr int Clumps = 1000;
constexpr int AtomicsPerClump = 5;
constexpr uint32_t Cells = 300;

using DisplayBench::CBenchEngine;

// Clumps on a grid, each with five atomics of mixed kinds: opaque, shadow
// casters, both alpha modes, particles and decals.
class CBenchScene {
public:
    explicit CBenchScene(RpWorld* world) : m_world(world) {
        // One flag byte for each atomic of a clump. The last one lacks the 0x04 that the other
        // four carry, and gets 0x20 in its effect data instead.
        static const uint8_t kinds[AtomicsPerClump] = {0x04 | 0x02, 0x04, 0x04 | 0xC0, 0x04 | 0x80, 0x00};
        for (int c = 0; c < Clumps; ++c) {
            RpClump* clump = RpClumpCreate();
            RwFrame* frame = RwFrameCreate();
            // 40 columns and 25 rows; the whole-number division c / 40 picks the row. Clump 41 is
            // in column 1, row 1, at (1225, 1650). The last column is at 28775 and the last row at
            // 28100, inside the world.
            const RwV3d position{500.0f + (c % 40) * 725.0f, 500.0f + (c / 40) * 1150.0f, 0.0f};
            RwFrameTranslate(frame, &position, RwCombineReplace);
            RpClumpSetFrame(clump, frame);
            for (int a = 0; a < AtomicsPerClump; ++a) {
                RpAtomic* atomic = AtomicCreate();
                RpAtomicSetFrame(atomic, frame);
                // All five atomics share the clump's frame, so only the sphere centres set them
                // apart: 0 to 200 upwards in steps of 50. With a radius of 60 they overlap.
                atomic->boundingSphere = {{0.0f, 0.0f, 50.0f * a}, 60.0f};
                atomic->object.object.flags = kinds[a];
                if (QNRw::SAtomicEffectData* data = QNRw::GetAtomicEffectData(atomic))
                    data->flags = a == 4 ? 0x20 : 0;
                RpClumpAddAtomic(clump, atomic);
            }
            // The clump enters the world last, because RpWorldAddClump takes in the atomics that
            // it holds at that moment.
            RpWorldAddClump(world, clump);
            m_clumps.push_back(clump);
        }
    }
    ~CBenchScene() {
        for (RpClump* clump : m_clumps) {
            // A clump must leave the world before it is destroyed, or the world would keep
            // pointers to freed atomics.
            RpWorldRemoveClump(m_world, clump);
            RpClumpDestroy(clump);
        }
    }

private:
    RpWorld* m_world;
    std::vector<RpClump*> m_clumps;
};

void BM_VisibilityWalk(benchmark::State& state) {
    CBenchEngine engine;
    if (!engine.Started()) {
        state.SkipWithError("no engine");
        return;
    }
    {
        // The world and all that uses it live in an inner block, so they are gone before the
        // engine stops.
        ED::CWorld world;
        world.SetSize(Cells, Cells);
        ED::CCameraEx camera(64, 48, 32, world.GetEngineWorld());
        RwCamera* engineCamera = camera.GetEngineCamera();
        RwFrame* frame = RwCameraGetFrame(engineCamera);
        const RwV3d axis{1.0f, 0.0f, 0.0f};
        const RwV3d position{15000.0f, 15000.0f, 16000.0f};
        // Half a turn about x makes the camera look down. The move is applied after the turn;
        // applied before it, the position itself would be turned, to (15000, -15000, -16000).
        RwFrameRotate(frame, &axis, 180.0f, RwCombineReplace);
        RwFrameTranslate(frame, &position, RwCombinePostConcat);
        // Half sizes at distance 1. On the ground, 16000 below, the view reaches 9600 to each side
        // in x and 7200 in y, so the outer clumps are not seen.
        const RwV2d window{0.6f, 0.45f};
        RwCameraSetViewWindow(engineCamera, &window);
        RwCameraSetFarClipPlane(engineCamera, 30000.0f);
        CBenchScene scene(world.GetEngineWorld());
        // No camera update is begun here, so the changed frames must be brought up to date by hand
        // before the walk reads them.
        RwFrameSyncDirty();
        ED::IDisplayLogic* base = ED::CreateDisplayLogic({nullptr, nullptr});
        // An unchecked cast to reach the queues; it holds only while the factory creates a
        // CDisplayLogic.
        auto* logic = static_cast<ED::CDisplayLogic*>(base);
        logic->SortAtomics(engineCamera);  // the first frame may size the lists
        const uint64_t allocations = AllocationCount();
        for (auto _ : state)
            logic->SortAtomics(engineCamera);
        // The difference covers the timed walks together, so even one allocation in one of them
        // fails the run.
        const uint64_t allocated = AllocationCount() - allocations;
        size_t queued = 0;
        for (uint32_t q = 0; q < ED::CDisplayLogic::QueueCount; ++q)
            queued += logic->GetQueue(ED::CDisplayLogic::EQueue(q)).Size();
        state.counters["atomics"] = Clumps * AtomicsPerClump;
        state.counters["queued"] = static_cast<double>(queued);
        state.counters["visibleClumps"] = static_cast<double>(logic->GetVisibleClumps().size());
        state.counters["allocations"] = static_cast<double>(allocated);
        if (allocated != 0)
            state.SkipWithError("the walk allocated after the first frame");
        logic->Release();
    }
}
BENCHMARK(BM_VisibilityWalk)->Unit(benchmark::kMillisecond);

}  // namespace
