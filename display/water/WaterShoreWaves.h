#pragma once

#include "render/ext/ResourceManager.h"

#include <array>
#include <cstdint>

struct RwTexture;

namespace GGlue {
struct CWaterDisplayTable;
}

namespace QNRw {
class CEffect;
class IEngine;
class IVBPool;
}

namespace ED {

class IWaterShoreWaves {
public:
    virtual ~IWaterShoreWaves() = default;
    virtual void Release() = 0;
    // Seconds; a new time makes the next Begin recompute the offsets.
    virtual void SetTime(float time) = 0;
    // Begins the shore waves' effect with its texture; false when it cannot.
    virtual bool Begin() = 0;
    virtual void End() = 0;
};

// What the water regions draw their shore-wave strips with: a vertex pool
// (4096 vertices of 36 bytes: position, normal, colour, one texture pair),
// the effect "LandscapeWaterShoreWave", the texture "Water/ShoreWave" and
// the two animated texture offsets of "g_TexOffsets".
//
// The offsets come from shore wave 1 of the water settings (entry 0 is never
// filled): its key frames' "Pos", "Alpha" and "Scale" are u offset, v offset
// and scale, run through once per "ShoreWaveAnimDuration" (1 when not above
// 0). The second set runs half the keys behind the first. Each scale is at
// least 0.1; the effect gets (0, u1, v1, 1 / s1, 0, u2, v2, 1 / s2). Without
// that entry or its keys the offsets stay as they are. Without an engine
// there is no pool, effect or texture and Begin answers false.
class CWaterShoreWaves final : public IWaterShoreWaves {
public:
    static constexpr uint32_t PoolVertices = 4096;
    static constexpr uint32_t PoolBuffers = 2;
    static constexpr uint32_t VertexFormat = 0x152;
    static constexpr float MinScale = 0.1f;
    using Offsets = std::array<float, 8>;

    // Neither is owned; both may be null and outlive the object.
    CWaterShoreWaves(const GGlue::CWaterDisplayTable* water, QNRw::IEngine* engine);
    ~CWaterShoreWaves() override;
    CWaterShoreWaves(const CWaterShoreWaves&) = delete;
    CWaterShoreWaves& operator=(const CWaterShoreWaves&) = delete;

    void Release() override { delete this; }
    void SetTime(float time) override;
    bool Begin() override;
    void End() override;

    // The offsets last computed (all 0 before the first).
    const Offsets& GetOffsets() const { return m_offsets; }
    // The pool the water regions keep their strips in, made on the first
    // request (a map without shore waves holds no buffers); null without a device.
    QNRw::IVBPool* GetPool();
    bool IsDirty() const { return m_dirty; }

    // The offsets of `time` from the settings; false (out untouched) without shore wave 1 or its keys.
    static bool ComputeOffsets(const GGlue::CWaterDisplayTable& water, float time, Offsets& out);

private:
    void UpdateOffsets();

    const GGlue::CWaterDisplayTable* m_water;
    bool m_hasEngine = false;
    QNRw::IVBPool* m_pool = nullptr;
    QN::TResourcePtr<QNRw::CEffect*> m_effect;
    QN::TResourcePtr<RwTexture*> m_texture;
    Offsets m_offsets{};
    bool m_dirty = true;
    float m_time = 0.0f;
};

}  // namespace ED
