/*
 * Runs cameras through begin update, clear, end update and show, then checks the Direct3D 9 state
 * and the logged device calls that result. The fixture opens a 64 by 48 window, starts the driver
 * and gives the camera a hand-made back buffer raster. A test picks the path under test by
 * pointing camera->frameBuffer elsewhere: at a render target texture, at a plain texture that is
 * copied to at the end, or at the back buffer of a second window. Derived fixtures change the
 * device set-up before the driver starts, to drop the stencil formats or to draw through OpenGL.
 */
#include "DriverFixture.h"

#include "platform/os/win32/Window.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/d3d9/RwD3D9Camera.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9DriverState.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"
#include "render/core/d3d9/RwD3D9Steps.h"
#include "render/core/d3d9/RwD3D9Steps.h"
#include "support/Image.h"
#include "support/TempDir.h"

#include <cstddef>
#include <cstdlib>
#include <memory>

namespace {

using namespace D3D9;
using RenderTest::DriverFixture;

// A raster record with its driver extension, made by hand as the raster module would.
struct HandRaster {
    RwRaster raster;
    // Has to lie exactly RwD3D9RasterExtOffset bytes after the start of raster, because the driver
    // reaches the extension from a bare RwRaster pointer. SetUp asserts this, so a padding change
    // fails there and not as stray reads later.
    RwD3D9RasterExt ext;
};

// The record lives on the heap because raster.parent points back into it; moving the unique_ptr
// leaves that address valid, while copying the struct would not. deviceObject is stored without
// AddRef, so the caller must keep it alive as long as the raster is in use.
std::unique_ptr<HandRaster> MakeRaster(uint8_t type, int32_t width, int32_t height,
                                      IDirect3DResource9* deviceObject = nullptr) {
    auto made = std::make_unique<HandRaster>();
    RwRaster& raster = made->raster;
    raster = RwRaster{};
    // A raster that is its own parent is a whole one. The sub-raster test overwrites this link to
    // place a part inside a larger texture.
    raster.parent = &raster;
    raster.width = raster.originalWidth = width;
    raster.height = raster.originalHeight = height;
    raster.type = type;
    made->ext = RwD3D9RasterExt{};
    made->ext.texture = deviceObject;
    return made;
}

class CameraUpdate : public DriverFixture {
protected:
    // The window and the device have to exist before the raster, frame and camera are made. The
    // camera's frame buffer is set by hand, so it points into m_backBuffer, which the fixture
    // owns.
    void SetUp() override {
        ASSERT_EQ(offsetof(HandRaster, ext), size_t(RwD3D9RasterExtOffset));
        ASSERT_TRUE(Open(64, 48));
        ASSERT_TRUE(Start());
        m_backBuffer = MakeRaster(RwRasterTypeCamera, 64, 48);
        m_frame = RwFrameCreate();
        camera = RwCameraCreate();
        RwCameraSetFrame(camera, m_frame);
        camera->frameBuffer = &m_backBuffer->raster;
        // Drops the calls made while starting up, so that the counts in the tests cover only what
        // the camera functions do.
        Log().Clear();
    }
    // Render targets go back to the default first, so that no surface of a test texture is still
    // bound when the textures are released. The camera goes before the frame attached to it.
    void TearDown() override {
        RwD3D9RenderTargetsToDefault();
        RwCameraDestroy(camera);
        RwFrameDestroy(m_frame);
        for (IDirect3DTexture9* texture : m_textures)
            texture->Release();
    }

    // Uses the back buffer's format so that the two can be copied between, and the default pool
    // because Direct3D allows render targets in no other. The reference belongs to m_textures and
    // is released in TearDown, so a test must not release it.
    IDirect3DTexture9* Texture(DWORD usage) {
        IDirect3DTexture9* texture = nullptr;
        EXPECT_EQ(RwD3D9GetDevice()->CreateTexture(32, 32, 1, usage, RwD3D9GetBackBufferFormat(), D3DPOOL_DEFAULT,
                                                   &texture, nullptr),
                  D3D_OK);
        m_textures.push_back(texture);
        return texture;
    }
    const D3DMATRIX& DeviceTransform(D3DTRANSFORMSTATETYPE state) {
        return Recording().State().transforms.at(state);
    }
    // The flags of the last Clear, or -1.
    int64_t LastClearFlags(uint32_t* colour = nullptr) {
        const auto& entries = Log().Entries();
        // Walks backwards so that the newest Clear wins when a test clears more than once. The
        // entry holds the flags in args[1] and the colour in args[2].
        for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
            if (it->call == Call::Clear) {
                if (colour)
                    *colour = it->args[2];
                return it->args[1];
            }
        }
        // Flags are widened to 64 bits so that -1 can equal no real DWORD value; a missing Clear
        // therefore fails the comparison. The caller's colour is left untouched in that case.
        return -1;
    }

    // Stays null until SetUp gets this far, which the OpenGL fixture's TearDown uses to tell a
    // skipped start.
    RwCamera* camera = nullptr;
    std::unique_ptr<HandRaster> m_backBuffer;
    RwFrame* m_frame = nullptr;
    std::vector<IDirect3DTexture9*> m_textures;
};

TEST_F(CameraUpdate, BeginUpdateSetsViewProjectionViewportAndScene) {
    const RwV3d position{1.0f, 2.0f, 3.0f};
    RwFrameTranslate(m_frame, &position, RwCombineReplace);
    // Only the presence of a cached matrix matters here, not its contents. BeginUpdate has to drop
    // it, since it would no longer match the new view and projection, and the null check below
    // shows that it did.
    const D3DMATRIX stale;
    RwD3D9SetViewProjection(&stale);
    ASSERT_EQ(RwCameraBeginUpdate(camera), camera);
    EXPECT_EQ(g_rwEngineInstance->currentCamera, camera);
    EXPECT_EQ(RwD3D9GetCurrentCamera(), camera);
    EXPECT_EQ(RwD3D9GetViewProjection(), nullptr);

    const float far = 10.0f;
    const float near = 0.05f;
    // Maps depth 0.05 to 0 and depth 10 to 1. Here z is 10 / 9.95, about 1.00503, and the offset
    // in m[3][2] about -0.05025; at the far plane (10z - 0.05z) / 10 gives 1. The test sets no
    // clip planes, so both values are those of a new camera.
    const float z = far / (far - near);
    const D3DMATRIX& projection = DeviceTransform(D3DTS_PROJECTION);
    EXPECT_EQ(projection.m[2][2], z);
    EXPECT_EQ(projection.m[3][2], -z * near);
    EXPECT_EQ(projection.m[2][3], 1.0f);
    EXPECT_EQ(projection.m[3][3], 0.0f);
    EXPECT_EQ(projection.m[0][0], 1.0f);

    const D3DMATRIX& view = DeviceTransform(D3DTS_VIEW);
    // The view matrix mirrors x, as the camera's right axis points to the left of the picture.
    // With the frame at (1, 2, 3) and no rotation, the translation is the negated position, and
    // the mirrored x turns -1 into +1.
    EXPECT_FLOAT_EQ(view.m[0][0], -1.0f);
    EXPECT_FLOAT_EQ(view.m[3][0], 1.0f);
    EXPECT_FLOAT_EQ(view.m[3][1], -2.0f);
    EXPECT_FLOAT_EQ(view.m[3][2], -3.0f);
    EXPECT_FLOAT_EQ(view.m[3][3], 1.0f);

    const D3DVIEWPORT9& viewport = Recording().State().viewport;
    EXPECT_EQ(viewport.Width, 64u);
    EXPECT_EQ(viewport.Height, 48u);
    EXPECT_TRUE(Recording().State().inScene);
    EXPECT_EQ(Recording().State().renderTargets[0], RwD3D9GetDefaultRenderTarget());

    ASSERT_EQ(RwCameraEndUpdate(camera), camera);
    EXPECT_EQ(g_rwEngineInstance->currentCamera, nullptr);
    EXPECT_EQ(RwD3D9GetCurrentCamera(), nullptr);
}

TEST_F(CameraUpdate, AParallelProjectionTakesThePreMultiplierFirst) {
    RwCameraSetProjection(camera, RwCameraParallel);
    const RwV2d offset{0.5f, 0.25f};
    RwCameraSetViewOffset(camera, &offset);
    D3DMATRIX scale;
    scale.m[0][0] = scale.m[1][1] = scale.m[2][2] = 2.0f;
    scale.m[3][3] = 1.0f;
    RwD3D9SetProjectionPreMultiplier(&scale);
    // The result is kept instead of asserted at once, because a failing ASSERT returns from the
    // test and would leave the pre-multiplier set.
    const bool begun = RwCameraBeginUpdate(camera) != nullptr;
    RwD3D9SetProjectionPreMultiplier(nullptr);
    ASSERT_TRUE(begun);
    const D3DMATRIX& projection = DeviceTransform(D3DTS_PROJECTION);
    const float z = 1.0f / (10.0f - 0.05f);
    EXPECT_FLOAT_EQ(projection.m[0][0], 2.0f);
    // Multiplying from the left scales rows: the offsets 0.5 and 0.25 in row 2 double to 1 and
    // 0.5, while row 3 keeps -0.5 and -0.25 because scale.m[3][3] is 1. Had the scale been applied
    // after the projection, m[3][0] would be -1.
    EXPECT_FLOAT_EQ(projection.m[2][0], 1.0f);
    EXPECT_FLOAT_EQ(projection.m[2][1], 0.5f);
    EXPECT_FLOAT_EQ(projection.m[2][2], 2.0f * z);
    EXPECT_FLOAT_EQ(projection.m[2][3], 0.0f);
    EXPECT_FLOAT_EQ(projection.m[3][0], -0.5f);
    EXPECT_FLOAT_EQ(projection.m[3][1], -0.25f);
    EXPECT_FLOAT_EQ(projection.m[3][2], -z * 0.05f);
    EXPECT_FLOAT_EQ(projection.m[3][3], 1.0f);
    RwCameraEndUpdate(camera);
}

TEST_F(CameraUpdate, AResizedWindowResetsTheDeviceToItsClientSize) {
    for (const bool throughClear : {false, true}) {
        // The two passes use different widths so that the second is a change of size again; with
        // equal widths it would need no Reset.
        const int width = throughClear ? 90 : 100;
        ASSERT_TRUE(Win32::SetWindowPos(window, nullptr, 0, 0, width, 80, Win32::SWP_NOMOVE | Win32::SWP_NOZORDER));
        Log().Clear();
        RwRGBA black{0, 0, 0, 255};
        if (throughClear) {
            ASSERT_EQ(RwCameraClear(camera, &black, RwCameraClearImage), camera);
        } else {
            ASSERT_EQ(RwCameraBeginUpdate(camera), camera);
            RwCameraEndUpdate(camera);
        }
        EXPECT_EQ(Log().CountOf(Call::Reset), 1u);
        EXPECT_EQ(RwD3D9State().mode.width, uint32_t(width));
        EXPECT_EQ(RwD3D9State().mode.height, 80u);
        IDirect3DSurface9* backBuffer = nullptr;
        ASSERT_EQ(RwD3D9GetDevice()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), D3D_OK);
        D3DSURFACE_DESC desc;
        backBuffer->GetDesc(&desc);
        // GetBackBuffer added a reference. It must be gone before the next pass, as Reset fails
        // while a back buffer is still held.
        backBuffer->Release();
        EXPECT_EQ(desc.Width, UINT(width));
        EXPECT_EQ(desc.Height, 80u);
    }
}

TEST_F(CameraUpdate, AWindowWithoutADeviceOfItsSizeIsSizedBackAndLosesItsMaximisedState) {
    Win32::SetWindowLongPtr(window, Win32::GWL_STYLE, Win32::LPARAM(Win32::WS_CAPTION | Win32::WS_MAXIMIZE));
    // Wider than any back buffer the device makes.
    ASSERT_TRUE(Win32::SetWindowPos(window, nullptr, 0, 0, 20000, 48, Win32::SWP_NOMOVE | Win32::SWP_NOZORDER));
    ASSERT_EQ(RwCameraBeginUpdate(camera), camera);
    RwCameraEndUpdate(camera);
    // The first Reset asks for the 20000 pixel width and is turned down; the second returns to the
    // 64 by 48 mode that worked before.
    EXPECT_EQ(Log().CountOf(Call::Reset), 2u);
    RECT client;
    ASSERT_TRUE(Win32::GetClientRect(window, client));
    EXPECT_EQ(client.right, 64);
    EXPECT_EQ(client.bottom, 48);
    EXPECT_EQ(uint32_t(Win32::GetWindowLongPtr(window, Win32::GWL_STYLE)), uint32_t(Win32::WS_CAPTION));
    EXPECT_EQ(RwD3D9State().mode.width, 64u);
}

TEST_F(CameraUpdate, AnIconicWindowFailsBeginUpdateAndClearWithoutADeviceCall) {
    Win32::ShowWindow(window, Win32::SW_MINIMIZE);
    RwRGBA colour{10, 20, 30, 255};
    EXPECT_EQ(RwCameraBeginUpdate(camera), nullptr);
    EXPECT_EQ(RwCameraClear(camera, &colour, RwCameraClearImage | RwCameraClearZ), nullptr);
    // An empty log shows that both functions gave up before any Reset or Clear.
    EXPECT_TRUE(Log().Entries().empty()) << Log().ToText();
    // Called although BeginUpdate returned null, to cover a caller that does not check the result.
    // The Clear after the window is restored shows that the camera still works.
    RwCameraEndUpdate(camera);
    Win32::ShowWindow(window, Win32::SW_SHOWNORMAL);
    EXPECT_EQ(RwCameraClear(camera, &colour, RwCameraClearImage), camera);
}

TEST_F(CameraUpdate, ClearFlagsAndColourOnTheBackBuffer) {
    // The rows expect a Z clear to take the stencil along, which holds only when the depth format
    // has one.
    ASSERT_TRUE(RwD3D9HasStencilBuffer());
    const struct {
        int32_t flags;
        DWORD device;
        // Packed with alpha on top: red 10, green 20, blue 30 and alpha 255 give 0xFF0A141E.
        // Clears that leave the image out pass 0.
        uint32_t colour;
    } rows[] = {
        {RwCameraClearImage, D3DCLEAR_TARGET, 0xFF0A141E},
        {RwCameraClearZ, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0},
        {RwCameraClearStencil, D3DCLEAR_STENCIL, 0},
        {RwCameraClearImage | RwCameraClearZ, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF0A141E},
    };
    RwRGBA colour{10, 20, 30, 255};
    for (const auto& row : rows) {
        ASSERT_EQ(RwCameraClear(camera, &colour, row.flags), camera) << row.flags;
        uint32_t cleared = 0;
        EXPECT_EQ(LastClearFlags(&cleared), int64_t(row.device)) << row.flags;
        EXPECT_EQ(cleared, row.colour) << row.flags;
    }
}

TEST_F(CameraUpdate, ACameraTextureRenderTargetWithoutZRasterClearsColourOnly) {
    IDirect3DTexture9* texture = Texture(D3DUSAGE_RENDERTARGET);
    auto target = MakeRaster(RwRasterTypeCameraTexture, 32, 32, texture);
    camera->frameBuffer = &target->raster;
    RwRGBA colour{1, 2, 3, 4};
    // The camera has no Z raster, so the Z flag is dropped instead of reaching a device with no
    // depth surface bound. Clear binds the target itself, with no BeginUpdate before it.
    ASSERT_EQ(RwCameraClear(camera, &colour, RwCameraClearImage | RwCameraClearZ), camera);
    EXPECT_EQ(LastClearFlags(), int64_t(D3DCLEAR_TARGET));
    IDirect3DSurface9* surface = nullptr;
    // A texture hands out the same surface object for a level each time, so comparing pointers
    // identifies the target. The reference taken here is released at the end of the test.
    ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
    EXPECT_EQ(Recording().State().renderTargets[0], surface);
    ASSERT_EQ(RwCameraBeginUpdate(camera), camera);
    EXPECT_EQ(Recording().State().renderTargets[0], surface);
    EXPECT_EQ(Recording().State().depthStencil, nullptr);
    RwCameraEndUpdate(camera);
    // Drawing went straight into the texture, so nothing is left to copy.
    EXPECT_EQ(Log().CountOf(Call::StretchRect), 0u);
    surface->Release();
}

TEST_F(CameraUpdate, ATextureThatIsNoRenderTargetIsCopiedAtEndUpdateFilteredByCaps) {
    IDirect3DTexture9* texture = Texture(0);
    auto top = MakeRaster(RwRasterTypeCameraTexture, 32, 32, texture);
    auto part = MakeRaster(RwRasterTypeCameraTexture, 8, 6);
    // The part has no device texture of its own and relies on its parent's. Its offset moves the
    // viewport to (4, 2) on the default render target.
    part->raster.parent = &top->raster;
    part->raster.nOffsetX = 4;
    part->raster.nOffsetY = 2;
    camera->frameBuffer = &part->raster;
    // Either point cap, for shrinking or for enlarging, is enough to choose point filtering.
    // Linear caps alone still give no filter.
    const struct {
        DWORD caps;
        uint32_t filter;
    } rows[] = {
        {0, D3DTEXF_NONE},
        {D3DPTFILTERCAPS_MINFPOINT, D3DTEXF_POINT},
        {D3DPTFILTERCAPS_MAGFPOINT, D3DTEXF_POINT},
        {D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR, D3DTEXF_NONE},
    };
    for (const auto& row : rows) {
        // Changed in the driver's own copy of the caps, which the copy consults each time, so no
        // new device is needed per row.
        RwD3D9State().caps.StretchRectFilterCaps = row.caps;
        Log().Clear();
        ASSERT_EQ(RwCameraBeginUpdate(camera), camera);
        EXPECT_EQ(Recording().State().renderTargets[0], RwD3D9GetDefaultRenderTarget());
        const D3DVIEWPORT9& viewport = Recording().State().viewport;
        EXPECT_EQ(viewport.X, 4u);
        EXPECT_EQ(viewport.Y, 2u);
        EXPECT_EQ(viewport.Width, 8u);
        EXPECT_EQ(Log().CountOf(Call::StretchRect), 0u);
        ASSERT_EQ(RwCameraEndUpdate(camera), camera);
        ASSERT_EQ(Log().CountOf(Call::StretchRect), 1u) << row.caps;
        // The copy is the last device call that EndUpdate makes, hence back().
        const CallEntry& copy = Log().Entries().back();
        EXPECT_EQ(copy.result, D3D_OK);
        EXPECT_EQ(copy.args[2], row.filter) << row.caps;
    }
    // Clearing such a texture copies the cleared rectangle at once.
    Log().Clear();
    RwRGBA colour{1, 2, 3, 4};
    ASSERT_EQ(RwCameraClear(camera, &colour, RwCameraClearImage), camera);
    EXPECT_EQ(Log().CountOf(Call::StretchRect), 1u);
}

TEST_F(CameraUpdate, AttachingTheMainWindowIsRefused) {
    EXPECT_FALSE(RwD3D9CameraAttachWindow(camera, window));
    // The refusal has to come before a swap chain is created, not after.
    EXPECT_EQ(Log().CountOf(Call::CreateAdditionalSwapChain), 0u);
}

TEST_F(CameraUpdate, ACameraOnItsOwnWindowDrawsIntoItsSwapChain) {
    Win32::HWND other = Win32::CreateWindow("D3D9DriverTest", "Other", 0, 0, 0, 40, 30);
    ASSERT_NE(other, nullptr);
    D3DPRESENT_PARAMETERS parameters = RwD3D9State().present;
    // Zero sizes make Direct3D take the client size of hDeviceWindow, here 40 by 30.
    parameters.BackBufferWidth = 0;
    parameters.BackBufferHeight = 0;
    parameters.hDeviceWindow = other;
    parameters.EnableAutoDepthStencil = 0;
    IDirect3DSwapChain9* swapChain = nullptr;
    ASSERT_EQ(RwD3D9GetDevice()->CreateAdditionalSwapChain(&parameters, &swapChain), D3D_OK);
    IDirect3DSurface9* surface = nullptr;
    ASSERT_EQ(swapChain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &surface), D3D_OK);
    // A camera raster of the raster module that holds the swap chain, as attaching the window makes it.
    RwRaster* own = RwRasterCreate(40, 30, 0, RwRasterTypeCamera | rwRASTERDONTALLOCATE);
    ASSERT_NE(own, nullptr);
    RwD3D9RasterGetExt(own)->texture = surface;
    RwD3D9RasterGetExt(own)->swapChain = swapChain;
    RwD3D9RasterGetExt(own)->window = other;
    // The swap chain keeps its back buffer alive, so the pointer stored in the extension outlives
    // this reference.
    surface->Release();
    camera->frameBuffer = own;
    // Also forgets the swap chain created above, so the single creation counted later is the one
    // caused by the resize.
    Log().Clear();

    ASSERT_EQ(RwCameraBeginUpdate(camera), camera);
    EXPECT_EQ(Recording().State().renderTargets[0], surface);
    EXPECT_EQ(Recording().State().depthStencil, nullptr);
    EXPECT_EQ(Recording().State().viewport.Width, 40u);
    RwRGBA colour{1, 2, 3, 4};
    ASSERT_EQ(RwCameraClear(camera, &colour, RwCameraClearImage | RwCameraClearZ), camera);
    EXPECT_EQ(LastClearFlags(), int64_t(RwCameraClearImage | RwCameraClearZ));
    RwCameraEndUpdate(camera);
    EXPECT_EQ(Log().CountOf(Call::Reset), 0u);
    // Shown through its own swap chain, not the device's.
    ASSERT_EQ(RwCameraShowRaster(camera, nullptr, 0), camera);
    EXPECT_EQ(Log().CountOf(Call::Present), 0u);

    // A new size rebuilds the swap chain and the camera's rasters in the new size.
    RwD3D9RenderTargetsToDefault();
    ASSERT_TRUE(Win32::SetWindowPos(other, nullptr, 0, 0, 50, 30, Win32::SWP_NOMOVE | Win32::SWP_NOZORDER));
    EXPECT_EQ(RwCameraBeginUpdate(camera), camera);
    EXPECT_EQ(Log().CountOf(Call::CreateAdditionalSwapChain), 1u);
    ASSERT_NE(camera->frameBuffer, nullptr);
    // The camera had no Z raster until now; the rebuild makes both rasters at the new width.
    ASSERT_NE(camera->zBuffer, nullptr);
    EXPECT_EQ(camera->frameBuffer->width, 50);
    EXPECT_EQ(camera->zBuffer->width, 50);
    EXPECT_NE(RwD3D9RasterGetExt(camera->frameBuffer)->swapChain, nullptr);
    EXPECT_EQ(Recording().State().viewport.Width, 50u);
    RwCameraEndUpdate(camera);
    RwD3D9RenderTargetsToDefault();
    RwD3D9CameraRastersDestroy(camera);
    // Cleared because the rasters are gone and TearDown still destroys the camera.
    camera->frameBuffer = nullptr;
    camera->zBuffer = nullptr;
    Win32::DestroyWindow(other);
}

class CameraUpdateNoStencil : public CameraUpdate {
protected:
    // The formats have to be in the profile before the base SetUp starts the driver. Neither of
    // the two has stencil bits.
    void SetUp() override {
        profile.depthStencilFormats = {D3DFMT_D24X8, D3DFMT_D16};
        CameraUpdate::SetUp();
    }
};

TEST_F(CameraUpdateNoStencil, ClearingZWithoutAStencilFormatLeavesTheStencilAlone) {
    ASSERT_FALSE(RwD3D9HasStencilBuffer());
    RwRGBA colour{0, 0, 0, 0};
    ASSERT_EQ(RwCameraClear(camera, &colour, RwCameraClearZ | RwCameraClearStencil), camera);
    EXPECT_EQ(LastClearFlags(), int64_t(D3DCLEAR_ZBUFFER));
}

class CameraUpdateOpenGl : public CameraUpdate {
protected:
    // Repeats the base steps instead of calling them, because a failed Start must skip the test
    // here and not fail it. The back end and the dump directory are set before the driver starts.
    void SetUp() override {
        backEnd = BackEnd::OpenGL;
        setenv("QN_D3D9_FRAME_DUMP", m_frames.Path().c_str(), 1);
        ASSERT_TRUE(Open(64, 48));
        if (!Start())
            GTEST_SKIP() << "no OpenGL 4.5 through EGL (Mesa llvmpipe)";
        m_backBuffer = MakeRaster(RwRasterTypeCamera, 64, 48);
        m_frame = RwFrameCreate();
        camera = RwCameraCreate();
        RwCameraSetFrame(camera, m_frame);
        camera->frameBuffer = &m_backBuffer->raster;
    }
    // Runs after a skipped SetUp too. The base clean-up needs a started driver, so a null camera
    // bypasses it, while the environment variable is removed either way to keep later tests from
    // dumping frames.
    void TearDown() override {
        if (camera)
            CameraUpdate::TearDown();
        unsetenv("QN_D3D9_FRAME_DUMP");
    }

    QNTest::TempDir m_frames;
};

TEST_F(CameraUpdateOpenGl, AClearedFramePresentsInTheClearColour) {
    RwRGBA colour{10, 20, 30, 255};
    ASSERT_EQ(RwCameraBeginUpdate(camera), camera);
    ASSERT_EQ(RwCameraClear(camera, &colour, RwCameraClearImage | RwCameraClearZ), camera);
    ASSERT_EQ(RwCameraEndUpdate(camera), camera);
    ASSERT_EQ(RwCameraShowRaster(camera, nullptr, 0), camera);
    QNTest::Image image;
    ASSERT_TRUE(QNTest::ReadPng(m_frames.Path() / "frame_000000.png", image));
    ASSERT_EQ(image.width, 64u);
    ASSERT_EQ(image.height, 48u);
    uint32_t wrong = 0;
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint8_t* pixel = image.At(x, y);
            // Adds one per wrong pixel, however many channels differ, so a bad frame gives one
            // failure with a count of up to 3072 instead of one failure per pixel.
            wrong += pixel[0] != 10 || pixel[1] != 20 || pixel[2] != 30;
        }
    }
    EXPECT_EQ(wrong, 0u);
}

}  // namespace
