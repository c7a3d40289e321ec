// A render queue of 5,000 atomics of 50 effects queued and drawn each frame
// on the recording back end; each effect must begin once per frame.
#include "bench/display/BenchEngine.h"
#include "display/RenderQueue.h"
#include "render/ext/AtomicEffectData.h"
#include "render/ext/Engine.h"
#include "render/world/objects/RpAtomic.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Times a render queue that is filled with the same atomics, drawn and emptied of meaning again in
// the next frame. The effects are slots of a global array that travel through the engine as effect
// pointers: the resource manager hands them out by name, and a table of operations casts them back
// to read the sort key and count begins. A frame resets the shared group counter, calls Begin,
// adds the atomics and then renders. After the timed loop the begin counters are compared with the
// number of frames.
constexpr int Atomics = 5000;
constexpr int Effects = 50;

// The effects are stand-ins with a usable flag and a sort key; the rest is the engine's.
struct SBenchEffect {
    uint32_t sortKey = 0;
    uint32_t begins = 0;
};
SBenchEffect g_effects[Effects];
// The result is no real CEffect, so it must only be read after casting it back with Bench.
QNRw::CEffect* EffectAt(int index) {
    return reinterpret_cast<QNRw::CEffect*>(&g_effects[index]);
}
SBenchEffect* Bench(const QNRw::CEffect* effect) {
    return reinterpret_cast<SBenchEffect*>(const_cast<QNRw::CEffect*>(effect));
}

// Hands out the stand-ins by name ("0" to "49") through the atomics' effect handles.
class CBenchEffects final : public QN::TResourceManager<QNRw::CEffect*> {
public:
    // The name is the slot number, so "37" gives g_effects[37]. There is no range check; names
    // must stay below Effects.
    QNRw::CEffect* LoadResource(const char* name) override { return EffectAt(std::atoi(name)); }
};

ED::SRenderQueueOps BenchOps() {
    ED::SRenderQueueOps ops = ED::DefaultRenderQueueOps();
    // Same value as the first argument of Render in the timed loop; change the two together.
    ops.flags = [](const QNRw::CEffect*) { return 0x8u; };
    ops.sortKey = [](const QNRw::CEffect* effect) { return Bench(effect)->sortKey; };
    ops.begin = [](QNRw::CEffect* effect) {
        ++Bench(effect)->begins;
        return true;
    };
    ops.end = [](QNRw::CEffect*) {};
    return ops;
}

using DisplayBench::CBenchEngine;

void BM_RenderQueue(benchmark::State& state) {
    CBenchEngine engine;
    if (!engine.Started()) {
        state.SkipWithError("no engine");
        return;
    }
    // 37 and 50 share no factor, so the keys 0 to 49 are each given once but out of order: 0, 37,
    // 24, 11 and so on. The counters go back to 0 here because the array is global and outlives
    // one run of the function.
    for (int e = 0; e < Effects; ++e)
        g_effects[e] = {static_cast<uint32_t>((e * 37) % Effects), 0};
    CBenchEffects handles;
    std::vector<RpAtomic*> atomics;
    for (int a = 0; a < Atomics; ++a) {
        RpAtomic* atomic = AtomicCreate();
        QNRw::SAtomicEffectData* data = QNRw::GetAtomicEffectData(atomic);
        if (!data) {
            state.SkipWithError("no atomic data");
            return;
        }
        // Atomics 0, 50, 100 and so on share effect 0, which makes 100 atomics per effect.
        // Neighbours in adding order have different effects, so the queue has to bring equal ones
        // together.
        data->effect = handles.GetHandle(std::to_string(a % Effects).c_str());
        atomics.push_back(atomic);
    }
    const ED::SRenderQueueOps ops = BenchOps();
    ED::SRenderQueueShared shared;
    // Only the address is stored, so ops has to outlive the queue.
    shared.ops = &ops;
    QNRw::IEffects* effects = QNRw::GetEngine()->effects.get();
    ED::CRenderQueue queue(effects, &shared);
    uint64_t frames = 0;
    for (auto _ : state) {
        shared.nextGroup = 0;
        queue.Begin();
        for (RpAtomic* atomic : atomics)
            queue.Add(atomic);
        queue.Render(0x8, 0);
        ++frames;
    }
    uint32_t fewest = ~0u;
    uint32_t most = 0;
    for (const SBenchEffect& effect : g_effects) {
        // The lowest and the highest count must both equal the frame count. An average would hide
        // one effect beginning twice while another does not begin.
        fewest = std::min(fewest, effect.begins);
        most = std::max(most, effect.begins);
    }
    state.counters["atomics"] = Atomics;
    state.counters["effects"] = Effects;
    state.counters["beginsPerEffectAndFrame"] = frames ? static_cast<double>(most) / frames : 0.0;
    if (fewest != frames || most != frames)
        state.SkipWithError("an effect did not begin exactly once a frame");
    for (RpAtomic* atomic : atomics)
        RpAtomicDestroy(atomic);
}
BENCHMARK(BM_RenderQueue)->Unit(benchmark::kMicrosecond);

}  // namespace
