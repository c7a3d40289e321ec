/*
 * Builds the two pipelines, one for atomics and one for world sectors, that route drawing into the
 * effect code, and records what the device can do. RpMatFXD3D9Setup resets the shared state,
 * builds the pipelines, then reads the caps and creates the pixel shaders; the drawing routines
 * later read that state and may settle its validation flags. The instance callbacks here wrap the
 * nodes' default ones: they ask for tangents where a bump effect needs them and then pass the work
 * on. RpMatFXD3D9Teardown releases the pipelines and shaders.
 */
#include "render/core/RwPipeline.h"
#include "render/core/d3d9/RwD3D9AtomicAllInOne.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9InstanceFlags.h"
#include "render/core/d3d9/RwD3D9WorldSectorAllInOne.h"
#include "render/core/RpGeometry.h"
#include "render/core/RpMeshHeader.h"
#include "render/world/matfx/MatFXD3D9.h"
#include "render/world/matfx/MatFXD3D9Shaders.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/sectors/RpWorld.h"

namespace {

using namespace D3D9;

// One instance serves the whole module. RpMatFXD3D9GetState hands out a reference, so a change
// made while drawing holds for later meshes.
RpMatFXD3D9State g_state;

// A locked pipeline of plug-in 0x120 around the node, with the node's default
// instance callback saved and the effect callbacks installed.
RwPipeline* BuildPipeline(RwNodeDefinition* definition, RwD3D9AllInOneInstanceCallBack instance,
                          RwD3D9AllInOneInstanceCallBack* savedDefault) {
    RwPipeline* pipeline = RwPipelineCreate();
    if (!pipeline)
        return nullptr;
    pipeline->pluginId = RpPluginIdMatFX;
    // Nodes can be added only while the pipeline is locked. From here on a failure destroys the
    // half-built pipeline and returns null, with the saved callback left untouched.
    if (!RwPipelineLock(pipeline)) {
        RwPipelineDestroy(pipeline);
        return nullptr;
    }
    RwPipelineAddNodes(pipeline, nullptr, definition, nullptr);
    if (!RwPipelineUnlock(pipeline)) {
        RwPipelineDestroy(pipeline);
        return nullptr;
    }
    // The callbacks belong to this pipeline's own node rather than to the shared definition, so
    // the node is looked up once unlocking has succeeded.
    RwPipelineNode* node = RwPipelineFindNodeByName(pipeline, definition->name, nullptr, nullptr);
    if (!node) {
        RwPipelineDestroy(pipeline);
        return nullptr;
    }
    *savedDefault = RwD3D9AllInOneNodeGetInstanceCallBack(node);
    // The default had to be read before this call; read afterwards it would be the effect
    // callback, which would then call itself without end.
    RwD3D9AllInOneNodeSetInstanceCallBack(node, instance);
    RwD3D9AllInOneNodeSetRenderCallBack(node, RpMatFXD3D9RenderCallBack);
    return pipeline;
}

void ReadCaps(const D3DCAPS9& caps) {
    g_state.blendStages = caps.MaxTextureBlendStages;
    // The one-pass effects with a base texture need a second stage, so these abilities are
    // switched off together, and no validation is left pending.
    if (g_state.blendStages < 2) {
        g_state.multiTexture = g_state.multiplyAdd = g_state.modulate2x = false;
        g_state.envSinglePassValidated = false;
        g_state.envValidationPending = g_state.dualValidationPending = false;
        return;
    }
    // Stages and simultaneous textures are separate limits: a device may offer several stages yet
    // sample only one texture.
    g_state.multiTexture = caps.MaxSimultaneousTextures >= 2;
    g_state.multiplyAdd = (caps.TextureOpCaps & TextureOpCap(D3DTOP_MULTIPLYADD)) != 0;
    g_state.modulate2x = (caps.TextureOpCaps & TextureOpCap(D3DTOP_MODULATE2X)) != 0;
}

void CreateShaders(const D3DCAPS9& caps) {
    // The low word holds major and minor version, so 0x101 asks for at least 1.1. A caps value of
    // 0xFFFF0200 is masked to 0x0200 and passes.
    g_state.pixelShaders = (caps.PixelShaderVersion & 0xFFFF) >= 0x101;
    if (!g_state.pixelShaders)
        return;
    for (int32_t i = 0; i < RpMatFXD3D9ShaderCount; ++i)
        if (!RwD3D9CreatePixelShader(RpMatFXD3D9ShaderTokens(i), &g_state.shaders[i]))
            g_state.shaders[i] = nullptr;
}

// One bump mesh is enough, since the tangents flag applies to the whole geometry or sector. A null
// header means no meshes and gives false.
bool UsesBump(RpMeshHeader* header) {
    if (!header)
        return false;
    const RpMesh* meshes = RpMeshHeaderGetMeshes(header);
    for (uint32_t i = 0; i < header->numMeshes; ++i) {
        const uint32_t kind = RpMatFXMaterialGetEffectKind(meshes[i].material);
        if (kind == rpMATFXEFFECTBUMPMAP || kind == rpMATFXEFFECTBUMPENVMAP)
            return true;
    }
    return false;
}

}  // namespace

RpMatFXD3D9State& RpMatFXD3D9GetState() {
    return g_state;
}

RwBool RpMatFXD3D9Setup() {
    // This drops the old pointers without releasing them, so after an earlier set-up
    // RpMatFXD3D9Teardown has to run first.
    g_state = RpMatFXD3D9State{};
    // A pipeline that fails to build stays null while set-up still reports success, so users of
    // the pipeline getters have to allow for null.
    g_state.atomicPipeline = BuildPipeline(RwD3D9GetAtomicAllInOneNode(), RpMatFXD3D9AtomicInstanceCallBack,
                                           &g_state.defaultAtomicInstance);
    g_state.sectorPipeline = BuildPipeline(RwD3D9GetWorldSectorAllInOneNode(), RpMatFXD3D9WorldSectorInstanceCallBack,
                                           &g_state.defaultSectorInstance);
    // Without a device there is nothing to read; every pass then draws plainly.
    if (RwD3D9GetDevice()) {
        const D3DCAPS9* caps = RwD3D9GetCaps();
        ReadCaps(*caps);
        CreateShaders(*caps);
    }
    return 1;
}

void RpMatFXD3D9Teardown() {
    if (g_state.atomicPipeline)
        RwPipelineDestroy(g_state.atomicPipeline);
    if (g_state.sectorPipeline)
        RwPipelineDestroy(g_state.sectorPipeline);
    // Nulling the pointers lets a second teardown pass without releasing anything twice.
    g_state.atomicPipeline = g_state.sectorPipeline = nullptr;
    for (IDirect3DPixelShader9*& shader : g_state.shaders) {
        if (shader)
            RwD3D9ReleaseObject(shader);
        shader = nullptr;
    }
}

RwPipeline* RpMatFXD3D9AtomicPipeline() {
    return g_state.atomicPipeline;
}

RwPipeline* RpMatFXD3D9WorldSectorPipeline() {
    return g_state.sectorPipeline;
}

RwBool RpMatFXD3D9AtomicInstanceCallBack(void* object, RwD3D9InstanceData* data, RwBool reinstance) {
    auto* atomic = static_cast<RpAtomic*>(object);
    // The flag is added before the default callback runs, so it is in place when the vertices are
    // instanced. It is skipped when reinstancing, and without pixel shaders, and flags already set
    // are kept.
    if (!reinstance && g_state.pixelShaders && atomic->geometry && UsesBump(atomic->geometry->mesh))
        RpD3D9GeometrySetInstanceFlags(atomic->geometry,
                                       RpD3D9GeometryGetInstanceFlags(atomic->geometry) | RwD3D9InstanceFlagTangents);
    // Returns 0, meaning failure, if no default was saved because the pipeline could not be built.
    return g_state.defaultAtomicInstance ? g_state.defaultAtomicInstance(object, data, reinstance) : 0;
}

RwBool RpMatFXD3D9WorldSectorInstanceCallBack(void* object, RwD3D9InstanceData* data, RwBool reinstance) {
    auto* sector = static_cast<RpWorldSector*>(object);
    // Unlike the atomic callback this one does not look at reinstance; adding the flag again
    // changes nothing.
    if (g_state.pixelShaders && UsesBump(sector->mesh))
        RpD3D9WorldSectorSetInstanceFlags(sector,
                                          RpD3D9WorldSectorGetInstanceFlags(sector) | RwD3D9InstanceFlagTangents);
    return g_state.defaultSectorInstance ? g_state.defaultSectorInstance(object, data, reinstance) : 0;
}
