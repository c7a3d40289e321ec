#include "OpenGlWorld.h"

#include "platform/d3d9/AdapterProfile.h"
#include "platform/d3d9/BackEnd.h"
#include "platform/d3d9/Device.h"
#include "platform/win32/Window.h"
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

#include <cstring>

namespace WorldTest {

namespace {

D3D9::IDirect3D9* CreateOpenGl(D3D9::UINT sdkVersion) {
    if (sdkVersion != D3D9::D3D_SDK_VERSION)
        return nullptr;
    return D3D9::CreateDirect3D(D3D9::BackEnd::OpenGL, D3D9::StartingProfile());
}

void ShutDown() {
    if (!g_rwEngineInstance)
        return;
    if (g_rwEngineInstance->state == RwEngineStateStarted)
        RwEngineStop();
    if (g_rwEngineInstance->state == RwEngineStateOpened)
        RwEngineClose();
    RwEngineTerm();
}

bool RegisterWindowClass() {
    Win32::WNDCLASS windowClass;
    windowClass.wndProc = Win32::DefWindowProc;
    windowClass.className = "WorldOpenGlTest";
    Win32::RegisterClass(windowClass);
    return true;
}

}  // namespace

OpenGlEngine::OpenGlEngine() {
    ShutDown();
    RwD3D9SetDirect3DCreate(CreateOpenGl);
    RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
}

OpenGlEngine::~OpenGlEngine() {
    ShutDown();
    RwD3D9SetDirect3DCreate(nullptr);
    RwD3D9SetDeviceReleaseCallBack(nullptr);
    RwD3D9SetDeviceRestoreCallBack(nullptr);
    RwEngineSetDriver(nullptr, nullptr);
    RpSetAtomicService(nullptr);
    RpSetLightService(nullptr);
    RpSetWorldSectorService(nullptr);
    RpSetWorldObjectService(nullptr);
    if (m_window)
        Win32::DestroyWindow(static_cast<D3D9::HWND>(m_window));
}

bool OpenGlEngine::Start(int32_t width, int32_t height, uint32_t arenaSize) {
    static const bool registered = RegisterWindowClass();
    (void)registered;
    auto window = Win32::CreateWindow("WorldOpenGlTest", "World test", 0, 0, 0, width, height);
    m_window = window;
    RwEngineOpenParams params{window};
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
            std::memcpy(bits + y * raster->stride + 4 * x, &texel, 4);
        }
    RwRasterUnlock(raster);
    RwTexture* texture = RwTextureCreate(raster);
    texture->filterAddressing = 0x1101;  // nearest, wrapped
    return texture;
}

RwCamera* CreateSceneCamera(int32_t width, int32_t height) {
    RwCamera* camera = RwCameraCreate();
    if (!camera)
        return nullptr;
    RwCameraSetFrame(camera, RwFrameCreate());
    camera->frameBuffer = RwRasterCreate(width, height, 0, rwRASTERTYPECAMERA);
    camera->zBuffer = RwRasterCreate(width, height, 0, rwRASTERTYPEZBUFFER);
    const RwV2d window{0.5f, 0.375f};
    RwCameraSetViewWindow(camera, &window);
    RwCameraSetNearClipPlane(camera, 0.5f);
    return camera;
}

void DestroySceneCamera(RwCamera* camera) {
    QNTest::DestroyCameraAndBuffers(camera);
}

RpGeometry* CreateCube(uint32_t format, float halfSide, float boundingRadius, RpMaterial* material) {
    RpGeometry* geometry = RpGeometryCreate(24, 12, format);
    if (!geometry)
        return nullptr;
    const RwV3d faces[6][3] = {
        {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},   {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    RpMorphTarget& target = geometry->morphTarget[0];
    for (int face = 0; face < 6; ++face) {
        const RwV3d& n = faces[face][0];
        const RwV3d& u = faces[face][1];
        const RwV3d& v = faces[face][2];
        for (int corner = 0; corner < 4; ++corner) {
            const int i = face * 4 + corner;
            const float s = corners[corner][0];
            const float t = corners[corner][1];
            target.verts[i] = {halfSide * (n.x + s * u.x + t * v.x), halfSide * (n.y + s * u.y + t * v.y),
                               halfSide * (n.z + s * u.z + t * v.z)};
            if (target.normals)
                target.normals[i] = n;
            geometry->texCoords[0][i] = {(s + 1) * 0.5f, (1 - t) * 0.5f};
        }
        const auto first = uint16_t(face * 4);
        geometry->triangles[2 * face] = {{first, uint16_t(first + 1), uint16_t(first + 2)}, -1};
        geometry->triangles[2 * face + 1] = {{first, uint16_t(first + 2), uint16_t(first + 3)}, -1};
    }
    for (int i = 0; i < 12; ++i)
        RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[i], material);
    target.boundingSphere = {{0, 0, 0}, boundingRadius};
    if (!RpGeometryUnlock(geometry)) {
        RpGeometryDestroy(geometry);
        return nullptr;
    }
    return geometry;
}

}  // namespace WorldTest
