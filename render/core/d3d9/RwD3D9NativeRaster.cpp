/*
 * Builds rasters directly from a Direct3D device format and rebuilds an existing raster as a plain
 * 16- or 32-bit texture. Creation first makes a raster record without storage, lets KindOf pick
 * usage and pool, creates the texture, then fills in the depth, alpha and pixel code that follow
 * from the format. Conversion runs the other way: pixels go to a 32-bit image, the storage is
 * destroyed and re-created through the driver's slots, and the image is written back. Both rely on
 * the raster extension, where the low nibble of automipmap means device-made mips and the high
 * nibble means compression.
 */
#include "render/core/d3d9/RwD3D9NativeRaster.h"

#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwImage.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9DriverState.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"
#include "render/core/d3d9/RwD3D9RasterInternal.h"
#include "render/core/d3d9/RwD3D9Steps.h"

using namespace D3D9;

namespace {

// The DXT codes are four-character codes whose last character is the top byte, so DXT1 to DXT5
// ascend and a range test covers them.
bool IsDxt(D3DFORMAT format) {
    return format >= D3DFMT_DXT1 && format <= D3DFMT_DXT5;
}

// Covers the numbers 70 to 80; the floating-point depth formats lie above and do not count.
bool IsDepth(D3DFORMAT format) {
    return format >= D3DFMT_D16_LOCKABLE && format <= D3DFMT_D16;
}

RwBool CallDriver(RwStandardSlot slot, void* out, void* inOut, int32_t number) {
    return g_rwEngineInstance->standardFunctions[slot](out, inOut, number);
}

// Usage and pool of the texture by kind; false when the format fails the kind's check.
bool KindOf(uint32_t type, uint32_t flags, D3DFORMAT format, DWORD* usage, D3DPOOL* pool) {
    *pool = D3DPOOL_DEFAULT;
    // Usage is OR-ed in, so an automatic-mip bit set by the caller survives.
    if (type == rwRASTERTYPECAMERATEXTURE) {
        *usage |= D3DUSAGE_RENDERTARGET;
        return RwD3D9CheckRenderTargetFormat(format);
    }
    if (type == rwRASTERTYPETEXTURE && (flags & RwD3D9RasterDynamic)) {
        *usage |= D3DUSAGE_DYNAMIC;
        return RwD3D9CheckTextureFormat(format);
    }
    // Depth is recognised by format, whatever the raster type, after the camera and dynamic cases
    // have had their turn.
    if (IsDepth(format)) {
        *usage |= D3DUSAGE_DEPTHSTENCIL;
        return RwD3D9CheckDepthTextureFormat(format);
    }
    *pool = D3DPOOL_MANAGED;
    return RwD3D9CheckTextureFormat(format);
}

}  // namespace

RwRaster* RwD3D9RasterCreateWithFormat(int32_t width, int32_t height, D3DFORMAT format, uint32_t flags) {
    const uint32_t type = flags & rwRASTERTYPEMASK;
    const uint32_t mips = rwRASTERFORMATMIPMAP | rwRASTERFORMATAUTOMIPMAP;
    if (type == rwRASTERTYPENORMAL || type == rwRASTERTYPEZBUFFER || (flags & RwD3D9RasterDynamic))
        flags &= ~mips;
    RwRaster* raster = RwRasterCreate(width, height, 0, int32_t(flags | rwRASTERDONTALLOCATE));
    if (!raster)
        return nullptr;
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    if ((flags & mips) == mips && RwD3D9CheckAutoMipFormat(format))
        ext->automipmap = uint8_t((ext->automipmap & 0xF0) | 1);
    DWORD usage = (ext->automipmap & 0x0F) ? DWORD(D3DUSAGE_AUTOGENMIPMAP) : 0;
    D3DPOOL pool = D3DPOOL_MANAGED;
    IDirect3DDevice9* device = RwD3D9GetDevice();
    IDirect3DTexture9* texture = nullptr;
    // KindOf runs first because it fills in usage and pool for the create call. Level count 0 asks
    // Direct3D for the full chain down to 1x1.
    if (!KindOf(type, flags, format, &usage, &pool) || !device ||
        FAILED(device->CreateTexture(UINT(width), UINT(height), (flags & rwRASTERFORMATMIPMAP) ? 0 : 1, usage,
                                     format, pool, &texture, nullptr))) {
        RwRasterDestroy(raster);
        return nullptr;
    }
    ext->texture = texture;
    ext->d3dFormat = format;
    // Default-pool resources do not survive a device reset, unlike managed ones, so the raster has
    // to be listed.
    if (pool == D3DPOOL_DEFAULT)
        RwD3D9VideoRasterAdd(raster);
    raster->privateFlags &= uint8_t(~rwRASTERDONTALLOCATE);
    // Keeps the mip and palette bits and empties the low nibble for the pixel code OR-ed in below.
    raster->format &= 0xF0;
    if (IsDxt(format)) {
        ext->automipmap |= 0x10;
        ext->alpha = format == D3DFMT_DXT1 ? 0 : 1;
        raster->format |= uint8_t((format == D3DFMT_DXT1 ? rwRASTERFORMAT565 : rwRASTERFORMAT4444) >> 8);
        raster->depth = 16;
        return raster;
    }
    ext->automipmap &= 0x0F;
    if (uint32_t(format) >= 128)
        return raster;
    const RwD3D9FormatInfo info = RwD3D9FormatInfoOf(format);
    ext->alpha = info.alpha;
    raster->depth = info.depth;
    raster->format |= uint8_t(info.code >> 8);
    if (format == D3DFMT_P8) {
        ext->palette = RwD3D9PaletteTake();
        // A default-pool raster was already listed above, hence the pool test that avoids a second
        // entry.
        if (ext->palette) {
            ext->palette->number = RwD3D9PaletteNumberAlloc();
            // The device forgets palettes at a reset: listed so that it is uploaded again.
            if (pool != D3DPOOL_DEFAULT)
                RwD3D9VideoRasterAdd(raster);
        }
    }
    return raster;
}

RwBool RwD3D9RasterConvertToPlainFormat(RwRaster* raster) {
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    // A compressed raster cannot be read back: keep it as it is.
    if (ext->automipmap & 0xF0) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrRaster, "%s", "Conversion from compressed rasters is not supported.");
        return 0;
    }
    RwImage* image = RwImageCreate(raster->width, raster->height, 32);
    if (!image)
        return 0;
    if (!RwImageAllocatePixels(image) || !CallDriver(RwSlotImageFromRaster, image, raster->parent, 0)) {
        RwImageDestroy(image);
        return 0;
    }
    // In a 16-bit display mode the 32-bit formats are passed over: a raster with alpha becomes
    // 4444 if the device accepts it, otherwise 1555 without a further check.
    const bool deep = RwD3D9State().mode.depth > 16;
    const bool cube = (ext->cube & 0x0F) != 0;
    auto passes = [&](D3DFORMAT format) { return RwD3D9CheckRasterTypeFormat(cube, format, raster->type); };
    uint32_t code;
    if (ext->alpha)
        code = (deep && passes(D3DFMT_A8R8G8B8)) ? rwRASTERFORMAT8888
               : passes(D3DFMT_A4R4G4B4)         ? rwRASTERFORMAT4444
                                                 : rwRASTERFORMAT1555;
    else
        code = (deep && passes(D3DFMT_X8R8G8B8)) ? rwRASTERFORMAT888 : rwRASTERFORMAT565;
    // Calling the slots directly replaces the storage but keeps the RwRaster itself, so pointers
    // to it stay valid. From here the pixels exist only in the image.
    CallDriver(RwSlotRasterDestroy, nullptr, raster, 0);
    const int32_t flags = int32_t(raster->type | code | rwRASTERFORMATMIPMAP | rwRASTERFORMATAUTOMIPMAP);
    const bool ok = CallDriver(RwSlotRasterCreate, nullptr, raster, flags) &&
                    CallDriver(RwSlotRasterFromImage, raster, image, 0);
    RwImageDestroy(image);
    return ok ? 1 : 0;
}
