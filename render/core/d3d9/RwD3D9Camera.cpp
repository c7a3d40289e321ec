/*
 * Points the Direct3D 9 device at a camera's target, sets its view and projection, and clears it.
 * Beginning an update first brings the back buffer or swap chain to its window's size, then sets
 * the transforms, picks the render and depth targets and opens the scene. Ending it copies the
 * picture into a camera texture that could not be drawn to directly. A clear picks its own targets
 * by similar rules, so it does not rely on an update being open. One shared state record carries
 * the current camera, its matrices and the pending copy from begin to end, so updates must not be
 * nested.
 */
#include "render/core/d3d9/RwD3D9Camera.h"

#include "platform/devices/d3dx9/D3DX9.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFPU.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9DriverState.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"
#include "render/core/d3d9/RwD3D9Steps.h"
#include "render/core/d3d9/RwD3D9Transforms.h"

using namespace D3D9;

namespace {

// StretchRect may filter when the device can filter its copies at all.
constexpr DWORD StretchFilterBits = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT;

// State of the update in progress. The two matrix pointers are borrowed: their targets must stay
// alive for as long as they are set here.
struct CameraState {
    RwCamera* current = nullptr;
    // Set by begin update when the camera texture is no render target, and cleared by end update
    // after the copy.
    bool copyPending = false;
    D3DMATRIX view;
    D3DMATRIX projection = [] {
        D3DMATRIX identity;
        for (int i = 0; i < 4; ++i)
            identity.m[i][i] = 1.0f;
        return identity;
    }();
    const D3DMATRIX* preMultiplier = nullptr;
    const D3DMATRIX* viewProjection = nullptr;
    DWORD stencilClear = 0;
};

CameraState g_camera;

// An inverted rectangle counts as empty too, so callers can divide or size buffers by the result
// without meeting a negative extent.
bool Empty(const RECT& rect) {
    return rect.right - rect.left <= 0 || rect.bottom - rect.top <= 0;
}

// The view is the inverse of the camera frame's world matrix, with the x column negated. If the
// inverse has position (2, 3, 4), the last row becomes (-2, 3, 4, 1). A camera without a frame
// gets the identity with the same x flip.
void BuildView(RwCamera* camera) {
    RwMatrix inverse;
    if (RwFrame* frame = RwCameraGetFrame(camera))
        RwMatrixInvert(&inverse, RwFrameGetWorldMatrix(frame));
    else
        RwMatrixSetIdentity(&inverse);
    const RwV3d* rows[4] = {&inverse.right, &inverse.up, &inverse.at, &inverse.pos};
    for (int row = 0; row < 4; ++row) {
        // Camera space and the device's view space differ in the direction of x.
        g_camera.view.m[row][0] = -rows[row]->x;
        g_camera.view.m[row][1] = rows[row]->y;
        g_camera.view.m[row][2] = rows[row]->z;
        g_camera.view.m[row][3] = row == 3 ? 1.0f : 0.0f;
    }
    RwD3D9SetTransformCached(D3DTS_VIEW, &g_camera.view);
}

// Row-vector projection mapping the near plane to depth 0 and the far plane to 1. The two planes
// must differ, because their distance is a divisor.
void BuildProjection(const RwCamera* camera) {
    D3DMATRIX& p = g_camera.projection;
    p.m[0][0] = camera->recipViewWindow.x;
    p.m[1][1] = camera->recipViewWindow.y;
    // The view offset skews the volume about the plane z = 1. With an offset of 0.5 and a
    // reciprocal window of 2, this term is 1 and the translation below is -1: they cancel at z = 1
    // and shift clip x by 2 at z = 3.
    p.m[2][0] = camera->viewOffset.x * p.m[0][0];
    p.m[2][1] = camera->viewOffset.y * p.m[1][1];
    p.m[3][0] = -p.m[2][0];
    p.m[3][1] = -p.m[2][1];
    const float depth = camera->farPlane - camera->nearPlane;
    if (camera->projectionType == RwCameraParallel) {
        p.m[2][2] = 1.0f / depth;
        p.m[2][3] = 0.0f;
        p.m[3][3] = 1.0f;
    } else {
        // With near 1 and far 101 this is 1.01, and the translation below becomes -1.01. Depth is
        // then 0 at z = 1; at z = 101 it is 101, which the divide by w = 101 brings to 1.
        p.m[2][2] = camera->farPlane / depth;
        p.m[2][3] = 1.0f;
        p.m[3][3] = 0.0f;
    }
    p.m[3][2] = -p.m[2][2] * camera->nearPlane;
    // With row vectors the extra matrix acts after the view and before the projection. The product
    // replaces the stored projection, so RwD3D9GetProjectionMatrix returns it as well.
    if (g_camera.preMultiplier) {
        D3DX9::D3DXMATRIX product;
        D3DX9::D3DXMATRIX first;
        D3DX9::D3DXMATRIX second;
        static_cast<D3DMATRIX&>(first) = *g_camera.preMultiplier;
        static_cast<D3DMATRIX&>(second) = p;
        D3DX9::D3DXMatrixMultiply(&product, &first, &second);
        p = product;
    }
    RwD3D9SetTransformCached(D3DTS_PROJECTION, &p);
}

void SetViewport(DWORD x, DWORD y, DWORD width, DWORD height) {
    D3DVIEWPORT9 viewport{x, y, width, height, 0.0f, 1.0f};
    RwD3D9GetDevice()->SetViewport(&viewport);
}

// A sub-raster draws at its offset inside the top-level surface. The viewport also bounds a device
// clear that is given no rectangles, so this limits clears to the raster.
void SetRasterViewport(const RwRaster* raster) {
    SetViewport(DWORD(raster->nOffsetX), DWORD(raster->nOffsetY), DWORD(raster->width), DWORD(raster->height));
}

// The window sized back to the old client size, losing a maximised state.
void SizeWindowBack(RwD3D9DriverState& driver, RECT client) {
    client.right = client.left + int32_t(driver.mode.width);
    client.bottom = client.top + int32_t(driver.mode.height);
    const auto style = uint32_t(Win32::GetWindowLongPtr(driver.window, Win32::GWL_STYLE));
    // A window still marked as maximised would contradict the smaller size it is about to get.
    if (style & Win32::WS_MAXIMIZE)
        Win32::SetWindowLongPtr(driver.window, Win32::GWL_STYLE, Win32::LPARAM(style & ~uint32_t(Win32::WS_MAXIMIZE)));
    const auto exStyle = uint32_t(Win32::GetWindowLongPtr(driver.window, Win32::GWL_EXSTYLE));
    // Grows the client rectangle by borders, caption and menu, since SetWindowPos takes the outer
    // size. An 800 by 600 client with 8-pixel borders and 31 pixels on top gives (-8, -31, 808,
    // 608), so 816 by 639.
    Win32::AdjustWindowRectEx(client, style, Win32::GetMenu(driver.window) != nullptr, exStyle);
    Win32::SetWindowPos(driver.window, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                        Win32::SWP_NOMOVE | Win32::SWP_NOZORDER);
}

// Resets the device to the main window's new client size; false when the operation must fail.
bool FollowWindowSize(RwD3D9DriverState& driver, const RECT& client) {
    const auto width = UINT(client.right - client.left);
    const auto height = UINT(client.bottom - client.top);
    // Reset fails while resources in the default pool are still alive, so they must go first and
    // be recreated afterwards.
    RwD3D9ReleaseVideoMemory();
    if (driver.device->TestCooperativeLevel() == D3D_OK && driver.present.Windowed) {
        driver.present.BackBufferWidth = width;
        driver.present.BackBufferHeight = height;
    }
    if (driver.device->Reset(&driver.present) == D3D_OK) {
        if (RwD3D9RestoreVideoMemory()) {
            driver.mode.width = width;
            driver.mode.height = height;
            return true;
        }
        // A partial restore may have left resources behind, and these would block the second Reset
        // below.
        RwD3D9ReleaseVideoMemory();
    }
    if (!driver.present.Windowed)
        return false;
    // The mode still holds the last size that worked, because it is updated only after a
    // successful restore. Falling back to it keeps the device usable in a window.
    driver.present.BackBufferWidth = driver.mode.width;
    driver.present.BackBufferHeight = driver.mode.height;
    if (driver.device->Reset(&driver.present) != D3D_OK)
        return false;
    // The window shrinks to match the device again; otherwise the size check in FollowMainWindow
    // would see a difference and attempt another reset at the next begin or clear.
    SizeWindowBack(driver, client);
    RwD3D9RestoreVideoMemory();
    return true;
}

// The main window's client area is drawable and the device has its size.
bool FollowMainWindow(RwD3D9DriverState& driver) {
    RECT client;
    if (!driver.window || !Win32::GetClientRect(driver.window, client) || Empty(client) ||
        Win32::IsIconic(driver.window))
        return false;
    if (UINT(client.right - client.left) == driver.mode.width && UINT(client.bottom - client.top) == driver.mode.height)
        return true;
    return FollowWindowSize(driver, client);
}

// Gives the surface to bind for depth. A null raster yields null, which unbinds depth.
IDirect3DSurface9* ZSurface(RwRaster* zRaster) {
    if (!zRaster)
        return nullptr;
    RwRaster* top = RwRasterGetTopLevel(zRaster);
    // A plain z-buffer raster keeps the surface itself in its extension, so no reference is taken
    // here.
    if ((top->type & RwRasterTypeMask) == RwRasterTypeZBuffer)
        return static_cast<IDirect3DSurface9*>(RwD3D9RasterGetExt(top)->texture);
    // A z raster that is a texture: its level 0, referenced only while set.
    IDirect3DSurface9* surface = RwD3D9RasterLevelZeroSurface(top);
    if (surface)
        surface->Release();
    return surface;
}

// A failed description counts as not being a target, which sends the caller down the copy path.
bool IsRenderTarget(IDirect3DSurface9* surface) {
    D3DSURFACE_DESC desc;
    return surface->GetDesc(&desc) == D3D_OK && (desc.Usage & D3DUSAGE_RENDERTARGET);
}

void SetDefaultTargets() {
    RwD3D9SetRenderTargetCached(0, RwD3D9GetDefaultRenderTarget());
    RwD3D9SetDepthStencilSurfaceCached(RwD3D9GetDefaultDepthStencil());
}

// A camera on its own window follows that window's size; false for an empty window.
bool FollowOwnWindow(RwCamera* camera, RwRaster* top) {
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(top);
    RECT client;
    if (!Win32::GetClientRect(ext->window, client) || Empty(client))
        return false;
    const int32_t width = client.right - client.left;
    const int32_t height = client.bottom - client.top;
    if (width == top->originalWidth && height == top->originalHeight) {
        RwRaster* z = camera->zBuffer;
        // A z raster that is its own parent belongs to no larger raster, so it can be resized by
        // itself; a sub-raster is left alone.
        if (z && z->parent == z && (z->width != width || z->height != height))
            RwD3D9CameraZRasterResize(camera, width, height);
    } else if (camera->frameBuffer == top) {
        // Attaching destroys and recreates both camera rasters, so the top raster passed in must
        // not be used afterwards. Callers fetch it again from the camera.
        RwD3D9CameraAttachWindow(camera, ext->window);
    }
    // A failed attach leaves the camera without a frame buffer, hence the null test before looking
    // for the swap chain.
    return camera->frameBuffer && RwD3D9RasterGetExt(RwRasterGetTopLevel(camera->frameBuffer))->swapChain;
}

void SetSwapChainTargets(RwCamera* camera) {
    RwD3D9RasterExt* ext = RwD3D9RasterGetExt(RwRasterGetTopLevel(camera->frameBuffer));
    RwD3D9SetRenderTargetCached(0, static_cast<IDirect3DSurface9*>(ext->texture));
    RwD3D9SetDepthStencilSurfaceCached(ZSurface(camera->zBuffer));
}

// The texture's surface copied from the default render target over the raster's rectangle.
void CopyIntoTexture(RwRaster* raster, IDirect3DSurface9* surface) {
    // Source and destination share one rectangle, so nothing is scaled and the picture keeps the
    // raster's offset.
    const RECT rect{raster->nOffsetX, raster->nOffsetY, raster->nOffsetX + raster->width,
                    raster->nOffsetY + raster->height};
    const bool filter = (RwD3D9GetCaps()->StretchRectFilterCaps & StretchFilterBits) != 0;
    RwD3D9GetDevice()->StretchRect(RwD3D9GetDefaultRenderTarget(), &rect, surface, &rect,
                                   filter ? D3DTEXF_POINT : D3DTEXF_NONE);
}

// Packs to the device's ARGB order: alpha 255, red 16, green 32, blue 48 give 0xFF102030.
DWORD PackedColour(const RwRGBA& colour) {
    return DWORD(colour.alpha) << 24 | DWORD(colour.red) << 16 | DWORD(colour.green) << 8 | colour.blue;
}

}  // namespace

// Returns 0 when there is no device, no frame buffer or no drawable window; otherwise it returns
// the result of opening the scene. The camera becomes current before those checks, so it stays
// current after a failure until end update or another begin.
RwBool RwD3D9CameraBeginUpdate(void*, void* inOut, int32_t) {
    RwD3D9DriverState& driver = RwD3D9State();
    auto* camera = static_cast<RwCamera*>(inOut);
    RwFPUForceSinglePrecision();
    g_camera.current = camera;
    if (!driver.device || !camera->frameBuffer)
        return 0;
    // The window comes first: a reset to a new size after the transforms were
    // set would leave the device without them, and a failed begin update
    // leaves the device untouched.
    const bool ownWindow = RwD3D9RasterGetExt(RwRasterGetTopLevel(camera->frameBuffer))->swapChain != nullptr;
    if (ownWindow ? !FollowOwnWindow(camera, RwRasterGetTopLevel(camera->frameBuffer)) : !FollowMainWindow(driver))
        return 0;
    BuildView(camera);
    BuildProjection(camera);
    // A product cached for the previous camera would be stale now; null tells readers that none is
    // set for this one.
    g_camera.viewProjection = nullptr;

    // Read only now, because following the camera's own window may have replaced its rasters.
    RwRaster* raster = camera->frameBuffer;
    RwRaster* top = RwRasterGetTopLevel(raster);
    if (ownWindow) {
        SetSwapChainTargets(camera);
    } else if ((top->type & RwRasterTypeMask) == RwRasterTypeCameraTexture) {
        IDirect3DSurface9* surface = RwD3D9RasterLevelZeroSurface(top);
        if (surface && IsRenderTarget(surface)) {
            RwD3D9SetRenderTargetCached(0, surface);
            RwD3D9SetDepthStencilSurfaceCached(ZSurface(camera->zBuffer));
        } else {
            // The texture cannot be bound as a target, so drawing goes to the default one and end
            // update copies the result.
            g_camera.copyPending = true;
            SetDefaultTargets();
        }
        // RwD3D9RasterLevelZeroSurface hands out a reference, which must be given back on both
        // branches.
        if (surface)
            surface->Release();
    } else {
        SetDefaultTargets();
    }
    SetRasterViewport(raster);
    return RwD3D9BeginScene();
}

// Finishes a pending copy, then resets the shared state even when nothing was copied, so that no
// later camera inherits the flag. It does not end the device scene.
RwBool RwD3D9CameraEndUpdate(void*, void*, int32_t) {
    RwCamera* camera = g_camera.current;
    if (camera && camera->frameBuffer && g_camera.copyPending && RwD3D9GetDevice()) {
        RwRaster* top = RwRasterGetTopLevel(camera->frameBuffer);
        if ((top->type & RwRasterTypeMask) == RwRasterTypeCameraTexture && !RwD3D9RasterGetExt(top)->swapChain) {
            if (IDirect3DSurface9* surface = RwD3D9RasterLevelZeroSurface(top)) {
                CopyIntoTexture(camera->frameBuffer, surface);
                surface->Release();
            }
        }
    }
    g_camera.copyPending = false;
    g_camera.current = nullptr;
    return 1;
}

// Takes the camera in the first argument, the colour in the second and the clear flags in the
// third. A null colour, or flags without the image bit, packs to 0. Depth is cleared to 1, the far
// plane's value.
RwBool RwD3D9CameraClear(void* out, void* inOut, int32_t number) {
    RwD3D9DriverState& driver = RwD3D9State();
    auto* camera = static_cast<RwCamera*>(out);
    const auto* colour = static_cast<const RwRGBA*>(inOut);
    const auto flags = DWORD(number);
    if (!driver.device || !camera || !camera->frameBuffer)
        return 0;
    const DWORD packed = (flags & RwCameraClearImage) && colour ? PackedColour(*colour) : 0;
    RwRaster* raster = camera->frameBuffer;
    RwRaster* top = RwRasterGetTopLevel(raster);

    if (RwD3D9RasterGetExt(top)->swapChain) {
        if (!FollowOwnWindow(camera, top))
            return 0;
        SetSwapChainTargets(camera);
        top = RwRasterGetTopLevel(camera->frameBuffer);
        // Covers the whole window, even when the camera draws to a sub-raster of it.
        SetViewport(0, 0, DWORD(top->width), DWORD(top->height));
        driver.device->Clear(0, nullptr, flags, packed, 1.0f, g_camera.stencilClear);
        return 1;
    }
    if (!FollowMainWindow(driver))
        return 0;
    if ((top->type & RwRasterTypeMask) == RwRasterTypeCameraTexture) {
        IDirect3DSurface9* surface = RwD3D9RasterLevelZeroSurface(top);
        const bool target = surface && IsRenderTarget(surface);
        if (target) {
            RwD3D9SetRenderTargetCached(0, surface);
            RwD3D9SetDepthStencilSurfaceCached(ZSurface(camera->zBuffer));
        }
        SetRasterViewport(raster);
        // Without a z raster there is no depth surface to clear, and the device rejects a clear
        // that names a missing one, colour included.
        const DWORD cleared = camera->zBuffer ? flags : flags & ~DWORD(RwCameraClearZ | RwCameraClearStencil);
        driver.device->Clear(0, nullptr, cleared, packed, 1.0f, g_camera.stencilClear);
        // A texture that is no render target receives the cleared rectangle by copy.
        if (surface && !target)
            CopyIntoTexture(raster, surface);
        if (surface)
            surface->Release();
        return 1;
    }
    SetDefaultTargets();
    SetRasterViewport(raster);
    DWORD deviceFlags = 0;
    if (flags & RwCameraClearImage)
        deviceFlags |= D3DCLEAR_TARGET;
    if (flags & RwCameraClearZ)
        deviceFlags |= D3DCLEAR_ZBUFFER;
    // A depth clear takes the stencil along when there is one. Without a stencil buffer the bit is
    // left out, because the device would fail the whole call.
    if ((flags & (RwCameraClearZ | RwCameraClearStencil)) && RwD3D9HasStencilBuffer())
        deviceFlags |= D3DCLEAR_STENCIL;
    driver.device->Clear(0, nullptr, deviceFlags, packed, 1.0f, g_camera.stencilClear);
    return 1;
}

// Gives the camera a swap chain on a window other than the main one, which the default targets
// already serve. It needs a windowed device. Failures up to the window size query leave the camera
// untouched; if creating the swap chain or getting its back buffer fails, the camera has no
// rasters.
RwBool RwD3D9CameraAttachWindow(void* cameraPointer, void* windowPointer) {
    RwD3D9DriverState& driver = RwD3D9State();
    auto* camera = static_cast<RwCamera*>(cameraPointer);
    auto window = static_cast<HWND>(windowPointer);
    if (!driver.device || !driver.present.Windowed || !window || window == driver.window)
        return 0;
    RECT rect;
    if (!Win32::GetWindowRect(window, rect))
        return 0;
    RwD3D9CameraRastersDestroy(camera);
    camera->frameBuffer = nullptr;
    camera->zBuffer = nullptr;
    D3DPRESENT_PARAMETERS parameters = driver.present;
    // Zero lets Direct3D take the size from the window's client area. A window of no width or
    // height gets 1 instead, so a 0 by 300 window asks for width 1 and an automatic height.
    parameters.BackBufferWidth = rect.right == rect.left ? 1 : 0;
    parameters.BackBufferHeight = rect.bottom == rect.top ? 1 : 0;
    parameters.hDeviceWindow = window;
    // Depth for this window comes from the camera's own z raster, which SetSwapChainTargets binds.
    parameters.EnableAutoDepthStencil = 0;
    IDirect3DSwapChain9* swapChain = nullptr;
    if (driver.device->CreateAdditionalSwapChain(&parameters, &swapChain) != D3D_OK)
        return 0;
    IDirect3DSurface9* backBuffer = nullptr;
    D3DSURFACE_DESC desc;
    if (swapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer) != D3D_OK ||
        backBuffer->GetDesc(&desc) != D3D_OK) {
        // Set when the buffer was obtained but its description failed; null when getting it
        // failed.
        if (backBuffer)
            backBuffer->Release();
        swapChain->Release();
        return 0;
    }
    // The rasters take the swap chain's reference; without them it goes.
    const bool made = RwD3D9CameraRastersForSwapChain(camera, swapChain, backBuffer, window);
    // Balances the reference from GetBackBuffer, whether or not the rasters were made.
    backBuffer->Release();
    if (!made) {
        swapChain->Release();
        return 0;
    }
    return 1;
}

// Looks at the top-level raster, so a sub-raster reports its window's swap chain. No reference is
// added, so the caller must not release the result.
D3D9::IDirect3DSwapChain9* RwD3D9RasterSwapChain(RwRaster* raster) {
    return raster ? RwD3D9RasterGetExt(RwRasterGetTopLevel(raster))->swapChain : nullptr;
}

RwCamera* RwD3D9GetCurrentCamera() {
    return g_camera.current;
}

// Points into the shared state, so the contents change at the next begin update.
const D3DMATRIX* RwD3D9GetViewMatrix() {
    return &g_camera.view;
}

const D3DMATRIX* RwD3D9GetProjectionMatrix() {
    return &g_camera.projection;
}

// Takes effect at the next begin update, when the projection is rebuilt. Null turns it off.
void RwD3D9SetProjectionPreMultiplier(const D3DMATRIX* matrix) {
    g_camera.preMultiplier = matrix;
}

const D3DMATRIX* RwD3D9GetViewProjection() {
    return g_camera.viewProjection;
}

// Stores the pointer, not the matrix. Begin update drops it, so it has to be set again for each
// update.
void RwD3D9SetViewProjection(const D3DMATRIX* product) {
    g_camera.viewProjection = product;
}
