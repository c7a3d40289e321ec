/*
 * Answers the engine's numbered system requests for the Direct3D 9 driver from one global record,
 * and fills the engine's device block and standard-function table. RwD3D9System handles some
 * requests itself and passes the rest to OpenRequest, but only while a Direct3D object exists.
 * Opening creates that object and picks an adapter; adapter and video mode can be changed until
 * the device has started, and closing drops the object and the mode list. The getters near the end
 * read the same record, which RwD3D9State hands out by reference.
 */
#include "render/core/d3d9/RwD3D9DriverState.h"

#include "core/Log.h"
#include "render/core/RwEngine.h"
#include "render/core/d3d9/RwD3D9Camera.h"
#include "render/core/d3d9/RwD3D9FinishStart.h"
#include "render/core/d3d9/RwD3D9Im2D.h"
#include "render/core/d3d9/RwD3D9ImageConvert.h"
#include "render/core/d3d9/RwD3D9Instancing.h"
#include "render/core/d3d9/RwD3D9NativeTexture.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "platform/os/win32/Window.h"

#include <algorithm>
#include <cstring>

using namespace D3D9;

namespace {

RwD3D9DriverState g_driver;
// Read by Open alone, so a function set through RwD3D9SetDirect3DCreate takes effect at the next
// open.
RwD3D9Direct3DCreateFunction g_direct3DCreate = Direct3DCreate9;

// Copies the four bytes instead of assigning through a cast pointer, so the untyped output needs
// no particular alignment. It must not be null.
void WriteWord(void* out, uint32_t value) {
    std::memcpy(out, &value, sizeof(value));
}

void ReleaseDirect3D() {
    if (g_driver.direct3D) {
        g_driver.direct3D->Release();
        g_driver.direct3D = nullptr;
    }
}

// Reads the adapter's desktop mode into the current display mode.
void ReadDesktopMode() {
    D3DDISPLAYMODE desktop;
    // When the adapter gives no answer, the mode recorded before stays in place.
    if (g_driver.direct3D->GetAdapterDisplayMode(g_driver.adapter, &desktop) != D3D_OK)
        return;
    g_driver.mode = {desktop.Width, desktop.Height, desktop.RefreshRate, desktop.Format,
                     RwD3D9FormatDepth(desktop.Format)};
}

RwBool Open(const RwEngineOpenParams* params) {
    // Overwriting the pointer would lose the reference held on the first object, so a second open
    // is refused until Close has run.
    if (g_driver.direct3D) {
        QN::Log("Direct3D 9 driver: already open\n");
        return 0;
    }
    // Without parameters the window is null, and Focus then leaves the window alone.
    g_driver.window = params ? static_cast<HWND>(params->window) : nullptr;
    g_driver.direct3D = g_direct3DCreate(D3D_SDK_VERSION);
    if (!g_driver.direct3D) {
        QN::Log("Direct3D 9 driver: no Direct3D object\n");
        return 0;
    }
    g_driver.deviceType = D3DDEVTYPE_HAL;
    const UINT adapters = g_driver.direct3D->GetAdapterCount();
    bool found = false;
    // Takes the first adapter that reports hardware capabilities and keeps them in g_driver.caps.
    // If adapter 0 fails and adapter 1 answers, g_driver.adapter becomes 1 and the loop ends
    // there.
    for (UINT adapter = 0; adapter < adapters && !found; ++adapter) {
        if (g_driver.direct3D->GetDeviceCaps(adapter, g_driver.deviceType, &g_driver.caps) == D3D_OK) {
            g_driver.adapter = adapter;
            found = true;
        }
    }
    if (!found) {
        QN::Log("Direct3D 9 driver: no adapter answers its capabilities\n");
        ReleaseDirect3D();
        return 0;
    }
    // ReadDesktopMode queries g_driver.adapter, so these reads have to follow the search above.
    g_driver.listedModeCount = RwD3D9CountListedModes();
    ReadDesktopMode();
    g_driver.fullScreen = false;
    g_driver.modeIndex = 0;
    return 1;
}

RwBool Close() {
    // The cap was fitted to this adapter's modes; the next open starts without one.
    g_driver.refreshRateCap = 0xFFFFFFFF;
    // With modesBuilt false, the next EnsureModes builds a new list instead of answering from this
    // adapter's modes.
    g_driver.modes.clear();
    g_driver.modes.shrink_to_fit();
    g_driver.modesBuilt = false;
    ReleaseDirect3D();
    return 1;
}

RwBool DeviceBlock(RwDevice* device, RwMemoryFunctions* memory) {
    if (!device)
        return 0;
    *device = RwDevice{};
    device->gammaCorrection = 1.0f;
    device->system = RwD3D9System;
    device->zBufferNear = 0.0f;
    device->zBufferFar = 1.0f;
    device->setRenderState = RwD3D9RenderStateSet;
    device->getRenderState = RwD3D9RenderStateGet;
    device->im2DRenderLine = RwD3D9Im2DRenderLine;
    device->im2DRenderTriangle = RwD3D9Im2DRenderTriangle;
    device->im2DRenderPrimitive = RwD3D9Im2DRenderPrimitive;
    device->im2DRenderIndexedPrimitive = RwD3D9Im2DRenderIndexedPrimitive;
    // The pointer is kept, not a copy of the table, so the table must stay alive for as long as
    // the driver may use it.
    g_driver.engineMemory = memory;
    return 1;
}

// The mode list is built on first demand by the count and info requests, so an open alone does not
// pay for it.
void EnsureModes() {
    if (!g_driver.modesBuilt)
        RwD3D9BuildVideoModes();
}

RwBool VideoModeInfo(RwVideoMode* info, int32_t index) {
    EnsureModes();
    if (!info || index < 0 || size_t(index) >= g_driver.modes.size())
        return 0;
    const RwD3D9VideoModeRecord& record = g_driver.modes[size_t(index)];
    info->width = int32_t(record.width);
    info->height = int32_t(record.height);
    info->depth = int32_t(RwD3D9FormatDepth(record.format));
    info->flags = int32_t(record.flags);
    info->refreshRate = int32_t(record.refreshRate);
    // A2R10G10B10 shares the answer of A8R8G8B8, and a format outside this list is reported as 0
    // while the call still succeeds.
    switch (record.format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A2R10G10B10: info->format = 0x500; break;
    case D3DFMT_X8R8G8B8: info->format = 0x600; break;
    case D3DFMT_R5G6B5: info->format = 0x200; break;
    case D3DFMT_X1R5G5B5: info->format = 0xA00; break;
    case D3DFMT_A1R5G5B5: info->format = 0x100; break;
    default: info->format = 0; break;
    }
    return 1;
}

// Does not build the list itself: while the list is empty, every index is out of range and
// refused. A started device also refuses, so the mode cannot change under it.
RwBool SetVideoMode(int32_t index) {
    if (g_driver.started || index < 0 || size_t(index) >= g_driver.modes.size())
        return 0;
    RwD3D9SelectVideoMode(index);
    return 1;
}

// Fails while there is no device. In full screen the window is restored when focus comes and
// hidden when it goes; in windowed mode nothing happens and the answer is still 1.
RwBool Focus(bool gained) {
    if (!g_driver.device)
        return 0;
    if (g_driver.fullScreen && g_driver.window) {
        constexpr int Restore = 9;
        constexpr int Hide = 0;
        Win32::ShowWindow(g_driver.window, gained ? Restore : Hide);
    }
    return 1;
}

RwBool AdapterDescription(RwSubSystemInfo* info, int32_t index) {
    D3DADAPTER_IDENTIFIER9 identifier;
    // The sign is tested before the cast, which would turn -1 into a huge adapter number. An index
    // past the last adapter is left to GetAdapterIdentifier to refuse.
    if (!info || index < 0 || g_driver.direct3D->GetAdapterIdentifier(UINT(index), 0, &identifier) != D3D_OK)
        return 0;
    // The name is cut to the record's 80 bytes.
    identifier.Description[sizeof(info->name) - 1] = '\0';
    // Either way the terminator written above ends the name: at index 79 it is the last byte the
    // plain copy takes.
    if (g_rwEngineInstance && g_rwEngineInstance->stringFunctions.copy)
        g_rwEngineInstance->stringFunctions.copy(info->name, identifier.Description);
    else
        std::memcpy(info->name, identifier.Description, sizeof(info->name));
    return 1;
}

RwBool SelectAdapter(int32_t index) {
    // Refused once started, because the running device belongs to the adapter chosen before.
    if (g_driver.started || index < 0 || UINT(index) >= g_driver.direct3D->GetAdapterCount())
        return 0;
    g_driver.adapter = UINT(index);
    // The mode data describes one adapter, so it is renewed after g_driver.adapter has changed.
    // Mode indexes obtained for the previous adapter no longer apply.
    g_driver.listedModeCount = RwD3D9CountListedModes();
    ReadDesktopMode();
    RwD3D9BuildVideoModes();
    return 1;
}

// Requests that need the Direct3D object.
RwBool OpenRequest(int32_t request, void* out, int32_t number) {
    // RwD3D9System has already tested g_driver.direct3D, which is why the helpers called from here
    // use it without a check.
    switch (request) {
    case RwRequestStart:
        // An existing device is not replaced. A successful start sets g_driver.started, which
        // locks SetVideoMode and SelectAdapter.
        if (g_driver.device)
            return 0;
        g_driver.started = RwD3D9StartDevice();
        return g_driver.started ? 1 : 0;
    case RwRequestVideoModeCount:
        EnsureModes();
        WriteWord(out, uint32_t(g_driver.modes.size()));
        return 1;
    case RwRequestVideoModeInfo:
        return VideoModeInfo(static_cast<RwVideoMode*>(out), number);
    case RwRequestSetVideoMode:
        return SetVideoMode(number);
    case RwRequestSubSystemCount:
        WriteWord(out, g_driver.direct3D->GetAdapterCount());
        return 1;
    case RwRequestSubSystemInfo:
        return AdapterDescription(static_cast<RwSubSystemInfo*>(out), number);
    case RwRequestSetSubSystem:
        return SelectAdapter(number);
    case RwRequestLargestTexture:
        // The larger of the two limits is answered: 4096 by 2048 gives 4096.
        WriteWord(out, std::max(g_driver.caps.MaxTextureWidth, g_driver.caps.MaxTextureHeight));
        return 1;
    default:
        return 0;
    }
}

}  // namespace

RwD3D9DriverState& RwD3D9State() {
    return g_driver;
}

// The request decides what `out`, `inOut` and `number` mean, and the casts rely on the caller
// passing the matching type. The answer is 0 for a request that is refused or unknown.
RwBool RwD3D9System(int32_t request, void* out, void* inOut, int32_t number) {
    switch (request) {
    case RwRequestOpen:
        return Open(static_cast<const RwEngineOpenParams*>(inOut));
    case RwRequestClose:
        return Close();
    case RwRequestStop:
        RwD3D9StopDevice();
        RwD3D9ReleaseDynamicGeometry();
        return 1;
    case RwRequestDeviceBlock:
        return DeviceBlock(static_cast<RwDevice*>(out), static_cast<RwMemoryFunctions*>(inOut));
    case RwRequestFocus:
        return Focus(number != 0);
    case RwRequestCurrentVideoMode:
        WriteWord(out, uint32_t(g_driver.modeIndex));
        return 1;
    case RwRequestStandardFunctions:
        RwD3D9GetStandardFunctions(static_cast<RwStandardFunc*>(out), number);
        return 1;
    case RwRequestTextureMemory:
        // Free texture memory is asked of the device itself, so this fails before a start, unlike
        // the neighbouring requests answered from the record.
        if (!g_driver.device)
            return 0;
        WriteWord(out, g_driver.device->GetAvailableTextureMem());
        return 1;
    case RwRequestCurrentSubSystem:
        WriteWord(out, g_driver.adapter);
        return 1;
    case RwRequestFinishStart:
        return RwD3D9FinishStart();
    // Writes two bytes, not the four of WriteWord; anything beyond them in the caller's variable
    // keeps its value.
    case 22: {
        const uint16_t answer = 2;
        std::memcpy(out, &answer, sizeof(answer));
        return 1;
    }
    default:
        return g_driver.direct3D ? OpenRequest(request, out, number) : 0;
    }
}

// Stands in for functions the driver does not provide, so calling such a slot fails instead of
// jumping through an unset pointer.
RwBool RwD3D9NotSupported(void*, void*, int32_t) {
    return 0;
}

void RwD3D9GetStandardFunctions(RwStandardFunc* table, int32_t count) {
    // The whole table is filled first and real functions are laid over it, so this loop must stay
    // in front. A count of 0 writes nothing here.
    for (int32_t i = 0; i < count; ++i)
        table[i] = RwD3D9NotSupported;
    if (count > RwSlotRasterShow)
        table[RwSlotRasterShow] = RwD3D9RasterShowRaster;
    RwD3D9RasterStandardFunctions(table, count);
    // One comparison guards three writes, which holds as long as the tested slot has the highest
    // number of its group. A shorter table goes without the whole group.
    if (count > RwSlotRasterFormatForImage) {
        table[RwSlotImageFromRaster] = RwD3D9ImageGetFromRaster;
        table[RwSlotRasterFromImage] = RwD3D9RasterSetFromImage;
        table[RwSlotRasterFormatForImage] = RwD3D9ImageFindRasterFormat;
    }
    if (count > RwSlotCameraClear) {
        table[RwSlotCameraBeginUpdate] = RwD3D9CameraBeginUpdate;
        table[RwSlotCameraEndUpdate] = RwD3D9CameraEndUpdate;
        table[RwSlotCameraClear] = RwD3D9CameraClear;
    }
    if (count > RwSlotNativeTextureWrite) {
        table[RwSlotNativeTextureSize] = RwD3D9NativeTextureGetSize;
        table[RwSlotNativeTextureRead] = RwD3D9NativeTextureRead;
        table[RwSlotNativeTextureWrite] = RwD3D9NativeTextureWrite;
    }
}

// Null brings back the system's Direct3DCreate9.
void RwD3D9SetDirect3DCreate(RwD3D9Direct3DCreateFunction create) {
    g_direct3DCreate = create ? create : Direct3DCreate9;
}

void RwD3D9SetDeviceReleaseCallBack(RwD3D9DeviceCallBack callback) {
    g_driver.releaseCallBack = callback;
}

RwD3D9DeviceCallBack RwD3D9GetDeviceReleaseCallBack() {
    return g_driver.releaseCallBack;
}

void RwD3D9SetDeviceRestoreCallBack(RwD3D9DeviceCallBack callback) {
    g_driver.restoreCallBack = callback;
}

RwD3D9DeviceCallBack RwD3D9GetDeviceRestoreCallBack() {
    return g_driver.restoreCallBack;
}

// Points into the driver record, so the contents change when a later open queries an adapter.
const D3DCAPS9* RwD3D9GetCaps() {
    return &g_driver.caps;
}

IDirect3DDevice9* RwD3D9GetDevice() {
    return g_driver.device;
}

// Hands out the record's pointer without adding a reference; a caller that keeps the surface must
// add its own. The device and depth-stencil getters do the same.
IDirect3DSurface9* RwD3D9GetDefaultRenderTarget() {
    return g_driver.defaultRenderTarget;
}

IDirect3DSurface9* RwD3D9GetDefaultDepthStencil() {
    return g_driver.defaultDepthStencil;
}

D3DFORMAT RwD3D9GetBackBufferFormat() {
    return g_driver.present.BackBufferFormat;
}

uint32_t RwD3D9GetZBufferDepth() {
    return g_driver.zBufferDepth;
}

bool RwD3D9HasStencilBuffer() {
    return g_driver.stencil;
}

// Counts the bits a pixel occupies, unused ones included: X8R8G8B8 gives 32 and X1R5G5B5 gives 16.
// Formats not listed give 0.
uint32_t RwD3D9FormatDepth(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A2R10G10B10: return 32;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: return 16;
    default: return 0;
    }
}
