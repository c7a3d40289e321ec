#pragma once

#include "EffectPipelineRecorder.h"

#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "render/ext/Effect.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct RpAtomic;
struct RpGeometry;
struct RpMaterial;
struct RwCamera;
struct RwPipeline;
struct RwTexture;

namespace RenderExtTest {

// The engine on the recording back end with the world, animation, skin and
// material-effect plug-ins, a camera, and small scenes for the effect
// pipelines: textured geometry with one mesh per material, atomics whose
// effect data the fixture answers, effects whose D3DX calls are recorded.
class EffectPipelineEngine : public testing::Test {
public:
    // What the pipelines read of an atomic's effect data.
    static std::map<RpAtomic*, QNRw::CEffect*> atomicEffects;
    static std::map<RpAtomic*, uint8_t> atomicPlayers;

protected:
    EffectPipelineEngine();
    ~EffectPipelineEngine() override;

    // Starts the engine with the profile's caps; false on failure.
    bool Start(const D3D9::AdapterProfile& profile = D3D9::StartingProfile());
    D3D9::CDevice& Device();
    void BeginFrame();
    void EndFrame();
    uint64_t Draws();
    // Begins a frame, clears the log, renders each atomic through its pipeline,
    // ends the frame.
    void Render(std::initializer_list<RpAtomic*> atomics);

    // An effect whose parameters are `declarations` (effect text), usable,
    // with every declared parameter counting as used; its recorder is `recorder`.
    QNRw::CEffect* MakeEffect(const std::string& declarations, CRecordingEffect** recorder = nullptr);
    RwTexture* MakeTexture();
    RpMaterial* MakeMaterial(RwTexture* texture);
    // A quad per material side by side (two triangles each, so one mesh each),
    // with `texCoordSets` sets of coordinates (set s is the first set times s +
    // 1).
    RpGeometry* MakeGeometry(const std::vector<RpMaterial*>& materials, int32_t texCoordSets = 1, bool normals = true);
    // An atomic on a frame of its own with the geometry, drawing with `pipeline`.
    RpAtomic* MakeAtomic(RpGeometry* geometry, RwPipeline* pipeline);

    RwCamera* camera = nullptr;

private:
    QNTest::TempDir m_logDir;  // the effect manager's lines go here, not to the next test's log
    void* m_window = nullptr;
    std::vector<std::unique_ptr<QNRw::CEffect>> m_effects;
    std::vector<RwTexture*> m_textures;
    std::vector<RpMaterial*> m_materials;
    std::vector<RpGeometry*> m_geometries;
    std::vector<RpAtomic*> m_atomics;
};

}  // namespace RenderExtTest
