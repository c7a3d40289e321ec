/*
 * Gives rasters their Direct3D 9 storage and takes it away again. Creation resets the driver's
 * extension on the raster, settles the pixel format against what the device accepts, and then
 * makes the object that the raster type needs; a camera raster gets none, as it draws to a back
 * buffer. Palettised textures and default-pool objects are also entered in the driver's video
 * raster list. Palette records and numbers come from a shared pool and number stack that last
 * until RwD3D9PalettesClose. The plugin must be attached first, since the extension is found
 * through its registered offset.
 */
#include "render/core/d3d9/RwD3D9RasterInternal.h"

#include "render/core/RwError.h"
#include "render/core/RwFreeList.h"
#include "render/core/RwMemory.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9DriverState.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Steps.h"
#include "platform/os/win32/Window.h"

#include <cstring>

using namespace D3D9;

namespace {

// Palette records and numbers.
RwFreeList* g_palettePool = nullptr;
// Palette numbers handed back and waiting for reuse: the first g_numberStackTop entries are valid,
// out of g_numberStackSize allocated. g_numberCounter is the next number that has not been given
// out since the last close.
uint16_t* g_numberStack = nullptr;
uint32_t g_numberStackSize = 0;
uint32_t g_numberStackTop = 0;
uint32_t g_numberCounter = 0;

constexpr uint32_t PaletteHint = 0x30411;
constexpr uint32_t NumberStackHint = 0x1030411;
constexpr uint32_t NumberStackStep = 512;

// Sets only the swap chain, because ExtDestruct reads it even when the raster never got through
// creation. CreateRaster fills the other fields, and leaves this one alone.
void* ExtConstruct(void* object, int32_t offset, int32_t) {
    auto* ext = reinterpret_cast<RwD3D9RasterExt*>(static_cast<char*>(object) + offset);
    ext->swapChain = nullptr;
    return object;
}

// Drops the raster's reference to its swap chain. A back buffer stored in the extension's texture
// field is not released here, as the swap chain holds it.
void* ExtDestruct(void* object, int32_t offset, int32_t) {
    auto* ext = reinterpret_cast<RwD3D9RasterExt*>(static_cast<char*>(object) + offset);
    if (ext->swapChain) {
        ext->swapChain->Release();
        ext->swapChain = nullptr;
    }
    return object;
}

void RaiseText(const char* text) {
    RwErrorRaise(RwPluginIdEngineCore, RwErrRaster, "%s", text);
}

void RaiseType() {
    RwErrorRaise(RwPluginIdEngineCore, RwErrRasterType, nullptr);
}

// Creates the pool on first use and returns a record with cleared entries, or null when memory
// runs out. The number is not set here, so the caller has to assign one.
RwD3D9Palette* TakePalette() {
    if (!g_palettePool) {
        g_palettePool = RwFreeListCreate(sizeof(RwD3D9Palette), 64, 4, PaletteHint);
        if (!g_palettePool)
            return nullptr;
    }
    auto* palette = static_cast<RwD3D9Palette*>(RwFreeListAlloc(g_palettePool, PaletteHint));
    if (palette)
        for (PALETTEENTRY& entry : palette->entries)
            entry = PALETTEENTRY{};
    return palette;
}

void GivePaletteBack(RwD3D9RasterExt* ext) {
    if (!ext->palette)
        return;
    // The number is read out of the record, so it has to be returned before the record itself is
    // freed.
    RwD3D9PaletteNumberFree(ext->palette->number);
    // The pool goes with the driver; a raster outliving it just forgets its record.
    if (g_palettePool)
        RwFreeListFree(g_palettePool, ext->palette);
    ext->palette = nullptr;
}

// Measures the driver's window. On failure the rectangle is zeroed, and the two callers below use
// it without looking at the result: any raster with a positive size then counts as larger than the
// window and never as equal to it.
bool ClientSize(RECT* rect) {
    const RwD3D9DriverState& driver = RwD3D9State();
    if (!driver.window || !Win32::GetWindowRect(driver.window, *rect)) {
        *rect = RECT{0, 0, 0, 0};
        return false;
    }
    return true;
}

// True when either dimension of the raster exceeds the window: 800 x 700 does not fit 1024 x 600.
bool ClientSmallerThan(const RwRaster* raster) {
    RECT client;
    ClientSize(&client);
    return client.right - client.left < raster->width || client.bottom - client.top < raster->height;
}

// Decides whether a depth raster can share the device's own depth buffer, so both dimensions must
// match exactly.
bool ClientEquals(const RwRaster* raster) {
    RECT client;
    ClientSize(&client);
    return client.right - client.left == raster->width && client.bottom - client.top == raster->height;
}

// Completes the format for a texture (types 0 and 4); false when refused or an error.
bool CheckTextureFormat(RwRaster* raster, RwD3D9RasterExt* ext, uint32_t& f) {
    const RwD3D9DriverState& driver = RwD3D9State();
    const uint32_t p = f & rwRASTERFORMATPIXELFORMATMASK;
    if (p == 0 && !(f & rwRASTERFORMATPAL8)) {
        // With no format asked for, 32-bit colour is taken only when the display mode is deeper
        // than 16 bits; otherwise the choice is 4444, then 1555.
        if (driver.mode.depth > 16 && RwD3D9CheckTextureFormat(D3DFMT_A8R8G8B8)) {
            f |= rwRASTERFORMAT8888;
            raster->depth = 32;
        } else if (RwD3D9CheckTextureFormat(D3DFMT_A4R4G4B4)) {
            f |= rwRASTERFORMAT4444;
            raster->depth = 16;
        } else {
            f |= rwRASTERFORMAT1555;
            raster->depth = 16;
        }
    } else if (p == 0) {
        if (!RwD3D9CheckTextureFormat(D3DFMT_P8))
            return false;
        // Alpha in palette entries needs a device capability. Without it the default falls back to
        // 888, whereas an explicit request for 8888 is refused further down.
        f |= (driver.caps.TextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE) ? rwRASTERFORMAT8888 : rwRASTERFORMAT888;
        raster->depth = 8;
    } else if (f & rwRASTERFORMATPAL4) {
        RaiseType();
        return false;
    } else if (f & rwRASTERFORMATPAL8) {
        if (!RwD3D9CheckTextureFormat(D3DFMT_P8))
            return false;
        const bool accepted = p == rwRASTERFORMAT888 ||
                              (p == rwRASTERFORMAT8888 &&
                               (driver.caps.TextureCaps & D3DPTEXTURECAPS_ALPHAPALETTE));
        if (!accepted)
            return false;
        raster->depth = 8;
    } else {
        const D3DFORMAT format = RwD3D9DeviceFormatOfCode(p);
        // Depth formats are tested for use as a depth texture, since they are later created with
        // depth-stencil usage rather than as ordinary colour textures.
        const bool passed = RwD3D9IsDepthFormat(format) ? RwD3D9CheckDepthTextureFormat(format)
                                                        : RwD3D9CheckTextureFormat(format);
        if (!passed)
            return false;
        raster->depth = int32_t(RwD3D9DepthOfCode(p));
    }
    const uint32_t autoMip = rwRASTERFORMATMIPMAP | rwRASTERFORMATAUTOMIPMAP;
    // Only the low four bits record that the device makes the mips; the high four are kept. If the
    // device refuses, creation goes on and the raster still gets a full chain of levels, without
    // automatic generation.
    if (!(f & rwRASTERFORMATPAL8) && (f & autoMip) == autoMip &&
        RwD3D9CheckAutoMipFormat(RwD3D9DeviceFormatOfCode(f)))
        ext->automipmap = uint8_t((ext->automipmap & 0xF0) | 1);
    return true;
}

// A depth raster has to agree with the depth the driver was opened with: a 16-bit request while
// zBufferDepth is 32 raises an error. With no format asked for, the driver's depth picks one.
bool CheckZBufferFormat(RwRaster* raster, uint32_t& f) {
    const uint32_t zDepth = RwD3D9State().zBufferDepth;
    const uint32_t p = f & rwRASTERFORMATPIXELFORMATMASK;
    if (p == 0) {
        if (zDepth == 16) {
            f = rwRASTERFORMATDEPTH16;
            raster->depth = 16;
        } else if (zDepth == 32) {
            f = rwRASTERFORMATDEPTH32;
            raster->depth = 32;
        }
        return true;
    }
    if (p == rwRASTERFORMATDEPTH16 && zDepth == 16) {
        raster->depth = 16;
        return true;
    }
    if (p == rwRASTERFORMATDEPTH32 && zDepth == 32) {
        raster->depth = 32;
        return true;
    }
    RaiseType();
    return false;
}

// A camera raster takes the back buffer's format. The comparison covers the whole flag word and
// not just the pixel code, so an explicit format combined with a palette or mipmap flag is
// rejected as well.
bool CheckCameraFormat(RwRaster* raster, uint32_t& f) {
    const RwD3D9DriverState& driver = RwD3D9State();
    const uint32_t backBufferCode = RwD3D9FormatInfoOf(driver.present.BackBufferFormat).code;
    if ((f & rwRASTERFORMATPIXELFORMATMASK) == 0) {
        f = backBufferCode;
    } else if (f != backBufferCode) {
        RaiseType();
        return false;
    }
    raster->depth = int32_t(driver.mode.depth);
    return true;
}

// Works like the check for plain textures, but asks whether the device can render to the format,
// and raises an error where the plain check refuses silently.
bool CheckCameraTextureFormat(RwRaster* raster, RwD3D9RasterExt* ext, uint32_t& f) {
    const uint32_t p = f & rwRASTERFORMATPIXELFORMATMASK;
    if (p == 0) {
        if (RwD3D9State().mode.depth == 16 || !RwD3D9CheckRenderTargetFormat(D3DFMT_X8R8G8B8)) {
            f |= rwRASTERFORMAT565;
            raster->depth = 16;
        } else {
            f |= rwRASTERFORMAT888;
            raster->depth = 32;
        }
    } else {
        if (!RwD3D9CheckRenderTargetFormat(RwD3D9DeviceFormatOfCode(p))) {
            RaiseType();
            return false;
        }
        raster->depth = int32_t(RwD3D9DepthOfCode(p));
    }
    const uint32_t autoMip = rwRASTERFORMATMIPMAP | rwRASTERFORMATAUTOMIPMAP;
    if ((f & autoMip) == autoMip && RwD3D9CheckAutoMipRenderTargetFormat(RwD3D9DeviceFormatOfCode(f)))
        ext->automipmap = uint8_t((ext->automipmap & 0xF0) | 1);
    return true;
}

// Narrows the creation flags to the format bits, lets the check for the raster type complete them,
// and stores the result.
bool CheckFormat(RwRaster* raster, RwD3D9RasterExt* ext, uint32_t flags) {
    uint32_t f = flags & 0xFF00;
    bool ok = false;
    switch (flags & rwRASTERTYPEMASK) {
    case rwRASTERTYPENORMAL:
    case rwRASTERTYPETEXTURE:
        ok = CheckTextureFormat(raster, ext, f);
        break;
    case rwRASTERTYPEZBUFFER:
        ok = CheckZBufferFormat(raster, f);
        break;
    case rwRASTERTYPECAMERA:
        ok = CheckCameraFormat(raster, f);
        break;
    case rwRASTERTYPECAMERATEXTURE:
        ok = CheckCameraTextureFormat(raster, ext, f);
        break;
    default:
        RaiseType();
        return false;
    }
    // The format bits sit in the second byte of the flags, so 0x0600 is stored as 0x06. This
    // happens even after a refusal, when the raster is not usable anyway.
    raster->format = uint8_t(f >> 8);
    return ok;
}

// Direct3D reads a level count of 0 as the full chain down to 1 x 1, so a mipmapped raster asks
// for 0 and any other for one level.
uint32_t Levels(const RwRaster* raster) {
    return (RwRasterGetFormat(raster) & rwRASTERFORMATMIPMAP) ? 0 : 1;
}

DWORD AutoMipUsage(const RwD3D9RasterExt* ext) {
    return (ext->automipmap & 0x0F) ? DWORD(D3DUSAGE_AUTOGENMIPMAP) : 0;
}

HRESULT MakeTexture(RwRaster* raster, RwD3D9RasterExt* ext, DWORD usage, D3DPOOL pool, UINT levels) {
    IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!device)
        return D3DERR_INVALIDCALL;
    if (ext->cube & 0x0F) {
        IDirect3DCubeTexture9* cube = nullptr;
        const HRESULT result = device->CreateCubeTexture(UINT(raster->width), levels, usage, ext->d3dFormat,
                                                         pool, &cube, nullptr);
        ext->texture = cube;
        return result;
    }
    IDirect3DTexture9* texture = nullptr;
    const HRESULT result = device->CreateTexture(UINT(raster->width), UINT(raster->height), levels, usage,
                                                 ext->d3dFormat, pool, &texture, nullptr);
    ext->texture = texture;
    return result;
}

// Makes the storage of a plain texture. Ordinary ones go to the managed pool, where Direct3D keeps
// a system-memory copy; depth and dynamic textures must use the default pool, whose contents do
// not survive a device reset.
bool CreateTexture(RwRaster* raster, RwD3D9RasterExt* ext) {
    const uint32_t flags = uint32_t(RwRasterGetFormat(raster)) | raster->type;
    const uint32_t code = flags & rwRASTERFORMATPIXELFORMATMASK;
    const bool palettised = flags & (rwRASTERFORMATPAL8 | rwRASTERFORMATPAL4);
    if (palettised) {
        if (code != rwRASTERFORMAT888 && code != rwRASTERFORMAT8888) {
            RaiseText("Palletized texture can only be rwRASTERFORMAT888 or rwRASTERFORMAT8888.");
            return false;
        }
        ext->palette = TakePalette();
        if (ext->palette)
            ext->palette->number = RwD3D9PaletteNumberAlloc();
        ext->d3dFormat = D3DFMT_P8;
    } else {
        ext->d3dFormat = RwD3D9DeviceFormatOfCode(code);
    }
    ext->alpha = RwD3D9AlphaOfCode(code);
    // Changes the raster's own size, so this must come before the texture is made. A caller that
    // needs the real size has to read it back from the raster.
    RwD3D9ClampTextureSize(&raster->width, &raster->height, flags);
    DWORD usage = AutoMipUsage(ext);
    D3DPOOL pool = D3DPOOL_MANAGED;
    const bool depthFormat = RwD3D9IsDepthFormat(ext->d3dFormat) && !(ext->cube & 0x0F);
    const bool dynamic = raster->privateFlags & RwD3D9RasterDynamic;
    if (depthFormat) {
        usage = D3DUSAGE_DEPTHSTENCIL;
        pool = D3DPOOL_DEFAULT;
        if (FAILED(MakeTexture(raster, ext, usage, pool, 1))) {
            ext->texture = nullptr;
            RaiseText("Failed to create texture.");
            return false;
        }
        // Depth textures are in the default pool, so they are listed as soon as they exist.
        RwD3D9VideoRasterAdd(raster);
        return true;
    }
    if (dynamic) {
        usage |= D3DUSAGE_DYNAMIC;
        pool = D3DPOOL_DEFAULT;
    }
    if (FAILED(MakeTexture(raster, ext, usage, pool, Levels(raster)))) {
        ext->texture = nullptr;
        // The palette was taken before the texture was made, so a failure has to return both its
        // record and its number.
        GivePaletteBack(ext);
        RaiseText("Failed to create texture.");
        return false;
    }
    // A palettised texture is listed even when it lives in the managed pool; a plain managed one
    // is not.
    if (ext->palette || dynamic)
        RwD3D9VideoRasterAdd(raster);
    return true;
}

// Makes a texture that a camera can render into. If the device refuses the format as a render
// target, a second attempt makes an ordinary texture in the back buffer's format; running out of
// video memory skips that attempt and fails at once.
bool CreateCameraTexture(RwRaster* raster, RwD3D9RasterExt* ext) {
    const uint32_t flags = uint32_t(RwRasterGetFormat(raster)) | raster->type;
    if (flags & (rwRASTERFORMATPAL8 | rwRASTERFORMATPAL4)) {
        RaiseText("rwRASTERTYPECAMERATEXTURE can not be palletized.");
        return false;
    }
    const uint32_t code = flags & rwRASTERFORMATPIXELFORMATMASK;
    ext->d3dFormat = RwD3D9DeviceFormatOfCode(code);
    ext->alpha = RwD3D9AlphaOfCode(code);
    RwD3D9ClampTextureSize(&raster->width, &raster->height, flags);
    IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!device) {
        RaiseText("Failed to create raster.");
        return false;
    }
    // Pushes managed textures out of video memory first, to make room for an allocation in the
    // default pool.
    device->EvictManagedResources();
    const HRESULT result = MakeTexture(raster, ext, D3DUSAGE_RENDERTARGET | AutoMipUsage(ext), D3DPOOL_DEFAULT,
                                        Levels(raster));
    if (SUCCEEDED(result))
        return true;
    ext->texture = nullptr;
    if (result == D3DERR_OUTOFVIDEOMEMORY) {
        RaiseText("Out of video memory. Failed to create raster.");
        return false;
    }
    // Not a render target in its own format: a plain texture of the back buffer's.
    const RwD3D9DriverState& driver = RwD3D9State();
    ext->d3dFormat = driver.present.BackBufferFormat;
    if (FAILED(MakeTexture(raster, ext, AutoMipUsage(ext), D3DPOOL_DEFAULT, Levels(raster)))) {
        ext->texture = nullptr;
        RaiseText("Failed to create raster.");
        return false;
    }
    const RwD3D9FormatInfo info = RwD3D9FormatInfoOf(ext->d3dFormat);
    // The raster must now describe the back buffer's format: the low four bits take the new pixel
    // code, while the high four keep the palette and mipmap flags.
    raster->format = uint8_t((raster->format & 0xF0) | (info.code >> 8));
    raster->depth = int32_t(driver.mode.depth);
    ext->alpha = info.alpha;
    return true;
}

// Picks the first depth format the device accepts, preferring those with stencil bits, and then
// either shares the device's depth buffer or makes a surface.
bool CreateZBuffer(RwRaster* raster, RwD3D9RasterExt* ext) {
    const RwD3D9DriverState& driver = RwD3D9State();
    if (driver.zBufferDepth == 16) {
        ext->d3dFormat = RwD3D9CheckDepthSurfaceFormat(D3DFMT_D15S1) ? D3DFMT_D15S1 : D3DFMT_D16;
    } else if (driver.zBufferDepth == 32) {
        if (RwD3D9CheckDepthSurfaceFormat(D3DFMT_D24S8))
            ext->d3dFormat = D3DFMT_D24S8;
        else if (RwD3D9CheckDepthSurfaceFormat(D3DFMT_D24X4S4))
            ext->d3dFormat = D3DFMT_D24X4S4;
        else if (RwD3D9CheckDepthSurfaceFormat(D3DFMT_D32))
            ext->d3dFormat = D3DFMT_D32;
        else
            ext->d3dFormat = D3DFMT_D24X8;
    }
    ext->alpha = 0;
    if (ClientEquals(raster)) {
        // Shared without taking a reference, which is why RwD3D9RasterDestroy compares against
        // this pointer before it releases anything.
        ext->texture = driver.defaultDepthStencil;
        return true;
    }
    IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!device) {
        RaiseText("Failed to create raster.");
        return false;
    }
    device->EvictManagedResources();
    IDirect3DSurface9* surface = nullptr;
    // Direct3D needs a depth surface to match the multisampling of the render target it is used
    // with, hence the values from the present parameters.
    const HRESULT result = device->CreateDepthStencilSurface(
        UINT(raster->width), UINT(raster->height), ext->d3dFormat, driver.present.MultiSampleType,
        driver.present.MultiSampleQuality, 0, &surface, nullptr);
    if (FAILED(result)) {
        RaiseText(result == D3DERR_OUTOFVIDEOMEMORY ? "Out of video memory. Failed to create raster."
                                                    : "Failed to create raster.");
        return false;
    }
    ext->texture = surface;
    return true;
}

// Makes no device object; it only describes the back buffer. rwRASTERDONTALLOCATE lifts the limit
// to the window's size, which RwD3D9CameraRastersForSwapChain relies on for a window of its own.
bool CreateCamera(RwRaster* raster, RwD3D9RasterExt* ext) {
    if (!(raster->privateFlags & rwRASTERDONTALLOCATE) && ClientSmallerThan(raster)) {
        RaiseText("Camera raster is too big.");
        return false;
    }
    const RwD3D9DriverState& driver = RwD3D9State();
    const D3DFORMAT backBuffer = driver.present.BackBufferFormat;
    switch (backBuffer) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2R10G10B10:
        raster->depth = 32;
        break;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        raster->depth = 16;
        break;
    default:
        raster->depth = 0;
        break;
    }
    raster->stride = 0;
    raster->pixels = nullptr;
    // Replaces the whole byte, so other private flags passed at creation are gone from here on.
    raster->privateFlags = rwRASTERDONTALLOCATE;
    raster->originalWidth = raster->width;
    raster->originalHeight = raster->height;
    ext->d3dFormat = backBuffer;
    RwD3D9VideoRasterAdd(raster);
    return true;
}

// Leaves the pointer in place, so it must be the last use of the extension's texture.
void ReleaseObject(RwD3D9RasterExt* ext) {
    if (ext->texture)
        ext->texture->Release();
}

}  // namespace

// Registers the extension, keeps its offset and fills the format table that the format checks look
// codes up in. A negative offset means that registration failed.
RwBool RwD3D9RasterPluginAttach() {
    const int32_t offset = RwRasterRegisterPlugin(sizeof(RwD3D9RasterExt), RwD3D9RasterPluginId, ExtConstruct,
                                                  ExtDestruct, nullptr);
    if (offset < 0)
        return 0;
    RwD3D9RasterExtOffset = offset;
    RwD3D9FillFormatTable();
    return 1;
}

// A range test on the D3DFORMAT numbers 70 to 80, which hold D16_LOCKABLE, D32, D15S1, D24S8,
// D24X8, D24X4S4 and D16. The floating-point depth formats come after 80 and do not count.
bool RwD3D9IsDepthFormat(D3DFORMAT format) {
    return format >= D3DFMT_D16_LOCKABLE && format <= D3DFMT_D16;
}

namespace {

// Resets the extension, settles the format and then allocates by type. The reset must come first,
// because the format check may set the automatic-mip state and failure paths rely on null
// pointers.
RwBool CreateRaster(RwRaster* raster, int32_t flagsArgument) {
    const uint32_t flags = uint32_t(flagsArgument);
    // The registration of this engine's raster plugins, which RwEngineTerm forgets.
    const int32_t offset = RwRasterGetPluginOffset(RwD3D9RasterPluginId);
    if (offset < 0)
        return 0;
    RwD3D9RasterExtOffset = offset;
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    raster->pixels = nullptr;
    raster->palette = nullptr;
    raster->type = uint8_t(flags & rwRASTERTYPEMASK);
    // The low three bits of the flags are left out; the kept bits include the driver's dynamic and
    // owned-texture flags.
    raster->privateFlags = uint8_t(flags & 0xF8);
    ext->texture = nullptr;
    ext->palette = nullptr;
    ext->alpha = 0;
    ext->cube = 0;
    ext->automipmap = 0;
    ext->lockedMipLevel = 255;
    ext->lockedSurface = nullptr;
    ext->lockedPitch = 0;
    ext->lockedBits = nullptr;
    ext->d3dFormat = D3DFMT_UNKNOWN;
    if (!CheckFormat(raster, ext, flags))
        return 0;
    // A raster without area is valid but gets no storage. Marking it rwRASTERDONTALLOCATE keeps
    // destruction from looking for an object to release.
    if (raster->width == 0 || raster->height == 0) {
        raster->privateFlags = rwRASTERDONTALLOCATE;
        raster->stride = 0;
        if (raster->depth == 0)
            raster->depth = 16;
        // Destruction takes every camera raster out of the list, so an empty one is entered too.
        if (raster->type == rwRASTERTYPECAMERA)
            RwD3D9VideoRasterAdd(raster);
        return 1;
    }
    const bool noStorage = raster->privateFlags & rwRASTERDONTALLOCATE;
    switch (raster->type) {
    case rwRASTERTYPENORMAL:
    case rwRASTERTYPETEXTURE:
        return noStorage || CreateTexture(raster, ext);
    case rwRASTERTYPEZBUFFER:
        if (noStorage)
            return 1;
        if (!CreateZBuffer(raster, ext))
            return 0;
        RwD3D9VideoRasterAdd(raster);
        return 1;
    case rwRASTERTYPECAMERA:
        return CreateCamera(raster, ext);
    case rwRASTERTYPECAMERATEXTURE:
        if (noStorage)
            return 1;
        if (!CreateCameraTexture(raster, ext))
            return 0;
        RwD3D9VideoRasterAdd(raster);
        return 1;
    default:
        return 1;
    }
}

}  // namespace

// Gives other driver code a record from the same pool, still without a number.
RwD3D9Palette* RwD3D9PaletteTake() {
    return TakePalette();
}

RwBool RwD3D9RasterCreate(void*, void* rasterArgument, int32_t flags) {
    auto* raster = static_cast<RwRaster*>(rasterArgument);
    if (!CreateRaster(raster, flags))
        return 0;
    // The size as made, which a lock of a lower level saves here again.
    raster->originalWidth = raster->width;
    raster->originalHeight = raster->height;
    return 1;
}

// Undoes creation by raster type. Rasters that own no storage return early, and the rest leave the
// video raster list before their object is released.
RwBool RwD3D9RasterDestroy(void*, void* rasterArgument, int32_t) {
    auto* raster = static_cast<RwRaster*>(rasterArgument);
    // Unbinds the raster from the eight texture stages, so that the state cache does not keep a
    // pointer to a raster about to go.
    for (uint32_t stage = 0; stage < 8; ++stage)
        if (RwD3D9GetRaster(stage) == raster)
            RwD3D9SetRaster(nullptr, stage);
    // A sub-raster shares its parent's storage, so nothing is released here; only a camera
    // sub-raster has a list entry to remove.
    if (raster->parent != raster) {
        if (raster->type == rwRASTERTYPECAMERA)
            RwD3D9VideoRasterRemove(raster);
        return 1;
    }
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
    const bool noStorage = raster->privateFlags & rwRASTERDONTALLOCATE;
    switch (raster->type) {
    case rwRASTERTYPENORMAL:
    case rwRASTERTYPETEXTURE:
        if (noStorage) {
            // A texture placed in the raster from outside is released only when the flag says the
            // raster owns it.
            if (raster->type == rwRASTERTYPETEXTURE && (raster->privateFlags & RwD3D9RasterOwnedTexture))
                ReleaseObject(ext);
            return 1;
        }
        if (ext->palette) {
            RwD3D9VideoRasterRemove(raster);
            GivePaletteBack(ext);
        } else if (RwD3D9IsDepthFormat(ext->d3dFormat) ||
                   (raster->type == rwRASTERTYPETEXTURE && (raster->privateFlags & RwD3D9RasterDynamic))) {
            RwD3D9VideoRasterRemove(raster);
        }
        ReleaseObject(ext);
        return 1;
    case rwRASTERTYPECAMERATEXTURE:
        if (noStorage)
            return 1;
        RwD3D9VideoRasterRemove(raster);
        ReleaseObject(ext);
        return 1;
    case rwRASTERTYPEZBUFFER:
        if (noStorage)
            return 1;
        RwD3D9VideoRasterRemove(raster);
        if (ext->texture && ext->texture != RwD3D9State().defaultDepthStencil)
            ext->texture->Release();
        return 1;
    case rwRASTERTYPECAMERA:
        // The back buffer is not released: a swap chain held by the raster is let go later, by
        // ExtDestruct.
        RwD3D9VideoRasterRemove(raster);
        return 1;
    default:
        RaiseType();
        return 0;
    }
}

RwBool RwD3D9TextureSetRaster(void* texture, void* raster, int32_t) {
    *static_cast<RwRaster**>(texture) = static_cast<RwRaster*>(raster);
    return 1;
}

// Sub-rasters are answered for by their top-level raster, which holds the device object. Types
// that are not textures count as one level, and their object must not be cast to a texture since
// it may be a surface.
RwBool RwD3D9RasterGetNumLevels(void* count, void* rasterArgument, int32_t) {
    RwRaster* raster = RwRasterGetTopLevel(static_cast<RwRaster*>(rasterArgument));
    int32_t levels = 1;
    if (raster->type == rwRASTERTYPENORMAL || raster->type == rwRASTERTYPETEXTURE ||
        raster->type == rwRASTERTYPECAMERATEXTURE) {
        RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
        if (ext->texture) {
            levels = int32_t(static_cast<IDirect3DBaseTexture9*>(ext->texture)->GetLevelCount());
        } else {
            // With no texture made yet, the full chain is counted by halving the larger side: 256
            // x 64 gives 9 levels, 256 down to 1. A raster without area gives 0.
            uint32_t larger = uint32_t(raster->width > raster->height ? raster->width : raster->height);
            levels = 0;
            while (larger) {
                ++levels;
                larger >>= 1;
            }
        }
    }
    *static_cast<int32_t*>(count) = levels;
    return 1;
}

// Answers 0 for a texture without a raster as well as for a format without alpha.
uint8_t RwD3D9TextureHasAlpha(RwTexture* texture) {
    RwRaster* raster = RwD3D9TextureRaster(texture);
    return raster ? RwD3D9RasterGetExt(raster)->alpha : 0;
}

uint8_t RwD3D9RasterIsCubeMap(RwRaster* raster) {
    return RwD3D9RasterGetExt(raster)->cube & 0x0F;
}

// Hands out the most recently returned number first and counts up only when none is waiting: after
// 0, 1 and 2 are taken and 1 comes back, the next call gives 1 and the one after it 3.
uint32_t RwD3D9PaletteNumberAlloc() {
    if (g_numberStackTop > 0)
        return g_numberStack[--g_numberStackTop];
    return g_numberCounter++;
}

// Grows the stack by 512 entries when it is full. If memory runs out the number is simply not
// reused, and the counter goes on supplying new ones.
void RwD3D9PaletteNumberFree(uint32_t number) {
    if (g_numberStackTop == g_numberStackSize) {
        const uint32_t size = g_numberStackSize + NumberStackStep;
        // The first block is a plain allocation, so the reallocation bit is taken out of its
        // memory hint.
        void* grown = g_numberStack ? RwRealloc(g_numberStack, size * sizeof(uint16_t), NumberStackHint)
                                    : RwMalloc(size * sizeof(uint16_t), NumberStackHint & ~RwHintReallocation);
        if (!grown)
            return;
        g_numberStack = static_cast<uint16_t*>(grown);
        g_numberStackSize = size;
    }
    g_numberStack[g_numberStackTop++] = uint16_t(number);
}

// Every pointer and count goes back to its starting value, so a driver opened again begins with an
// empty stack and number 0.
void RwD3D9PalettesClose() {
    if (g_palettePool) {
        RwFreeListDestroy(g_palettePool);
        g_palettePool = nullptr;
    }
    if (g_numberStack)
        RwFree(g_numberStack);
    g_numberStack = nullptr;
    g_numberStackSize = 0;
    g_numberStackTop = 0;
    g_numberCounter = 0;
}
