/*
 * Draws a skinned atomic each time its pipeline node runs. RpSkinD3D9NodeBody finds or builds the
 * cached instance entry, deforms the vertices on the CPU if the skin has a hierarchy but does not
 * use a vertex shader, rewrites vertex elements still flagged as changed, then passes control to
 * the shader or the fixed-function renderer. The choices rest on g_caps, so RpSkinD3D9ReadCaps has
 * to run before a node is initialised or drawn. The geometry's lockedSinceLastInst flags carry
 * pending work from one step to the next, which fixes the order of the steps in the body.
 */
#include "render/world/anim/RpSkinD3D9.h"

#include "render/core/RpGeometry.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RwCPU.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/RwPipeline.h"
#include "render/core/d3d9/RwD3D9Accessors.h"
#include "render/core/d3d9/RwD3D9DefaultRender.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/anim/RpSkinDeform.h"
#include "render/world/anim/RpSkinPalette.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/objects/RpAtomic.h"

using namespace D3D9;

namespace {

constexpr uint32_t ShaderVersion11 = 0x101;
// A bone's first register goes through a byte: 85 bones at most (255 / 3).
constexpr int32_t MaxShaderBones = 85;
constexpr uint8_t ObjectKindAtomic = 1;

RpSkinD3D9Caps g_caps = {};
bool g_useSSE = true;

RpSkinD3D9NodeData* Private(RwPipelineNode* node) {
    return static_cast<RpSkinD3D9NodeData*>(node->privateData);
}

bool HasCap(DWORD caps, DWORD bit) {
    return (caps & bit) != 0;
}

// Locks stream 0 for this frame's deformed vertices; null when nothing could be locked.
uint8_t* LockStreamZero(RpAtomic* atomic, RpGeometry* geometry, RwD3D9InstanceData* data, const RpSkin* skin,
                        const RpHAnimHierarchy* hierarchy) {
    // The caller writes totalVertices vertices through the returned pointer and must then unlock
    // data->streams[0].vertexBuffer, which can be a different buffer from the one the stream held
    // before this call.
    RwD3D9VertexStream& stream = data->streams[0];
    const uint32_t vertices = data->totalVertices;
    const bool shaderPossible = g_caps.shaderSkinning && skin->paletteSize <= g_caps.paletteBones;
    void* base = nullptr;
    // With hardware vertex processing and no shader able to hold the palette, the whole stream is
    // rewritten for each draw, so it comes from dynamic memory instead of the pooled buffer.
    if (g_caps.hardwareTnL && !shaderPossible) {
        if (stream.pooled) {
            if (!RpSkinD3D9CreateVertexLayout(atomic, data, hierarchy != nullptr))
                return nullptr;
            // A new layout has none of its elements filled yet, so they are all flagged for the
            // instancing that follows in RpSkinD3D9NodeBody.
            geometry->lockedSinceLastInst = 0xFFF;
        }
        // D3DLOCK_DISCARD gives up the contents of the entire buffer, so it is used only on a
        // buffer that the stream starts at offset 0 with keep clear. Other streams take a new
        // range from the dynamic buffer.
        if (!stream.vertexBuffer || stream.offset != 0 || stream.keep) {
            IDirect3DVertexBuffer9* buffer = nullptr;
            uint32_t baseIndex = 0;
            if (!RwD3D9DynamicVertexBufferLock(stream.stride, vertices, &buffer, &base, &baseIndex))
                return nullptr;
            stream.vertexBuffer = buffer;
            stream.offset = baseIndex * stream.stride;
            stream.keep = 1;
            // Without stream offsets the draw reads the buffer from its start, so each mesh has to
            // be shifted to the new range: firstVertex 10 with baseIndex 200 gives baseVertex 210.
            // Starting from firstVertex keeps repeated draws from adding up the shifts.
            if (!data->useStreamOffsets) {
                RwD3D9MeshInstance* meshes = RwD3D9InstanceDataMeshes(data);
                for (uint32_t i = 0; i < data->numMeshes; ++i)
                    meshes[i].baseVertex = meshes[i].firstVertex + baseIndex;
            }
        } else if (FAILED(stream.vertexBuffer->Lock(0, stream.stride * vertices, &base,
                                                    D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK))) {
            return nullptr;
        }
        // The memory just locked does not hold the stream's other elements, so everything stored
        // in it is flagged for rewriting. RpSkinD3D9SoftwareSkin then takes out the bits it has
        // dealt with.
        geometry->lockedSinceLastInst = uint16_t(geometry->lockedSinceLastInst | stream.elementFlags);
        return static_cast<uint8_t*>(base);
    }
    if (!stream.pooled) {
        if (!RpSkinD3D9CreateVertexLayout(atomic, data, hierarchy != nullptr))
            return nullptr;
        geometry->lockedSinceLastInst = 0xFFF;
    }
    // This lock does not discard, so elements interleaved with the deformed ones keep their
    // values.
    if (!stream.vertexBuffer ||
        FAILED(stream.vertexBuffer->Lock(stream.offset, stream.stride * vertices, &base, D3DLOCK_NOSYSLOCK)))
        return nullptr;
    return static_cast<uint8_t*>(base);
}

RwResEntry* InstancedEntry(RpAtomic* atomic, RpGeometry* geometry) {
    // With a single morph target the entry hangs on the geometry, and atomics sharing that
    // geometry share it too; otherwise each atomic has its own. RpSkinD3D9SoftwareSkin and
    // RpSkinD3D9ShaderRender repeat this test and must stay in step with it.
    const bool onGeometry = geometry->numMorphTargets == 1;
    RwResEntry** ref = onGeometry ? &geometry->repEntry : &atomic->repEntry;
    RwResEntry* entry = *ref;
    // A different serial number means the mesh header has changed since the entry was built, so
    // its index and mesh data no longer fit and it is rebuilt.
    if (entry && RwD3D9EntryInstanceData(entry)->serialNumber != geometry->mesh->serialNum) {
        RwResourcesFreeEntry(entry);
        entry = nullptr;
    }
    if (entry) {
        RwResourcesUseEntry(entry);
        return entry;
    }
    void* owner = onGeometry ? static_cast<void*>(geometry) : static_cast<void*>(atomic);
    entry = RwD3D9CreateInstanceData(atomic, owner, ObjectKindAtomic, ref, geometry->mesh,
                                     RpSkinD3D9InstanceCallBack, 0);
    if (entry)
        geometry->lockedSinceLastInst = 0;
    return entry;
}

}  // namespace

// Resetting first means that a missing device description leaves no capabilities set, which leads
// to the fixed-function path.
void RpSkinD3D9ReadCaps() {
    g_caps = {};
    const D3DCAPS9* caps = RwD3D9GetCaps();
    if (!caps)
        return;
    g_caps.hardwareTnL = HasCap(caps->DevCaps, D3DDEVCAPS_HWTRANSFORMANDLIGHT);
    g_caps.shaderSkinning = g_caps.hardwareTnL && (caps->VertexShaderVersion & 0xFFFF) >= ShaderVersion11 &&
                            (caps->PixelShaderVersion & 0xFFFF) >= ShaderVersion11;
    if (g_caps.shaderSkinning) {
        g_caps.constants = caps->MaxVertexShaderConst;
        // Twelve registers are held back and each bone takes three: 256 constants give (256 - 12)
        // / 3 = 81 bones, while 1024 would give 337 and are cut to 85. The test for 12 keeps the
        // unsigned subtraction from wrapping.
        const int32_t bones = caps->MaxVertexShaderConst >= 12 ? int32_t((caps->MaxVertexShaderConst - 12) / 3) : 0;
        g_caps.paletteBones = bones < MaxShaderBones ? bones : MaxShaderBones;
    }
}

const RpSkinD3D9Caps& RpSkinD3D9GetCaps() {
    return g_caps;
}

void RpSkinD3D9UseSSE(bool use) {
    g_useSSE = use;
}

RwBool RpSkinD3D9NodeInit(RwPipelineNode* node) {
    RpSkinD3D9NodeData& data = *Private(node);
    data = RpSkinD3D9NodeData{};
    data.render = RwD3D9DefaultRenderCallBack;
    data.lighting = RwD3D9AtomicDefaultLightingCallBack;
    // The shader steps are set only when g_caps allows them. RpSkinD3D9ShaderRender checks the
    // ones it cannot do without and draws nothing if they are missing.
    if (g_caps.shaderSkinning) {
        data.begin = RpSkinD3D9BuildShaderDescriptor;
        data.lights = RwD3D9VertexShaderSetupLights;
        data.shader = RwD3D9VertexShaderGetShader;
        data.drawMesh = RwD3D9ShaderDrawMesh;
        data.end = [](void*, uint32_t) {};
    }
    return 1;
}

bool RpSkinD3D9SoftwareSkin(RpAtomic* atomic, RpGeometry* geometry, RpSkin* skin, RpHAnimHierarchy* hierarchy) {
    RwResEntry* entry = geometry->numMorphTargets == 1 ? geometry->repEntry : atomic->repEntry;
    if (!entry)
        return false;
    RwD3D9InstanceData* data = RwD3D9EntryInstanceData(entry);
    const bool sse = g_useSSE && RwCPUHasSSE();
    const uint16_t frame = g_rwEngineInstance ? g_rwEngineInstance->renderFrame : 0;
    // The palette kind has to match the deform routine chosen below, so both depend on the same
    // sse flag. Building it before the lock means a failure here leaves no buffer locked.
    const float* palette = RpSkinBuildPalette(atomic, skin, hierarchy,
                                              sse ? RpSkinPaletteKind::Sse : RpSkinPaletteKind::Plain, frame);
    if (!palette)
        return false;
    uint8_t* base = LockStreamZero(atomic, geometry, data, skin, hierarchy);
    if (!base)
        return false;
    const RpMorphTarget& target = geometry->morphTarget[0];
    const RwV3d* normals = (geometry->flags & rpGEOMETRYNORMALS) ? target.normals : nullptr;
    if (sse)
        RpSkinDeformSSE(skin, palette, target.verts, normals, base, data->streams[0].stride);
    else
        RpSkinDeformPlain(skin, palette, target.verts, normals, base, data->streams[0].stride);
    data->streams[0].vertexBuffer->Unlock();
    // Positions and normals have just been written in deformed form. Clearing their two bits keeps
    // RpSkinD3D9InstanceVertices from being asked to write them again, while the other pending
    // bits stay set.
    geometry->lockedSinceLastInst = uint16_t(geometry->lockedSinceLastInst & ~0x6u);
    return true;
}

void RpSkinD3D9FixedFunctionRender(const RpSkinD3D9NodeData& steps, RwResEntry* entry, RpAtomic* atomic,
                                   uint32_t geometryFlags) {
    // The lighting step runs first so that the D3DRS_LIGHTING value read below is the one it
    // leaves behind.
    if (steps.lighting)
        steps.lighting(atomic);
    RwFrame* frame = RpAtomicGetFrame(atomic);
    const RwMatrix* matrix = frame ? RwFrameGetWorldMatrix(frame) : nullptr;
    RwD3D9SetWorldMatrixCached(matrix);
    uint32_t lighting = 0;
    RwD3D9GetRenderStateCached(D3DRS_LIGHTING, &lighting);
    RwD3D9SetRenderStateCached(D3DRS_NORMALIZENORMALS, lighting && RpSkinD3D9NeedsNormalizing(matrix) ? 1 : 0);
    if (steps.render)
        steps.render(entry, atomic, ObjectKindAtomic, geometryFlags);
}

bool RpSkinD3D9NeedsNormalizing(const RwMatrix* matrix) {
    if (g_caps.hardwareTnL)
        return true;
    if (!matrix || (matrix->flags & (RwMatrixFlagNormal | RwMatrixFlagIdentity)))
        return false;
    // The bounds apply to squared lengths, so no square root is needed. A scale of 1.04 gives 1.08
    // and passes, while 1.05 gives 1.1025 and asks for normalizing.
    for (const RwV3d* axis : {&matrix->right, &matrix->up, &matrix->at}) {
        const float length = axis->x * axis->x + axis->y * axis->y + axis->z * axis->z;
        if (length < 0.9f || length > 1.1f)
            return true;
    }
    return false;
}

RwBool RpSkinD3D9NodeBody(RwPipelineNode* node, const RwPipelineExecParams* params) {
    const RpSkinD3D9NodeData& steps = *Private(node);
    auto* atomic = static_cast<RpAtomic*>(params->data);
    RpGeometry* geometry = atomic->geometry;
    // An empty geometry counts as success: there is nothing to draw, and the pipeline should not
    // see an error.
    if (!geometry || geometry->numVertices < 1 || !geometry->mesh || geometry->mesh->numMeshes == 0)
        return 1;
    RpSkin* skin = RpSkinGeometryGetSkin(geometry);
    // A native skin carries no arrays to deform with.
    if (!skin || !skin->arrayBlock || (geometry->flags & rpGEOMETRYNATIVE))
        return 1;
    RwResEntry* entry = InstancedEntry(atomic, geometry);
    if (!entry)
        return 0;
    RpHAnimHierarchy* hierarchy = RpSkinAtomicGetHAnimHierarchy(atomic);
    // Deforming comes before the flag test below because locking the stream can raise new flags.
    // If it fails, the atomic is not drawn but the node still returns 1; only a missing instance
    // entry returns 0.
    if (!skin->useVertexShader && hierarchy && !RpSkinD3D9SoftwareSkin(atomic, geometry, skin, hierarchy))
        return 1;
    RwD3D9InstanceData* data = RwD3D9EntryInstanceData(entry);
    if (geometry->lockedSinceLastInst) {
        RpSkinD3D9InstanceVertices(atomic, data, hierarchy, geometry->lockedSinceLastInst);
        geometry->lockedSinceLastInst = 0;
    }
    atomic->interpolator.morph.flags &= ~RpInterpolatorDirtyInstance;
    // Without a hierarchy there is no pose to apply, so even a skin meant for the vertex shader is
    // drawn by the fixed-function path with its vertices undeformed.
    if (skin->useVertexShader && hierarchy)
        RpSkinD3D9ShaderRender(steps, atomic, skin, hierarchy);
    else
        RpSkinD3D9FixedFunctionRender(steps, entry, atomic, geometry->flags);
    return 1;
}
