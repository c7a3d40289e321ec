#pragma once

#include "render/ext/ResourceManager.h"

#include <array>
#include <cstdint>
#include <memory>

namespace D3D9 {
class IDirect3DVertexDeclaration9;
}

namespace GGlue {
struct CWaterDisplayTable;
}

namespace QNRw {
class CEffect;
}

namespace ED {

class CAnimatedWaterTextures;
class CGlobalsBaseEx;
class CTextureSetByNameId;

// The display globals' water resources: the textures by name id (not
// owned), the water settings, the animated bump textures, the effects
// "LandscapeIce", "LandscapeWater" and "LandscapeWaterFoW", the vertex
// declaration of the water meshes (stream 0: position, normal, colour 0 and
// one texture-coordinate pair, 32 bytes; stream 1: colour 1) and the colour
// table of the water. Without an engine there are no effects and no declaration.
class CWaterRenderResources {
public:
    static constexpr size_t ColorCount = 18;
    enum EEffect : uint32_t { Ice, Water, WaterFoW, EffectCount };

    explicit CWaterRenderResources(CGlobalsBaseEx& globals);
    ~CWaterRenderResources();
    CWaterRenderResources(const CWaterRenderResources&) = delete;
    CWaterRenderResources& operator=(const CWaterRenderResources&) = delete;

    CTextureSetByNameId* GetTextureSet() const { return m_textureSet; }
    const GGlue::CWaterDisplayTable* GetWaterView() const { return m_waterView; }
    CAnimatedWaterTextures* GetBumpTextures() const { return m_bumpTextures.get(); }
    // The effect, or null.
    QNRw::CEffect* GetEffect(EEffect effect) const;
    // The declaration, made on first use; null without an engine's device.
    D3D9::IDirect3DVertexDeclaration9* GetDeclaration();
    const std::array<uint32_t, ColorCount>& GetColors() const { return m_colors; }

private:
    CTextureSetByNameId* m_textureSet;
    const GGlue::CWaterDisplayTable* m_waterView;
    std::unique_ptr<CAnimatedWaterTextures> m_bumpTextures;
    std::array<QN::TResourcePtr<QNRw::CEffect*>, EffectCount> m_effects;
    D3D9::IDirect3DVertexDeclaration9* m_declaration = nullptr;
    std::array<uint32_t, ColorCount> m_colors{};
    bool m_hasEngine = false;
};

}  // namespace ED
