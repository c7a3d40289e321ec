/*
 * Builds the texture a bump-mapped material draws with, and stores it in the material's bump slot.
 * The pixels of both source textures are copied into 32-bit images, the bump image is brought to
 * the colour image's size, its brightness becomes the colour image's alpha, and the result is
 * turned into a new texture. That texture gets a name derived from both sources, and the setter
 * looks up the same name in the current dictionary first, so materials with the same pair of names
 * can share one result.
 */
#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/world/images/DDSRasterStreamRead.h"
#include "render/world/matfx/RpMatFXInternal.h"
#include "render/world/objects/RpMaterial.h"

#include <cstring>

using namespace RpMatFXInternal;

namespace {

// 0 stands for no texture or no raster, which lets callers test for a usable width before they
// divide by it.
int32_t RasterWidth(const RwTexture* texture) {
    return texture && texture->raster ? texture->raster->width : 0;
}

// A 32-bit image holding the raster's pixels; null on failure.
RwImage* ImageOf(RwRaster* raster) {
    RwImage* image = RwImageCreate(raster->width, raster->height, 32);
    if (!image)
        return nullptr;
    if (!RwImageAllocatePixels(image) || !RwImageSetFromRaster(image, raster)) {
        RwImageDestroy(image);
        return nullptr;
    }
    return image;
}

// An opaque white 32-bit image.
RwImage* WhiteImage(int32_t width, int32_t height) {
    RwImage* image = RwImageCreate(width, height, 32);
    if (!image)
        return nullptr;
    if (!RwImageAllocatePixels(image)) {
        RwImageDestroy(image);
        return nullptr;
    }
    // Filled row by row because the stride may be larger than the four bytes per pixel times the
    // width.
    for (int32_t y = 0; y < height; ++y)
        std::memset(image->pixels + size_t(y) * size_t(image->stride), 0xFF, size_t(width) * 4);
    return image;
}

// `image` brought to the size of `like`; the original is destroyed either way.
RwImage* ResampledTo(RwImage* image, const RwImage* like) {
    RwImage* resampled = RwImageCreate(like->width, like->height, 32);
    bool ok = resampled && RwImageAllocatePixels(resampled) && RwImageResample(resampled, image);
    // The source is only needed up to the resample, so it goes here on success and failure alike;
    // callers must not touch their old pointer again.
    RwImageDestroy(image);
    if (!ok && resampled) {
        RwImageDestroy(resampled);
        resampled = nullptr;
    }
    return ok ? resampled : nullptr;
}

// A texture made of the image, mip-mapped when the source is.
RwTexture* TextureOf(RwImage* image, const RwTexture* source) {
    int32_t width = 0, height = 0, depth = 0, format = 0;
    if (!RwImageFindRasterFormat(image, rwRASTERTYPETEXTURE, &width, &height, &depth, &format))
        return nullptr;
    // Only one image is supplied, so the smaller levels are requested as automatically generated
    // ones.
    if (RwRasterGetFormat(source->raster) & rwRASTERFORMATMIPMAP)
        format |= int32_t(rwRASTERFORMATMIPMAP | rwRASTERFORMATAUTOMIPMAP);
    RwRaster* raster = RwRasterCreate(width, height, depth, format);
    if (!raster)
        return nullptr;
    if (!RwRasterSetFromImage(raster, image)) {
        RwRasterDestroy(raster);
        return nullptr;
    }
    // Until a texture exists the raster belongs to this function, which is why each failure above
    // and here destroys it.
    RwTexture* texture = RwTextureCreate(raster);
    if (!texture) {
        RwRasterDestroy(raster);
        return nullptr;
    }
    // Filter mode is the low byte, U addressing bits 8 to 11, V addressing bits 12 to 15.
    // Differing U and V are both replaced by 0: 0x1106 stays 0x1106, but 0x3106 becomes 0x0006.
    const uint32_t filter = source->filterAddressing & 0xFF;
    const uint32_t u = (source->filterAddressing >> 8) & 0xF;
    const uint32_t v = (source->filterAddressing >> 12) & 0xF;
    const uint32_t addressing = u == v ? u : 0;
    texture->filterAddressing = filter | addressing << 8 | addressing << 12;
    return texture;
}

}  // namespace

// "brick" and "bump" give "bbruimcpk". Without a base texture the bump name is interleaved with
// itself, so "wall" gives "wwaallll". The bump texture must not be null.
void RpMatFXBumpedTextureName(char name[32], const RwTexture* texture, const RwTexture* bumpTexture) {
    const char* a = texture ? texture->name : bumpTexture->name;
    const char* b = bumpTexture->name;
    int32_t n = 0;
    // A round starts only below 30 and adds at most two characters, so the terminator still fits
    // into the 32 bytes.
    while ((*a || *b) && n < 30) {
        if (*a)
            name[n++] = *a++;
        if (*b)
            name[n++] = *b++;
    }
    name[n] = '\0';
}

RwTexture* RpMatFXCreateBumpedTexture(RwTexture* texture, RwTexture* bumpTexture) {
    if (!bumpTexture->raster || RwD3D9RasterIsCompressed(bumpTexture->raster) ||
        (texture && (!texture->raster || RwD3D9RasterIsCompressed(texture->raster))))
        return nullptr;
    RwImage* bump = ImageOf(bumpTexture->raster);
    if (!bump)
        return nullptr;
    RwImage* colour = texture ? ImageOf(texture->raster) : WhiteImage(bump->width, bump->height);
    if (!colour) {
        RwImageDestroy(bump);
        return nullptr;
    }
    // ResampledTo has destroyed the old bump image even when it fails, so only the colour image is
    // left to free.
    if ((bump->width != colour->width || bump->height != colour->height) && !(bump = ResampledTo(bump, colour))) {
        RwImageDestroy(colour);
        return nullptr;
    }
    RwTexture* bumped = nullptr;
    if (RwImageMaskFromBrightness(bump) && RwImageApplyMask(colour, bump))
        bumped = TextureOf(colour, texture ? texture : bumpTexture);
    RwImageDestroy(bump);
    RwImageDestroy(colour);
    if (bumped) {
        char name[32];
        RpMatFXBumpedTextureName(name, texture, bumpTexture);
        RwTextureSetName(bumped, name);
    }
    return bumped;
}

// The result depends on the material's texture at the time of this call, so that texture should be
// set beforehand.
RpMaterial* RpMatFXMaterialSetBumpTexture(RpMaterial* material, RwTexture* texture) {
    RpMatFXSlot* slot = FindSlot(material, SlotBump);
    // Without either texture there is no width to take.
    if (!slot || (!texture && RasterWidth(material->texture) == 0))
        return nullptr;
    RpMatFXBumpMapData& bump = slot->data.bumpMap;
    if (bump.texture)
        RwTextureDestroy(bump.texture);
    bump.texture = nullptr;
    if (bump.bumpedTexture)
        RwTextureDestroy(bump.bumpedTexture);
    bump.bumpedTexture = nullptr;
    bump.invBumpWidth = 0.0f;
    if (!texture) {
        // With no bump texture the step comes from the base texture: a width of 128 gives
        // 0.0078125.
        bump.invBumpWidth = 1.0f / float(RasterWidth(material->texture));
        return material;
    }
    bump.texture = AddRef(texture);
    // A missing raster on either side is not a failure: the bump texture is kept, no bumped
    // texture is made and the inverse width stays 0.
    if (RasterWidth(texture) == 0 || (material->texture && RasterWidth(material->texture) == 0))
        return material;
    char name[32];
    RpMatFXBumpedTextureName(name, material->texture, texture);
    RwTexDictionary* dictionary = RwTexDictionaryGetCurrent();
    RwTexture* bumped = dictionary ? RwTexDictionaryFindNamedTexture(dictionary, name) : nullptr;
    if (bumped) {
        // The slot needs a reference of its own on a shared texture, because ClearBlock drops one
        // later.
        AddRef(bumped);
    } else {
        bumped = RpMatFXCreateBumpedTexture(material->texture, texture);
        if (!bumped)
            return nullptr;
        if (dictionary)
            RwTexDictionaryAddTexture(dictionary, bumped);
    }
    bump.bumpedTexture = bumped;
    bump.invBumpWidth = 1.0f / float(RasterWidth(bumped));
    return material;
}
