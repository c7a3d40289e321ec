/*
 * Converts pixels between images in memory and Direct3D 9 rasters, and picks raster formats for
 * images. Both conversions refuse compressed rasters, take just the locks the caller does not
 * already hold, branch on pixel depth, and walk the rows through a small reader or writer function
 * for the format. Format choice has two steps: the image's alpha and palette propose a pixel code,
 * then the raster type and the device's abilities may replace it. The raster extension's alpha
 * flag is set before writing and may be corrected once the stored pixels are known. The driver
 * state is only read.
 */
#include "render/core/d3d9/RwD3D9ImageConvert.h"

#include "render/core/RwError.h"
#include "render/core/RwPaletteQuantizer.h"
#include "render/core/d3d9/RwD3D9DriverState.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"
#include "render/core/d3d9/RwD3D9RasterInternal.h"

#include <cstring>
#include <memory>

using namespace D3D9;

namespace {

constexpr int32_t LockWriteLevel0 = 5;

// Keeps the low 8 bits of each argument, so the readers below can pass shifted values without
// masking off the channels above. For example v >> 16 of 0x80FF4020 is 0x80FF, and red becomes
// 0xFF.
RwRGBA Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return {uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
}

RwRGBA ReadA8R8G8B8(uint32_t v) { return Rgba(v >> 16, v >> 8, v, v >> 24); }
RwRGBA ReadX8R8G8B8(uint32_t v) { return Rgba(v >> 16, v >> 8, v, 255); }
// Narrow channels land in the high bits of the byte and the low bits stay zero; they are not
// stretched to 255. White, 0xFFFF, reads back as 248, 252, 248.
RwRGBA ReadR5G6B5(uint32_t v) { return Rgba((v >> 8) & 0xF8, (v >> 3) & 0xFC, v << 3, 255); }
RwRGBA ReadX1R5G5B5(uint32_t v) { return Rgba((v >> 7) & 0xF8, (v >> 2) & 0xF8, v << 3, 255); }
// The single alpha bit becomes fully opaque or fully transparent.
RwRGBA ReadA1R5G5B5(uint32_t v) {
    return Rgba((v >> 7) & 0xF8, (v >> 2) & 0xF8, v << 3, (v & 0x8000) ? 255 : 0);
}
RwRGBA ReadA4R4G4B4(uint32_t v) {
    // Alpha 15 is lifted to 255 so that opaque pixels stay opaque for code that tests for 255.
    // Lower values are just shifted: 14 gives 224.
    return Rgba((v >> 4) & 0xF0, v & 0xF0, v << 4, ((v & 0xF000) == 0xF000) ? 255 : (v >> 8) & 0xF0);
}
RwRGBA ReadR3G3B2(uint32_t v) { return Rgba(v & 0xE0, (v & 0x1C) << 3, (v & 0x03) << 6, 255); }
RwRGBA ReadA8(uint32_t v) { return Rgba(255, 255, 255, v); }
RwRGBA ReadA8R3G3B2(uint32_t v) { return Rgba(v & 0xE0, (v & 0x1C) << 3, (v & 0x03) << 6, v >> 8); }
RwRGBA ReadX4R4G4B4(uint32_t v) { return Rgba((v >> 4) & 0xF0, v & 0xF0, v << 4, 255); }
RwRGBA ReadA8B8G8R8(uint32_t v) { return Rgba(v, v >> 8, v >> 16, v >> 24); }
RwRGBA ReadX8B8G8R8(uint32_t v) { return Rgba(v, v >> 8, v >> 16, 255); }
RwRGBA ReadL8(uint32_t v) { return Rgba(v, v, v, 255); }
RwRGBA ReadA8L8(uint32_t v) { return Rgba(v, v, v, v >> 8); }
// The value is a single byte, so v >= 240 means the alpha nibble is 15, which becomes 255 as in
// the 4444 reader.
RwRGBA ReadA4L4(uint32_t v) { return Rgba(v << 4, v << 4, v << 4, v >= 240 ? 255 : v & 0xF0); }
RwRGBA ReadV8U8(uint32_t v) { return Rgba(v, v >> 8, 0, 255); }
// The lowest field goes to red, the middle one to green and the top six bits to blue; WriteL6V5U5
// packs them back in the same order.
RwRGBA ReadL6V5U5(uint32_t v) { return Rgba(v << 3, (v >> 2) & 0xF8, (v >> 8) & 0xFC, 255); }
RwRGBA ReadL16(uint32_t v) { return Rgba(v >> 8, v >> 8, v >> 8, 255); }

uint32_t WriteA8R8G8B8(RwRGBA c) { return uint32_t(c.alpha) << 24 | uint32_t(c.red) << 16 | c.green << 8 | c.blue; }
uint32_t WriteX8R8G8B8(RwRGBA c) { return 0xFF000000u | uint32_t(c.red) << 16 | c.green << 8 | c.blue; }
// Low bits are cut off, not rounded: red 7 becomes 0 and red 8 becomes 1. The other narrow writers
// do the same.
uint32_t WriteR5G6B5(RwRGBA c) { return uint32_t(c.red >> 3) << 11 | (c.green >> 2) << 5 | c.blue >> 3; }
uint32_t WriteX1R5G5B5(RwRGBA c) { return uint32_t(c.red >> 3) << 10 | (c.green >> 3) << 5 | c.blue >> 3; }
// The alpha bit is the top bit of the alpha byte, so 128 and above are stored as opaque and 127
// and below as transparent.
uint32_t WriteA1R5G5B5(RwRGBA c) {
    return uint32_t(c.alpha >> 7) << 15 | (c.red >> 3) << 10 | (c.green >> 3) << 5 | c.blue >> 3;
}
uint32_t WriteA4R4G4B4(RwRGBA c) {
    return uint32_t(c.alpha >> 4) << 12 | (c.red >> 4) << 8 | (c.green >> 4) << 4 | c.blue >> 4;
}
uint32_t WriteA8R3G3B2(RwRGBA c) { return uint32_t(c.alpha) << 8 | (c.red & 0xE0) | (c.green >> 5) << 2 | c.blue >> 6; }
// The unused top nibble is filled with ones, as the X bytes of the 32-bit writers are, so the
// pixel also looks opaque when read as A4R4G4B4.
uint32_t WriteX4R4G4B4(RwRGBA c) { return 0xF000u | (c.red >> 4) << 8 | (c.green >> 4) << 4 | c.blue >> 4; }
uint32_t WriteA8B8G8R8(RwRGBA c) { return uint32_t(c.alpha) << 24 | uint32_t(c.blue) << 16 | c.green << 8 | c.red; }
uint32_t WriteX8B8G8R8(RwRGBA c) { return 0xFF000000u | uint32_t(c.blue) << 16 | c.green << 8 | c.red; }
// This format has no alpha, so the brightness is scaled by it instead: luminance 200 with alpha
// 128 is stored as 200 * 128 / 255 = 100. WriteA8L8 stores alpha and leaves the luminance
// unscaled.
uint32_t WriteL8(RwRGBA c) { return RwD3D9Luminance(c) * c.alpha / 255; }
uint32_t WriteA8L8(RwRGBA c) { return uint32_t(c.alpha) << 8 | RwD3D9Luminance(c); }
uint32_t WriteV8U8(RwRGBA c) { return uint32_t(c.green) << 8 | c.red; }
uint32_t WriteL6V5U5(RwRGBA c) { return uint32_t(c.blue >> 2) << 10 | (c.green >> 3) << 5 | c.red >> 3; }
uint32_t WriteL16(RwRGBA c) { return (RwD3D9Luminance(c) * c.alpha / 255) * 255; }

// The device format and compression bits are read from the top-level raster's extension, so a
// sub-raster answers as its top level does.
RwD3D9RasterExt* TopExt(RwRaster* raster) {
    return RwD3D9RasterGetExt(RwRasterGetTopLevel(raster));
}

D3DFORMAT DeviceFormat(RwRaster* raster) {
    return TopExt(raster)->d3dFormat;
}

// Zero means that the raster carries no pixel code; callers then either go by the device format or
// refuse the raster.
uint32_t PixelCode(const RwRaster* raster) {
    return uint32_t(RwRasterGetFormat(raster)) & rwRASTERFORMATPIXELFORMATMASK;
}

bool Palettised(const RwRaster* raster) {
    return (uint32_t(RwRasterGetFormat(raster)) & (rwRASTERFORMATPAL4 | rwRASTERFORMATPAL8)) != 0;
}

// Only the upper four bits of the field count here; the lower four may hold anything without
// making the raster compressed.
bool Compressed(RwRaster* raster) {
    return (TopExt(raster)->automipmap & 0xF0) != 0;
}

void RaiseText(const char* text) {
    RwErrorRaise(RwPluginIdEngineCore, RwErrRaster, "%s", text);
}

void RaiseFormat(D3DFORMAT format) {
    RwErrorRaise(0, RwErrRasterFormat, "no pixel conversion for device format %u", uint32_t(format));
}

void SetAlpha(RwRaster* raster, uint8_t alpha) {
    RwD3D9RasterGetExt(raster)->alpha = alpha;
    // Alpha in a sub-raster also marks the top level, since its surface now holds translucent
    // pixels. Clearing is not passed up, because other areas of the top level may still have
    // alpha.
    if (alpha && raster->parent != raster)
        TopExt(raster)->alpha = 1;
}

// Starts from zero so the bytes above the pixel read as zero, and relies on little-endian order to
// put the pixel in the low bits. memcpy also copes with unaligned addresses.
uint32_t Load(const uint8_t* p, int32_t bytes) {
    uint32_t v = 0;
    std::memcpy(&v, p, size_t(bytes));
    return v;
}

void Store(uint8_t* p, uint32_t v, int32_t bytes) {
    std::memcpy(p, &v, size_t(bytes));
}

// Valid only for 32-bit images, where a pixel is four bytes; indexed images must go through their
// palette.
const RwRGBA& Colour(const RwImage* image, int32_t x, int32_t y) {
    return *reinterpret_cast<const RwRGBA*>(image->pixels + y * image->stride + 4 * x);
}

// Depth 4 gives 16 and any other depth 256, so this is only meaningful for images that have a
// palette.
int32_t Colours(const RwImage* image) {
    return image->depth == 4 ? 16 : 256;
}

// Raster pixels of `bytes` bytes through `read` into the 32-bit image.
void ReadThrough(RwImage* image, RwRaster* raster, int32_t bytes, RwD3D9PixelReader read) {
    // The raster's size sets the loop, so the image must be at least as wide and as high as the
    // raster at its locked level.
    for (int32_t y = 0; y < raster->height; ++y) {
        const uint8_t* in = raster->pixels + y * raster->stride;
        auto* out = reinterpret_cast<RwRGBA*>(image->pixels + y * image->stride);
        for (int32_t x = 0; x < raster->width; ++x)
            out[x] = read(Load(in + x * bytes, bytes));
    }
}

bool ReadByReader(RwImage* image, RwRaster* raster) {
    const int32_t depth = raster->depth;
    // 4-bit pixels take a whole byte each in memory, like 8-bit ones. A depth without an entry
    // here, 24 included, gives 0 and is refused below.
    const int32_t bytes = depth == 4 || depth == 8 ? 1 : depth == 16 ? 2 : depth == 32 ? 4 : 0;
    RwD3D9PixelReader read = RwD3D9PixelReaderOf(DeviceFormat(raster));
    if (!read || !bytes) {
        RwErrorRaise(0, RwErrRasterFormat, "no reader for device format %u at depth %d",
                     uint32_t(DeviceFormat(raster)), depth);
        return false;
    }
    ReadThrough(image, raster, bytes, read);
    return true;
}

// A raster without a pixel code is read by its device format. Otherwise depth picks the branch:
// indices go through the palette, 16-bit pixels are decoded by the pixel code, and 24 and 32-bit
// ones by the device format.
bool RasterTo32(RwImage* image, RwRaster* raster) {
    const uint32_t code = PixelCode(raster);
    if (code == 0)
        return ReadByReader(image, raster);
    switch (raster->depth) {
    case 4:
    case 8:
        for (int32_t y = 0; y < raster->height; ++y) {
            const uint8_t* in = raster->pixels + y * raster->stride;
            auto* out = reinterpret_cast<RwRGBA*>(image->pixels + y * image->stride);
            // Without a palette the byte itself is the brightness, so index 90 becomes the opaque
            // grey 90, 90, 90.
            for (int32_t x = 0; x < raster->width; ++x)
                out[x] = raster->palette ? reinterpret_cast<const RwRGBA*>(raster->palette)[in[x]]
                                         : Rgba(in[x], in[x], in[x], 255);
        }
        return true;
    case 16: {
        RwD3D9PixelReader byCode = code == rwRASTERFORMAT4444   ? ReadA4R4G4B4
                                   : code == rwRASTERFORMAT1555 ? ReadA1R5G5B5
                                   : code == rwRASTERFORMAT565  ? ReadR5G6B5
                                   : code == rwRASTERFORMAT555  ? ReadX1R5G5B5
                                                                : nullptr;
        if (byCode)
            ReadThrough(image, raster, 2, byCode);
        return true;
    }
    case 24:
    case 32:
        // Both depths are read as four bytes per pixel. The device format is asked rather than the
        // code, because it tells whether the top byte is alpha or filler and where the channels
        // sit.
        switch (DeviceFormat(raster)) {
        case D3DFMT_X8R8G8B8:
            ReadThrough(image, raster, 4, ReadX8R8G8B8);
            return true;
        case D3DFMT_A8R8G8B8:
            ReadThrough(image, raster, 4, ReadA8R8G8B8);
            return true;
        case D3DFMT_A2R10G10B10:
            // Each 10-bit channel keeps its upper 8 bits. The 2-bit alpha is multiplied by 85,
            // which spreads 0, 1, 2, 3 over 0, 85, 170, 255.
            ReadThrough(image, raster, 4, [](uint32_t v) {
                return Rgba((v >> 22) & 0xFF, (v >> 12) & 0xFF, (v >> 2) & 0xFF, (v >> 30) * 85);
            });
            return true;
        default:
            return ReadByReader(image, raster);
        }
    default:
        RwErrorRaise(0, RwErrRasterFormat, "raster depth %d", raster->depth);
        return false;
    }
}

bool RasterTo8(RwImage* image, RwRaster* raster) {
    if (raster->depth != 8 || PixelCode(raster) == 0) {
        RaiseText("Conversion from non palettised rasters to 8bit images is not supported");
        return false;
    }
    // One copy is enough only when the strides match and a row has no padding. Otherwise the rows
    // are copied one by one and the padding bytes in the image stay untouched.
    if (image->stride == raster->stride && raster->width == raster->stride) {
        std::memcpy(image->pixels, raster->pixels, size_t(raster->stride) * size_t(raster->height));
    } else {
        for (int32_t y = 0; y < raster->height; ++y)
            std::memcpy(image->pixels + y * image->stride, raster->pixels + y * raster->stride,
                        size_t(raster->width));
    }
    // The image always gets a full palette of 256 entries. A raster without one gets a grey ramp,
    // so index and brightness agree, as they do in RasterTo32.
    for (int32_t i = 0; i < 256; ++i)
        image->palette[i] = raster->palette ? reinterpret_cast<const RwRGBA*>(raster->palette)[i]
                                            : Rgba(uint32_t(i), uint32_t(i), uint32_t(i), 255);
    return true;
}

// Index bytes of an indexed image into a palettised raster, and its palette at level 0.
void CopyIndices(RwRaster* raster, const RwImage* image) {
    // The same shortcut as in RasterTo8: a single block when the rows have no padding and equal
    // strides, otherwise row by row.
    if (image->stride == raster->stride && raster->width == raster->stride) {
        std::memcpy(raster->pixels, image->pixels, size_t(raster->stride) * size_t(raster->height));
    } else {
        for (int32_t y = 0; y < raster->height; ++y)
            std::memcpy(raster->pixels + y * raster->stride, image->pixels + y * image->stride,
                        size_t(raster->width));
    }
    // The palette belongs to the raster as a whole, so filling a smaller mip level must not
    // replace the colours level 0 was written with. A 4-bit image supplies 16 entries and leaves
    // the rest of the raster's palette as it was.
    if (TopExt(raster)->lockedMipLevel == 0 && raster->palette)
        std::memcpy(raster->palette, image->palette, sizeof(RwRGBA) * size_t(Colours(image)));
}

template <typename Value>
void WriteByValue(RwRaster* raster, const RwImage* image, int32_t bytes, Value value) {
    // An indexed image has its palette converted first and its pixels looked up, so a 256 by 256
    // picture costs 256 conversions instead of 65536.
    if (image->depth != 32) {
        // Indices past a 4-bit palette give 0 rather than reading beyond it.
        uint32_t table[256] = {};
        for (int32_t i = 0; i < Colours(image); ++i)
            table[i] = value(image->palette[i]);
        for (int32_t y = 0; y < raster->height; ++y) {
            const uint8_t* in = image->pixels + y * image->stride;
            uint8_t* out = raster->pixels + y * raster->stride;
            for (int32_t x = 0; x < raster->width; ++x)
                Store(out + x * bytes, table[in[x]], bytes);
        }
        return;
    }
    // The loop runs over the raster's size; the caller has already resampled an image of another
    // size, so both agree.
    for (int32_t y = 0; y < raster->height; ++y) {
        uint8_t* out = raster->pixels + y * raster->stride;
        for (int32_t x = 0; x < raster->width; ++x)
            Store(out + x * bytes, value(Colour(image, x, y)), bytes);
    }
}

bool ImageTo8(RwRaster* raster, const RwImage* image) {
    // Several 8-bit formats share this one pixel code, so the device format decides how the byte
    // is packed. Rasters with a palette bit skip this branch, as they store indices instead of
    // colours.
    if (PixelCode(raster) == rwRASTERFORMATL8 && !Palettised(raster)) {
        switch (DeviceFormat(raster)) {
        case D3DFMT_R3G3B2:
            // Three bits of red, three of green and two of blue: 255, 128, 64 packs to 0xE0 | 0x10
            // | 0x01 = 0xF1.
            WriteByValue(raster, image, 1, [](RwRGBA c) {
                return uint32_t((c.red & 0xE0) | ((c.green >> 3) & 0x1C) | (c.blue >> 6));
            });
            break;
        case D3DFMT_A4L4:
            // Luminance takes the low nibble and alpha the high one: an opaque grey of 128 is
            // stored as 0xF8.
            WriteByValue(raster, image, 1,
                         [](RwRGBA c) { return uint32_t((RwD3D9Luminance(c) >> 4) | (c.alpha & 0xF0)); });
            break;
        case D3DFMT_A8:
            WriteByValue(raster, image, 1, [](RwRGBA c) { return uint32_t(c.alpha); });
            break;
        default:
            WriteByValue(raster, image, 1, WriteL8);
            break;
        }
        return true;
    }
    // An indexed image already has what the raster stores, so its indices and palette are copied
    // without quantising.
    if (image->depth != 32) {
        CopyIndices(raster, image);
        return true;
    }
    // A true-colour image is reduced to 2^depth colours first. The temporary copy is owned here
    // and destroyed on return.
    std::unique_ptr<RwImage, RwBool (*)(RwImage*)> indexed(RwD3D9ImagePalettize(image, raster->depth),
                                                           RwImageDestroy);
    if (!indexed)
        return true;
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    // The alpha flag was set before quantising. If no pixel of the reduced image uses a
    // translucent colour any more, the raster drops to the opaque palette code and loses the flag.
    if (ext->alpha && (RwD3D9SelectRasterFormatForImage(indexed.get()) & rwRASTERFORMATPIXELFORMATMASK) ==
                          rwRASTERFORMAT888) {
        // The format byte holds bits 8 to 15 of the format flags, hence the shift. The upper half,
        // with the palette and mip bits, is kept and only the pixel code in the lower half
        // changes.
        raster->format = uint8_t((raster->format & 0xF0) | (rwRASTERFORMAT888 >> 8));
        ext->alpha = 0;
    }
    CopyIndices(raster, indexed.get());
    return true;
}

bool ImageTo16(RwRaster* raster, const RwImage* image) {
    // The device format decides the bit layout here, not the pixel code, so a raster without a
    // code can still be written.
    const D3DFORMAT format = DeviceFormat(raster);
    RwD3D9PixelWriter write = format == D3DFMT_R5G6B5     ? WriteR5G6B5
                              : format == D3DFMT_X1R5G5B5 ? WriteX1R5G5B5
                              : format == D3DFMT_A1R5G5B5 ? WriteA1R5G5B5
                              : format == D3DFMT_A4R4G4B4 ? WriteA4R4G4B4
                                                          : RwD3D9PixelWriterOf(format);
    if (!write) {
        RaiseFormat(format);
        return false;
    }
    WriteByValue(raster, image, 2, write);
    return true;
}

bool ImageTo32(RwRaster* raster, const RwImage* image) {
    // For the two common codes the pixel code decides; other rasters are looked up by device
    // format. With code 888 the image's alpha is discarded and the top byte filled with ones.
    const uint32_t code = PixelCode(raster);
    RwD3D9PixelWriter write = code == rwRASTERFORMAT888    ? WriteX8R8G8B8
                              : code == rwRASTERFORMAT8888 ? WriteA8R8G8B8
                                                           : RwD3D9PixelWriterOf(DeviceFormat(raster));
    if (!write) {
        RaiseFormat(DeviceFormat(raster));
        return false;
    }
    WriteByValue(raster, image, 4, write);
    // Replaces the flag set before the conversion with what was really stored: none for 888, alpha
    // for 8888, otherwise whatever the device format can hold.
    SetAlpha(raster, code == rwRASTERFORMAT888    ? 0
                     : code == rwRASTERFORMAT8888 ? 1
                                                  : RwD3D9FormatInfoOf(DeviceFormat(raster)).alpha);
    return true;
}

uint8_t AlphaForImage(RwRaster* raster, const RwImage* image) {
    // For type 0 the image's own pixels decide, through the format they would be given. For other
    // types the raster's existing format does.
    if (raster->type == 0)
        return RwD3D9AlphaOfCode(RwD3D9SelectRasterFormatForImage(image));
    // A palettised device format says nothing about its palette's alpha, so the pixel code is
    // asked instead.
    if (DeviceFormat(raster) == D3DFMT_P8)
        return PixelCode(raster) == rwRASTERFORMAT8888 ? 1 : 0;
    return RwD3D9FormatInfoOf(DeviceFormat(raster)).alpha;
}

// Swaps only the pixel code; palette and mip bits pass through.
uint32_t WithCode(uint32_t f, uint32_t code) {
    return (f & ~rwRASTERFORMATPIXELFORMATMASK) | code;
}

// Falls from 8888 to 4444 to 1555 as the device refuses them. The last step is taken without
// asking the device, so this always answers with an alpha format.
uint32_t AlphaCode(bool wide) {
    if (wide && RwD3D9CheckTextureFormat(D3DFMT_A8R8G8B8))
        return rwRASTERFORMAT8888;
    return RwD3D9CheckTextureFormat(D3DFMT_A4R4G4B4) ? rwRASTERFORMAT4444 : rwRASTERFORMAT1555;
}

uint32_t SelectTexture(uint32_t f) {
    const RwD3D9DriverState& driver = RwD3D9State();
    const bool alphaPalettes = (driver.caps.TextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE) != 0;
    const uint32_t p = f & rwRASTERFORMATPIXELFORMATMASK;
    const bool deep = driver.mode.depth > 16;
    // No code was asked for. A palette is kept if the device has P8, with alpha colours where
    // palettes can carry alpha; otherwise the widest alpha format is taken.
    if (p == 0) {
        if (f & rwRASTERFORMATPAL8) {
            if (RwD3D9CheckTextureFormat(D3DFMT_P8))
                return f | (alphaPalettes ? rwRASTERFORMAT8888 : rwRASTERFORMAT888);
            f &= ~rwRASTERFORMATPAL8;
        }
        return f | AlphaCode(true);
    }
    // 4-bit palettes are turned into 8-bit ones, since P8 is the palette format the device is
    // asked about.
    if (f & rwRASTERFORMATPAL4)
        f = (f & ~rwRASTERFORMATPAL4) | rwRASTERFORMATPAL8;
    if (f & rwRASTERFORMATPAL8) {
        // A palette with alpha colours also needs alpha palettes on the device; without them the
        // raster becomes true colour instead of losing its alpha.
        if (RwD3D9CheckTextureFormat(D3DFMT_P8) && (p != rwRASTERFORMAT8888 || alphaPalettes))
            return f;
        f &= ~rwRASTERFORMATPAL8;
        // A palette that cannot be kept is replaced by a direct format of about the display's
        // depth. On a 16-bit display 888 becomes 565 and 8888 becomes 4444 or 1555.
        if (p == rwRASTERFORMAT888)
            return (deep && RwD3D9CheckTextureFormat(D3DFMT_X8R8G8B8)) ? f : WithCode(f, rwRASTERFORMAT565);
        if (p == rwRASTERFORMAT8888)
            return WithCode(f, AlphaCode(deep));
        return f;
    }
    switch (p) {
    case rwRASTERFORMAT8888:
        return WithCode(f, AlphaCode(true));
    case rwRASTERFORMAT888:
        return RwD3D9CheckTextureFormat(D3DFMT_X8R8G8B8) ? f : WithCode(f, rwRASTERFORMAT565);
    case rwRASTERFORMAT4444:
        return RwD3D9CheckTextureFormat(D3DFMT_A4R4G4B4) ? f : WithCode(f, rwRASTERFORMAT1555);
    case rwRASTERFORMATL8:
        // Without L8 the luminance goes into an opaque colour format, 888 if the device has it and
        // 565 if not.
        if (RwD3D9CheckTextureFormat(D3DFMT_L8))
            return f;
        return WithCode(f, RwD3D9CheckTextureFormat(D3DFMT_X8R8G8B8) ? rwRASTERFORMAT888 : rwRASTERFORMAT565);
    default:
        return f;
    }
}

// Matches the colour depth of the render target to that of the z-buffer: 16-bit colours for a
// 16-bit one, 32-bit colours otherwise. The device is then asked about the alpha formats, and
// alpha is given up when they cannot be rendered to.
uint32_t SelectCameraTexture(uint32_t f) {
    const uint32_t z = RwD3D9State().zBufferDepth;
    uint32_t p = f & rwRASTERFORMATPIXELFORMATMASK;
    if (p == 0)
        return f | ((z != 16 && RwD3D9CheckRenderTargetFormat(D3DFMT_X8R8G8B8)) ? rwRASTERFORMAT888
                                                                                 : rwRASTERFORMAT565);
    if (z == 16) {
        if (RwD3D9DepthOfCode(p) == 32) {
            if (p == rwRASTERFORMAT8888)
                f = WithCode(f, rwRASTERFORMAT4444);
            else if (p == rwRASTERFORMAT888)
                f = WithCode(f, rwRASTERFORMAT565);
            else
                f = rwRASTERFORMAT565;
        }
        p = f & rwRASTERFORMATPIXELFORMATMASK;
        // The assignment to p inside the call matters: the next test must see the new code. So
        // 8888 beside a 16-bit z-buffer can go to 4444, then 1555, then 565 if the device refuses
        // both alpha formats.
        if (p == rwRASTERFORMAT4444 && !RwD3D9CheckRenderTargetFormat(D3DFMT_A4R4G4B4))
            f = WithCode(f, p = rwRASTERFORMAT1555);
        if (p == rwRASTERFORMAT1555 && !RwD3D9CheckRenderTargetFormat(D3DFMT_A1R5G5B5))
            f = WithCode(f, rwRASTERFORMAT565);
        return f;
    }
    // The opposite case: a 16-bit code is widened, to 8888 if it had alpha and to 888 if not.
    if (RwD3D9DepthOfCode(p) == 16) {
        if (p == rwRASTERFORMAT4444 || p == rwRASTERFORMAT1555)
            f = WithCode(f, rwRASTERFORMAT8888);
        else if (p == rwRASTERFORMAT565)
            f = WithCode(f, rwRASTERFORMAT888);
        else
            f = rwRASTERFORMAT888;
    }
    if ((f & rwRASTERFORMATPIXELFORMATMASK) == rwRASTERFORMAT8888 &&
        !RwD3D9CheckRenderTargetFormat(D3DFMT_A8R8G8B8))
        f = WithCode(f, rwRASTERFORMAT888);
    return f;
}

// Locks taken here, released in reverse order when the conversion ends.
struct ConversionLocks {
    RwRaster* raster;
    // Both flags are set only after a lock taken by the conversion succeeded. A lock the caller
    // already held leaves them false and so outlives the conversion.
    bool pixels = false;
    bool palette = false;
    ~ConversionLocks() {
        if (palette)
            RwRasterUnlockPalette(raster);
        if (pixels)
            RwRasterUnlock(raster);
    }
};

}  // namespace

// Bump-map formats borrow the colour reader with the same bit positions. Their signed channels are
// passed through as raw bits, so a reader and writer pair keeps them unchanged.
RwD3D9PixelReader RwD3D9PixelReaderOf(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8: return ReadA8R8G8B8;
    case D3DFMT_X8R8G8B8: return ReadX8R8G8B8;
    case D3DFMT_R5G6B5: return ReadR5G6B5;
    case D3DFMT_X1R5G5B5: return ReadX1R5G5B5;
    case D3DFMT_A1R5G5B5: return ReadA1R5G5B5;
    case D3DFMT_A4R4G4B4: return ReadA4R4G4B4;
    case D3DFMT_R3G3B2: return ReadR3G3B2;
    case D3DFMT_A8: return ReadA8;
    case D3DFMT_A8R3G3B2: return ReadA8R3G3B2;
    case D3DFMT_X4R4G4B4: return ReadX4R4G4B4;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_Q8W8V8U8: return ReadA8B8G8R8;
    case D3DFMT_X8B8G8R8:
    case D3DFMT_X8L8V8U8: return ReadX8B8G8R8;
    case D3DFMT_L8: return ReadL8;
    case D3DFMT_A8L8: return ReadA8L8;
    case D3DFMT_A4L4: return ReadA4L4;
    case D3DFMT_V8U8:
    case D3DFMT_CxV8U8: return ReadV8U8;
    case D3DFMT_L6V5U5: return ReadL6V5U5;
    case D3DFMT_L16: return ReadL16;
    default: return nullptr;
    }
}

// R3G3B2, A8 and A4L4 have a reader but no writer in this table; ImageTo8 packs those itself.
RwD3D9PixelWriter RwD3D9PixelWriterOf(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8: return WriteA8R8G8B8;
    case D3DFMT_X8R8G8B8: return WriteX8R8G8B8;
    case D3DFMT_R5G6B5: return WriteR5G6B5;
    case D3DFMT_X1R5G5B5: return WriteX1R5G5B5;
    case D3DFMT_A1R5G5B5: return WriteA1R5G5B5;
    case D3DFMT_A4R4G4B4: return WriteA4R4G4B4;
    case D3DFMT_A8R3G3B2: return WriteA8R3G3B2;
    case D3DFMT_X4R4G4B4: return WriteX4R4G4B4;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_Q8W8V8U8: return WriteA8B8G8R8;
    case D3DFMT_X8B8G8R8:
    case D3DFMT_X8L8V8U8: return WriteX8B8G8R8;
    case D3DFMT_L8: return WriteL8;
    case D3DFMT_A8L8: return WriteA8L8;
    case D3DFMT_V8U8:
    case D3DFMT_CxV8U8: return WriteV8U8;
    case D3DFMT_L6V5U5: return WriteL6V5U5;
    case D3DFMT_L16: return WriteL16;
    default: return nullptr;
    }
}

uint32_t RwD3D9SelectRasterFormatForImage(const RwImage* image) {
    if (image->depth == 4 || image->depth == 8) {
        const uint32_t palette = image->depth == 4 ? rwRASTERFORMATPAL4 : rwRASTERFORMATPAL8;
        // The palette is checked first because it is short. Only if it has a translucent colour
        // are the pixels scanned, and alpha is chosen only if one of them uses such a colour.
        bool translucent = false;
        for (int32_t i = 0; i < Colours(image); ++i)
            translucent = translucent || image->palette[i].alpha != 255;
        if (translucent)
            for (int32_t y = 0; y < image->height; ++y)
                for (int32_t x = 0; x < image->width; ++x) {
                    const uint8_t entry = image->pixels[y * image->stride + x];
                    // A 4-bit image keeps an index per byte, so a stray value above 15 must not
                    // reach past its 16 colours.
                    if (entry < Colours(image) && image->palette[entry].alpha != 255)
                        return palette | rwRASTERFORMAT8888;
                }
        return palette | rwRASTERFORMAT888;
    }
    const bool deep = RwD3D9State().mode.depth > 16;
    bool faint = false;
    for (int32_t y = 0; y < image->height; ++y)
        for (int32_t x = 0; x < image->width; ++x) {
            const uint8_t alpha = Colour(image, x, y).alpha;
            if (alpha == 255)
                continue;
            // Alpha from 16 to 254 needs real alpha levels, so the scan ends at the first such
            // pixel. On a deep display this gives 8888 if supported, otherwise 4444 or 1555.
            if (alpha > 15) {
                if (deep && RwD3D9CheckTextureFormat(D3DFMT_A8R8G8B8))
                    return rwRASTERFORMAT8888;
                return RwD3D9CheckTextureFormat(D3DFMT_A4R4G4B4) ? rwRASTERFORMAT4444 : rwRASTERFORMAT1555;
            }
            faint = true;
        }
    // Reached only if the non-opaque pixels all have alpha 0 to 15, which is close to fully
    // transparent. One alpha bit can express that, so 1555 is preferred to 4444 and keeps more
    // colour.
    if (faint)
        return (deep && RwD3D9CheckTextureFormat(D3DFMT_A8R8G8B8)) ? rwRASTERFORMAT8888 : rwRASTERFORMAT1555;
    return (deep && RwD3D9CheckTextureFormat(D3DFMT_X8R8G8B8)) ? rwRASTERFORMAT888 : rwRASTERFORMAT565;
}

uint32_t RwD3D9SelectRasterFormat(uint32_t type, uint32_t flags) {
    // Drops the type and private bits in the low byte and anything above bit 15.
    const uint32_t f = flags & 0xFF00;
    const uint32_t p = f & rwRASTERFORMATPIXELFORMATMASK;
    switch (type) {
    case rwRASTERTYPENORMAL:
    case rwRASTERTYPETEXTURE:
        return SelectTexture(f);
    case rwRASTERTYPEZBUFFER: {
        // Z-buffers and cameras get their format from the device, so a caller who names a pixel
        // code falls through to the error below.
        if (p != 0)
            break;
        const uint32_t z = RwD3D9State().zBufferDepth;
        return z == 16 ? rwRASTERFORMATDEPTH16 : z == 32 ? rwRASTERFORMATDEPTH32 : f;
    }
    case rwRASTERTYPECAMERA:
        if (p != 0)
            break;
        // A camera draws to the back buffer and therefore takes that buffer's code.
        return f | RwD3D9FormatInfoOf(RwD3D9State().present.BackBufferFormat).code;
    case rwRASTERTYPECAMERATEXTURE:
        return SelectCameraTexture(f);
    default:
        break;
    }
    // The error is only recorded; the caller still gets the unchanged format bits and cannot tell
    // from the result that the choice failed.
    RwErrorRaise(0, RwErrRasterType, nullptr);
    return f;
}

// The caller owns the result and frees it with RwImageDestroy. The source image is not changed.
RwImage* RwD3D9ImagePalettize(const RwImage* image, int32_t depth) {
    RwImage* indexed = RwImageCreate(image->width, image->height, depth);
    if (!indexed)
        return nullptr;
    if (!RwImageAllocatePixels(indexed)) {
        RwImageDestroy(indexed);
        return nullptr;
    }
    RwPaletteQuantizer quantizer{};
    if (!RwPaletteQuantizerInit(&quantizer)) {
        RwImageDestroy(indexed);
        return nullptr;
    }
    // The order is fixed: the image's colours are collected, the palette is made from them, and
    // only then can pixels be mapped to it. Depth 4 asks for 16 colours and depth 8 for 256.
    RwPaletteQuantizerAddImage(&quantizer, image, 1.0f);
    RwPaletteQuantizerMakePalette(indexed->palette, 1 << depth, &quantizer);
    RwPaletteQuantizerMapImage(indexed->pixels, indexed->stride, &quantizer, image);
    RwPaletteQuantizerTerm(&quantizer);
    return indexed;
}

RwBool RwD3D9ImageGetFromRaster(void* imageArgument, void* rasterArgument, int32_t) {
    auto* image = static_cast<RwImage*>(imageArgument);
    auto* raster = static_cast<RwRaster*>(rasterArgument);
    if (Compressed(raster)) {
        RaiseText("Conversion from compressed rasters is not supported.");
        return 0;
    }
    ConversionLocks locks{raster};
    // A raster already locked for reading is read as it stands, at whatever level the caller
    // chose.
    if (!(raster->lockFlags & rwRASTERPIXELLOCKEDREAD)) {
        if (!RwRasterLock(raster, 0, rwRASTERLOCKREAD)) {
            RwErrorRaise(0, RwErrRasterLock, nullptr);
            return 0;
        }
        locks.pixels = true;
    }
    // A failed palette lock does not end the conversion; the converters check raster->palette and
    // use greys when it is null.
    if (Palettised(raster) && !(raster->lockFlags & rwRASTERPALETTELOCKED))
        locks.palette = RwRasterLockPalette(raster, rwRASTERLOCKREAD) != nullptr;
    switch (image->depth) {
    case 32:
        return RasterTo32(image, raster);
    case 8:
        return RasterTo8(image, raster);
    default:
        RaiseText("Conversion from rasters to 4bit images is not supported");
        return 0;
    }
}

RwBool RwD3D9RasterSetFromImage(void* rasterArgument, void* imageArgument, int32_t) {
    auto* raster = static_cast<RwRaster*>(rasterArgument);
    const RwImage* image = static_cast<RwImage*>(imageArgument);
    if (Compressed(raster)) {
        RaiseText("Conversion to compressed rasters is not supported.");
        return 0;
    }
    // Done on the original image, before resampling. ImageTo8 and ImageTo32 may correct the flag
    // later from what they store.
    SetAlpha(raster, AlphaForImage(raster, image));
    std::unique_ptr<RwImage, RwBool (*)(RwImage*)> resampled(nullptr, RwImageDestroy);
    // The writers step through both by the raster's size, so an image of another size is resampled
    // first. The copy stays alive until return because image points into it.
    if (image->width != raster->width || image->height != raster->height) {
        resampled.reset(RwImageCreateResample(image, raster->width, raster->height));
        if (!resampled) {
            RwErrorRaise(0, RwErrConversion, "resampling %dx%d to %dx%d", image->width, image->height,
                         raster->width, raster->height);
            return 0;
        }
        image = resampled.get();
    }
    ConversionLocks locks{raster};
    if (!(raster->lockFlags & rwRASTERPIXELLOCKEDWRITE)) {
        if (!RwRasterLock(raster, 0, LockWriteLevel0))
            return 0;
        locks.pixels = true;
    }
    // If this lock fails, the destructor of locks still releases the pixel lock taken just above.
    if (Palettised(raster) && !(raster->lockFlags & rwRASTERPALETTELOCKEDWRITE)) {
        if (!RwRasterLockPalette(raster, LockWriteLevel0))
            return 0;
        locks.palette = true;
    }
    switch (raster->depth) {
    case 4:
    case 8:
        return ImageTo8(raster, image);
    case 16:
        return ImageTo16(raster, image);
    case 24:
    case 32:
        return ImageTo32(raster, image);
    case 64:
    case 128:
        return 1;
    default:
        RwErrorRaise(0, RwErrRasterFormat, "raster depth %d", raster->depth);
        return 0;
    }
}

RwBool RwD3D9ImageFindRasterFormat(void* rasterArgument, void* imageArgument, int32_t flags) {
    auto* raster = static_cast<RwRaster*>(rasterArgument);
    const auto* image = static_cast<const RwImage*>(imageArgument);
    // The raster takes the image's size first; for textures RwD3D9ClampTextureSize may then change
    // it.
    raster->width = image->width;
    raster->height = image->height;
    raster->depth = 0;
    const uint32_t type = uint32_t(flags) & 7;
    const uint32_t mips = uint32_t(flags) & (rwRASTERFORMATMIPMAP | rwRASTERFORMATAUTOMIPMAP);
    uint32_t fill;
    switch (type) {
    case rwRASTERTYPENORMAL:
        RwD3D9ClampTextureSize(&raster->width, &raster->height, uint32_t(flags));
        // The format suggested by the image is joined with the caller's flags, except the mip
        // bits, which this type does not take over.
        fill = RwD3D9SelectRasterFormatForImage(image) | (uint32_t(flags) & ~mips);
        break;
    case rwRASTERTYPEZBUFFER:
    case rwRASTERTYPECAMERA:
        // The image's contents do not affect these types; the device supplies the format later.
        fill = uint32_t(flags);
        break;
    case rwRASTERTYPETEXTURE:
    case rwRASTERTYPECAMERATEXTURE:
        RwD3D9ClampTextureSize(&raster->width, &raster->height, uint32_t(flags));
        // Of the caller's flags only the type and the mip bits survive; the pixel code comes from
        // the image alone.
        fill = type | RwD3D9SelectRasterFormatForImage(image) | mips;
        break;
    default:
        RwErrorRaise(0, RwErrRasterType, nullptr);
        return 0;
    }
    // The flags are split by position: bits 0 to 2 are the type, 3 to 7 the private flags, 8 to 15
    // the format byte.
    raster->type = uint8_t(fill & 7);
    raster->privateFlags = uint8_t(fill & 0xF8);
    // The suggestion is now fitted to the device. An opaque 8-bit image for a texture asks for an
    // 8-bit palette with 888; without P8 it becomes plain 888 or 565, and the depth below follows
    // that final code.
    const uint32_t format = RwD3D9SelectRasterFormat(fill & 7, fill);
    raster->format = uint8_t(format >> 8);
    raster->depth = int32_t(RwD3D9DepthOfCode(format));
    return 1;
}
