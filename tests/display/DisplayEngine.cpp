/*
 * Sets up a running engine object over a chosen Direct3D 9 back end for the display tests. The
 * constructor registers a window class, installs a Direct3D creation hook, opens the window and
 * the log, and mounts the data folder. Start then creates the engine, which Engine and Device look
 * up again through global state. The back end and the adapter profile reach the hook through
 * file-scope variables, so the fixture built last decides what it makes.
 */
#include "DisplayEngine.h"

#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "platform/os/win32/Window.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/Engine.h"
#include "support/Paths.h"

namespace DisplayTest {

namespace {

D3D9::BackEnd g_backEnd = D3D9::BackEnd::Recording;
D3D9::AdapterProfile g_profile;

D3D9::IDirect3D9* CreateDirect3D(D3D9::UINT) {
    return D3D9::CreateDirect3D(g_backEnd, g_profile);
}

}  // namespace

CDisplayEngine::CDisplayEngine(D3D9::BackEnd backEnd, int32_t width, int32_t height,
                               const D3D9::AdapterProfile& profile) {
    // A function-local static runs the registration once, however many fixtures the process
    // builds.
    static const bool registered = [] {
        Win32::WNDCLASS windowClass;
        windowClass.wndProc = Win32::DefWindowProc;
        windowClass.className = "DisplayEngineTest";
        return Win32::RegisterClass(windowClass) != 0;
    }();
    (void)registered;
    g_backEnd = backEnd;
    g_profile = profile;
    RwD3D9SetDirect3DCreate(CreateDirect3D);
    m_window = Win32::CreateWindow("DisplayEngineTest", "Display", 0, 0, 0, width, height);
    QN::InitLog((m_dir.Path() / "display.log").c_str(), 0);
    m_files = std::make_unique<QN::CFileSystemMgr>();
    m_files->EnableDataPrefixStripping();
    const std::filesystem::path sources = QNTest::TestDataDir().parent_path().parent_path();
    m_files->AddDirectory((sources / "data").c_str(), false, {});
}

CDisplayEngine::~CDisplayEngine() {
    // The engine goes first, while the window, files and hook it was started with still exist.
    if (QNRw::GetEngine())
        QNRw::GetEngine()->Release();
    QN::CloseLogFile();
    RwD3D9SetDirect3DCreate(nullptr);
    RwD3D9SetDeviceReleaseCallBack(nullptr);
    RwD3D9SetDeviceRestoreCallBack(nullptr);
    m_files.reset();
    Win32::DestroyWindow(static_cast<Win32::HWND>(m_window));
}

bool CDisplayEngine::Start() {
    QNRw::SEngineSettings settings;
    settings.window = m_window;
    settings.width = 1024;
    settings.height = 768;
    settings.depth = 32;
    try {
        return QNRw::CreateEngine(settings) != nullptr;
    } catch (...) {
        return false;
    }
}

QNRw::IEngine* CDisplayEngine::Engine() const {
    return QNRw::GetEngine();
}

D3D9::CDevice& CDisplayEngine::Device() const {
    return *D3D9::RecordingDevice(RwD3D9GetDevice());
}

std::string CDisplayEngine::LogText() {
    // The log is closed for the read and opened again under the same name, so that logging can go
    // on afterwards.
    QN::CloseLogFile();
    const std::string text = QNTest::ReadFile(m_dir.Path() / "display.log");
    QN::InitLog((m_dir.Path() / "display.log").c_str(), 0);
    return text;
}

}  // namespace DisplayTest
