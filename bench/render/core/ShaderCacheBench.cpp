// The generated vertex shaders on the recording device: cache lookups by the
// last-returned entry and by the search ("allocs": operator new calls per
// lookup, which must be 0), and generation with assembly per shader.
#include "support/AllocationCounter.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "render/core/RwEngine.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Shaders.h"

#include <benchmark/benchmark.h>

namespace {

using namespace D3D9;

D3D9::IDirect3D9* CreateShaderAdapter(UINT) {
    AdapterProfile profile = StartingProfile();
    profile.caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
    profile.caps.MaxVertexShaderConst = 256;
    return CreateDirect3D(BackEnd::Recording, profile);
}

// The engine on the driver over a recording adapter with vs_2_0, shader support open.
class ShaderEngine {
public:
    ShaderEngine() {
        RwD3D9SetDirect3DCreate(CreateShaderAdapter);
        RwEngineSetDriver(RwD3D9System, nullptr);
        RwEngineOpenParams params{nullptr};
        m_started = RwEngineInit(nullptr, 0, 0) && RwEngineOpen(&params) && RwEngineStart();
        RwD3D9ShaderSupportOpen();
    }
    ~ShaderEngine() {
        RwD3D9ShaderCacheClear();
        RwEngineStop();
        RwEngineClose();
        RwEngineTerm();
        RwEngineSetDriver(nullptr, nullptr);
        RwD3D9SetDirect3DCreate(nullptr);
    }
    ShaderEngine(const ShaderEngine&) = delete;
    ShaderEngine& operator=(const ShaderEngine&) = delete;
    bool Started() const { return m_started; }

private:
    bool m_started = false;
};

// A skinned, lit word with fog and texture sets, varied by `i` (up to 240 words).
RwD3D9ShaderFeatures Word(uint32_t i) {
    RwD3D9ShaderFeatures f;
    f.bytes[0] = uint8_t(1 + (i % 4) + ((i / 4 % 4) << 4));
    f.bytes[1] = uint8_t(0x10 | (i / 16 % 3));
    f.bytes[2] = uint8_t(0x20 | 0x40 | (((i / 48 % 4) + 1) << 1));
    f.bytes[3] = uint8_t(1 | ((i / 192 % 2) << 2));
    return f;
}

void Lookups(benchmark::State& state, uint32_t words) {
    ShaderEngine engine;
    if (!engine.Started()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    RwD3D9ShaderFeatures features[240];
    RwD3D9ShaderSlots slots;
    for (uint32_t i = 0; i < 240; ++i) {
        features[i] = Word(i);
        RwD3D9GetCachedVertexShader(&features[i], &slots);
    }
    uint32_t next = 0;
    const uint64_t before = AllocationCount();
    for (auto _ : state) {
        benchmark::DoNotOptimize(RwD3D9GetCachedVertexShader(&features[next], &slots));
        next = words == 1 ? 0 : (next + 97) % words;
    }
    state.counters["allocs"] =
        benchmark::Counter(double(AllocationCount() - before), benchmark::Counter::kAvgIterations);
}

// The same word again: answered by the last-returned entry.
void BM_ShaderCacheLastEntry(benchmark::State& state) { Lookups(state, 1); }
BENCHMARK(BM_ShaderCacheLastEntry);

// Words that change every lookup: a binary search over 240 entries.
void BM_ShaderCacheSearch(benchmark::State& state) { Lookups(state, 240); }
BENCHMARK(BM_ShaderCacheSearch);

// One new shader: allocation, text, assembly and device creation.
void BM_ShaderGenerateAndAssemble(benchmark::State& state) {
    ShaderEngine engine;
    if (!engine.Started()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    uint32_t next = 0;
    RwD3D9ShaderSlots slots;
    for (auto _ : state) {
        const RwD3D9ShaderFeatures features = Word(next++ % 240);
        IDirect3DVertexShader9* shader = RwD3D9GenerateVertexShader(&features, &slots);
        if (!shader) {
            state.SkipWithError("a shader did not assemble");
            return;
        }
        shader->Release();
    }
}
BENCHMARK(BM_ShaderGenerateAndAssemble);

}  // namespace
