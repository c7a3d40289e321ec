#pragma once

#include "display/SelectionDecalList.h"

#include <functional>

struct RwTexture;

namespace ED {

class ITerrainDecals;

// Lays the selection list's decals as terrain decals of the selection kind.
// The texture lookup turns a selection texture handle (0 for the display's
// default) into a texture; it may answer null.
class CSelectionDecalLayer final : public ISelectionDecalLayer {
public:
    using TextureLookup = std::function<RwTexture*(uint32_t texture)>;

    CSelectionDecalLayer(ITerrainDecals& decals, TextureLookup textures)
        : m_decals(decals), m_textures(std::move(textures)) {}

    std::unique_ptr<ISelectionDecal> CreateSelectionDecal(uint32_t texture, float x, float y, float halfWidth,
                                                          float halfHeight) override;

private:
    ITerrainDecals& m_decals;
    TextureLookup m_textures;
};

}  // namespace ED
