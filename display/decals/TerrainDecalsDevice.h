#pragma once

#include "display/decals/TerrainDecals.h"
#include "render/ext/ResourceManager.h"

#include <array>

namespace D3D9 {
class IDirect3DVertexBuffer9;
}

namespace QNRw {
class CEffect;
class IEngine;
}

namespace ED {

// The decal kinds' effects "DecalShadow", "DecalSelection" and "DecalDoodad"
// (kind 0 has none) and the engine's dynamic buffers. The effects take their
// texture at the semantic "Diffuse0" and the texture transform at
// "TextureTransform0". The doodads' texture "XD_Decals" is read with the
// effects and kept. Without an engine nothing begins.
class CTerrainDecalsDevice final : public ITerrainDecalsDevice {
public:
    explicit CTerrainDecalsDevice(QNRw::IEngine* engine);
    ~CTerrainDecalsDevice() override;
    CTerrainDecalsDevice(const CTerrainDecalsDevice&) = delete;
    CTerrainDecalsDevice& operator=(const CTerrainDecalsDevice&) = delete;

    bool BeginEffect(int32_t kind) override;
    void EndEffect(int32_t kind) override;
    void SetTexture(int32_t kind, RwTexture* texture) override;
    void SetTextureTransform(int32_t kind, const std::array<float, 16>& matrix) override;
    void ResetTextureTransform() override;
    bool HasIndexBuffer() const override;
    bool Lock(uint32_t stride, uint32_t vertices, uint32_t indices, void** vertexData, uint16_t** indexData) override;
    void Draw(int32_t kind, uint32_t vertexFormat, uint32_t vertices, uint32_t triangles) override;

    // The kind's effect, null for kind 0 or when it cannot be loaded.
    QNRw::CEffect* GetEffect(int32_t kind);
    uint32_t GetDraws() const { return m_draws; }
    // Null when it cannot be read.
    RwTexture* GetDoodadTexture() const { return m_doodadTexture; }

private:
    QNRw::IEngine* m_engine;
    std::array<QN::TResourcePtr<QNRw::CEffect*>, DecalKindCount> m_effects;
    D3D9::IDirect3DVertexBuffer9* m_buffer = nullptr;
    uint32_t m_stride = 0;
    uint32_t m_baseVertex = 0;
    uint32_t m_startIndex = 0;
    uint32_t m_draws = 0;
    RwTexture* m_doodadTexture = nullptr;
};

}  // namespace ED
