#include "GreenvaleDisplayGame.h"

#include "display/GameDisplay.h"
#include "platform/d3d9/AdapterProfile.h"
#include "platform/win32/Window.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/Engine.h"

namespace QNTest {

namespace {

// The back end the engine's device is made on (the driver takes a plain function).
D3D9::BackEnd g_displayBackEnd = D3D9::BackEnd::Recording;

D3D9::IDirect3D9* CreateDisplayDirect3D(D3D9::UINT) {
    return D3D9::CreateDirect3D(g_displayBackEnd, D3D9::StartingProfile());
}

}  // namespace

GreenvaleDisplayGame::GreenvaleDisplayGame(D3D9::BackEnd backEnd, int32_t width, int32_t height)
    : m_backEnd(backEnd), m_width(width), m_height(height) {}

void GreenvaleDisplayGame::SetUp() {
    GreenvaleGame::SetUp();
    Win32::WNDCLASS windowClass;
    windowClass.wndProc = Win32::DefWindowProc;
    windowClass.className = "GreenvaleDisplayGame";
    Win32::RegisterClass(windowClass);
    m_window = Win32::CreateWindow("GreenvaleDisplayGame", "Display", 0, 0, 0, m_width, m_height);
    g_displayBackEnd = m_backEnd;
    RwD3D9SetDirect3DCreate(CreateDisplayDirect3D);
    QNRw::SEngineSettings settings;
    settings.window = m_window;
    settings.width = m_width;
    settings.height = m_height;
    settings.depth = 32;
    settings.extraPlugins = GD::RegisterDisplayPlugins;
    try {
        m_engine = QNRw::CreateEngine(settings);
    } catch (...) {
        m_engine = nullptr;
    }
    ASSERT_NE(m_engine, nullptr) << (m_backEnd == D3D9::BackEnd::OpenGL ? "no OpenGL 4.5 through EGL (Mesa llvmpipe)"
                                                                         : "no engine on the recording back end");
}

void GreenvaleDisplayGame::TearDown() {
    End();
    if (m_engine)
        m_engine->Release();
    RwD3D9SetDirect3DCreate(nullptr);
    RwD3D9SetDeviceReleaseCallBack(nullptr);
    RwD3D9SetDeviceRestoreCallBack(nullptr);
    Win32::DestroyWindow(m_window);
    GreenvaleGame::TearDown();
}

}  // namespace QNTest
