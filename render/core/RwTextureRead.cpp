/*
 * Turns image files into textures, with a single level or with a file for each mip level, and
 * builds lower levels by resampling. The default read picks its path from readMipLevels; the paths
 * get an image sized for the raster, palettise and gamma-correct it where needed, fill the raster
 * and wrap it in a texture. The mip path and the generator hold their images in LevelImages, whose
 * destructor frees what a failed step leaves behind. The read paths destroy the raster themselves
 * on failure, until MakeTexture takes it over.
 */
#include "render/core/RwError.h"
#include "render/core/RwImage.h"
#include "render/core/RwPaletteQuantizer.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/RwTextureModule.h"

#include <array>
#include <cstring>

namespace {

// Enough levels for any size up to 32768 pixels.
constexpr int32_t MaxLevels = 16;
constexpr int32_t LockWriteLevel = 5;
constexpr int32_t TextureFlags = 4;

using NameBuffer = std::array<char, RwTextureReadNameLength>;

// Copies `name` (null: empty); 256 characters or more record 0x8000001e and are cut to 255.
void PrepareName(NameBuffer& buffer, const char* name) {
    const size_t length = name ? std::strlen(name) : 0;
    size_t kept = length;
    if (length >= buffer.size()) {
        RwErrorRaise(0, RwErrNameTooLong, "texture name of %zu characters", length);
        kept = buffer.size() - 1;
    }
    if (kept)
        std::memcpy(buffer.data(), name, kept);
    buffer[kept] = '\0';
}

// The extension is cut to what fits: a name of 253 characters leaves room for 2, so a 4-character
// extension loses its last 2. When none is found the name stays as it is.
void AppendExtension(NameBuffer& buffer) {
    const char* extension = RwImageFindExistingExtension(buffer.data());
    if (!extension)
        return;
    const size_t length = std::strlen(buffer.data());
    const size_t room = buffer.size() - 1 - length;
    const size_t added = std::min(room, std::strlen(extension));
    std::memcpy(buffer.data() + length, extension, added);
    buffer[length + added] = '\0';
}

// 0 means that the raster has no palette; callers test for it before they use PaletteDepth.
int32_t PaletteColours(const RwRaster* raster) {
    const int32_t format = RwRasterGetFormat(raster);
    if (format & rwRASTERFORMATPAL4)
        return 16;
    if (format & rwRASTERFORMATPAL8)
        return 256;
    return 0;
}

int32_t PaletteDepth(int32_t colours) {
    return colours == 16 ? 4 : 8;
}

RwImage* ToDepth32(RwImage* image) {
    RwImage* copy = RwImageCreate(image->width, image->height, 32);
    if (!copy)
        return nullptr;
    if (!RwImageAllocatePixels(copy) || !RwImageCopy(copy, image)) {
        RwImageDestroy(copy);
        return nullptr;
    }
    return copy;
}

// Level images of one texture; the ones still held are destroyed unless kept.
struct LevelImages {
    // Slots below count are owned, except one equal to keep, which belongs to the caller. count
    // has to be raised once a slot is filled, or an early return would leak that image.
    std::array<RwImage*, MaxLevels> images{};
    int32_t count = 0;
    const RwImage* keep = nullptr;

    ~LevelImages() {
        for (int32_t i = 0; i < count; ++i)
            if (images[size_t(i)] && images[size_t(i)] != keep)
                RwImageDestroy(images[size_t(i)]);
    }
    void Release(int32_t i) {
        if (images[size_t(i)] != keep)
            RwImageDestroy(images[size_t(i)]);
        // An empty slot tells the destructor that nothing is left to free here.
        images[size_t(i)] = nullptr;
    }
};

// Shares one palette of the raster's colour count among the images, gamma on level 0 only; else gamma on each.
bool PrepareLevels(RwRaster* raster, LevelImages& levels, RwRGBA* palette) {
    const int32_t colours = PaletteColours(raster);
    if (!colours) {
        for (int32_t i = 0; i < levels.count; ++i)
            RwImageApplyGamma(levels.images[size_t(i)]);
        return true;
    }
    if (!RwImagesPalettizeShared(levels.images.data(), levels.count, palette, levels.keep, PaletteDepth(colours)))
        return false;
    // Correcting the shared palette through level 0 reaches the other levels too; doing it for
    // each level would apply gamma repeatedly to the same colours.
    RwImageApplyGamma(levels.images[0]);
    return true;
}

// Writes every level image into its level, releasing each image after.
bool WriteLevels(RwRaster* raster, LevelImages& levels) {
    for (int32_t i = 0; i < levels.count; ++i) {
        if (RwRasterLock(raster, uint8_t(i), LockWriteLevel)) {
            // The result is held until after the unlock, so that a failed write does not leave the
            // level locked.
            const bool written = RwRasterSetFromImage(raster, levels.images[size_t(i)]) != nullptr;
            RwRasterUnlock(raster);
            if (!written)
                return false;
        }
        levels.Release(i);
    }
    return true;
}

// Takes over the raster and destroys it when no texture can be made, so callers return the result
// directly. The texture gets the name as requested, without level suffix or file extension.
RwTexture* MakeTexture(RwRaster* raster, const char* name, const char* mask) {
    RwTexture* texture = RwTextureCreate(raster);
    if (!texture) {
        RwRasterDestroy(raster);
        return nullptr;
    }
    RwTextureSetName(texture, name);
    RwTextureSetMaskName(texture, mask ? mask : "");
    return texture;
}

RwTexture* ReadPlain(const char* name, const char* mask) {
    RwTextureGlobals* globals = RwTextureModuleGlobals();
    NameBuffer nameBuffer, maskBuffer;
    PrepareName(nameBuffer, name);
    PrepareName(maskBuffer, mask);
    globals->mipName(nameBuffer.data(), maskBuffer.data(), 0, TextureFlags);
    // Zero width and height make RwTextureReadImageForRaster choose a raster format for the image
    // and fill in these four.
    int32_t width = 0, height = 0, depth = 0, format = 0;
    RwImage* image = RwTextureReadImageForRaster(nameBuffer.data(), maskBuffer.data(), TextureFlags, &width, &height,
                                                 &depth, &format);
    if (!image)
        return nullptr;
    RwRaster* raster = RwRasterCreate(width, height, depth, format);
    if (!raster) {
        RwImageDestroy(image);
        return nullptr;
    }
    RwRGBA palette[256];
    // The palette size is taken from the raster that was made. Palettising goes before gamma, as
    // in PrepareLevels.
    if (const int32_t colours = PaletteColours(raster)) {
        if (!RwImagesPalettizeShared(&image, 1, palette, nullptr, PaletteDepth(colours))) {
            RwImageDestroy(image);
            RwRasterDestroy(raster);
            return nullptr;
        }
    }
    RwImageApplyGamma(image);
    const bool written = RwRasterSetFromImage(raster, image) != nullptr;
    RwImageDestroy(image);
    if (!written) {
        RwRasterDestroy(raster);
        return nullptr;
    }
    return MakeTexture(raster, name, mask);
}

// The level's width, height and raster format, learnt through a write lock.
bool LevelFormat(RwRaster* raster, int32_t level, int32_t* width, int32_t* height, int32_t* depth,
                 int32_t* format) {
    // While a level is locked the raster's fields describe that level: level 1 of a 256 by 128
    // raster shows 128 by 64. They have to be copied before the unlock.
    if (!RwRasterLock(raster, uint8_t(level), LockWriteLevel))
        return false;
    *width = raster->width;
    *height = raster->height;
    *depth = raster->depth;
    *format = int32_t(raster->type) | RwRasterGetFormat(raster);
    RwRasterUnlock(raster);
    return true;
}

RwTexture* ReadMipLevelled(const char* name, const char* mask) {
    RwTextureGlobals* globals = RwTextureModuleGlobals();
    int32_t flags = TextureFlags | rwRASTERFORMATMIPMAP;
    if (globals->generateMipLevels)
        flags |= rwRASTERFORMATAUTOMIPMAP;
    NameBuffer nameBuffer, maskBuffer;
    PrepareName(nameBuffer, name);
    PrepareName(maskBuffer, mask);
    globals->mipName(nameBuffer.data(), maskBuffer.data(), 0, flags);
    int32_t width = 0, height = 0, depth = 0, format = 0;
    LevelImages levels;
    levels.images[0] = RwTextureReadImageForRaster(nameBuffer.data(), maskBuffer.data(), flags, &width, &height,
                                                   &depth, &format);
    if (!levels.images[0])
        return nullptr;
    levels.count = 1;
    RwRaster* raster = RwRasterCreate(width, height, depth, format);
    if (!raster)
        return nullptr;
    const int32_t rasterFormat = RwRasterGetFormat(raster);
    // One image is enough here: either the raster has no mip levels or they are generated from
    // level 0. Gamma is applied only in the first case; the default generator applies its own
    // through PrepareLevels.
    if (!(rasterFormat & rwRASTERFORMATMIPMAP) || (rasterFormat & rwRASTERFORMATAUTOMIPMAP)) {
        if (!(rasterFormat & rwRASTERFORMATMIPMAP))
            RwImageApplyGamma(levels.images[0]);
        if (!RwRasterSetFromImage(raster, levels.images[0])) {
            RwRasterDestroy(raster);
            return nullptr;
        }
        return MakeTexture(raster, name, mask);
    }
    const int32_t count = RwRasterGetNumLevels(raster);
    // Level images live in a fixed array of 16, so a larger count must be turned away before the
    // loop.
    if (count < 1 || count > MaxLevels) {
        RwRasterDestroy(raster);
        return nullptr;
    }
    for (int32_t level = 1; level < count; ++level) {
        // The names are rebuilt for each level because the default mipName appends in place:
        // "wall" becomes "wallm1", and going on from that would give "wallm1m2".
        PrepareName(nameBuffer, name);
        PrepareName(maskBuffer, mask);
        globals->mipName(nameBuffer.data(), maskBuffer.data(), uint8_t(level), flags);
        int32_t levelFormat = 0;
        RwImage* image = nullptr;
        // With the level's size passed in, an image of another size is resampled to it. A level
        // that cannot be read fails the whole texture.
        if (LevelFormat(raster, level, &width, &height, &depth, &levelFormat))
            image = RwTextureReadImageForRaster(nameBuffer.data(), maskBuffer.data(), flags, &width, &height,
                                                &depth, &levelFormat);
        if (!image) {
            RwRasterDestroy(raster);
            return nullptr;
        }
        levels.images[size_t(level)] = image;
        levels.count = level + 1;
    }
    RwRGBA palette[256];
    if (!PrepareLevels(raster, levels, palette) || !WriteLevels(raster, levels)) {
        RwRasterDestroy(raster);
        return nullptr;
    }
    return MakeTexture(raster, name, mask);
}

}  // namespace

RwTexture* RwTextureDefaultRead(const char* name, const char* mask) {
    if (RwTextureModuleGlobals()->readMipLevels)
        return ReadMipLevelled(name, mask);
    return ReadPlain(name, mask);
}

// Level 0 and levels above 15 leave the names alone and still count as success; level 10 gives
// "ma".
RwBool RwTextureMipLevelName(char* name, char* mask, uint8_t level, int32_t) {
    static constexpr char Digits[] = "0123456789abcdef";
    if (level < 1 || level > 15)
        return 1;
    const char suffix[3] = {'m', Digits[level], '\0'};
    auto append = [&](char* buffer) {
        const size_t length = strnlen(buffer, RwTextureReadNameLength - 1);
        // The suffix and terminator go in whole or not at all: 253 characters leave exactly enough
        // room, while 254 are left unchanged.
        if (length + 2 < size_t(RwTextureReadNameLength))
            std::memcpy(buffer + length, suffix, 3);
    };
    append(name);
    if (mask && mask[0])
        append(mask);
    return 1;
}

RwImage* RwTextureReadImageForRaster(const char* name, const char* mask, int32_t flags, int32_t* width,
                                     int32_t* height, int32_t* depth, int32_t* format) {
    NameBuffer nameBuffer, maskBuffer;
    PrepareName(nameBuffer, name);
    AppendExtension(nameBuffer);
    PrepareName(maskBuffer, mask);
    // An empty mask stays empty instead of turning into a bare extension.
    if (maskBuffer[0])
        AppendExtension(maskBuffer);
    RwImage* image = RwImageReadWithMask(nameBuffer.data(), maskBuffer.data());
    if (!image)
        return nullptr;
    if (*width == 0 || *height == 0) {
        if (!RwImageFindRasterFormat(image, flags, width, height, depth, format)) {
            RwImageDestroy(image);
            RwErrorRaise(0, RwErrConversion, "no raster format for \"%s\"", nameBuffer.data());
            return nullptr;
        }
    }
    if (image->width == *width && image->height == *height)
        return image;
    const int32_t oldDepth = image->depth;
    // Resampling needs colours, as palette indices cannot be averaged. An 8-bit image of 100 by
    // 100 meant for 128 by 128 is widened to 32 bits, resampled and then palettised back to 8;
    // depths other than 4 and 8 stay at 32.
    if (oldDepth != 32) {
        RwImage* copy = ToDepth32(image);
        RwImageDestroy(image);
        if (!copy)
            return nullptr;
        image = copy;
    }
    RwImage* resampled = RwImageCreate(*width, *height, 32);
    if (!resampled || !RwImageAllocatePixels(resampled) || !RwImageResample(resampled, image)) {
        if (resampled)
            RwImageDestroy(resampled);
        RwImageDestroy(image);
        return nullptr;
    }
    RwImageDestroy(image);
    if (oldDepth == 4 || oldDepth == 8)
        RwImagePalettize(&resampled, oldDepth);
    return resampled;
}

// The source of level 0 depends on image: null reads it back from the raster, a 32-bit image is
// used directly and stays the caller's, and other depths are copied to 32 bits. The raster is not
// destroyed on failure, though some levels may already be written.
RwRaster* RwTextureBuildMipLevels(RwRaster* raster, RwImage* image) {
    LevelImages levels;
    levels.keep = (image && image->depth == 32) ? image : nullptr;
    if (!image) {
        RwImage* top = RwImageCreate(raster->width, raster->height, 32);
        if (!top)
            return nullptr;
        if (!RwImageAllocatePixels(top) || !RwImageSetFromRaster(top, raster)) {
            RwImageDestroy(top);
            return nullptr;
        }
        levels.images[0] = top;
    } else if (image->depth == 32) {
        levels.images[0] = image;
    } else if (!(levels.images[0] = ToDepth32(image))) {
        return nullptr;
    }
    levels.count = 1;
    // Unlocking the levels written below must not start the generation again.
    const bool generated = (raster->format & (rwRASTERFORMATAUTOMIPMAP >> 8)) != 0;
    raster->format &= uint8_t(~(rwRASTERFORMATAUTOMIPMAP >> 8));
    // Puts the flag back on the early returns as well as at the end, and only if it was set at the
    // start.
    struct Restore {
        RwRaster* raster;
        bool generated;
        ~Restore() {
            if (generated)
                raster->format |= uint8_t(rwRASTERFORMATAUTOMIPMAP >> 8);
        }
    } restore{raster, generated};
    const int32_t count = RwRasterGetNumLevels(raster);
    if (count < 1 || count > MaxLevels)
        return nullptr;
    for (int32_t level = 1; level < count; ++level) {
        // The lock is there for the level's size, not its pixels. Each level is resampled from the
        // one above it, as in 64 to 32 to 16, so the previous image must still be held.
        if (!RwRasterLock(raster, uint8_t(level), rwRASTERLOCKREAD))
            return nullptr;
        RwImage* next = RwImageCreateResample(levels.images[size_t(level - 1)], raster->width, raster->height);
        RwRasterUnlock(raster);
        if (!next)
            return nullptr;
        levels.images[size_t(level)] = next;
        levels.count = level + 1;
    }
    RwRGBA palette[256];
    // Gamma waits until the whole chain is built. Applied earlier, level 0 would pass its
    // correction down and the lower levels would get it twice.
    if (!PrepareLevels(raster, levels, palette) || !WriteLevels(raster, levels))
        return nullptr;
    return raster;
}
