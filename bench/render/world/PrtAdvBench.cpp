// The "Comet" sample's two emitters scaled up: 2,000 live heads, each
// triggering the trail emitter every 0.1 s, updated and written into their
// tanks each frame on the recording back end (goal 3 ms on one core).
#include "RecordingEngine.h"

#include "render/core/RwFrame.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/world/PluginAttach.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/particles/RpPrtAdv.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/particles/RpPrtStdProperties.h"

#include <benchmark/benchmark.h>

namespace {

constexpr float Step = 1.0f / 30.0f;

RwBool AttachPlugins() {
    return RwD3D9RasterPluginAttach() && RpWorldPluginAttach() && RpPTankPluginAttach() && RpPrtStdPluginAttach() &&
           RpPrtAdvPluginAttach();
}

RpPrtStdPropertyTable* Table(std::initializer_list<std::pair<int32_t, int32_t>> entries) {
    // Room for 16 pairs; the longest list below has four.
    int32_t ids[16];
    int32_t sizes[16];
    int32_t count = 0;
    for (const auto& entry : entries) {
        ids[count] = entry.first;
        sizes[count++] = entry.second;
    }
    return RpPrtStdPropTabCreate(count, ids, sizes);
}

// Builds one emitter with its two classes. It takes over both tables and destroys them whether or
// not the create succeeds, so a caller passes fresh ones and must not use them afterwards.
RpPrtStdEmitter* Emitter(int32_t classId, RpPrtStdPropertyTable* emitterTable, RpPrtStdPropertyTable* particleTable,
                         int32_t batch) {
    RpPrtStdEmitterClass* emitterClass = RpPrtStdEClassCreate();
    RpPrtStdParticleClass* particleClass = RpPrtStdPClassCreate();
    // The emitter class and the particle class of one emitter carry the same id. It is set before
    // the setup and create calls that follow.
    emitterClass->id = particleClass->id = classId;
    RpPrtStdEClassSetPropTab(emitterClass, emitterTable);
    RpPrtStdPClassSetPropTab(particleClass, particleTable);
    RpPrtStdEClassSetup(emitterClass);
    RpPrtStdPClassSetup(particleClass);
    RpPrtStdEmitter* emitter = RpPrtStdEmitterCreate(emitterClass, particleClass, batch);
    RpPrtStdEClassDestroy(emitterClass);
    RpPrtStdPClassDestroy(particleClass);
    RpPrtStdPropTabDestroy(emitterTable);
    RpPrtStdPropTabDestroy(particleTable);
    return emitter;
}

// Heads: 33 a frame for 2 s lives, thrown up and out, each triggering every 0.1 s.
RpPrtStdEmitter* Heads() {
    // The emitter-of-emitters property has to be in both lists: 20 bytes in the emitter, which are
    // the five values written below, and 8 bytes in each particle.
    RpPrtStdEmitter* emitter =
        Emitter(RpPrtAdvClassPrtEmitter, Table({{0, 40}, {1, 172}, {6, 52}, {rpPRTADVPROPERTYCODEEMITTERPRTEMITTER, 20}}),
                Table({{0, 16}, {1, 12}, {6, 12}, {rpPRTADVPROPERTYCODEEMITTERPRTEMITTER, 8}}), 512);
    if (!emitter)
        return nullptr;
    auto& s = *RpPrtStdEmitterGet<RpPrtStdEmitterStandard>(emitter, 1);
    // Lives of 2 s last 60 frames, and 60 x 33 is 1,980 live heads. The cap of 2,100 leaves room
    // for three more emissions, so it does not cut the steady number.
    s.maxPrt = 2100;
    s.emtPrtEmit = 33;
    // With no gap to wait for, the emitter is due again at each update.
    s.emtEmitGap = 0.0f;
    s.prtLife = 2.0f;
    s.prtInitDir = {0, 1, 0};
    s.prtInitDirBias = {0.6f, 0.3f, 0.6f};
    s.prtInitVel = 3.0f;
    s.prtInitVelBias = 0.5f;
    s.force = {0, -1.5f, 0};
    *RpPrtStdEmitterGet<RpPrtAdvEmitterPrtEmitter>(emitter, rpPRTADVPROPERTYCODEEMITTERPRTEMITTER) = {
        0.0f, 0.0f, 0.1f, 0.02f, 0};
    return emitter;
}

// The trail: one spark a trigger, backwards along the head's path, fading over 0.3 s.
RpPrtStdEmitter* Trail() {
    RpPrtStdEmitter* emitter = Emitter(0x2001, Table({{0, 40}, {1, 172}, {2, 64}, {6, 52}}),
                                       Table({{0, 16}, {1, 12}, {6, 12}, {2, 32}}), 512);
    if (!emitter)
        return nullptr;
    auto& s = *RpPrtStdEmitterGet<RpPrtStdEmitterStandard>(emitter, 1);
    // About 1,980 heads triggering every third frame give some 660 sparks a frame. Each lives 0.3
    // s, or nine frames, so around 5,940 are live, below this cap.
    s.maxPrt = 8000;
    s.emtPrtEmit = 1;
    s.prtLife = 0.3f;
    s.prtInitDir = {0, 0, -1};
    s.prtInitDirBias = {0.3f, 0.3f, 0};
    s.prtInitVel = 0.3f;
    *RpPrtStdEmitterGet<RpPrtStdEmitterPrtColor>(emitter, 2) = {
        {255, 200, 120, 220}, {0, 20, 20, 20}, {160, 60, 20, 0}, {0, 0, 0, 0}};
    // With the emit flag cleared the trail sends out nothing by itself; its sparks come from the
    // triggers of the heads.
    emitter->flag &= ~uint32_t(rpPRTSTDEMITTERFLAGEMIT);
    return emitter;
}

// Walks the atomic's emitters with a running index and returns the live count of the one at
// position `which`, or 0 when there is no such position.
int32_t LiveOf(RpAtomic* atomic, int32_t which) {
    struct SCount {
        int32_t which;
        int32_t index;
        int32_t live;
    } count{which, 0, 0};
    RpPrtStdAtomicForAllEmitters(
        atomic,
        [](RpAtomic*, RpPrtStdEmitter* emitter, void* data) {
            auto* c = static_cast<SCount*>(data);
            // The index moves on at every emitter, matched or not. The emitter is returned either
            // way, so the walk does not end at the match.
            if (c->index++ == c->which)
                c->live = emitter->prtActive;
            return emitter;
        },
        &count);
    return count.live;
}

void BM_CometTrails(benchmark::State& state) {
    // Declared first and so destroyed last: the atomic and its frame must be gone before the
    // engine stops.
    RenderBench::CRecordingEngine engine(AttachPlugins);
    RpAtomic* atomic = nullptr;
    if (engine.Started()) {
        atomic = AtomicCreate();
        RpAtomicSetFrame(atomic, RwFrameCreate());
        RpPrtStdEmitter* heads = Heads();
        RpPrtStdEmitter* trail = Trail();
        if (heads && trail) {
            // The order matters to the counters below, which read the heads as emitter 0 and the
            // trail as emitter 1.
            RpPrtStdAtomicAddEmitter(atomic, heads);
            RpPrtStdAtomicAddEmitter(atomic, trail);
        } else {
            state.SkipWithError("no emitters");
        }
    } else {
        state.SkipWithError("the engine did not start");
    }
    // Warm: three seconds, so the heads have reached their steady number.
    float step = Step;
    // Ninety steps of 1/30 s are 3 s, one second beyond the life of the first heads. The loop is
    // skipped when the engine gave no atomic.
    for (int i = 0; atomic && i < 90; ++i)
        RpPrtStdAtomicUpdate(atomic, &step);
    int64_t frames = 0;
    for (auto _ : state) {
        RpPrtStdAtomicUpdate(atomic, &step);
        ++frames;
    }
    if (atomic) {
        // The counts have to be read here, while the atomic still holds its emitters.
        state.counters["live heads"] = double(LiveOf(atomic, 0));
        state.counters["live trail sparks"] = double(LiveOf(atomic, 1));
        RwFrame* frame = RpAtomicGetFrame(atomic);
        RpAtomicSetFrame(atomic, nullptr);
        // The frame was detached first and outlives the atomic, so it needs a destroy of its own.
        RpAtomicDestroy(atomic);
        RwFrameDestroy(frame);
    }
    // One item is one frame, so the item rate reads as frames per second.
    state.SetItemsProcessed(frames);
}
BENCHMARK(BM_CometTrails)->Unit(benchmark::kMillisecond);

}  // namespace
