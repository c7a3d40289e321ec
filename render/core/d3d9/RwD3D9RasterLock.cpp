/*
 * Gives the CPU access to a raster's pixels and palette. Normal and texture rasters lock the
 * texture level itself, while cameras and camera textures lock a system memory copy that the
 * unlock writes back. While a lock is held, the extension keeps one reference to the locked
 * surface and the raster record describes the locked level instead of the top one. Non-null pixels
 * mark a raster as locked, so each lock needs its unlock before the next. Palette locks are
 * separate and may overlap a pixel lock.
 */
#include "render/core/d3d9/RwD3D9RasterInternal.h"

#include "render/core/RwError.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9DriverState.h"
#include "render/core/d3d9/RwD3D9Steps.h"

using namespace D3D9;

namespace {

// A mode with both read and write bits takes the write branch, since a read-only lock must not be
// written through.
DWORD LockFlags(const RwRaster* raster, int32_t mode) {
    if (mode & rwRASTERLOCKWRITE) {
        DWORD flags = D3DLOCK_NOSYSLOCK;
        // Discarding hands out fresh memory for a dynamic texture, so the old texels are not there
        // to be kept.
        if (raster->privateFlags & RwD3D9RasterDynamic)
            flags |= D3DLOCK_DISCARD;
        return flags;
    }
    // Leaving the dirty region alone keeps a mere read from causing a new upload of a managed
    // texture.
    return D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK | D3DLOCK_NO_DIRTY_UPDATE;
}

// Rectangle in the top level's coordinates: offset 16, 8 and size 64 by 32 give 16, 8, 80, 40. It
// reads the record's width and height, so it must run before a lock changes them or after EndLock
// restores them.
RECT SubRectangle(const RwRaster* raster) {
    return RECT{raster->nOffsetX, raster->nOffsetY, raster->nOffsetX + raster->width,
                raster->nOffsetY + raster->height};
}

// Turns the request's bits into the bits kept in the raster record.
uint8_t ModeLockFlags(int32_t mode) {
    uint8_t flags = 0;
    if (mode & rwRASTERLOCKREAD)
        flags |= rwRASTERPIXELLOCKEDREAD;
    if (mode & rwRASTERLOCKWRITE)
        flags |= rwRASTERPIXELLOCKEDWRITE;
    return flags;
}

// The surface of a texture level (cube: the current face) with a reference.
IDirect3DSurface9* TextureLevel(RwRaster* topLevel, uint32_t level) {
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(topLevel);
    if (!ext->texture)
        return nullptr;
    IDirect3DSurface9* surface = nullptr;
    HRESULT result;
    // The low nibble decides the cast, the high nibble the face: 0x31 is a cube texture with face
    // 3 current.
    if (ext->cube & 0x0F)
        result = static_cast<IDirect3DCubeTexture9*>(ext->texture)
                     ->GetCubeMapSurface(D3DCUBEMAP_FACES(ext->cube >> 4), level, &surface);
    else
        result = static_cast<IDirect3DTexture9*>(ext->texture)->GetSurfaceLevel(level, &surface);
    return SUCCEEDED(result) ? surface : nullptr;
}

// On success the surface reference passes to the extension and RwD3D9RasterUnlock releases it. On
// failure it is released here and the extension stays as it was.
bool LockTexture(RwRaster* raster, RwD3D9RasterExt* ext, uint32_t level, const RECT* rect, DWORD flags) {
    IDirect3DSurface9* surface = TextureLevel(RwRasterGetTopLevel(raster), level);
    if (!surface)
        return false;
    D3DLOCKED_RECT locked;
    if (FAILED(surface->LockRect(&locked, rect, flags))) {
        surface->Release();
        return false;
    }
    // The lock is recorded in the raster's own extension, even when the texture belongs to its top
    // level.
    ext->lockedSurface = surface;
    ext->lockedPitch = locked.Pitch;
    ext->lockedBits = locked.pBits;
    return true;
}

// Render targets in the default pool cannot normally be locked, so the caller gets a system memory
// surface of the same size and format, as GetRenderTargetData demands.
bool LockThroughCopy(RwRaster* raster, RwD3D9RasterExt* ext, uint32_t level, const RECT* rect, DWORD flags,
                     int32_t mode) {
    IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!device)
        return false;
    bool owned = false;
    IDirect3DSurface9* source = RwD3D9RasterSurface(RwRasterGetTopLevel(raster), level, &owned);
    if (!source)
        return false;
    bool locked = false;
    D3DSURFACE_DESC desc;
    IDirect3DSurface9* copy = nullptr;
    if (SUCCEEDED(source->GetDesc(&desc)) &&
        SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM,
                                                      &copy, nullptr))) {
        // A write-only lock skips the slow readback. The copy's contents are then undefined, and
        // as the unlock copies the whole rectangle back, the caller must write every pixel.
        const bool copied = !(mode & rwRASTERLOCKREAD) || SUCCEEDED(device->GetRenderTargetData(source, copy));
        D3DLOCKED_RECT lockedRect;
        if (copied && SUCCEEDED(copy->LockRect(&lockedRect, rect, flags))) {
            ext->lockedSurface = copy;
            ext->lockedPitch = lockedRect.Pitch;
            ext->lockedBits = lockedRect.pBits;
            locked = true;
        } else {
            copy->Release();
        }
    }
    // The source is needed only for the readback; the unlock fetches it again.
    if (owned)
        source->Release();
    return locked;
}

// Width and height of the top level back from the driver words; the lock undone.
void EndLock(RwRaster* raster) {
    raster->width = raster->originalWidth;
    raster->height = raster->originalHeight;
    raster->stride = 0;
    // Null pixels are what lets the next lock in.
    raster->pixels = nullptr;
}

// Touches the pixel bits only, so a palette lock held at the same time survives.
void ClearLockFlags(RwRaster* raster) {
    raster->lockFlags &= uint8_t(~(rwRASTERPIXELLOCKEDREAD | rwRASTERPIXELLOCKEDWRITE));
}

// The record must show no lock before the mip levels are built from level 0.
void RebuildMipLevels(RwRaster* raster, RwD3D9RasterExt* ext) {
    ClearLockFlags(raster);
    ext->lockedMipLevel = 255;
    RwD3D9RasterBuildMipLevels(RwRasterGetTopLevel(raster));
}

// Needs the locked surface already unlocked but not yet released, and EndLock already called.
// Without a device or a destination nothing is copied.
void CopyBack(RwRaster* raster, RwD3D9RasterExt* ext) {
    IDirect3DDevice9* device = RwD3D9GetDevice();
    bool owned = false;
    RwRaster* topLevel = RwRasterGetTopLevel(raster);
    IDirect3DSurface9* destination = device ? RwD3D9RasterSurface(topLevel, ext->lockedMipLevel, &owned) : nullptr;
    if (!destination)
        return;
    if (topLevel == raster) {
        device->UpdateSurface(ext->lockedSurface, nullptr, destination, nullptr);
    } else {
        // The copy has the size of the full level, so the same offsets serve source and
        // destination.
        const RECT rect = SubRectangle(raster);
        const POINT point{raster->nOffsetX, raster->nOffsetY};
        device->UpdateSurface(ext->lockedSurface, &rect, destination, &point);
    }
    if (owned)
        destination->Release();
}

}  // namespace

// A camera's surface is borrowed and its level ignored; callers must test `owned` before
// releasing.
IDirect3DSurface9* RwD3D9RasterSurface(RwRaster* topLevel, uint32_t level, bool* owned) {
    *owned = false;
    if (topLevel->type == rwRASTERTYPECAMERA) {
        RwD3D9RasterExt* ext = RwD3D9RasterGetExt(topLevel);
        if (ext->swapChain && ext->texture)
            return static_cast<IDirect3DSurface9*>(ext->texture);
        return RwD3D9GetDefaultRenderTarget();
    }
    IDirect3DSurface9* surface = TextureLevel(topLevel, level);
    *owned = surface != nullptr;
    return surface;
}

// A failed surface lock returns 0 and leaves the record unchanged.
RwBool RwD3D9RasterLock(void* result, void* rasterArgument, int32_t mode) {
    auto* raster = static_cast<RwRaster*>(rasterArgument);
    if (raster->pixels) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrRasterLock, nullptr);
        return 0;
    }
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    // The mip level travels in bits 8 to 15 of the mode, so 0x0200 asks for level 2.
    const uint32_t level = (uint32_t(mode) >> 8) & 0xFF;
    const DWORD flags = LockFlags(raster, mode);
    const RECT subRect = SubRectangle(raster);
    // A raster that is its own parent locks the whole surface.
    const RECT* rect = raster->parent == raster ? nullptr : &subRect;
    bool locked = false;
    switch (raster->type) {
    case rwRASTERTYPENORMAL:
    case rwRASTERTYPETEXTURE:
        locked = LockTexture(raster, ext, level, rect, flags);
        break;
    case rwRASTERTYPECAMERA:
    case rwRASTERTYPECAMERATEXTURE:
        locked = LockThroughCopy(raster, ext, level, rect, flags, mode);
        break;
    default:
        RwErrorRaise(RwPluginIdEngineCore, RwErrRasterLock, nullptr);
        return 0;
    }
    if (!locked)
        return 0;
    raster->lockFlags |= ModeLockFlags(mode);
    raster->pixels = static_cast<uint8_t*>(ext->lockedBits);
    // The top level's size must be saved before it is scaled down, because EndLock restores it
    // from here.
    raster->originalWidth = raster->width;
    raster->originalHeight = raster->height;
    // No side falls below 1: 256 by 64 at level 7 becomes 2 by 1.
    raster->width = raster->width >> level ? raster->width >> level : 1;
    raster->height = raster->height >> level ? raster->height >> level : 1;
    raster->stride = ext->lockedPitch;
    ext->lockedMipLevel = uint8_t(level);
    *static_cast<uint8_t**>(result) = raster->pixels;
    return 1;
}

RwBool RwD3D9RasterUnlock(void*, void* rasterArgument, int32_t) {
    auto* raster = static_cast<RwRaster*>(rasterArgument);
    if (!raster->pixels) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrRasterUnlock, nullptr);
        return 0;
    }
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    const bool written = raster->lockFlags & rwRASTERPIXELLOCKEDWRITE;
    // Read before RebuildMipLevels resets the level to 255. Only a change to level 0 makes the
    // lower levels stale.
    const bool buildsMips = (RwRasterGetFormat(raster) & rwRASTERFORMATAUTOMIPMAP) && ext->lockedMipLevel == 0;
    switch (raster->type) {
    case rwRASTERTYPENORMAL:
    case rwRASTERTYPETEXTURE:
        ext->lockedSurface->UnlockRect();
        ext->lockedSurface->Release();
        ext->lockedSurface = nullptr;
        EndLock(raster);
        // A nonzero low nibble means that the device makes the levels itself.
        if (written && buildsMips && !(RwD3D9RasterGetExt(RwRasterGetTopLevel(raster))->automipmap & 0x0F))
            RebuildMipLevels(raster, ext);
        else
            ClearLockFlags(raster);
        return 1;
    case rwRASTERTYPECAMERA:
    case rwRASTERTYPECAMERATEXTURE:
        // The size must be restored first, since CopyBack computes its rectangle from it.
        EndLock(raster);
        // A surface that is still locked cannot be the source of UpdateSurface.
        ext->lockedSurface->UnlockRect();
        if (written)
            CopyBack(raster, ext);
        ext->lockedSurface->Release();
        ext->lockedSurface = nullptr;
        ClearLockFlags(raster);
        if (written && raster->type == rwRASTERTYPECAMERATEXTURE && buildsMips)
            RebuildMipLevels(raster, ext);
        return 1;
    default:
        RwErrorRaise(RwPluginIdEngineCore, RwErrRasterUnlock, nullptr);
        return 0;
    }
}

// No device call is made: the caller gets the driver's own record, which begins with the 256
// entries. A raster without a palette yields a null pointer and still returns 1.
RwBool RwD3D9RasterLockPalette(void* result, void* rasterArgument, int32_t mode) {
    auto* raster = static_cast<RwRaster*>(rasterArgument);
    if (raster->type != rwRASTERTYPENORMAL && raster->type != rwRASTERTYPETEXTURE &&
        raster->type != rwRASTERTYPECAMERATEXTURE) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrRasterLock, nullptr);
        return 0;
    }
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    raster->palette = reinterpret_cast<uint8_t*>(ext->palette);
    raster->lockFlags |= rwRASTERPALETTELOCKED;
    if (mode & rwRASTERLOCKWRITE)
        raster->lockFlags |= rwRASTERPALETTELOCKEDWRITE;
    *static_cast<uint8_t**>(result) = raster->palette;
    return 1;
}

RwBool RwD3D9RasterUnlockPalette(void*, void* rasterArgument, int32_t) {
    auto* raster = static_cast<RwRaster*>(rasterArgument);
    if (raster->type != rwRASTERTYPENORMAL && raster->type != rwRASTERTYPETEXTURE &&
        raster->type != rwRASTERTYPECAMERATEXTURE) {
        RwErrorRaise(RwPluginIdEngineCore, RwErrRasterUnlock, nullptr);
        return 0;
    }
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    IDirect3DDevice9* device = RwD3D9GetDevice();
    // The device learns of new colours only here, and only after a write lock.
    if ((raster->lockFlags & rwRASTERPALETTELOCKEDWRITE) && ext->palette && device)
        device->SetPaletteEntries(ext->palette->number, ext->palette->entries);
    raster->lockFlags &= uint8_t(~(rwRASTERPALETTELOCKED | rwRASTERPALETTELOCKEDWRITE));
    raster->palette = nullptr;
    return 1;
}
