/*
 * Brings a render engine up and down around a material effects test, and supplies the textures and
 * serialized materials such tests compare. SetUp installs the device factory and the driver before
 * it runs init, plug-in attachment, open and start; TearDown shuts the engine down before it
 * clears those hooks and destroys the window. The material helpers work on chunk bytes held in a
 * string, so a round trip is a write to bytes followed by a read of the same bytes.
 */
#include "MatFXEngine.h"

#include "../ModelBytes.h"
#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "platform/os/win32/Window.h"
#include "render/core/RpAtomicServices.h"
#include "render/core/RpLightServices.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RpWorldSectorServices.h"
#include "render/core/RwEngine.h"
#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/world/PluginAttach.h"
#include "render/world/objects/RpClumpStream.h"
#include "render/world/objects/RpMaterial.h"
#include "tests/render/EngineShutDown.h"

namespace MatFXTest {

namespace {

D3D9::IDirect3D9* Create(D3D9::UINT) {
    return D3D9::CreateDirect3D(D3D9::BackEnd::Recording, D3D9::StartingProfile());
}

RwBool Attach() {
    return RpWorldPluginAttach() && RtAnimInitialize() && RpMatFXPluginAttach() && RpUVAnimPluginAttach();
}

}  // namespace

void MatFXEngine::SetUp() {
    // A window class name can be registered once per process, so the static initializer runs on
    // the first SetUp and later ones reuse its result.
    static const bool registered = [] {
        Win32::WNDCLASS windowClass;
        windowClass.wndProc = Win32::DefWindowProc;
        windowClass.className = "MatFXTest";
        return Win32::RegisterClass(windowClass) != 0;
    }();
    (void)registered;
    QNTest::ShutDownEngine();
    RwD3D9SetDirect3DCreate(Create);
    RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
    auto window = Win32::CreateWindow("MatFXTest", "Material effects", 0, 0, 0, 64, 48);
    m_window = window;
    RwEngineOpenParams params{window};
    // The && chain fixes the order and stops at the first failure. Plug-ins must attach between
    // init and open, because object sizes are settled when the engine opens.
    ASSERT_TRUE(RwEngineInit(nullptr, 0, 1 << 18) && Attach() && RwEngineOpen(&params) && RwEngineStart());
}

void MatFXEngine::TearDown() {
    QNTest::ShutDownEngine();
    RwD3D9SetDirect3DCreate(nullptr);
    RwEngineSetDriver(nullptr, nullptr);
    RpSetAtomicService(nullptr);
    RpSetLightService(nullptr);
    RpSetWorldSectorService(nullptr);
    RpSetWorldObjectService(nullptr);
    if (m_window)
        Win32::DestroyWindow(static_cast<Win32::HWND>(m_window));
}

RwTexture* MakeTexture(const char* name, int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b,
                       bool mipmapped) {
    RwImage* image = RwImageCreate(width, height, 32);
    if (!image || !RwImageAllocatePixels(image))
        return nullptr;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            // Rows lie `stride` bytes apart and a pixel takes 4 bytes: with a stride of 64, pixel
            // (3, 2) starts at 2 * 64 + 3 * 4 = 140.
            uint8_t* p = image->pixels + y * image->stride + x * 4;
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = 255;
        }
    int32_t w = 0, h = 0, depth = 0, format = 0;
    RwImageFindRasterFormat(image, rwRASTERTYPETEXTURE, &w, &h, &depth, &format);
    if (mipmapped)
        format |= int32_t(rwRASTERFORMATMIPMAP | rwRASTERFORMATAUTOMIPMAP);
    RwRaster* raster = RwRasterCreate(w, h, depth, format);
    // Stays null when the raster cannot be made or filled. The image is destroyed on either
    // outcome, as the raster has its own copy of the pixels.
    RwTexture* texture = nullptr;
    if (raster && RwRasterSetFromImage(raster, image)) {
        texture = RwTextureCreate(raster);
        RwTextureSetName(texture, name);
    }
    RwImageDestroy(image);
    return texture;
}

std::string MaterialBytes(const RpMaterial* material) {
    return WorldTest::Written([material](RwStream* s) { return RpMaterialStreamWrite(material, s) != nullptr; });
}

RpMaterial* ReadMaterial(const std::string& bytes) {
    return WorldTest::ReadFrom<RpMaterial>(bytes, [](RwStream* stream) -> RpMaterial* {
        // 7 is the material's chunk type. Its header is consumed here because RpMaterialStreamRead
        // starts at the chunk's contents.
        if (!RwStreamFindChunk(stream, 7, nullptr, nullptr))
            return nullptr;
        return RpMaterialStreamRead(stream);
    });
}

RpMaterial* RoundTrip(const RpMaterial* material) {
    const std::string bytes = MaterialBytes(material);
    // No bytes means the write failed, so there is nothing to read back.
    return bytes.empty() ? nullptr : ReadMaterial(bytes);
}

}  // namespace MatFXTest
