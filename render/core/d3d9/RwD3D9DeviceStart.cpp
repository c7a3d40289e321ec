/*
 * Creates the Direct3D 9 device from the chosen adapter and mode, and takes it down again.
 * RwD3D9StartDevice builds the presentation parameters, reads and corrects the capabilities,
 * creates the device, and then sets up the caches, rasters and buffer pools that depend on it. The
 * parameters stay in the shared driver state, where later Resets use them again. RwD3D9StopDevice
 * unbinds and frees what belongs to the device before releasing the device itself.
 */
#include "render/core/d3d9/RwD3D9DriverState.h"

#include "core/Log.h"
#include "render/core/d3d9/RwD3D9FinishStart.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Steps.h"
#include "platform/os/win32/Window.h"

#include <cstring>

using namespace D3D9;

namespace {

struct DepthFormat {
    D3DFORMAT format;
    bool stencil;
};

// In order of preference: the first format that fits wins, so those with stencil bits come before
// those without.
constexpr DepthFormat Depth32[] = {
    {D3DFMT_D24S8, true}, {D3DFMT_D24X4S4, true}, {D3DFMT_D32, false}, {D3DFMT_D24X8, false}};

// Both answers are needed: the adapter must offer the format for depth-stencil surfaces, and it
// must work together with the chosen back-buffer format.
bool DepthFormatFits(const RwD3D9DriverState& driver, D3DFORMAT adapterFormat, D3DFORMAT format) {
    const D3DPRESENT_PARAMETERS& present = driver.present;
    return driver.direct3D->CheckDeviceFormat(driver.adapter, driver.deviceType, adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                              D3DRTYPE_SURFACE, format) == D3D_OK &&
           driver.direct3D->CheckDepthStencilMatch(driver.adapter, driver.deviceType, adapterFormat,
                                                   present.BackBufferFormat, format) == D3D_OK;
}

// The wanted z-buffer depth starts from the depth of the back buffer, so BackBufferFormat has to
// be final before this call.
void ChooseDepthStencil(RwD3D9DriverState& driver, D3DFORMAT adapterFormat) {
    D3DPRESENT_PARAMETERS& present = driver.present;
    present.EnableAutoDepthStencil = 1;
    driver.zBufferDepth = RwD3D9FormatDepth(present.BackBufferFormat);
    driver.stencil = false;
    if (driver.zBufferDepth == 32) {
        for (const DepthFormat& depth : Depth32) {
            if (DepthFormatFits(driver, adapterFormat, depth.format)) {
                present.AutoDepthStencilFormat = depth.format;
                driver.stencil = depth.stencil;
                return;
            }
        }
        // No 32-bit format fitted. Setting 16 here leads into the next block, which must therefore
        // come after this one.
        driver.zBufferDepth = 16;
    }
    if (driver.zBufferDepth == 16) {
        // D3DFMT_D15S1 gives up one depth bit for a stencil bit. D3DFMT_D16 is the fallback and is
        // taken without a test.
        if (DepthFormatFits(driver, adapterFormat, D3DFMT_D15S1)) {
            present.AutoDepthStencilFormat = D3DFMT_D15S1;
            driver.stencil = true;
        } else {
            present.AutoDepthStencilFormat = D3DFMT_D16;
        }
    }
}

// A window size of 0 lets the device take the client size; an empty window asks for 1.
UINT WindowedEdge(int32_t from, int32_t to) {
    // Edges 100 and 900 give 0, edges 100 and 100 give 1.
    return to - from == 0 ? 1 : 0;
}

}  // namespace

void RwD3D9BuildPresentParameters(D3DFORMAT desktopFormat, const RECT* windowRect) {
    RwD3D9DriverState& driver = RwD3D9State();
    D3DPRESENT_PARAMETERS& present = driver.present;
    // Clearing first removes values from an earlier start. In a window without a rectangle, the
    // width and height stay 0.
    present = D3DPRESENT_PARAMETERS{};
    present.BackBufferCount = 1;
    present.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    D3DFORMAT adapterFormat;
    if (driver.fullScreen) {
        present.Windowed = 0;
        // Takes the lower of the two rates: a mode at 85 with a cap of 60 runs at 60. A cap of 0
        // gives 0, the adapter's default rate.
        present.FullScreen_RefreshRateInHz = driver.mode.refreshRate < driver.refreshRateCap
                                                 ? driver.mode.refreshRate
                                                 : driver.refreshRateCap;
        present.BackBufferWidth = driver.mode.width;
        present.BackBufferHeight = driver.mode.height;
        present.SwapEffect = D3DSWAPEFFECT_FLIP;
        adapterFormat = driver.mode.format;
    } else {
        present.Windowed = 1;
        if (windowRect) {
            present.BackBufferWidth = WindowedEdge(windowRect->left, windowRect->right);
            present.BackBufferHeight = WindowedEdge(windowRect->top, windowRect->bottom);
        }
        // D3DSWAPEFFECT_COPY permits just one back buffer, which matches BackBufferCount above.
        present.SwapEffect = D3DSWAPEFFECT_COPY;
        adapterFormat = desktopFormat;
    }
    present.BackBufferFormat = adapterFormat;
    // Prefers a back buffer with alpha where the adapter allows it. adapterFormat stays
    // D3DFMT_X8R8G8B8, because the display format itself has no alpha and the depth checks need
    // the real one.
    if (present.BackBufferFormat == D3DFMT_X8R8G8B8 &&
        driver.direct3D->CheckDeviceType(driver.adapter, driver.deviceType, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8,
                                         present.Windowed) == D3D_OK)
        present.BackBufferFormat = D3DFMT_A8R8G8B8;
    driver.zBufferDepth = 0;
    driver.stencil = false;
    ChooseDepthStencil(driver, adapterFormat);
    present.MultiSampleType = D3DMULTISAMPLE_NONE;
    present.MultiSampleQuality = 0;
    present.Flags = 0;
    present.hDeviceWindow = driver.window;
}

namespace {

bool g_forceFixedFunction = false;

// Known driver faults and the analysis adapter.
void CorrectCaps(RwD3D9DriverState& driver, const D3DADAPTER_IDENTIFIER9& identifier) {
    if (identifier.VendorId == 0x1002 && identifier.DeviceId == 0x5157)
        driver.caps.DevCaps2 &= ~DWORD(D3DDEVCAPS2_STREAMOFFSET);
    // The low 16 bits of the driver version are its build number: a low part of 0x000B1588 gives
    // 0x1588, or 5512. That lies within 4000 to 5999, so for this vendor a limit of 256 constants
    // would be cut to 96.
    const DWORD build = identifier.DriverVersion.LowPart & 0xFFFF;
    if (identifier.VendorId == 0x10DE && build >= 4000 && build <= 5999 && driver.caps.MaxVertexShaderConst > 96)
        driver.caps.MaxVertexShaderConst = 96;
    static constexpr char AnalysisAdapter[] = "NVIDIA NVPerfHUD";
    // sizeof counts the terminating zero, so the whole description has to match and not just its
    // beginning. The reference device type set here is the one that CreateDevice then uses.
    if (std::memcmp(identifier.Description, AnalysisAdapter, sizeof(AnalysisAdapter)) == 0)
        driver.deviceType = D3DDEVTYPE_REF;
    // ForceFFP: the engine's parts (effects, skinning, material effects,
    // terrain, ornamental items, render options) choose their routes from
    // these caps, so a device without shaders keeps all of them on the
    // fixed-function path, as on a card without shaders.
    if (g_forceFixedFunction) {
        driver.caps.VertexShaderVersion = 0;
        driver.caps.PixelShaderVersion = 0;
        driver.caps.MaxVertexShaderConst = 0;
    }
}

// A pure device is asked for only together with hardware transform and lighting. It does not
// answer many state queries, so code must not count on reading state back. Forced fixed function
// leaves DevCaps alone and so does not change this choice.
DWORD BehaviourFlags(const D3DCAPS9& caps) {
    if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
        return (caps.DevCaps & D3DDEVCAPS_PUREDEVICE) ? D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE
                                                      : D3DCREATE_HARDWARE_VERTEXPROCESSING;
    }
    return D3DCREATE_SOFTWARE_VERTEXPROCESSING;
}

// Keeps the device's surfaces without holding their references.
void TakeDefaultSurfaces(RwD3D9DriverState& driver) {
    // Cleared first, so a failed query leaves null. The references are dropped at once because
    // holding them would make Reset fail; the device keeps the surfaces alive itself. The pointers
    // are good until the next Reset.
    driver.defaultRenderTarget = nullptr;
    driver.defaultDepthStencil = nullptr;
    if (driver.device->GetRenderTarget(0, &driver.defaultRenderTarget) == D3D_OK)
        driver.defaultRenderTarget->Release();
    if (driver.device->GetDepthStencilSurface(&driver.defaultDepthStencil) == D3D_OK)
        driver.defaultDepthStencil->Release();
}

// Calls the device directly for indices, streams and shaders, so the object caches know nothing of
// it. Bound objects would otherwise stay referenced by the device.
void UnbindDevice(IDirect3DDevice9* device) {
    RwD3D9UnbindTextures();
    device->SetIndices(nullptr);
    for (UINT stream = 0; stream < 4; ++stream)
        device->SetStreamSource(stream, nullptr, 0, 0);
    device->SetPixelShader(nullptr);
    device->SetVertexDeclaration(nullptr);
    device->SetVertexShader(nullptr);
}

}  // namespace

void RwD3D9TakeDefaultSurfaces() {
    TakeDefaultSurfaces(RwD3D9State());
}

void RwD3D9UnbindDevice() {
    if (IDirect3DDevice9* device = RwD3D9State().device)
        UnbindDevice(device);
}

void RwD3D9SetForceFixedFunction(bool force) {
    g_forceFixedFunction = force;
}

bool RwD3D9GetForceFixedFunction() {
    return g_forceFixedFunction;
}

bool RwD3D9StartDevice() {
    RwD3D9DriverState& driver = RwD3D9State();
    D3DDISPLAYMODE desktop;
    if (driver.direct3D->GetAdapterDisplayMode(driver.adapter, &desktop) != D3D_OK) {
        QN::Log("Direct3D 9 driver: no display mode for adapter %u\n", driver.adapter);
        return false;
    }
    RECT windowRect;
    const bool sized = driver.window && Win32::GetWindowRect(driver.window, windowRect);
    RwD3D9BuildPresentParameters(desktop.Format, sized ? &windowRect : nullptr);
    D3DADAPTER_IDENTIFIER9 identifier;
    if (driver.direct3D->GetDeviceCaps(driver.adapter, driver.deviceType, &driver.caps) != D3D_OK ||
        driver.direct3D->GetAdapterIdentifier(driver.adapter, 0, &identifier) != D3D_OK) {
        QN::Log("Direct3D 9 driver: adapter %u answers no capabilities\n", driver.adapter);
        return false;
    }
    // Must come before BehaviourFlags and CreateDevice, which depend on the corrected values.
    CorrectCaps(driver, identifier);
    const DWORD flags = BehaviourFlags(driver.caps);
    if (driver.direct3D->CreateDevice(driver.adapter, driver.deviceType, driver.window, flags, &driver.present,
                                      &driver.device) != D3D_OK) {
        // A refresh rate the display refuses is one cause of failure, so the second attempt asks
        // for the default rate with the other settings kept.
        driver.present.FullScreen_RefreshRateInHz = 0;
        if (driver.direct3D->CreateDevice(driver.adapter, driver.deviceType, driver.window, flags, &driver.present,
                                          &driver.device) != D3D_OK) {
            QN::Log("Direct3D 9 driver: device creation failed twice\n");
            driver.device = nullptr;
            return false;
        }
    }
    RECT client;
    // From here the mode's size follows the window: edges 100 and 900 give a width of 800. Without
    // a window, or if the query fails, the earlier size stays.
    if (driver.window && Win32::GetWindowRect(driver.window, client)) {
        driver.mode.width = uint32_t(client.right - client.left);
        driver.mode.height = uint32_t(client.bottom - client.top);
    }
    // Has to precede RwD3D9ObjectCachesReset, which copies these surfaces into the caches as what
    // the device now holds.
    TakeDefaultSurfaces(driver);
    driver.inScene = false;
    RwD3D9ObjectCachesReset();
    RwD3D9TransformCachesReset();
    RwD3D9VideoRasterListOpen();
    RwD3D9Im2DOpen();
    RwD3D9InitStateCaches();
    RwD3D9BufferPoolsOpen();
    return true;
}

void RwD3D9StopDevice() {
    RwD3D9DriverState& driver = RwD3D9State();
    driver.started = false;
    driver.modes.clear();
    driver.modes.shrink_to_fit();
    // Marks the emptied mode list as not built, so it does not pass for a finished list without
    // modes.
    driver.modesBuilt = false;
    RwD3D9RestoreFloatingPoint();
    RwD3D9TransformCachesFree();
    // The steps above also run when no device was created; those below need one.
    if (!driver.device)
        return;
    // Unbinding first makes the device let go of its objects. They are then released before the
    // device, since Direct3D 9 resources hold references to the device that made them.
    UnbindDevice(driver.device);
    RwD3D9VertexDeclarationsRelease();
    RwD3D9VideoRasterListClose();
    RwD3D9BufferPoolsClose();
    RwD3D9Im2DClose();
    driver.device->Release();
    driver.device = nullptr;
    // No references were held, so clearing the pointers is enough.
    driver.defaultRenderTarget = nullptr;
    driver.defaultDepthStencil = nullptr;
    driver.inScene = false;
}
