#pragma once

#include "core/Object.h"
#include "gui/engine/Color.h"
#include "gui/engine/Rectangle.h"

#include <cstdint>

namespace QN {
struct CFieldTypeHandler;
}

namespace EGUIX {

// What a widget draws: a texture of the texture manager (0 for none), the
// part of it in texture space (0 to 1) and a colour. Saved as "Texture" (the
// texture's file name), "TextureCoordinates" and "Color". A material with
// alpha 0 draws nothing.
class CMaterial : public QN::IObject {
public:
    static constexpr uint32_t ClassId = 0xF1CAFF46;

    CMaterial() = default;
    // The texture by file name (entered in the texture manager; none without
    // it), the coordinates as left, top, right, bottom, and the colour.
    CMaterial(const char* textureFile, float left, float top, float right, float bottom, int32_t red,
              int32_t green, int32_t blue, int32_t alpha);

    uint32_t GetClassIdentifier() const override { return ClassId; }

    // The texture by file name (entered in the texture manager); null or "" removes it.
    void SetTexture(const char* textureFile);
    // Width and height of the texture's raster in pixels; (0, 0) without one.
    void GetTextureSize(float& width, float& height) const;

    uint32_t texture = 0;
    CRectangle textureCoordinates{0.0f, 0.0f, 1.0f, 1.0f};
    CColor color;

    static const QN::CFieldInfo* GetFieldTable();
};

// Converts between a texture file name and its id in the texture manager's
// name table; unknown names are entered, and without the manager a name reads as 0.
const QN::CFieldTypeHandler& TextureNameHandler();

}  // namespace EGUIX
