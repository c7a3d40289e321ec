// UV animation: 200 materials, each playing a scrolling animation on channel
// 0 and a turning one on channel 1, stepped and applied once a frame (time
// per frame, target under 50 us; allocations per frame once warm, 0).
#include "RecordingEngine.h"
#include "support/AllocationCounter.h"
#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwEngine.h"
#include "render/core/RwMatrix.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/world/PluginAttach.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/uvanim/RpUVAnim.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int Materials = 200;

// The chain stops at the first attach that fails, and that false becomes the answer.
RwBool AttachUVAnimation() {
    return RwD3D9RasterPluginAttach() && RpWorldPluginAttach() && RtAnimInitialize() && RpMatFXPluginAttach() &&
           RpUVAnimPluginAttach();
}

// One node on `channel` with five keys over four seconds.
RtAnimAnimation* Animation(int32_t scheme, const char* name, uint32_t channel) {
    constexpr int Keys = 5;
    // The keys sit at 0, 1, 2, 3 and 4 seconds, so the last one falls exactly on the duration.
    RtAnimAnimation* animation = RtAnimAnimationCreate(scheme, Keys, 0, 4.0f);
    RpUVAnimCreateCustomData(animation, name, 1, &channel);
    auto* keys = static_cast<RpUVAnimKeyFrame*>(animation->pFrames);
    for (int k = 0; k < Keys; ++k) {
        // Links each key to the one before it, so key 3 points at key 2. Key 0 has none before it
        // and points at key 1, which leaves no link null.
        keys[k].prevFrame = &keys[k == 0 ? 1 : k - 1];
        keys[k].time = float(k);
        const float step = float(k);
        // Both animations end on a whole cycle: the offset grows by 0.25 a key to 1.0 at key 4,
        // and the angle by a quarter turn a key to one full turn.
        const float linear[6] = {1, 0, 0, 1, 0.25f * step, 0};
        const float param[6] = {1.5707964f * step, 1, 1, 0, 0, 0};
        // Both arrays hold six floats, so the size of one fits either.
        std::memcpy(keys[k].data, scheme == rpUVANIMLINEARKEYFRAMES ? linear : param, sizeof(linear));
    }
    return animation;
}

void BM_ApplyUVAnimatedMaterials(benchmark::State& state) {
    RenderBench::CRecordingEngine engine(AttachUVAnimation);
    if (!engine.Started()) {
        state.SkipWithError("engine did not start");
        return;
    }
    RtAnimAnimation* scroll = Animation(rpUVANIMLINEARKEYFRAMES, "Scroll", 0);
    RtAnimAnimation* turn = Animation(rpUVANIMPARAMKEYFRAMES, "Turn", 1);
    std::vector<RpMaterial*> materials;
    for (int i = 0; i < Materials; ++i) {
        RpMaterial* material = MaterialCreate();
        RpMatFXMaterialSetEffectKind(material, rpMATFXEFFECTDUALUVTRANSFORM);
        RpUVAnimMaterialSetAnimation(material, 0, scroll);
        RpUVAnimMaterialSetAnimation(material, 1, turn);
        // Start times run from 0 to 1.99 seconds, which spreads the materials over different keys
        // instead of having all of them interpolate at the same point.
        RpUVAnimMaterialSetCurrentTime(material, 0.01f * float(i));
        materials.push_back(material);
    }
    // Taken after the set-up, so creating the animations and materials does not count.
    const uint64_t before = AllocationCount();
    for (auto _ : state) {
        for (RpMaterial* material : materials) {
            RpUVAnimMaterialAddAnimTime(material, 1.0f / 60.0f);
            RpUVAnimMaterialApplyInterpolators(material);
        }
        // Reading one result back keeps the work visible to the compiler; the base matrix is not
        // wanted, hence the null.
        RwMatrix* dual = nullptr;
        RpMatFXMaterialGetUVTransformMatrices(materials.back(), nullptr, &dual);
        benchmark::DoNotOptimize(dual->pos.x);
    }
    state.counters["allocations/frame"] =
        benchmark::Counter(double(AllocationCount() - before), benchmark::Counter::kAvgIterations);
    // The materials share the two animations, so they go first and the animations after their last
    // user.
    for (RpMaterial* material : materials)
        RpMaterialDestroy(material);
    RpUVAnimDestroy(scroll);
    RpUVAnimDestroy(turn);
}
BENCHMARK(BM_ApplyUVAnimatedMaterials)->Unit(benchmark::kMicrosecond);

}  // namespace
