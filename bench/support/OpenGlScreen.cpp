/*
 * Brings up window, driver, engine, file system and camera in that order, and takes them down in
 * reverse. Start records in members how far it got, so the destructor can clean up after a start
 * that stopped half way.
 */
#include "support/OpenGlScreen.h"

#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/ext/EngineFileSystem.h"
#include "render/world/PluginAttach.h"
#include "render/world/fs/RtFSManager.h"
#include "support/BenchEngineStop.h"
#include "tests/render/CameraTeardown.h"

namespace BenchSupport {

namespace {

D3D9::IDirect3D9* CreateOpenGl(D3D9::UINT) {
    return D3D9::CreateDirect3D(D3D9::BackEnd::OpenGL, D3D9::StartingProfile());
}

}  // namespace

bool COpenGlScreen::Start(const char* name, int width, int height) {
    Win32::WNDCLASS windowClass;
    windowClass.wndProc = Win32::DefWindowProc;
    windowClass.className = name;
    Win32::RegisterClass(windowClass);
    m_window = Win32::CreateWindow(name, name, 0, 0, 0, width, height);
    RwD3D9SetDirect3DCreate(CreateOpenGl);
    RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
    RwEngineOpenParams params{m_window};
    // Plugins can only be attached between initialising and opening the engine, which fixes the
    // place of the world plugin in this chain.
    m_started =
        RwEngineInit(nullptr, 0, 1 << 20) && RpWorldPluginAttach() && RwEngineOpen(&params) && RwEngineStart();
    if (!m_started)
        return false;
    RtFSManagerOpen(RTFSMAN_UNLIMITED_NUM_FS);
    // Set before the file system is registered, so the manager is closed even when registering
    // fails.
    m_filesOpen = true;
    RtFileSystem* fileSystem = QNRw::CreateEngineFileSystem();
    if (!fileSystem || !RtFSManagerRegister(fileSystem))
        return false;
    RtFSManagerSetDefaultFileSystem(fileSystem);
    RwImageSetPath("graphics\\textures\\");
    m_camera = RwCameraCreate();
    RwCameraSetFrame(m_camera, RwFrameCreate());
    m_camera->frameBuffer = RwRasterCreate(width, height, 0, rwRASTERTYPECAMERA);
    m_camera->zBuffer = RwRasterCreate(width, height, 0, rwRASTERTYPEZBUFFER);
    const RwV2d window{0.5f, 0.375f};
    RwCameraSetViewWindow(m_camera, &window);
    RwCameraSetNearClipPlane(m_camera, 0.5f);
    return true;
}

COpenGlScreen::~COpenGlScreen() {
    // The camera and its rasters belong to the running engine and have to go before it stops.
    QNTest::DestroyCameraAndBuffers(m_camera);
    if (m_filesOpen)
        RtFSManagerClose();
    // Called after a failed start too; m_started then only tells it to leave out the stop.
    StopBenchEngine(m_started, m_window);
}

}  // namespace BenchSupport
