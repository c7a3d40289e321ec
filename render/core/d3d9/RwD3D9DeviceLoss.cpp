/*
 * Brings a lost device back and presents finished frames. RwD3D9BeginScene tests the device before
 * opening a scene, and RwD3D9RasterShowRaster closes the scene, presents and may reset the device
 * itself. Each Reset comes after RwD3D9ReleaseVideoMemory, and RwD3D9RestoreVideoMemory follows
 * when it worked. The presentation parameters and the inScene flag in the shared driver state link
 * these steps.
 */
#include "render/core/d3d9/RwD3D9DriverState.h"

#include "core/Log.h"
#include "render/core/RwFreeList.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Steps.h"

using namespace D3D9;

namespace {

// Release, Reset and, when it worked, restore; the Reset's answer.
HRESULT ResetDevice(RwD3D9DriverState& driver) {
    RwD3D9ReleaseVideoMemory();
    const HRESULT result = driver.device->Reset(&driver.present);
    // After a failed Reset the resources stay released; RwD3D9TestAndResetDevice tries again once
    // the device answers D3DERR_DEVICENOTRESET.
    if (result == D3D_OK)
        RwD3D9RestoreVideoMemory();
    return result;
}

// A windowed Reset refused as invalid: the desktop format may have changed.
void FollowDesktopFormat(RwD3D9DriverState& driver) {
    D3DDISPLAYMODE desktop;
    if (driver.direct3D->GetAdapterDisplayMode(driver.adapter, &desktop) != D3D_OK)
        return;
    driver.mode.format = desktop.Format;
    driver.mode.depth = RwD3D9FormatDepth(desktop.Format);
    driver.present.BackBufferFormat = desktop.Format;
}

}  // namespace

// Reset fails while resources in the default pool are alive or bound, so bindings go first and the
// resources after them. The object caches are invalidated because RwD3D9UnbindDevice bypasses
// them.
bool RwD3D9ReleaseVideoMemory() {
    RwD3D9DriverState& driver = RwD3D9State();
    RwD3D9ObjectCachesInvalidate();
    RwD3D9TransformCachesReset();
    RwD3D9UnbindDevice();
    RwD3D9RenderTargetsToDefault();
    RwD3D9Im2DReleaseResources();
    RwD3D9Im3DReleaseResources();
    RwD3D9DynamicVertexBuffersRelease();
    RwD3D9VideoRastersRelease();
    RwFreeListPurgeAllFreeLists();
    if (driver.releaseCallBack)
        driver.releaseCallBack();
    return true;
}

bool RwD3D9RestoreVideoMemory() {
    RwD3D9DriverState& driver = RwD3D9State();
    // Reset replaced the back buffer and depth surface, so the old pointers are renewed before
    // anything else uses them.
    RwD3D9TakeDefaultSurfaces();
    // The steps run in this order and stop at the first failure. The comma expression lets a
    // function without a result take part as true.
    const bool restored = RwD3D9VideoRastersRestore() && RwD3D9DynamicVertexBuffersRestore() &&
                          (RwD3D9RestoreDefaultStates(), true) && RwD3D9LightsRestore() &&
                          RwD3D9Im2DRestoreResources() && RwD3D9Im3DRestoreResources();
    if (!restored)
        QN::Log("Direct3D 9 driver: restoring video memory after a reset failed\n");
    // Runs even when a step above failed.
    if (driver.restoreCallBack)
        driver.restoreCallBack();
    return restored;
}

bool RwD3D9TestAndResetDevice() {
    RwD3D9DriverState& driver = RwD3D9State();
    if (!driver.device)
        return false;
    HRESULT result = driver.device->TestCooperativeLevel();
    // D3DERR_DEVICELOST means that the device cannot be reset yet; it skips this block and the
    // function answers false.
    if (result == D3DERR_DEVICENOTRESET) {
        RwD3D9ReleaseVideoMemory();
        result = driver.device->Reset(&driver.present);
        // The second Reset needs no second release, because nothing has been restored since the
        // first.
        if (result == D3DERR_INVALIDCALL && driver.present.Windowed) {
            FollowDesktopFormat(driver);
            result = driver.device->Reset(&driver.present);
        }
        if (result == D3D_OK)
            RwD3D9RestoreVideoMemory();
    }
    return SUCCEEDED(result);
}

bool RwD3D9BeginScene() {
    RwD3D9DriverState& driver = RwD3D9State();
    if (!RwD3D9TestAndResetDevice()) {
        // A scene does not survive the loss, so the flag is cleared and the next successful call
        // begins a new one.
        driver.inScene = false;
        return false;
    }
    if (!driver.inScene && driver.device->BeginScene() == D3D_OK)
        driver.inScene = true;
    return driver.inScene;
}

RwBool RwD3D9RasterShowRaster(void* raster, void*, int32_t flags) {
    RwD3D9DriverState& driver = RwD3D9State();
    if (!driver.device)
        return 0;
    // Present must be called outside a scene.
    if (driver.inScene) {
        driver.device->EndScene();
        driver.inScene = false;
    }
    UINT& interval = driver.present.PresentationInterval;
    const bool retrace = (flags & 1) != 0;
    // The interval is a presentation parameter, so changing it takes a Reset. Comparing first
    // limits that cost to real changes; an interval other than these two is left as it is.
    if ((retrace && interval == D3DPRESENT_INTERVAL_IMMEDIATE) || (!retrace && interval == D3DPRESENT_INTERVAL_ONE)) {
        interval = retrace ? D3DPRESENT_INTERVAL_ONE : D3DPRESENT_INTERVAL_IMMEDIATE;
        ResetDevice(driver);
    }
    IDirect3DSwapChain9* swapChain = RwD3D9RasterSwapChain(static_cast<RwRaster*>(raster));
    HRESULT result = swapChain ? swapChain->Present(nullptr, nullptr, nullptr, nullptr, 0)
                       : driver.device->Present(nullptr, nullptr, nullptr, nullptr);
    // If the device can already be reset, this happens at once and the Reset's result becomes the
    // answer. The lost frame is not presented again.
    if (result == D3DERR_DEVICELOST && driver.device->TestCooperativeLevel() == D3DERR_DEVICENOTRESET)
        result = ResetDevice(driver);
    RwD3D9DynamicVertexBuffersNextFrame();
    return SUCCEEDED(result) ? 1 : 0;
}
