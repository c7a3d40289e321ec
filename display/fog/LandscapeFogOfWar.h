#pragma once

#include "platform/devices/d3dx9/D3DX9.h"
#include "render/ext/ResourceManager.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

struct RwCamera;
struct RwRaster;

namespace D3D9 {
class IDirect3DBaseTexture9;
class IDirect3DTexture9;
}

namespace EGL {
struct CBitGridView;
class IPlayerExplorationView;
struct SExplorationView;
}

namespace QNRw {
class CEffect;
class IEngine;
}

namespace ED {

class CVisibleRegionGrid;
class IShadowMap;

// The fog of war as the region manager's fog pass drives it.
class ILandscapeFogOfWar {
public:
    virtual ~ILandscapeFogOfWar() = default;
    virtual void Release() = 0;
    // Refreshes the texture for the regions seen in this frame.
    virtual void Update(const CVisibleRegionGrid& visible) = 0;
    // Begins the "LandscapeFogOfWar" effect with the texture; false when
    // nothing is uploaded or the texture or a usable effect is missing.
    virtual bool Begin() = 0;
    virtual void End() = 0;
    // True when a texture is uploaded, so that the next pass can take a
    // shadow map along.
    virtual bool CanTakeShadow() const { return false; }
    // Begins as Begin, with `shadow`'s projection in the effect's shadow
    // pass, which SelectShadowPass chooses for the terrain; false when the
    // effect has no such pass or the map nothing to project (nothing begun).
    virtual bool BeginWithShadow(IShadowMap& /*shadow*/) { return false; }
    // Between BeginWithShadow and End: the shadow pass, or the plain one (water).
    virtual void SelectShadowPass(bool /*shadowed*/) {}
    // False when the pass would multiply the whole world box {min x, y, z,
    // max x, y, z} by full brightness, so that drawing it changes nothing.
    virtual bool Darkens(const float /*min*/[3], const float /*max*/[3]) const { return true; }
};

// The post-effect service's treatment of the fog texture: it draws the
// upload texture into the two render targets, which the fog pass then uses.
class IFogOfWarPostEffect {
public:
    virtual ~IFogOfWarPostEffect() = default;
    virtual void ProcessFogOfWar(D3D9::IDirect3DTexture9* upload, RwRaster* target0, RwRaster* target1,
                                 RwCamera* camera) = 0;
};

// What the fog of war reads; nothing is owned. Without an exploration
// nothing is uploaded and the fog pass draws nothing. The luminances are
// "Display.xml"'s, 0 to 255.
struct SFogOfWarSources {
    std::function<const EGL::IPlayerExplorationView*()> exploration;
    int32_t seenLuminance = 128;
    int32_t neverSeenLuminance = 32;
    // The post-effect service; null while the display has none.
    IFogOfWarPostEffect* postEffect = nullptr;
    // The camera handed to the post-effect service.
    std::function<RwCamera*()> camera;
};

// Darkens the land the viewing player does not see: a DXT3 texture with one
// texel per cell over the regions in view (at most 8 x 8; 128 x 128 texels
// up to 4 x 4 regions, else 256 x 256) whose alpha is the brightness: 15 for
// cells seen now, the seen luminance / 16 for cells explored before, the
// never-seen luminance / 16 for the rest, 15 outside the uploaded area. The
// texture is written only when the exploration's stamp changed or the view
// left the area uploaded last. Texture coordinates come from world x and y
// through the texture transform. The upload textures live in the device's
// default pool: the engine's device signals release them (nothing is valid
// then) and make them again.
class CLandscapeFogOfWar final : public ILandscapeFogOfWar {
public:
    static constexpr int32_t MaxRegions = 8;
    static constexpr uint32_t SmallSize = 128;
    static constexpr uint32_t LargeSize = 256;
    enum ESize : uint32_t { Small, Large, SizeCount };
    // The texture drawn: the upload texture, or the post effect's result.
    enum EChoice : uint32_t { ChoiceUpload = 0, ChoicePostEffect = 2 };

    // Alpha rows of 4 texels (4 bits each, the first texel lowest) by 4-bit cell mask.
    using CAlphaTable = std::array<uint16_t, 16>;

    explicit CLandscapeFogOfWar(SFogOfWarSources sources);
    ~CLandscapeFogOfWar() override;
    CLandscapeFogOfWar(const CLandscapeFogOfWar&) = delete;
    CLandscapeFogOfWar& operator=(const CLandscapeFogOfWar&) = delete;

    void Release() override { delete this; }
    void Update(const CVisibleRegionGrid& visible) override;
    bool Begin() override;
    void End() override;
    bool CanTakeShadow() const override { return m_valid; }
    bool BeginWithShadow(IShadowMap& shadow) override;
    void SelectShadowPass(bool shadowed) override;
    bool Darkens(const float min[3], const float max[3]) const override;

    // Writes the DXT3 blocks of a square texture of `size` texels (rows of
    // blocks `pitch` bytes apart) for the cells from (cellX, cellY) over
    // cellsX x cellsY cells (multiples of 8 and 4); the rest is fully visible.
    // With `dark` (one byte per block, row by row), marks the blocks with a
    // texel below full brightness.
    static void Fill(uint8_t* blocks, uint32_t pitch, uint32_t size, const EGL::CBitGridView& seenNow,
                     const EGL::CBitGridView& explored, int32_t cellX, int32_t cellY, int32_t cellsX, int32_t cellsY,
                     const CAlphaTable& visible, const CAlphaTable& exploredTable, uint8_t* dark = nullptr);

    const CAlphaTable& GetVisibleTable() const { return m_visibleTable; }
    const CAlphaTable& GetExploredTable() const { return m_exploredTable; }
    bool IsValid() const { return m_valid; }
    uint32_t GetValidStamp() const { return m_validStamp; }
    ESize GetSizeIndex() const { return m_size; }
    EChoice GetTextureChoice() const { return m_choice; }
    // Covered area in regions: first column, first row, columns, rows.
    const std::array<int32_t, 4>& GetCoveredArea() const { return m_covered; }
    const D3DX9::D3DXMATRIX& GetTransform() const { return m_transform; }
    // How often a texture was written.
    uint32_t GetUploadCount() const { return m_uploads; }
    D3D9::IDirect3DTexture9* GetUploadTexture(ESize size) const { return m_upload[size]; }

private:
    void FillTables();
    void CreateUploadTextures();
    void ReleaseUploadTextures();
    void CreateRenderTargets();
    void OnDeviceReleased();
    void OnDeviceRestored();
    bool Upload(const EGL::SExplorationView& exploration, int32_t firstX, int32_t firstY, int32_t w,
                int32_t h);
    D3D9::IDirect3DBaseTexture9* ChosenTexture() const;
    void DropShadowTexture();

    SFogOfWarSources m_sources;
    QNRw::IEngine* m_engine = nullptr;
    QN::TResourcePtr<QNRw::CEffect*> m_effect;
    CAlphaTable m_visibleTable{};
    CAlphaTable m_exploredTable{};
    std::array<D3D9::IDirect3DTexture9*, SizeCount> m_upload{};
    std::array<std::array<RwRaster*, 2>, SizeCount> m_targets{};
    ESize m_size = Small;
    EChoice m_choice = ChoiceUpload;
    bool m_valid = false;
    uint32_t m_validStamp = 0;
    std::array<int32_t, 4> m_covered{};
    D3DX9::D3DXMATRIX m_transform{};
    uint32_t m_uploads = 0;
    bool m_withShadow = false;
    // Per 4 x 4-texel block of the uploaded texture: below full brightness.
    std::vector<uint8_t> m_darkBlocks;
};

}  // namespace ED
