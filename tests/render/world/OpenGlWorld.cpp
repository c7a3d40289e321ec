/*
 * Runs the engine on its Direct3D 9 driver with OpenGL underneath, so that tests can look at real
 * pixels and count draw calls. The constructor installs the device creation hook and the driver,
 * Start makes a window and brings the engine up in it, and the destructor takes everything down
 * and resets the process-wide hooks. Frames and draw counts come from the recording device that
 * the driver holds, so they need a started engine. The free functions build textures, cameras and
 * geometry for the scenes.
 */
#include "OpenGlWorld.h"

#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "platform/os/win32/Window.h"
#include "render/core/RpAtomicServices.h"
#include "render/core/RpGeometry.h"
#include "render/core/RpLightServices.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RpWorldSectorServices.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/world/PluginAttach.h"
#include "tests/render/CameraTeardown.h"
#include "tests/render/EngineShutDown.h"
#include "tests/render/SceneParts.h"

#include <cstring>

namespace WorldTest {

namespace {

// The driver calls this to get its Direct3D object. A different SDK version gets null, as
// Direct3DCreate9 does.
D3D9::IDirect3D9* CreateOpenGl(D3D9::UINT sdkVersion) {
    if (sdkVersion != D3D9::D3D_SDK_VERSION)
        return nullptr;
    return D3D9::CreateDirect3D(D3D9::BackEnd::OpenGL, D3D9::StartingProfile());
}

// Returns a value only so that Start can call it from the initialiser of a static.
bool RegisterWindowClass() {
    Win32::WNDCLASS windowClass;
    windowClass.wndProc = Win32::DefWindowProc;
    windowClass.className = "WorldOpenGlTest";
    Win32::RegisterClass(windowClass);
    return true;
}

}  // namespace

OpenGlEngine::OpenGlEngine() {
    // An engine left running by an earlier test has to go before the driver under it is replaced.
    QNTest::ShutDownEngine();
    RwD3D9SetDirect3DCreate(CreateOpenGl);
    RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
}

OpenGlEngine::~OpenGlEngine() {
    // The engine shuts down first, while its driver and window still exist. The hooks and services
    // are global to the process, so each is then cleared to keep it from the next test.
    QNTest::ShutDownEngine();
    RwD3D9SetDirect3DCreate(nullptr);
    RwD3D9SetDeviceReleaseCallBack(nullptr);
    RwD3D9SetDeviceRestoreCallBack(nullptr);
    RwEngineSetDriver(nullptr, nullptr);
    RpSetAtomicService(nullptr);
    RpSetLightService(nullptr);
    RpSetWorldSectorService(nullptr);
    RpSetWorldObjectService(nullptr);
    // Null when Start was not called or the window could not be made.
    if (m_window)
        Win32::DestroyWindow(static_cast<D3D9::HWND>(m_window));
}

bool OpenGlEngine::Start(int32_t width, int32_t height, uint32_t arenaSize) {
    // The static's initialiser runs on the first Start of the process only, since a window class
    // name can be registered just once.
    static const bool registered = RegisterWindowClass();
    (void)registered;
    auto window = Win32::CreateWindow("WorldOpenGlTest", "World test", 0, 0, 0, width, height);
    // Kept before the engine starts, so that the destructor also destroys the window after a
    // failed start.
    m_window = window;
    RwEngineOpenParams params{window};
    // Plug-ins enlarge the engine's objects, so they must attach after the init and before the
    // open. The chain stops at the first step that fails.
    return RwEngineInit(nullptr, 0, arenaSize) && RpWorldPluginAttach() && RwEngineOpen(&params) &&
           RwEngineStart();
}

QNTest::Image OpenGlEngine::PresentedFrame() {
    QNTest::Image frame;
    D3D9::RecordingDevice(RwD3D9GetDevice())->ReadPresentedFrame(frame.rgba, frame.width, frame.height);
    return frame;
}

uint64_t OpenGlEngine::TakeDrawCount() {
    D3D9::CCallLog& log = D3D9::RecordingDevice(RwD3D9GetDevice())->Log();
    const uint64_t draws =
        log.CountOf(D3D9::Call::DrawIndexedPrimitive) + log.CountOf(D3D9::Call::DrawPrimitive);
    // Empties the whole log, not only the draws, so the next count starts from zero.
    log.Clear();
    return draws;
}

RwTexture* Checker(uint32_t even, uint32_t odd) {
    RwRaster* raster = RwRasterCreate(4, 4, 32, int32_t(rwRASTERTYPETEXTURE | rwRASTERFORMAT8888));
    if (!raster)
        return nullptr;
    uint8_t* bits = RwRasterLock(raster, 0, rwRASTERLOCKWRITE);
    for (int32_t y = 0; bits && y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const uint32_t texel = (x + y) % 2 ? odd : even;
            // Rows are found through the stride, which may be larger than the 16 bytes of four
            // texels. Texel (1, 2) has the sum 3 and takes `odd`, while (0, 0) takes `even`.
            std::memcpy(bits + y * raster->stride + 4 * x, &texel, 4);
        }
    RwRasterUnlock(raster);
    RwTexture* texture = RwTextureCreate(raster);
    texture->filterAddressing = 0x1101;  // nearest, wrapped
    return texture;
}

RwCamera* CreateSceneCamera(int32_t width, int32_t height) {
    return QNTest::CreateCameraWithBuffers(width, height);
}

void DestroySceneCamera(RwCamera* camera) {
    QNTest::DestroyCameraAndBuffers(camera);
}

RpGeometry* CreateCube(uint32_t format, float halfSide, float boundingRadius, RpMaterial* material) {
    return QNTest::CreateCube(format, halfSide, boundingRadius, material);
}

}  // namespace WorldTest
