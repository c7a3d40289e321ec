/*
 * Creates terrain decals for selections and wraps each in an object that releases it on
 * destruction. The wrapper passes moves straight to the decal.
 */
#include "display/decals/SelectionDecalLayer.h"

#include "display/decals/TerrainDecals.h"

namespace ED {

namespace {

// Owns one terrain decal; destroying it releases the decal.
class CSelectionTerrainDecal final : public ISelectionDecal {
public:
    explicit CSelectionTerrainDecal(ITerrainDecal* decal) : m_decal(decal) {}
    // m_decal is not checked because CreateSelectionDecal never wraps a null decal.
    ~CSelectionTerrainDecal() override { m_decal->Release(); }
    CSelectionTerrainDecal(const CSelectionTerrainDecal&) = delete;
    CSelectionTerrainDecal& operator=(const CSelectionTerrainDecal&) = delete;

    void SetPosition(float x, float y) override { m_decal->SetPosition(x, y); }

private:
    ITerrainDecal* m_decal;
};

}  // namespace

std::unique_ptr<ISelectionDecal> CSelectionDecalLayer::CreateSelectionDecal(uint32_t texture, float x, float y,
                                                                            float halfWidth, float halfHeight) {
    // Without a lookup, or when it answers null, the decal is still made, with a null texture.
    RwTexture* image = m_textures ? m_textures(texture) : nullptr;
    ITerrainDecal* decal = m_decals.CreateDecal(DecalKindSelection, image, x, y, halfWidth, halfHeight);
    if (!decal)
        return nullptr;
    return std::make_unique<CSelectionTerrainDecal>(decal);
}

}  // namespace ED
