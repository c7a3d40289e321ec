#pragma once

#include "display/terrain/TerrainRegionDevice.h"
#include "render/ext/ResourceManager.h"

#include <array>
#include <cstdint>
#include <memory>

namespace GGlue {
struct CTerrainDisplayTable;
}

namespace QNRw {
class CEffect;
class IVBPool;
}

namespace ED {

class CGlobalsBaseEx;
class CTerrainTextures;

// The display globals' terrain resources: the terrain-texture set, the
// colour table of the terrain, the "LandscapeTerrain" effect and the pool of
// vertex buffers the terrain meshes live in (16384 vertices of 44 bytes,
// position, normal, colour and two texture-coordinate pairs; 12 buffers, 18
// on a device with vertex shaders 1.1 and pixel shaders 2.0), made with the
// first mesh. Without an engine there is no effect and no pool, so nothing is drawn. It is also the
// device the terrain regions draw through.
class CTerrainRenderResources final : public ITerrainRegionDevice {
public:
    static constexpr uint32_t PoolVertices = 16384;
    static constexpr uint32_t VertexFormat = 0x252;
    static constexpr size_t ColorCount = 18;

    explicit CTerrainRenderResources(CGlobalsBaseEx& globals);
    ~CTerrainRenderResources() override;
    CTerrainRenderResources(const CTerrainRenderResources&) = delete;
    CTerrainRenderResources& operator=(const CTerrainRenderResources&) = delete;

    CTerrainTextures* GetTextures() const { return m_textures.get(); }
    const std::array<uint32_t, ColorCount>& GetColors() const { return m_colors; }
    // The effect, or null.
    QNRw::CEffect* GetEffect();
    // The pool, made on first use; null without an engine's device.
    QNRw::IVBPool* GetPool();

    std::unique_ptr<ITerrainMeshStorage> CreateStorage() override;
    bool GetEffect(uint32_t& flags) override;
    void BeginPass(uint32_t pass) override;
    void SetTexture(uint32_t stage, RwTexture* texture) override;
    void SetTextureFactor(uint32_t factor) override;
    bool SetFog(bool on) override;
    void SetDestBlend(uint32_t blend) override;

private:
    const GGlue::CTerrainDisplayTable* m_terrainView;
    std::unique_ptr<CTerrainTextures> m_textures;
    std::array<uint32_t, ColorCount> m_colors{};
    QN::TResourcePtr<QNRw::CEffect*> m_effect;
    QNRw::IVBPool* m_pool = nullptr;
    bool m_hasEngine = false;
};

}  // namespace ED
