/*
 * Converts single colours between RwRGBA and raw pixel values, in the layout that the raster
 * format bits of the flags select. Packing drops the low bits of a channel and unpacking puts
 * zeros in their place, so a trip through a 16-bit format can darken a colour slightly. Neither
 * direction keeps state, and for a format it does not handle each raises RwErrRasterType and
 * leaves the output unwritten.
 */
#include "render/core/d3d9/RwD3D9Raster.h"

#include "render/core/RwError.h"
#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"

#include <cstring>

RwBool RwD3D9RGBToPixel(void* pixel, void* colourArgument, int32_t flags) {
    const auto* colour = static_cast<const RwRGBA*>(colourArgument);
    const uint32_t r = colour->red, g = colour->green, b = colour->blue, a = colour->alpha;
    uint32_t value = 0;
    switch (uint32_t(flags) & rwRASTERFORMATPIXELFORMATMASK) {
    case rwRASTERFORMATDEFAULT:
    case rwRASTERFORMAT8888:
        value = a << 24 | r << 16 | g << 8 | b;
        break;
    case rwRASTERFORMAT888:
        value = 0xFF000000u | r << 16 | g << 8 | b;
        break;
    case rwRASTERFORMAT1555:
        // Alpha keeps only its top bit, so 127 packs as 0 and 128 as 1.
        value = (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
        break;
    case rwRASTERFORMAT565:
        value = (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
        break;
    case rwRASTERFORMAT4444:
        value = (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
        break;
    case rwRASTERFORMATL8:
        // L8 has no alpha channel, so the weighted brightness is scaled by alpha instead: white at
        // alpha 128 gives 255 * 128 / 255 = 128.
        value = (30 * r + 59 * g + 11 * b) / 100 * a / 255;
        break;
    case rwRASTERFORMAT555:
        value = (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
        break;
    default:
        RwErrorRaise(RwPluginIdEngineCore, RwErrRasterType, nullptr);
        return 0;
    }
    *static_cast<uint32_t*>(pixel) = value;
    return 1;
}

RwBool RwD3D9PixelToRGB(void* colourArgument, void* pixel, int32_t flags) {
    auto* colour = static_cast<RwRGBA*>(colourArgument);
    const uint32_t v = *static_cast<const uint32_t*>(pixel);
    if (uint32_t(flags) & rwRASTERFORMATPAL8) {
        // A palette entry already has the byte order of RwRGBA, so it is copied whole and the
        // pixel format bits are not looked at.
        std::memcpy(colour, &v, sizeof(v));
        return 1;
    }
    uint32_t r, g, b, a;
    switch (uint32_t(flags) & rwRASTERFORMATPIXELFORMATMASK) {
    case rwRASTERFORMAT8888:
        r = v >> 16, g = v >> 8, b = v, a = v >> 24;
        break;
    case rwRASTERFORMAT888:
        r = v >> 16, g = v >> 8, b = v, a = 255;
        break;
    case rwRASTERFORMAT1555:
        r = (v >> 7) & 0xF8, g = (v >> 2) & 0xF8, b = (v << 3) & 0xF8, a = (v & 0x8000) ? 255 : 0;
        break;
    case rwRASTERFORMAT565:
        r = (v >> 8) & 0xF8, g = (v >> 3) & 0xFC, b = (v << 3) & 0xF8, a = 255;
        break;
    case rwRASTERFORMAT4444:
        r = (v >> 4) & 0xF0, g = v & 0xF0, b = (v << 4) & 0xF0;
        // A full alpha nibble widens to 255 so that opaque stays opaque; 0xE gives 224. The colour
        // nibbles have no such case, so 0xF gives 240.
        a = (v & 0xF000) == 0xF000 ? 255 : (v >> 8) & 0xF0;
        break;
    case rwRASTERFORMATL8:
        r = g = b = v, a = 255;
        break;
    case rwRASTERFORMAT555:
        r = (v >> 7) & 0xF8, g = (v >> 2) & 0xF8, b = (v << 3) & 0xF8, a = 255;
        break;
    default:
        RwErrorRaise(RwPluginIdEngineCore, RwErrRasterType, nullptr);
        return 0;
    }
    // The casts cut off the higher channels that the plain shifts above leave in r, g and b.
    colour->red = uint8_t(r);
    colour->green = uint8_t(g);
    colour->blue = uint8_t(b);
    colour->alpha = uint8_t(a);
    return 1;
}
