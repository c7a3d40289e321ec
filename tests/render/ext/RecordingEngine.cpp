/*
 * Starts the render engine for a test over a recording Direct3D 9 object and puts the process-wide
 * hooks back afterwards. The constructor shuts down any engine still up, installs the creation
 * function and the driver, and only then opens a window and starts. The destructor runs the other
 * way, so the engine is gone before its hooks and its window are.
 */
#include "RecordingEngine.h"

#include "platform/devices/d3d9/BackEnd.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwEngine.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "tests/render/EngineShutDown.h"

namespace RenderExtTest {

namespace {

D3D9::IDirect3D9* CreateRecording(D3D9::UINT) {
    return D3D9::CreateDirect3D(D3D9::BackEnd::Recording, D3D9::StartingProfile());
}

}  // namespace

RecordingEngine::RecordingEngine() {
    // A static initialiser runs once per process, so one registration serves each fixture built
    // later.
    static const bool registered = [] {
        Win32::WNDCLASS windowClass;
        windowClass.wndProc = Win32::DefWindowProc;
        windowClass.className = "RecordingEngine";
        return Win32::RegisterClass(windowClass) != 0;
    }();
    (void)registered;
    QNTest::ShutDownEngine();
    RwD3D9SetDirect3DCreate(CreateRecording);
    RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
    window = Win32::CreateWindow("RecordingEngine", "Effects", 0, 0, 0, 64, 48);
    RwEngineOpenParams params{window};
    // The chain stops at the first step that fails, so a later one does not run on a half-started
    // engine.
    const bool started = RwEngineInit(nullptr, 0, 0) && RwEngineOpen(&params) && RwEngineStart();
    EXPECT_TRUE(started);
}

RecordingEngine::~RecordingEngine() {
    QNTest::ShutDownEngine();
    RwD3D9SetDirect3DCreate(nullptr);
    RwEngineSetDriver(nullptr, nullptr);
    Win32::DestroyWindow(static_cast<Win32::HWND>(window));
}

D3D9::CDevice& RecordingEngine::Device() {
    return *D3D9::RecordingDevice(RwD3D9GetDevice());
}

}  // namespace RenderExtTest
