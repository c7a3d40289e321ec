/*
 * Brings up the engine over a window of its own, with the driver's Direct3D creation redirected to
 * a chosen back end. The constructor only makes the window; Start stores the back end and shader
 * choice in file-level variables, installs the creation hook and then creates the engine, which
 * reaches the hook through the driver.
 */
#include "Main/TestEngine.h"

#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/os/win32/Window.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/Engine.h"

namespace QNTest {

namespace {

constexpr const char* WindowClassName = "QnTestEngine";

// The back end the engine's device is made on (the driver takes a plain function).
D3D9::BackEnd g_testEngineBackEnd = D3D9::BackEnd::Recording;
bool g_testEngineShaders = false;

// Reads the variables when the driver calls it, so Start must set them before it creates the
// engine.
D3D9::IDirect3D9* CreateTestEngineDirect3D(D3D9::UINT) {
    D3D9::AdapterProfile profile = D3D9::StartingProfile();
    if (g_testEngineShaders)
        D3D9::OfferShaders(profile.caps);
    return D3D9::CreateDirect3D(g_testEngineBackEnd, profile);
}

}  // namespace

CTestEngine::CTestEngine(D3D9::BackEnd backEnd, int32_t width, int32_t height, bool shaders)
    : m_backEnd(backEnd), m_shaders(shaders), m_width(width), m_height(height) {
    Win32::WNDCLASS windowClass;
    windowClass.wndProc = Win32::DefWindowProc;
    windowClass.className = WindowClassName;
    Win32::RegisterClass(windowClass);
    m_window = Win32::CreateWindow(WindowClassName, "Test", 0, 0, 0, width, height);
}

// The engine goes first, while its window and hooks still exist.
CTestEngine::~CTestEngine() {
    if (m_engine)
        m_engine->Release();
    RwD3D9SetDirect3DCreate(nullptr);
    RwD3D9SetDeviceReleaseCallBack(nullptr);
    RwD3D9SetDeviceRestoreCallBack(nullptr);
    Win32::DestroyWindow(m_window);
}

bool CTestEngine::Start(QNRw::SEngineSettings settings) {
    g_testEngineBackEnd = m_backEnd;
    g_testEngineShaders = m_shaders;
    RwD3D9SetDirect3DCreate(CreateTestEngineDirect3D);
    settings.window = m_window;
    settings.width = m_width;
    settings.height = m_height;
    settings.depth = 32;
    // An exception during creation becomes a null engine, so Start reports it as false.
    try {
        m_engine = QNRw::CreateEngine(settings);
    } catch (...) {
        m_engine = nullptr;
    }
    return m_engine != nullptr;
}

}  // namespace QNTest
