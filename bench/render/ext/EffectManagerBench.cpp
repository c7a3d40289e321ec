// The shared parameters the display sets every frame: with nothing changed,
// SetCameraMatrices and SetGlobalLight compare with their cached values and
// send nothing (target: under 100 ns a call).
#include "bench/render/core/RecordingDriverEngine.h"
#include "core/FileSystemMgr.h"
#include "render/ext/Effects.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace D3DX9;

// A data folder with "Default" declaring the shared parameters; removed with the object.
class DefaultEffectFolder {
public:
    DefaultEffectFolder() {
        // The clock count gives successive folders different names.
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        m_path = fs::temp_directory_path() / ("qn_effect_bench_" + std::to_string(stamp));
        fs::create_directories(m_path / "graphics" / "effects" / "ffp");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the folder is added to m_files.
        std::ofstream(m_path / "graphics" / "effects" / "ffp" / "Default.fx")
            << "shared float4x4 V : View; shared float4x4 VI : ViewInverse; shared float4x4 P : Projection;\n"
               "shared float4x4 VP : ViewProjection; shared float4 A : LIGHT_AMBIENT;\n"
               "shared float4 D : LIGHT_DIRECT_DIFFUSE_0; shared float4 L : LIGHT_DIRECT_DIR_0;\n"
               "shared float4 g_SkywardColorDiffuse; shared float4 g_SkywardColorGlobal;\n"
               "shared int g_SkywardColorGlobalEx;\n"
               "technique T { pass P0 { ZEnable = TRUE; } }\n";
        m_files.AddDirectory(m_path.c_str(), false, {});
    }
    ~DefaultEffectFolder() {
        // The error_code overload reports a failed removal without throwing; an exception leaving
        // a destructor would end the program.
        std::error_code error;
        fs::remove_all(m_path, error);
    }

private:
    fs::path m_path;
    QN::CFileSystemMgr m_files;
};

// The first value of the parameter, so that a send in the loop shows.
float FirstFloat(ID3DXEffect* effect, D3DXHANDLE handle) {
    // Sixteen floats hold a float4x4, while a float4 fills the first four. Starting from zeros, a
    // read that writes nothing can't pass for the marker 42.
    float values[16] = {};
    effect->GetValue(handle, values, sizeof values);
    return values[0];
}

void BM_UnchangedCameraMatrices(benchmark::State& state) {
    BenchSupport::RecordingDriverEngine engine;
    // Declared after the engine and before the effects, so the folder exists when CreateEffects
    // runs, and the effects are destroyed before the folder and the engine.
    DefaultEffectFolder folder;
    std::unique_ptr<QNRw::IEffects> effects = QNRw::CreateEffects(RwD3D9GetDevice());
    ID3DXEffect* shared = effects ? effects->GetSharedEffect() : nullptr;
    if (!engine.Started() || !shared) {
        state.SkipWithError("no engine or no \"Default\"");
        return;
    }
    const D3DXHANDLE view = shared->GetParameterBySemantic(nullptr, "View");
    D3DXMATRIX marker{};
    // Written straight into the shared effect, past the values that SetCameraMatrices compares
    // with. If a call in the loop sends the view, the 42 is overwritten and the check after the
    // loop reports an error.
    marker.m[0][0] = 42.0f;
    shared->SetMatrix(view, &marker);
    for (auto _ : state)
        effects->SetCameraMatrices();
    if (FirstFloat(shared, view) != 42.0f)
        state.SkipWithError("an unchanged view was sent");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnchangedCameraMatrices);

void BM_UnchangedGlobalLight(benchmark::State& state) {
    BenchSupport::RecordingDriverEngine engine;
    DefaultEffectFolder folder;
    std::unique_ptr<QNRw::IEffects> effects = QNRw::CreateEffects(RwD3D9GetDevice());
    ID3DXEffect* shared = effects ? effects->GetSharedEffect() : nullptr;
    if (!engine.Started() || !shared) {
        state.SkipWithError("no engine or no \"Default\"");
        return;
    }
    const float ambient[4] = {0.3f, 0.3f, 0.35f, 1.0f};
    const float diffuse[4] = {0.9f, 0.85f, 0.8f, 1.0f};
    const float direction[3] = {0.3f, 0.4f, -0.866f};
    // This call fills the cache, so the calls in the loop repeat the same values. The marker must
    // be written after it, or this send would overwrite the 42.
    effects->SetGlobalLight(ambient, diffuse, direction);
    const D3DXHANDLE handle = shared->GetParameterBySemantic(nullptr, "LIGHT_AMBIENT");
    const float marker[4] = {42.0f, 0.0f, 0.0f, 0.0f};
    shared->SetFloatArray(handle, marker, 4);
    for (auto _ : state) {
        effects->SetGlobalLight(ambient, diffuse, direction);
        benchmark::ClobberMemory();
    }
    // Checked outside the timed loop. The real ambient value starts with 0.3, so a send would be
    // visible here.
    if (FirstFloat(shared, handle) != 42.0f)
        state.SkipWithError("an unchanged light was sent");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnchangedGlobalLight);

}  // namespace
