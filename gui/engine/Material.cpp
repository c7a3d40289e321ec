/*
 * Describes what to draw as a texture id, a rectangle in texture space and a colour. File names
 * become ids through the texture manager, both in code and through the field table's name handler.
 * Since the id is all that is kept, copying a material copies no texture, and the raster is looked
 * up anew each time its size is asked for.
 */
#include "gui/engine/Material.h"

#include "core/ClassFactory.h"
#include "gui/engine/TextureManager.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"

namespace EGUIX {

namespace {

// Handed to the name handler as a function, so the manager is looked up at the time of the call
// and may be null.
CResourceNames* Textures() {
    return CTextureManager::GetInstance();
}

}  // namespace

// Widgets read their materials from the screen projects by class name.
QN_REGISTER_CLASS(EGUIX::CMaterial);

CMaterial::CMaterial(const char* textureFile, float left, float top, float right, float bottom, int32_t red,
                     int32_t green, int32_t blue, int32_t alpha)
    : texture(GetResourceID(CTextureManager::GetInstance(), textureFile)),
      color{red, green, blue, alpha} {
    // Kept as given: the coordinates may run backwards to mirror the texture.
    textureCoordinates.x = left;
    textureCoordinates.y = top;
    // A left of 0.75 and a right of 0.25 give x = 0.75 and w = -0.5, which runs the texture
    // backwards.
    textureCoordinates.w = right - left;
    textureCoordinates.h = bottom - top;
}

void CMaterial::SetTexture(const char* textureFile) {
    texture = GetResourceID(CTextureManager::GetInstance(), textureFile);
}

void CMaterial::GetTextureSize(float& width, float& height) const {
    CTextureManager* manager = CTextureManager::GetInstance();
    RwTexture* rwTexture = manager ? manager->GetTexture(texture) : nullptr;
    // Manager, texture and raster may each be missing; any gap ends in a size of 0 by 0.
    const RwRaster* raster = rwTexture ? rwTexture->raster : nullptr;
    width = raster ? float(raster->width) : 0.0f;
    height = raster ? float(raster->height) : 0.0f;
}

const QN::CFieldTypeHandler& TextureNameHandler() {
    return TResourceNameHandler<&Textures>::Record;
}

const QN::CFieldInfo* CMaterial::GetFieldTable() {
    using QN::CFieldInfo;
    static const CFieldInfo table[] = {
        CFieldInfo::Member("Texture", QN_FIELD_OFFSET(CMaterial, texture), sizeof(uint32_t), &TextureNameHandler()),
        CFieldInfo::Embedded("TextureCoordinates", QN_FIELD_OFFSET(CMaterial, textureCoordinates),
                             sizeof(CRectangle), CRectangle::GetFieldTable()),
        CFieldInfo::Embedded("Color", QN_FIELD_OFFSET(CMaterial, color), sizeof(CColor), CColor::GetFieldTable()),
        CFieldInfo::End(),
    };
    return table;
}

}  // namespace EGUIX
