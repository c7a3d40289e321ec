/*
 * Starts the engine with plug-ins chosen by the test, on either back end, and wraps a camera's
 * frame into a begin and end pair. Start copies its choices into globals, installs the creation
 * hook and driver, opens the engine in a new window and creates the camera last. A test then draws
 * between BeginFrame and EndFrame and reads the result with PresentedFrame. Because the globals
 * are shared, one fixture at a time can be in use.
 */
#include "render/world/PluginSceneEngine.h"

#include "platform/os/win32/Window.h"
#include "render/core/RpAtomicServices.h"
#include "render/core/RpLightServices.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RpWorldSectorServices.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/world/OpenGlWorld.h"
#include "tests/render/EngineShutDown.h"

#include <set>
#include <string>

namespace WorldTest {

namespace {

// The driver's creation hook receives only an SDK version, so the profile and back end reach it
// through these globals, which Start sets before it installs the hook.
D3D9::AdapterProfile g_profile;
D3D9::BackEnd g_backEnd = D3D9::BackEnd::Recording;
CPluginSceneEngine::AttachFunction g_attach = nullptr;

D3D9::IDirect3D9* Create(D3D9::UINT sdkVersion) {
    return sdkVersion == D3D9::D3D_SDK_VERSION ? D3D9::CreateDirect3D(g_backEnd, g_profile) : nullptr;
}

RwBool Attach() {
    return g_attach();
}

void RegisterWindowClass(const char* name) {
    // Remembers the names registered in this process. A second fixture with the same class name
    // finds it in the set and returns, as registering it twice would fail.
    static std::set<std::string> registered;
    if (!registered.insert(name).second)
        return;
    Win32::WNDCLASS windowClass;
    windowClass.wndProc = Win32::DefWindowProc;
    windowClass.className = name;
    Win32::RegisterClass(windowClass);
}

}  // namespace

CPluginSceneEngine::CPluginSceneEngine(const char* windowClass, AttachFunction attach)
    : m_windowClass(windowClass), m_attach(attach) {
    RegisterWindowClass(windowClass);
    QNTest::ShutDownEngine();
}

CPluginSceneEngine::~CPluginSceneEngine() {
    // The camera and its buffers belong to the running engine, so they go before it shuts down.
    // The pointer is null when Start failed before creating them.
    if (camera)
        DestroySceneCamera(camera);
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

bool CPluginSceneEngine::Start(D3D9::BackEnd backEnd, int32_t width, int32_t height,
                               const D3D9::AdapterProfile& profile) {
    g_profile = profile;
    g_backEnd = backEnd;
    g_attach = m_attach;
    RwD3D9SetDirect3DCreate(Create);
    RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
    auto window = Win32::CreateWindow(m_windowClass, m_windowClass, 0, 0, 0, width, height);
    m_window = window;
    RwEngineOpenParams params{window};
    // Attaching has to fall between init and open, because plug-ins change the size of engine
    // objects.
    if (!(RwEngineInit(nullptr, 0, 1 << 18) && Attach() && RwEngineOpen(&params) && RwEngineStart()))
        return false;
    camera = CreateSceneCamera(width, height);
    return camera != nullptr;
}

D3D9::CDevice& CPluginSceneEngine::Device() {
    return *D3D9::RecordingDevice(RwD3D9GetDevice());
}

void CPluginSceneEngine::BeginFrame(uint32_t argb) {
    RwCameraBeginUpdate(camera);
    // Splits ARGB into the red, green, blue, alpha order of RwRGBA: 0xFF102030 gives red 0x10,
    // green 0x20, blue 0x30 and alpha 0xFF.
    RwRGBA colour{uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)};
    RwCameraClear(camera, &colour, RwCameraClearImage | RwCameraClearZ);
}

void CPluginSceneEngine::EndFrame() {
    RwCameraEndUpdate(camera);
    RwCameraShowRaster(camera, nullptr, 0);
}

QNTest::Image CPluginSceneEngine::PresentedFrame() {
    QNTest::Image frame;
    Device().ReadPresentedFrame(frame.rgba, frame.width, frame.height);
    return frame;
}

}  // namespace WorldTest
