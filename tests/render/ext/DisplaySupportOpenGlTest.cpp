/*
 * Draws one quad over the whole window through the OpenGL back end and reads the presented frame
 * back to see that no pixel was missed. The fixture installs the Direct3D factory and the driver
 * before it initialises, opens and starts the engine, and its teardown undoes just the stages that
 * were reached. Render states go through the engine's cached setters, so the cache and the device
 * agree when the quad is drawn. Where the engine cannot start, the case is skipped and not failed.
 */
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwEngine.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/ext/DisplaySupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace D3D9;

// In alpha, red, green, blue order: red 0x30, green 0xC0, blue 0x50, three different values, so
// swapped channels would be noticed.
constexpr D3DCOLOR Quad = 0xFF30C050;

IDirect3D9* CreateOpenGl(UINT) {
    return CreateDirect3D(BackEnd::OpenGL, StartingProfile());
}

// The engine on the OpenGL back end, drawing into a 64 x 48 window.
class DisplaySupportOpenGl : public testing::Test {
protected:
    void SetUp() override {
        // A static initialiser runs once per process, and a window class name can be registered
        // only once, so further fixtures reuse the first registration.
        static const bool registered = [] {
            Win32::WNDCLASS windowClass;
            windowClass.wndProc = Win32::DefWindowProc;
            windowClass.className = "DisplaySupportOpenGl";
            return Win32::RegisterClass(windowClass) != 0;
        }();
        (void)registered;
        RwD3D9SetDirect3DCreate(CreateOpenGl);
        RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
        window = Win32::CreateWindow("DisplaySupportOpenGl", "Quad", 0, 0, 0, 64, 48);
        RwEngineOpenParams params{window};
        ASSERT_TRUE(RwEngineInit(nullptr, 0, 0) && RwEngineOpen(&params));
        // Noted before the start is tried: a skip leaves SetUp here, and TearDown must then close
        // the engine without stopping it.
        opened = true;
        if (!RwEngineStart())
            GTEST_SKIP() << "no OpenGL 4.5 through EGL (Mesa llvmpipe)";
        started = true;
    }
    void TearDown() override {
        if (started)
            RwEngineStop();
        if (opened) {
            RwEngineClose();
            RwEngineTerm();
        }
        RwD3D9SetDirect3DCreate(nullptr);
        RwEngineSetDriver(nullptr, nullptr);
        Win32::DestroyWindow(static_cast<Win32::HWND>(window));
    }

    void* window = nullptr;
    bool opened = false;
    bool started = false;
};

TEST_F(DisplaySupportOpenGl, AScreenQuadWithIdentityTransformsCoversTheViewport) {
    ASSERT_TRUE(RwD3D9BeginScene());
    IDirect3DDevice9* device = RwD3D9GetDevice();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // With identity transforms the quad's corners from -1 to 1 are already clip space coordinates
    // and span the whole viewport.
    const D3DMATRIX identity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    for (uint32_t state : {uint32_t(D3DTS_WORLD), uint32_t(D3DTS_VIEW), uint32_t(D3DTS_PROJECTION)})
        RwD3D9SetTransformCached(state, &identity);
    RwD3D9SetRenderStateCached(D3DRS_LIGHTING, 0);
    // Without culling the winding of the quad does not matter, and without the depth test its
    // depth of 0.5 cannot reject it.
    RwD3D9SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
    RwD3D9SetRenderStateCached(D3DRS_ZENABLE, 0);
    RwD3D9SetRenderStateCached(D3DRS_ALPHABLENDENABLE, 0);
    // Stage 0 passes on its first argument, the texture factor, so the colour depends on neither a
    // texture nor the vertices.
    RwD3D9SetRenderStateCached(D3DRS_TEXTUREFACTOR, Quad);
    RwD3D9SetTextureStageStateCached(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    RwD3D9SetTextureStageStateCached(0, D3DTSS_COLORARG1, D3DTA_TFACTOR);
    RwD3D9SetTextureStageStateCached(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    RwD3D9SetTextureStageStateCached(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    // Any bound shader would replace the fixed function stages set up above.
    RwD3D9SetVertexShaderCached(nullptr);
    RwD3D9SetPixelShaderCached(nullptr);
    EXPECT_EQ(QNRw::DrawScreenQuad(-1, -1, 1, 1, 0.5f), D3D_OK);
    ASSERT_TRUE(RwD3D9RasterShowRaster(nullptr, nullptr, 0));

    std::vector<uint8_t> rgba;
    uint32_t width = 0;
    uint32_t height = 0;
    ASSERT_TRUE(RecordingDevice(device)->ReadPresentedFrame(rgba, width, height));
    ASSERT_EQ(width, 64u);
    ASSERT_EQ(height, 48u);
    uint32_t uncovered = 0;
    // The bytes come as red, green, blue, alpha; alpha is not compared. A pixel the quad missed
    // still has the black of the clear and is counted.
    for (size_t i = 0; i < rgba.size(); i += 4)
        if (rgba[i] != 0x30 || rgba[i + 1] != 0xC0 || rgba[i + 2] != 0x50)
            ++uncovered;
    EXPECT_EQ(uncovered, 0u) << "every pixel, edges and corners included";
}

}  // namespace
