/*
 * Runs a render engine on the Direct3D 9 driver over a device that logs its calls, and turns that
 * log into per-draw snapshots or a presented picture. Start hands the adapter profile and back end
 * to the driver's creation hook through file-level variables, then brings up the engine and a
 * camera. Materials, frames and cubes made afterwards are remembered by the scene and destroyed
 * with it. Engine, driver and render services are process-wide, so two scenes must not be alive at
 * once.
 */
#include "MatFXD3D9Scene.h"

#include "../OpenGlWorld.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/DeviceObject.h"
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
#include "render/core/d3d9/RwD3D9RasterExt.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/world/PluginAttach.h"
#include "render/world/matfx/MatFXD3D9.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpMaterial.h"
#include "tests/render/EngineShutDown.h"

#include <cstring>

namespace MatFXD3D9Test {

namespace {

using namespace D3D9;

// The creation hook receives just a UINT, so Start leaves its choices here and Create reads them
// when the driver asks for Direct3D.
AdapterProfile g_profile;
BackEnd g_backEnd = BackEnd::Recording;

IDirect3D9* Create(UINT) {
    return CreateDirect3D(g_backEnd, g_profile);
}

// RenderWare takes plug-ins only between engine initialisation and opening, so this runs at that
// point in Start. The first failure stops the chain and makes Start return false.
RwBool Attach() {
    return RpWorldPluginAttach() && RtAnimInitialize() && RpMatFXPluginAttach() && RpUVAnimPluginAttach();
}

// The log names objects by number, so pointers from the device state are turned into the same
// numbers. Null and objects the recording layer does not know both give 0, which reads as unbound.
uint32_t IdOf(IUnknown* object) {
    const IDeviceObject* known = object ? DeviceObjectOf(object) : nullptr;
    return known ? known->ObjectId() : 0;
}

}  // namespace

AdapterProfile Caps(uint32_t blendStages, bool multiplyAdd, bool modulate2x, uint32_t pixelShaderVersion,
                    uint32_t simultaneousTextures) {
    AdapterProfile profile = StartingProfile();
    D3DCAPS9& caps = profile.caps;
    caps.MaxTextureBlendStages = blendStages;
    caps.MaxSimultaneousTextures = simultaneousTextures;
    // Both bits are cleared first because the starting profile may already offer them; otherwise a
    // false argument would not take the operation away.
    caps.TextureOpCaps &= ~(TextureOpCap(D3DTOP_MULTIPLYADD) | TextureOpCap(D3DTOP_MODULATE2X));
    if (multiplyAdd)
        caps.TextureOpCaps |= TextureOpCap(D3DTOP_MULTIPLYADD);
    if (modulate2x)
        caps.TextureOpCaps |= TextureOpCap(D3DTOP_MODULATE2X);
    // 0x0101 splits into major 1 and minor 1. Zero is passed through as it is, since
    // D3DPS_VERSION(0, 0) would give 0xFFFF0000 and not the plain 0 that means no pixel shaders.
    caps.PixelShaderVersion =
        pixelShaderVersion ? D3DPS_VERSION(pixelShaderVersion >> 8, pixelShaderVersion & 0xFF) : 0;
    return profile;
}

// Atomics go before the materials and frames they refer to, and all of them before the engine
// shuts down. The window goes last because the device was opened on it.
Scene::~Scene() {
    for (RpAtomic* atomic : m_atomics)
        RpAtomicDestroy(atomic);
    for (RpMaterial* material : m_materials)
        RpMaterialDestroy(material);
    if (camera)
        WorldTest::DestroySceneCamera(camera);
    for (RwFrame* frame : m_frames)
        RwFrameDestroy(frame);
    QNTest::ShutDownEngine();
    // The hook, the driver and the services are process-wide settings, so they are reset here and
    // the next test begins without them.
    RwD3D9SetDirect3DCreate(nullptr);
    RwEngineSetDriver(nullptr, nullptr);
    RpSetAtomicService(nullptr);
    RpSetLightService(nullptr);
    RpSetWorldSectorService(nullptr);
    RpSetWorldObjectService(nullptr);
    if (m_window)
        Win32::DestroyWindow(static_cast<Win32::HWND>(m_window));
}

bool Scene::Start(const AdapterProfile& profile, BackEnd backEnd) {
    // A window class name can be registered once per process, so the static initialiser does it on
    // the first Start and later scenes reuse the class.
    static const bool registered = [] {
        Win32::WNDCLASS windowClass;
        windowClass.wndProc = Win32::DefWindowProc;
        windowClass.className = "MatFXD3D9Test";
        return Win32::RegisterClass(windowClass) != 0;
    }();
    (void)registered;
    QNTest::ShutDownEngine();
    g_profile = profile;
    g_backEnd = backEnd;
    RwD3D9SetDirect3DCreate(Create);
    RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
    auto window = Win32::CreateWindow("MatFXD3D9Test", "Material effects", 0, 0, 0, 64, 48);
    // Stored before the engine starts, so the destructor also removes the window when Start fails
    // further down.
    m_window = window;
    RwEngineOpenParams params{window};
    // The order is fixed: initialise, attach plug-ins, open on the window, start. A failing step
    // skips the rest.
    if (!(RwEngineInit(nullptr, 0, 1 << 20) && Attach() && RwEngineOpen(&params) && RwEngineStart()))
        return false;
    camera = WorldTest::CreateSceneCamera(64, 48);
    return camera != nullptr;
}

CDevice& Scene::Device() {
    return *RecordingDevice(RwD3D9GetDevice());
}

RpMaterial* Scene::Material(RwTexture* texture) {
    RpMaterial* material = MaterialCreate();
    MaterialSetTexture(material, texture);
    m_materials.push_back(material);
    return material;
}

RwFrame* Scene::Frame(float x, float y, float z) {
    RwFrame* frame = RwFrameCreate();
    const RwV3d position{x, y, z};
    RwFrameTranslate(frame, &position, RwCombineReplace);
    m_frames.push_back(frame);
    return frame;
}

// The cube is built with texture coordinates in every case, then its flags are set to what was
// asked. For normals and pre-lit colours without a texture flag, creation adds rpGEOMETRYTEXTURED
// and the flag assignment below takes it off again. Returns null when the geometry cannot be made.
RpAtomic* Scene::Cube(RpMaterial* material, uint32_t format) {
    // The cube always has coordinates; an untextured one only loses its flag.
    const uint32_t textured = rpGEOMETRYTEXTURED | rpGEOMETRYTEXTURED2;
    RpGeometry* geometry = WorldTest::CreateCube(format & textured ? format : format | rpGEOMETRYTEXTURED, 1.0f,
                                                 1.75f, material);
    if (!geometry)
        return nullptr;
    geometry->flags = (geometry->flags & ~textured) | (format & textured);
    // Opaque white pre-lit colours: no vertex alpha.
    for (int32_t i = 0; geometry->preLitLum && i < geometry->numVertices; ++i)
        geometry->preLitLum[i] = {255, 255, 255, 255};
    RpAtomic* atomic = AtomicCreate();
    AtomicSetGeometry(atomic, geometry, 0);
    // Gives up the creator's hold on the geometry; from here on it is reached through the atomic.
    RpGeometryDestroy(geometry);
    RpAtomicSetFrame(atomic, Frame(0, 0, 5));
    RpMatFXAtomicEnableEffects(atomic);
    m_atomics.push_back(atomic);
    return atomic;
}

std::vector<DrawState> Scene::Render(RpAtomic* atomic) {
    std::vector<DrawState> draws;
    if (RwCameraBeginUpdate(camera) != camera)
        return draws;
    // The log lists changes, not the states already in force, so the snapshot is seeded from the
    // device. The vertex format and stream 0 are not seeded and stay 0 until a logged call sets
    // them.
    DrawState state;
    const DeviceState& device = Device().State();
    for (size_t i = 0; i < state.render.size() && i < device.renderStates.size(); ++i)
        state.render[i] = device.renderStates[i];
    for (size_t s = 0; s < state.stages.size(); ++s)
        for (size_t t = 0; t < state.stages[s].size() && t < device.stageStates[s].size(); ++t)
            state.stages[s][t] = device.stageStates[s][t];
    for (size_t s = 0; s < state.textures.size(); ++s)
        state.textures[s] = IdOf(device.textures[s]);
    state.pixelShader = IdOf(device.pixelShader);
    // Cleared after the camera update has begun, so the replay starts with the render callback's
    // own calls.
    Device().Log().Clear();
    atomic->renderCallBack(atomic);
    // State accumulates over the loop and is copied at each draw, so a second draw shows what the
    // first left set plus the changes made in between.
    for (const CallEntry& entry : Device().Log().Entries()) {
        switch (entry.call) {
        case Call::SetRenderState: state.render[entry.args[0] & 0xFF] = entry.args[1]; break;
        // The mask and the remainder keep indices inside the 8 by 33 table; stage state types run
        // up to 32.
        case Call::SetTextureStageState: state.stages[entry.args[0] & 7][entry.args[1] % 33] = entry.args[2]; break;
        case Call::SetTexture: state.textures[entry.args[0] & 7] = entry.args[1]; break;
        case Call::SetPixelShader: state.pixelShader = entry.args[0]; break;
        case Call::SetFVF: state.fvf = entry.args[0]; break;
        // A vertex declaration replaces the fixed vertex format, so 0 marks a draw that uses a
        // declaration.
        case Call::SetVertexDeclaration: state.fvf = 0; break;
        case Call::SetStreamSource:
            if (entry.args[0] == 0) {
                state.stream0 = entry.args[1];
                state.stride0 = entry.args[3];
            }
            break;
        case Call::DrawPrimitive:
        case Call::DrawIndexedPrimitive:
            state.call = entry.call;
            std::memcpy(state.args, entry.args, sizeof(state.args));
            // The second argument is the start vertex of DrawPrimitive and the base vertex of
            // DrawIndexedPrimitive, so one field serves both.
            state.baseVertex = entry.args[1];
            draws.push_back(state);
            break;
        default: break;
        }
    }
    RwCameraEndUpdate(camera);
    return draws;
}

QNTest::Image Scene::Picture(RpAtomic* atomic, uint32_t argb) {
    QNTest::Image frame;
    if (RwCameraBeginUpdate(camera) != camera)
        return frame;
    // Unpacks ARGB: 0xFF204060 becomes red 0x20, green 0x40, blue 0x60 and alpha 0xFF.
    const RwRGBA background{uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)};
    RwCameraClear(camera, const_cast<RwRGBA*>(&background), RwCameraClearImage | RwCameraClearZ);
    // Set through the state cache so that cache and device agree. With culling off, faces show
    // whatever their winding.
    RwD3D9SetRenderStateCached(D3DRS_ZENABLE, 1);
    RwD3D9SetRenderStateCached(D3DRS_ZWRITEENABLE, 1);
    RwD3D9SetRenderStateCached(D3DRS_CULLMODE, D3DCULL_NONE);
    RwD3D9SetRenderStateCached(D3DRS_ALPHABLENDENABLE, 1);
    atomic->renderCallBack(atomic);
    RwCameraEndUpdate(camera);
    // The frame can be read back only once it has been presented, so this comes before
    // ReadPresentedFrame.
    RwCameraShowRaster(camera, nullptr, 0);
    Device().ReadPresentedFrame(frame.rgba, frame.width, frame.height);
    return frame;
}

RwTexture* SolidTexture(const char* name, uint32_t argb, bool alpha, int32_t size) {
    // Pixels take 32 bits either way; the format decides whether the top byte counts as alpha.
    const uint32_t format = rwRASTERTYPETEXTURE | (alpha ? rwRASTERFORMAT8888 : rwRASTERFORMAT888);
    RwRaster* raster = RwRasterCreate(size, size, 32, int32_t(format));
    if (!raster)
        return nullptr;
    uint8_t* bits = RwRasterLock(raster, 0, rwRASTERLOCKWRITE);
    // Rows are found through the stride, which may be wider than 4 * size bytes. A failed lock
    // leaves the pixels unwritten.
    for (int32_t y = 0; bits && y < size; ++y)
        for (int32_t x = 0; x < size; ++x)
            std::memcpy(bits + y * raster->stride + 4 * x, &argb, 4);
    RwRasterUnlock(raster);
    RwTexture* texture = RwTextureCreate(raster);
    RwTextureSetName(texture, name);
    return texture;
}

RwTexture* CubeTexture(const char* name, uint32_t argb) {
    RwTexture* texture = SolidTexture(name, argb, false);
    // Only the flag the passes read; the device texture stays a plain one.
    if (texture)
        RwD3D9RasterGetExt(texture->raster)->cube = 1;
    return texture;
}

// Gives the same numbers as DrawState::textures, so the two can be compared directly.
uint32_t TextureId(RwTexture* texture) {
    return texture && texture->raster ? IdOf(RwD3D9RasterGetExt(texture->raster)->texture) : 0;
}

uint32_t ShaderId(int32_t index) {
    return index >= 0 && index < RpMatFXD3D9ShaderCount ? IdOf(RpMatFXD3D9GetState().shaders[index]) : 0;
}

}  // namespace MatFXD3D9Test
