// Rasters whose device objects or palettes do not survive a device reset:
// the list of them, and their release before and re-creation after Reset.

#include "render/core/d3d9/RwD3D9DriverState.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"
#include "render/core/d3d9/RwD3D9RasterInternal.h"
#include "render/core/d3d9/RwD3D9Steps.h"
#include "platform/devices/d3d9/D3D9.h"
#include "platform/os/win32/Window.h"

#include <algorithm>
#include <list>

using namespace D3D9;

namespace {

// Walks one shared list twice around a device Reset: the first pass drops default-pool objects,
// the second builds them again by raster type. What the first pass leaves in the ext steers the
// second: a nulled texture is made anew, while a kept default depth surface or swap chain pointer
// selects its own path. The driver state must therefore hold the old default depth surface during
// the release, and the new surface and present parameters during the restore. The list holds bare
// pointers, so a raster must be removed before it is freed. A failure does not stop the restore;
// it only turns the final answer to 0.
std::list<RwRaster*> g_videoRasters;  // newest first

void ReleaseTexture(RwD3D9RasterExt* ext) {
    if (ext->texture) {
        ext->texture->Release();
        ext->texture = nullptr;
    }
}

// Release and restore both ask this, so they agree on which textures are dropped and remade.
bool DynamicTexture(const RwRaster* raster) {
    return raster->type == rwRASTERTYPETEXTURE && (raster->privateFlags & RwD3D9RasterDynamic);
}

// Direct3D reads 0 levels as the full mip chain down to 1 by 1; 1 means the top level alone.
UINT Levels(const RwRaster* raster) {
    return (RwRasterGetFormat(raster) & rwRASTERFORMATMIPMAP) ? 0 : 1;
}

DWORD AutoMipUsage(const RwD3D9RasterExt* ext) {
    return (ext->automipmap & 0x0F) ? DWORD(D3DUSAGE_AUTOGENMIPMAP) : DWORD(0);
}

// Reads ext->d3dFormat, so a caller that wants another format sets it first. On failure
// ext->texture is null, never a stale pointer. Cube faces are square, so the height is not used
// for them.
HRESULT MakeTexture(RwRaster* raster, RwD3D9RasterExt* ext, DWORD usage, UINT levels) {
    IDirect3DDevice9* device = RwD3D9State().device;
    if (ext->cube & 0x0F) {
        IDirect3DCubeTexture9* cube = nullptr;
        const HRESULT result = device->CreateCubeTexture(UINT(raster->width), levels, usage, ext->d3dFormat,
                                                         D3DPOOL_DEFAULT, &cube, nullptr);
        ext->texture = SUCCEEDED(result) ? cube : nullptr;
        return result;
    }
    IDirect3DTexture9* texture = nullptr;
    const HRESULT result = device->CreateTexture(UINT(raster->width), UINT(raster->height), levels, usage,
                                                 ext->d3dFormat, D3DPOOL_DEFAULT, &texture, nullptr);
    ext->texture = SUCCEEDED(result) ? texture : nullptr;
    return result;
}

// A texture lives on when it is managed; depth and dynamic ones are in the default pool.
bool RestoreTexture(RwRaster* raster, RwD3D9RasterExt* ext) {
    bool restored = true;
    // A dynamic palettised texture needs both its palette and its texture back.
    if (ext->palette && (RwRasterGetFormat(raster) & (rwRASTERFORMATPAL8 | rwRASTERFORMATPAL4)))
        restored = SUCCEEDED(RwD3D9State().device->SetPaletteEntries(ext->palette->number, ext->palette->entries));
    // A texture still set here was left alone by the release, so only the palette's result counts.
    if (ext->texture)
        return restored;
    // The creation stands left of && so that it runs even when the palette could not be set.
    if (RwD3D9IsDepthFormat(ext->d3dFormat))
        return SUCCEEDED(MakeTexture(raster, ext, D3DUSAGE_DEPTHSTENCIL, 1)) && restored;
    if (DynamicTexture(raster)) {
        // Contents are lost with the device: the texture comes back cleared.
        return SUCCEEDED(MakeTexture(raster, ext, AutoMipUsage(ext) | D3DUSAGE_DYNAMIC, Levels(raster))) && restored;
    }
    return restored;
}

// Takes the first format the check accepts, stencil formats first. The last resort of each branch,
// D16 or D24X8, is returned without a check, so the caller's creation call is what reports
// failure.
D3DFORMAT DepthSurfaceFormat() {
    const RwD3D9DriverState& driver = RwD3D9State();
    if (driver.zBufferDepth == 16)
        return RwD3D9CheckDepthSurfaceFormat(D3DFMT_D15S1) ? D3DFMT_D15S1 : D3DFMT_D16;
    for (D3DFORMAT format : {D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D32}) {
        if (RwD3D9CheckDepthSurfaceFormat(format))
            return format;
    }
    return D3DFMT_D24X8;
}

bool RestoreZRaster(RwRaster* raster, RwD3D9RasterExt* ext) {
    RwD3D9DriverState& driver = RwD3D9State();
    // The release nulls a raster's own depth surface but keeps the default one, so a texture still
    // set means the default surface. The pointer is copied without AddRef, which is why the
    // release must not Release it.
    if (ext->texture) {
        // The shared default surface: the device renewed it at the window's size.
        RECT client{0, 0, 0, 0};
        if (driver.window)
            Win32::GetWindowRect(driver.window, client);
        raster->width = client.right - client.left;
        raster->height = client.bottom - client.top;
        ext->texture = driver.defaultDepthStencil;
        ext->d3dFormat = driver.present.AutoDepthStencilFormat;
        return true;
    }
    ext->d3dFormat = DepthSurfaceFormat();
    IDirect3DSurface9* surface = nullptr;
    // Sides are raised to at least 1, as a surface cannot have a zero side. Multisampling follows
    // the present parameters because a depth surface must match the render target it is used with.
    const HRESULT result = driver.device->CreateDepthStencilSurface(
        UINT(std::max(raster->width, 1)), UINT(std::max(raster->height, 1)), ext->d3dFormat,
        driver.present.MultiSampleType, driver.present.MultiSampleQuality, 0, &surface, nullptr);
    ext->texture = SUCCEEDED(result) ? surface : nullptr;
    return SUCCEEDED(result);
}

// Keeps depth, format, d3dFormat and alpha in step. The high four bits of the raster's format stay
// and the low ones come from the code's second byte: format 0x85 with code 0x0600 gives 0x86.
void TakeFormatRow(RwRaster* raster, RwD3D9RasterExt* ext, D3DFORMAT format) {
    const RwD3D9FormatInfo info = RwD3D9FormatInfoOf(format);
    raster->depth = info.depth;
    raster->format = uint8_t((raster->format & 0xF0) | (info.code >> 8));
    ext->d3dFormat = format;
    ext->alpha = info.alpha;
}

bool RestoreCamera(RwRaster* raster, RwD3D9RasterExt* ext) {
    RwD3D9DriverState& driver = RwD3D9State();
    // The release leaves this pointer set though the chain is gone. Here it is only a mark that
    // the camera had its own chain, and is never dereferenced before being replaced.
    if (ext->swapChain) {
        D3DPRESENT_PARAMETERS parameters = driver.present;
        parameters.hDeviceWindow = ext->window;
        RECT client{0, 0, 0, 0};
        if (ext->window)
            Win32::GetWindowRect(ext->window, client);
        // For a windowed chain, 0 lets Direct3D take the client size; 1 is used for an empty side.
        // A client of 800 by 0 gives 0 and 1.
        parameters.BackBufferWidth = client.right - client.left == 0 ? 1 : 0;
        parameters.BackBufferHeight = client.bottom - client.top == 0 ? 1 : 0;
        parameters.EnableAutoDepthStencil = 0;
        ext->swapChain = nullptr;
        if (driver.device->CreateAdditionalSwapChain(&parameters, &ext->swapChain) != D3D_OK) {
            ext->swapChain = nullptr;
            ext->texture = nullptr;
            return false;
        }
        IDirect3DSurface9* surface = nullptr;
        ext->swapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface);
        // GetBackBuffer adds a reference. It is given back at once, so the chain alone keeps the
        // surface alive and one Release of the chain suffices before the next Reset.
        if (surface)
            surface->Release();
        ext->texture = surface;
        ext->d3dFormat = parameters.BackBufferFormat;
        return true;
    }
    const uint32_t backWidth = driver.present.BackBufferWidth;
    const uint32_t backHeight = driver.present.BackBufferHeight;
    // Scales by new back buffer over driver.mode, so a partial-width raster keeps its share: 640
    // of a 1280 mode becomes 640 * 1920 / 1280 = 960. If driver.mode already held the new size,
    // the ratio would be 1 and nothing would change.
    if (driver.mode.width != 0 && uint32_t(raster->width) != backWidth)
        raster->width = int32_t(uint32_t(raster->width) * backWidth / driver.mode.width);
    if (driver.mode.height != 0 && uint32_t(raster->height) != backHeight)
        raster->height = int32_t(uint32_t(raster->height) * backHeight / driver.mode.height);
    TakeFormatRow(raster, ext, driver.present.BackBufferFormat);
    return true;
}

bool RestoreCameraTexture(RwRaster* raster, RwD3D9RasterExt* ext) {
    if (ext->texture)
        return true;
    const HRESULT result = MakeTexture(raster, ext, D3DUSAGE_RENDERTARGET | AutoMipUsage(ext), Levels(raster));
    if (SUCCEEDED(result))
        return true;
    // Running out of memory is reported without trying another format, and d3dFormat stays as it
    // was for a later attempt.
    if (result == D3DERR_OUTOFVIDEOMEMORY)
        return false;
    const D3DFORMAT backBuffer = RwD3D9State().present.BackBufferFormat;
    // Set before the second attempt because MakeTexture takes the format from the ext.
    ext->d3dFormat = backBuffer;
    const bool made = SUCCEEDED(MakeTexture(raster, ext, AutoMipUsage(ext), Levels(raster)));
    // Done even if the attempt failed, since d3dFormat has already changed and the raster's other
    // format fields must match it.
    TakeFormatRow(raster, ext, backBuffer);
    return made;
}

}  // namespace

void RwD3D9VideoRasterListOpen() {
    g_videoRasters.clear();
}

void RwD3D9VideoRasterListClose() {
    g_videoRasters.clear();
    RwD3D9PalettesClose();
}

// Does not look for duplicates, and the removal erases only the first match, so add a raster once.
void RwD3D9VideoRasterAdd(RwRaster* raster) {
    if (raster)
        g_videoRasters.push_front(raster);
}

void RwD3D9VideoRasterRemove(RwRaster* raster) {
    auto it = std::find(g_videoRasters.begin(), g_videoRasters.end(), raster);
    if (it != g_videoRasters.end())
        g_videoRasters.erase(it);
}

void RwD3D9VideoRastersRelease() {
    const RwD3D9DriverState& driver = RwD3D9State();
    for (RwRaster* raster : g_videoRasters) {
        if (raster->parent != raster)
            continue;
        RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
        switch (raster->type) {
        case rwRASTERTYPENORMAL:
        case rwRASTERTYPETEXTURE:
            if (RwD3D9IsDepthFormat(ext->d3dFormat) || DynamicTexture(raster))
                ReleaseTexture(ext);
            break;
        case rwRASTERTYPEZBUFFER:
            // The default depth surface belongs to the driver state; only a surface made for this
            // raster is released here.
            if (ext->texture && ext->texture != driver.defaultDepthStencil)
                ReleaseTexture(ext);
            break;
        case rwRASTERTYPECAMERA:
            // The pointer is deliberately not nulled: RestoreCamera needs it to know that a chain
            // must be rebuilt.
            if (ext->swapChain)
                ext->swapChain->Release();
            break;
        case rwRASTERTYPECAMERATEXTURE:
            ReleaseTexture(ext);
            break;
        default:
            break;
        }
    }
}

RwBool RwD3D9VideoRastersRestore() {
    bool restored = true;
    for (RwRaster* raster : g_videoRasters) {
        if (raster->parent != raster)
            continue;
        RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
        switch (raster->type) {
        case rwRASTERTYPENORMAL:
        case rwRASTERTYPETEXTURE:
            // The call comes before && restored in each case, so an earlier failure does not skip
            // the remaining rasters.
            restored = RestoreTexture(raster, ext) && restored;
            break;
        case rwRASTERTYPEZBUFFER:
            restored = RestoreZRaster(raster, ext) && restored;
            break;
        case rwRASTERTYPECAMERA:
            restored = RestoreCamera(raster, ext) && restored;
            break;
        case rwRASTERTYPECAMERATEXTURE:
            restored = RestoreCameraTexture(raster, ext) && restored;
            break;
        default:
            break;
        }
    }
    return restored ? 1 : 0;
}

uint32_t RwD3D9VideoRasterCount() {
    return uint32_t(g_videoRasters.size());
}
