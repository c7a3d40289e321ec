/*
 * Builds and tears down the engine for the effect pipeline tests, on a Direct3D back end that logs
 * device calls instead of relying on a real adapter. Start must succeed before the Make methods,
 * Device or Render are used. The Make methods build textures, materials, geometry, atomics and
 * effects and keep them in lists, which the destructor empties from the users down to the things
 * used. The pipelines learn an atomic's effect and player through two plain functions that read
 * the static maps.
 */
#include "EffectPipelineEngine.h"

#include "core/Log.h"
#include "platform/devices/d3d9/BackEnd.h"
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
#include "render/ext/EffectPipeline.h"
#include "render/ext/Effects.h"
#include "render/world/PluginAttach.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpMaterial.h"
#include "tests/render/CameraTeardown.h"
#include "tests/render/EngineShutDown.h"

namespace RenderExtTest {

// Static because EffectOf and PlayerOf are plain functions that get nothing but the atomic and so
// cannot reach a fixture object.
std::map<RpAtomic*, QNRw::CEffect*> EffectPipelineEngine::atomicEffects;
std::map<RpAtomic*, uint8_t> EffectPipelineEngine::atomicPlayers;

namespace {

// Carries the profile from Start to CreateRecording, whose signature has no room for it.
D3D9::AdapterProfile g_profile;

D3D9::IDirect3D9* CreateRecording(D3D9::UINT) {
    return D3D9::CreateDirect3D(D3D9::BackEnd::Recording, g_profile);
}

RwBool Attach() {
    return RpWorldPluginAttach() && RtAnimInitialize() && RpHAnimPluginAttach() && RpSkinPluginAttach() &&
           RpMatFXPluginAttach();
}

QNRw::CEffect* EffectOf(RpAtomic* atomic) {
    // Uses find rather than the index operator, so that asking about an atomic does not add an
    // entry for it.
    auto found = EffectPipelineEngine::atomicEffects.find(atomic);
    return found == EffectPipelineEngine::atomicEffects.end() ? nullptr : found->second;
}

uint8_t PlayerOf(RpAtomic* atomic) {
    auto found = EffectPipelineEngine::atomicPlayers.find(atomic);
    return found == EffectPipelineEngine::atomicPlayers.end() ? 0 : found->second;
}

}  // namespace

EffectPipelineEngine::EffectPipelineEngine() {
    // The static initializer runs once per process, so the window class is registered once however
    // many fixtures are built.
    static const bool registered = [] {
        Win32::WNDCLASS windowClass;
        windowClass.wndProc = Win32::DefWindowProc;
        windowClass.className = "EffectPipelineEngine";
        return Win32::RegisterClass(windowClass) != 0;
    }();
    (void)registered;
    QNTest::ShutDownEngine();
    QN::InitLog((m_logDir.Path() / "pipelines.log").c_str(), 0);
    QNRw::SetAtomicEffectAccess({EffectOf, PlayerOf});
}

EffectPipelineEngine::~EffectPipelineEngine() {
    // The forced effect is global and may point at one of the effects destroyed below.
    QNRw::ForcedEffect = nullptr;
    // Atomics go first, then geometries, materials and textures, so that nothing is destroyed
    // while a later item in the chain still uses it.
    for (RpAtomic* atomic : m_atomics) {
        // The frame has to be fetched now, since the atomic cannot be asked once it is destroyed.
        RwFrame* frame = RpAtomicGetFrame(atomic);
        RpAtomicDestroy(atomic);
        if (frame)
            RwFrameDestroy(frame);
    }
    for (RpGeometry* geometry : m_geometries)
        RpGeometryDestroy(geometry);
    for (RpMaterial* material : m_materials)
        RpMaterialDestroy(material);
    for (RwTexture* texture : m_textures)
        RwTextureDestroy(texture);
    // Releases the recorders and their compiled effects while the device they were created on
    // still exists.
    m_effects.clear();
    QNTest::DestroyCameraAndBuffers(camera);
    // The keys are pointers to destroyed atomics; a later atomic at the same address would
    // otherwise pick up an old entry.
    atomicEffects.clear();
    atomicPlayers.clear();
    QNRw::SetAtomicEffectAccess({});
    QNTest::ShutDownEngine();
    RwD3D9SetDirect3DCreate(nullptr);
    RwEngineSetDriver(nullptr, nullptr);
    RpSetAtomicService(nullptr);
    RpSetLightService(nullptr);
    RpSetWorldSectorService(nullptr);
    RpSetWorldObjectService(nullptr);
    // The window outlives the engine that draws to it. It is still null when a test never called
    // Start.
    if (m_window)
        Win32::DestroyWindow(static_cast<Win32::HWND>(m_window));
    // Members are destroyed after this body, so the log is closed before m_logDir goes.
    QN::CloseLogFile();
}

bool EffectPipelineEngine::Start(const D3D9::AdapterProfile& profile) {
    // Stored before the engine opens, because CreateRecording reads it when the driver asks for
    // its Direct3D object.
    g_profile = profile;
    RwD3D9SetDirect3DCreate(CreateRecording);
    RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
    auto window = Win32::CreateWindow("EffectPipelineEngine", "Effect pipelines", 0, 0, 0, 64, 48);
    m_window = window;
    RwEngineOpenParams params{window};
    // The order is fixed: plug-ins can attach only between RwEngineInit and RwEngineOpen, as they
    // extend the object sizes. The chain stops at the first failure.
    if (!(RwEngineInit(nullptr, 0, 1 << 18) && Attach() && RwEngineOpen(&params) && RwEngineStart()))
        return false;
    camera = RwCameraCreate();
    RwCameraSetFrame(camera, RwFrameCreate());
    // Both buffers have the 64 by 48 size of the window.
    camera->frameBuffer = RwRasterCreate(64, 48, 0, rwRASTERTYPECAMERA);
    camera->zBuffer = RwRasterCreate(64, 48, 0, rwRASTERTYPEZBUFFER);
    return camera->frameBuffer && camera->zBuffer;
}

D3D9::CDevice& EffectPipelineEngine::Device() {
    return *D3D9::RecordingDevice(RwD3D9GetDevice());
}

void EffectPipelineEngine::BeginFrame() {
    RwCameraBeginUpdate(camera);
}

void EffectPipelineEngine::EndFrame() {
    RwCameraEndUpdate(camera);
}

uint64_t EffectPipelineEngine::Draws() {
    return Device().Log().CountOf(D3D9::Call::DrawIndexedPrimitive) + Device().Log().CountOf(D3D9::Call::DrawPrimitive);
}

void EffectPipelineEngine::Render(std::initializer_list<RpAtomic*> atomics) {
    BeginFrame();
    // Cleared after the camera update has begun, so that Draws and the tests' call counts leave
    // out what beginning the frame logged.
    Device().Log().Clear();
    // Calls the render callback directly, so no world or clump traversal decides whether the
    // atomic is drawn.
    for (RpAtomic* atomic : atomics)
        atomic->renderCallBack(atomic);
    EndFrame();
}

QNRw::CEffect* EffectPipelineEngine::MakeEffect(const std::string& declarations, CRecordingEffect** recorder) {
    // The declarations need a technique to form a complete effect. Its pass uses none of the
    // declared parameters.
    const std::string text = declarations + "\ntechnique Draw { pass P0 { Lighting = FALSE; } }\n";
    ID3DXEffect* compiled = nullptr;
    // An EXPECT rather than an ASSERT, because the fatal form returns without a value and this
    // method has to return a pointer.
    EXPECT_EQ(D3DXCreateEffect(RwD3D9GetDevice(), text.data(), UINT(text.size()), nullptr, nullptr, 0, nullptr,
                               &compiled, nullptr),
              S_OK)
        << text;
    if (!compiled)
        return nullptr;
    // The recorder takes over the reference to the compiled effect. It counts draws through this
    // fixture, which is why the destructor empties m_effects.
    auto* recording = new CRecordingEffect(compiled, [this] { return Draws(); });
    if (recorder)
        *recorder = recording;
    auto effect = std::make_unique<QNRw::CEffect>(nullptr);
    effect->SetName("Test");
    effect->Init(recording);
    m_effects.push_back(std::move(effect));
    // The effect lives on the heap, so this pointer stays valid when m_effects grows.
    return m_effects.back().get();
}

RwTexture* EffectPipelineEngine::MakeTexture() {
    RwRaster* raster = RwRasterCreate(4, 4, 32, rwRASTERTYPETEXTURE | rwRASTERFORMAT8888);
    RwTexture* texture = raster ? RwTextureCreate(raster) : nullptr;
    if (texture)
        m_textures.push_back(texture);
    return texture;
}

RpMaterial* EffectPipelineEngine::MakeMaterial(RwTexture* texture) {
    RpMaterial* material = MaterialCreate();
    if (texture)
        MaterialSetTexture(material, texture);
    m_materials.push_back(material);
    return material;
}

RpGeometry* EffectPipelineEngine::MakeGeometry(const std::vector<RpMaterial*>& materials, int32_t texCoordSets,
                                               bool normals) {
    const int32_t quads = int32_t(materials.size());
    // The number of coordinate sets goes into the bits from 16 up: two sets add 0x20000.
    uint32_t format = rpGEOMETRYPOSITIONS | (texCoordSets > 0 ? rpGEOMETRYTEXTURED : 0u) | uint32_t(texCoordSets) << 16;
    if (normals)
        format |= rpGEOMETRYNORMALS;
    // Four vertices and two triangles per quad: three materials give 12 vertices and 6 triangles.
    RpGeometry* geometry = RpGeometryCreate(quads * 4, quads * 2, format);
    RpMorphTarget& target = geometry->morphTarget[0];
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int32_t q = 0; q < quads; ++q) {
        for (int c = 0; c < 4; ++c) {
            const int32_t v = q * 4 + c;
            // Quad q starts at x = q, so corner 1 of quad 2 lies at (3, 0, 5). Neighbours share an
            // edge but no vertices.
            target.verts[v] = {float(q) + corners[c][0], corners[c][1], 5.0f};
            if (normals)
                target.normals[v] = {0, 0, -1};
            // Set 0 runs from 0 to 1 and set 1 from 0 to 2, so a test can tell the sets apart by
            // value.
            for (int32_t s = 0; s < texCoordSets; ++s)
                geometry->texCoords[s][v] = {corners[c][0] * float(s + 1), corners[c][1] * float(s + 1)};
        }
        // Indices are 16 bits wide, which limits a geometry to 16384 quads.
        const auto base = uint16_t(q * 4);
        // Quad 1 has base 4 and gets the triangles 4, 5, 6 and 4, 6, 7.
        geometry->triangles[q * 2] = {{base, uint16_t(base + 1), uint16_t(base + 2)}, 0};
        geometry->triangles[q * 2 + 1] = {{base, uint16_t(base + 2), uint16_t(base + 3)}, 0};
        RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[q * 2], materials[size_t(q)]);
        RpGeometryTriangleSetMaterial(geometry, &geometry->triangles[q * 2 + 1], materials[size_t(q)]);
    }
    // The sphere is centred on the row of quads and is generous: three quads reach about 1.58 from
    // the centre and the radius is 3.
    target.boundingSphere = {{float(quads) * 0.5f, 0.5f, 5.0f}, float(quads)};
    // Unlocking builds the meshes from the triangles' materials, so it must follow all the writes
    // above.
    RpGeometryUnlock(geometry);
    m_geometries.push_back(geometry);
    return geometry;
}

RpAtomic* EffectPipelineEngine::MakeAtomic(RpGeometry* geometry, RwPipeline* pipeline) {
    RpAtomic* atomic = AtomicCreate();
    AtomicSetGeometry(atomic, geometry, 0);
    // The frame belongs to this atomic alone; the destructor destroys the two together.
    RpAtomicSetFrame(atomic, RwFrameCreate());
    atomic->pipeline = pipeline;
    m_atomics.push_back(atomic);
    return atomic;
}

}  // namespace RenderExtTest
