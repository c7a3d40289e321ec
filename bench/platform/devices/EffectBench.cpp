// The effect framework: compiling an effect file of 5 KB (target under 1 ms)
// and one of 75,000 parameters, about 1 MB (target under 0.5 s), and a pass
// that commits ten changed matrices (allocations expected 0).
#include "BenchDevice.h"
#include "support/AllocationCounter.h"

#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3dx9/D3DXEffect.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace D3D9;
using namespace D3DX9;

// About 5 KB of effect text: parameters of every kind, four techniques of two passes.
std::string EffectText() {
    // View and Projection are declared shared, so they go into an effect pool when the caller
    // passes one. The other parameters stay private to each effect.
    std::string text = "// generated for the benchmark\nshared float4x4 View : VIEW;\nshared float4x4 Projection : "
                       "PROJECTION;\nfloat4 Bones[174] : Bones;\ntexture Diffuse0 : Diffuse0;\n";
    // Twelve numbered matrices and colours are declared, but the techniques below use only numbers
    // 0 to 3. The other eight add parsing work alone. The semantic WORLD0 made here is the one the
    // pass benchmark looks up.
    for (int i = 0; i < 12; ++i) {
        const std::string n = std::to_string(i);
        text += "float4x4 World" + n + " : WORLD" + n + " < string UIName = \"World " + n + "\"; >;\n";
        text += "float4 Colour" + n + " = {1.0, 0.5, 0.25, 1.0};\n";
    }
    // Technique t refers to World t and Colour t, so the loop above must declare at least as many
    // of each as there are techniques here.
    for (int t = 0; t < 4; ++t) {
        const std::string n = std::to_string(t);
        text += "technique T" + n + " < string Option = \"-NoPixelShader\"; >\n{\n";
        // Both passes of a technique get the same states and differ only in name, P0 or P1.
        for (int p = 0; p < 2; ++p) {
            text += "    pass P" + std::to_string(p) +
                    "\n    {\n"
                    "        ViewTransform = <View>;\n        ProjectionTransform = <Projection>;\n"
                    "        WorldTransform[0] = <World" + n + ">;\n        Texture[0] = <Diffuse0>;\n"
                    "        ColorOp[0] = MODULATE;\n        ColorArg1[0] = TEXTURE;\n        ColorArg2[0] = DIFFUSE;\n"
                    "        AlphaBlendEnable = TRUE;\n        SrcBlend = SRCALPHA;\n        DestBlend = INVSRCALPHA;\n"
                    "        MaterialDiffuse = <Colour" + n + ">;\n        FogStart = 100.0;\n    }\n";
        }
        text += "}\n";
    }
    return text;
}

// Takes the states and does nothing with them, so that the effect alone is measured.
class NullStateManager final : public ID3DXEffectStateManager {
public:
    // Offers no other interface. The out pointer is cleared first, as COM asks of a failed query.
    HRESULT QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are constants because the object lives on the benchmark's stack. Nothing here
    // deletes it, whatever references the effect takes or drops.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    // This and the setters below answer S_OK, so the effect sees each state as accepted and
    // carries on with the pass.
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE, const D3DMATRIX*) override { return S_OK; }
    HRESULT SetMaterial(const D3DMATERIAL9*) override { return S_OK; }
    HRESULT SetLight(DWORD, const D3DLIGHT9*) override { return S_OK; }
    HRESULT LightEnable(DWORD, BOOL) override { return S_OK; }
    HRESULT SetRenderState(D3DRENDERSTATETYPE, DWORD) override { return S_OK; }
    HRESULT SetTexture(DWORD, IDirect3DBaseTexture9*) override { return S_OK; }
    HRESULT SetTextureStageState(DWORD, D3DTEXTURESTAGESTATETYPE, DWORD) override { return S_OK; }
    HRESULT SetSamplerState(DWORD, D3DSAMPLERSTATETYPE, DWORD) override { return S_OK; }
    HRESULT SetNPatchMode(float) override { return S_OK; }
    HRESULT SetFVF(DWORD) override { return S_OK; }
    HRESULT SetVertexShader(IDirect3DVertexShader9*) override { return S_OK; }
    HRESULT SetVertexShaderConstantF(UINT, const float*, UINT) override { return S_OK; }
    HRESULT SetVertexShaderConstantI(UINT, const int*, UINT) override { return S_OK; }
    HRESULT SetVertexShaderConstantB(UINT, const BOOL*, UINT) override { return S_OK; }
    HRESULT SetPixelShader(IDirect3DPixelShader9*) override { return S_OK; }
    HRESULT SetPixelShaderConstantF(UINT, const float*, UINT) override { return S_OK; }
    HRESULT SetPixelShaderConstantI(UINT, const int*, UINT) override { return S_OK; }
    HRESULT SetPixelShaderConstantB(UINT, const BOOL*, UINT) override { return S_OK; }
};

// Owns the Direct3D object and the device on it. The benchmarks declare it first, so it is
// destroyed last, after the effects and pools made from its device have been released.
class RecordingScene {
public:
    RecordingScene() {
        m_direct3D = CreateDirect3D(BackEnd::Recording, StartingProfile());
        m_device = CreateBenchDevice(*m_direct3D);
    }
    ~RecordingScene() {
        // The device may be null when its creation failed. It goes before the Direct3D object it
        // was made from.
        if (m_device)
            m_device->Release();
        m_direct3D->Release();
    }
    IDirect3DDevice9* Device() const { return m_device; }

private:
    IDirect3D9* m_direct3D = nullptr;
    IDirect3DDevice9* m_device = nullptr;
};

void BM_EffectCompile5KB(benchmark::State& state) {
    RecordingScene scene;
    const std::string text = EffectText();
    ID3DXEffectPool* pool = nullptr;
    // One pool serves all iterations and is made outside the loop, so its creation is not timed.
    D3DXCreateEffectPool(&pool);
    for (auto _ : state) {
        ID3DXEffect* effect = nullptr;
        // The length is passed explicitly, so the source needs no terminator. No error buffer is
        // requested, so a failure is reported only by the fixed message below.
        if (D3DXCreateEffect(scene.Device(), text.data(), UINT(text.size()), nullptr, nullptr, 0, pool, &effect,
                             nullptr) != S_OK) {
            // SkipWithError does not leave the loop by itself, hence the break. The pool is still
            // released after it.
            state.SkipWithError("the benchmark effect does not compile");
            break;
        }
        // The release is inside the timed loop, so the figure covers building an effect and
        // tearing it down.
        effect->Release();
    }
    pool->Release();
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_EffectCompile5KB)->Unit(benchmark::kMicrosecond);

// 75,000 parameters, one a line, and a technique that reads the last.
std::string ManyParametersText() {
    std::string text;
    // Lines run from 8 characters ("int p0;" and its newline) to 12 ("int p74999;"), which makes
    // 888,890 bytes before the technique is added.
    for (int i = 0; i < 75000; ++i)
        text += "int p" + std::to_string(i) + ";\n";
    // The name p74999 is tied to the loop bound above: with fewer parameters the technique would
    // refer to one that is not declared.
    return text + "technique T { pass P { AlphaRef = <p74999>; } }\n";
}

void BM_EffectCompile75000Parameters(benchmark::State& state) {
    RecordingScene scene;
    const std::string text = ManyParametersText();
    for (auto _ : state) {
        ID3DXEffect* effect = nullptr;
        // No pool is passed, since this text declares nothing shared.
        if (D3DXCreateEffect(scene.Device(), text.data(), UINT(text.size()), nullptr, nullptr, 0, nullptr, &effect,
                             nullptr) != S_OK) {
            state.SkipWithError("the benchmark effect does not compile");
            break;
        }
        effect->Release();
    }
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_EffectCompile75000Parameters)->Unit(benchmark::kMillisecond);

void BM_EffectPassWithTenCommits(benchmark::State& state) {
    RecordingScene scene;
    const std::string text = EffectText();
    ID3DXEffect* effect = nullptr;
    if (D3DXCreateEffect(scene.Device(), text.data(), UINT(text.size()), nullptr, nullptr, 0, nullptr, &effect,
                         nullptr) != S_OK) {
        state.SkipWithError("the benchmark effect does not compile");
        return;
    }
    NullStateManager manager;
    // Installed before Begin, so the states of the pass go to the manager and not to the device.
    effect->SetStateManager(&manager);
    // The handle is looked up once, outside the timed loop, so the search by semantic is not part
    // of a pass.
    const D3DXHANDLE world = effect->GetParameterBySemantic(nullptr, "WORLD0");
    D3DXMATRIX matrix;
    UINT passes = 0;
    // With this flag Begin does not save the device state and End does not restore it. The pass
    // count is received but not used, as only pass 0 is run.
    effect->Begin(&passes, D3DXFX_DONOTSAVESTATE);
    float x = 0.0f;
    const auto run = [&] {
        effect->BeginPass(0);
        for (int i = 0; i < 10; ++i) {
            // x carries on from one run to the next: the first pass sends 1 to 10, the second 11
            // to 20. Each commit therefore has a changed matrix to pass on.
            matrix.m[3][0] = x += 1.0f;
            effect->SetMatrix(world, &matrix);
            // A parameter set after BeginPass takes effect within that pass only once it is
            // committed.
            effect->CommitChanges();
        }
        effect->EndPass();
    };
    // One pass runs before the count is read, so allocations made on first use stay out of the
    // result.
    run();
    const uint64_t before = AllocationCount();
    for (auto _ : state)
        run();
    // kAvgIterations divides the total by the number of passes: 5 allocations over 1,000 passes
    // would show as 0.005.
    state.counters["allocs_per_pass"] =
        benchmark::Counter(double(AllocationCount() - before), benchmark::Counter::kAvgIterations);
    effect->End();
    // The manager is a local object, so it is detached while it still exists and before the effect
    // goes.
    effect->SetStateManager(nullptr);
    effect->Release();
}
BENCHMARK(BM_EffectPassWithTenCommits);

}  // namespace
