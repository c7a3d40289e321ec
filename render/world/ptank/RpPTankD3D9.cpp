/*
 * Builds and draws the vertices of particle tanks with the fixed-function Direct3D 9 pipeline.
 * Creation gives the atomic a geometry whose flags describe the vertex layout, decides between
 * quads and point sprites, and fills the tank's step table to match. At each instancing the lock
 * step reserves dynamic vertices, the field steps fill them and the unlock step closes them. The
 * render callback then draws from the buffer and base vertex that the lock left in the module
 * state. That state describes one lock only, so a tank has to be drawn before another tank is
 * instanced.
 */
#include "render/world/ptank/RpPTankD3D9.h"

#include "render/core/RpGeometry.h"
#include "render/core/RwEngineAccessors.h"
#include "render/core/d3d9/RwD3D9AtomicAllInOne.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/ptank/RpPTankD3D9Steps.h"

#include <algorithm>
#include <bit>
#include <cmath>

using namespace D3D9;

namespace {

// A multiple of four, so a batch never splits a quad: 16383 quads, whose highest index is 65531.
constexpr uint32_t MaxQuadVertices = 65532;
constexpr uint32_t MaxPoints = 65535;
// Data flags a point-sprite tank may carry.
constexpr uint32_t SpriteFlags = rpPTANKDFLAGPOSITION | rpPTANKDFLAGCOLOR | rpPTANKDFLAGSIZE | rpPTANKDFLAGNORMAL |
                                 rpPTANKDFLAGCNSVTX2TEXCOORDS | rpPTANKDFLAGUSECENTER | rpPTANKDFLAGARRAY |
                                 rpPTANKDFLAGSTRUCTURE;

// Two kinds of state: the index buffer and caps last from engine start to stop, while buffer,
// baseIndex and pointSprites are overwritten by every lock step.
struct Module {
    IDirect3DIndexBuffer9* quadIndices = nullptr;
    uint32_t quadIndexCapacity = 0;
    // A limit of 1 or less makes UseSpritesFor refuse sprites, so tanks draw quads until the caps
    // have been read.
    float maxPointSize = 1.0f;
    bool perVertexPointSize = false;
    // What the last lock step handed out; a null buffer when it failed.
    IDirect3DVertexBuffer9* buffer = nullptr;
    // Counted in vertices, not bytes: the stream is bound at offset 0 and the draw calls add this
    // base.
    uint32_t baseIndex = 0;
    bool pointSprites = false;
};
Module g_module;

RpMaterial* FirstMaterial(RpAtomic* atomic) {
    RpGeometry* geometry = atomic->geometry;
    return geometry && geometry->matList.numMaterials > 0 ? geometry->matList.materials[0] : nullptr;
}

// Position, then normal, point size (sprites with a size array), colour, texture coordinates.
uint32_t VertexStride(uint32_t geometryFlags, bool pointSize) {
    // Must agree with VertexFormat and with the offsets in LockVertices. A coloured, textured quad
    // vertex takes 12 + 4 + 8 = 24 bytes; a sprite vertex with size and colour takes 12 + 4 + 4 =
    // 20.
    return 12 + ((geometryFlags & rpGEOMETRYNORMALS) ? 12 : 0) + (pointSize ? 4 : 0) +
           ((geometryFlags & rpGEOMETRYPRELIT) ? 4 : 0) + ((geometryFlags & rpGEOMETRYTEXTURED) ? 8 : 0);
}

// Direct3D fixes the order of the fields in a vertex whatever the order of these bits, and it is
// the order VertexStride counts in. One texture coordinate set is two floats, its 8 bytes.
uint32_t VertexFormat(uint32_t geometryFlags, bool pointSize) {
    uint32_t format = D3DFVF_XYZ;
    if (geometryFlags & rpGEOMETRYNORMALS)
        format |= D3DFVF_NORMAL;
    if (pointSize)
        format |= D3DFVF_PSIZE;
    if (geometryFlags & rpGEOMETRYPRELIT)
        format |= D3DFVF_DIFFUSE;
    if (geometryFlags & rpGEOMETRYTEXTURED)
        format |= D3DFVF_TEX1;
    return format;
}

void ReleaseQuadIndices() {
    if (!g_module.quadIndices)
        return;
    // The device cache compares addresses: it must not take a new buffer for this one.
    if (RwD3D9GetDevice())
        RwD3D9SetIndicesCached(nullptr);
    RwD3D9ReleaseObject(g_module.quadIndices);
    g_module.quadIndices = nullptr;
    g_module.quadIndexCapacity = 0;
}

// 4q, 4q+1, 4q+2, 4q, 4q+2, 4q+3 for every quad, grown to the largest tank.
// No draw reads beyond the quads of one batch, whose indices still fit in 16
// bits, so a larger tank makes no larger buffer.
void EnsureQuadIndices(int32_t maxParticles) {
    // 100 particles want 600 indices; 20000 are capped at 16383 quads, which is 98298 indices.
    // Zero particles need no buffer.
    const uint64_t wanted = uint64_t(std::min<uint32_t>(uint32_t(maxParticles), MaxQuadVertices / 4)) * 6;
    if (wanted == 0 || (g_module.quadIndices && g_module.quadIndexCapacity >= wanted))
        return;
    // The pattern is the same for every size, so nothing is copied from the old buffer. If the
    // creation or lock below fails, the module keeps a null buffer and quad tanks draw nothing
    // until a later call succeeds.
    ReleaseQuadIndices();
    IDirect3DIndexBuffer9* buffer = nullptr;
    if (!RwD3D9CreateIndexBuffer(uint32_t(wanted), &buffer))
        return;
    void* bits = nullptr;
    if (FAILED(buffer->Lock(0, 0, &bits, 0)) || !bits) {
        buffer->Release();
        return;
    }
    auto* indices = static_cast<uint16_t*>(bits);
    for (uint32_t q = 0; q < uint32_t(wanted / 6); ++q) {
        // Quad 1 gives 4, 5, 6, 4, 6, 7: two triangles sharing the diagonal from its first to its
        // third corner. The last possible quad, 16382, starts at 65528, so the casts lose nothing.
        const auto first = uint16_t(4 * q);
        const uint16_t quad[6] = {first, uint16_t(first + 1), uint16_t(first + 2),
                                  first, uint16_t(first + 2), uint16_t(first + 3)};
        std::copy(quad, quad + 6, indices + 6 * size_t(q));
    }
    buffer->Unlock();
    g_module.quadIndices = buffer;
    g_module.quadIndexCapacity = uint32_t(wanted);
}

// A single flag outside SpriteFlags, such as a matrix, a rotation or corner colours, sends the
// tank to quads. A size array also needs a device that reads point sizes from the vertices; a
// constant size does not.
bool UseSpritesFor(uint32_t dataFlags, uint32_t platformFlags) {
    if (!(platformFlags & rpPTANKPFLAGPOINTSPRITES) || g_module.maxPointSize <= 1.0f)
        return false;
    if (dataFlags & ~SpriteFlags)
        return false;
    return !(dataFlags & rpPTANKDFLAGSIZE) || g_module.perVertexPointSize;
}

// Locks the vertices of one pass; false (fields null, nothing to draw) when the lock failed.
bool LockVertices(RpPTankInstanceLock* lock, uint32_t geometryFlags, bool pointSize, uint32_t count) {
    // `count` is in vertices, so quads pass four for each particle.
    const uint32_t stride = VertexStride(geometryFlags, pointSize);
    IDirect3DVertexBuffer9* buffer = nullptr;
    void* data = nullptr;
    uint32_t base = 0;
    if (!RwD3D9DynamicVertexBufferLock(stride, count, &buffer, &data, &base) || !data) {
        // The null buffer is the failure signal that BufferUnlock and PTankD3D9Render test;
        // without it they would use the buffer of an earlier lock.
        g_module.buffer = nullptr;
        return false;
    }
    g_module.buffer = buffer;
    g_module.baseIndex = base;
    auto* bytes = static_cast<uint8_t*>(data);
    const auto s = int32_t(stride);
    uint32_t offset = 12;
    lock->hasPosition = 1;
    lock->position = {bytes, s};
    if (geometryFlags & rpGEOMETRYNORMALS) {
        lock->hasNormal = 1;
        lock->normal = {bytes + offset, s};
        offset += 12;
    }
    // The point size has no field of its own in the lock; it only moves the later fields. With
    // size and colour but no normals, colour starts at byte 16.
    if (pointSize)
        offset += 4;
    if (geometryFlags & rpGEOMETRYPRELIT) {
        lock->hasColor = 1;
        lock->color = {bytes + offset, s};
        offset += 4;
    }
    if (geometryFlags & rpGEOMETRYTEXTURED) {
        lock->hasTexCoords = 1;
        lock->texCoords = {bytes + offset, s};
    }
    return true;
}

// The texture flag is decided anew at each pass, because the material's texture can be changed
// after creation. It has to be settled before the lock, since it changes the stride, and the
// render callback derives the same stride from the same flags.
RwBool QuadLock(RpPTankInstanceLock* lock, RpAtomic* atomic, RpPTankTankData* tank, int32_t inUse, uint32_t) {
    RpGeometry* geometry = atomic->geometry;
    RpMaterial* material = FirstMaterial(atomic);
    if (material && material->texture)
        geometry->flags |= rpGEOMETRYTEXTURED;
    else
        geometry->flags &= ~uint32_t(rpGEOMETRYTEXTURED);
    PTankBillboardVectors(tank->properties, lock->right, lock->up);
    g_module.pointSprites = false;
    return LockVertices(lock, geometry->flags, false, 4 * uint32_t(inUse)) ? 1 : 0;
}

RwBool SpriteLock(RpPTankInstanceLock* lock, RpAtomic* atomic, RpPTankTankData* tank, int32_t inUse, uint32_t) {
    RpGeometry* geometry = atomic->geometry;
    // The device spreads texture coordinates over a point sprite itself, so the vertices carry
    // none even when the material has a texture.
    geometry->flags &= ~uint32_t(rpGEOMETRYTEXTURED);
    g_module.pointSprites = true;
    const bool pointSize = (tank->properties.dataFlags & rpPTANKDFLAGSIZE) != 0;
    return LockVertices(lock, geometry->flags, pointSize, uint32_t(inUse)) ? 1 : 0;
}

RwBool BufferUnlock(RpPTankInstanceLock*, RpAtomic*, RpPTankTankData*, int32_t, uint32_t) {
    return g_module.buffer && RwD3D9DynamicVertexBufferUnlock(g_module.buffer) ? 1 : 0;
}

// Colour and alpha get the same operation. D3DTOP_MODULATE multiplies the texture by the second
// argument; D3DTOP_SELECTARG2 passes the second argument through and ignores the texture.
void SetStageZero(uint32_t operation, uint32_t secondArgument) {
    RwD3D9SetTextureStageStateCached(0, D3DTSS_COLOROP, operation);
    RwD3D9SetTextureStageStateCached(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    RwD3D9SetTextureStageStateCached(0, D3DTSS_COLORARG2, secondArgument);
    RwD3D9SetTextureStageStateCached(0, D3DTSS_ALPHAOP, operation);
    RwD3D9SetTextureStageStateCached(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    RwD3D9SetTextureStageStateCached(0, D3DTSS_ALPHAARG2, secondArgument);
}

uint32_t EngineState(int32_t state) {
    uint32_t value = 0;
    RwEngineGetRenderState(state, &value);
    return value;
}

void SetEngineState(int32_t state, uint32_t value) {
    RwEngineSetRenderState(state, reinterpret_cast<void*>(uintptr_t(value)));
}

// The index buffer covers one batch, so later batches move the base vertex and reuse the indices
// from 0. 20000 particles are 80000 vertices: first 65532 with 32766 triangles, then 14468 with
// 7234.
void DrawQuads(IDirect3DDevice9* device, int32_t inUse) {
    RwD3D9SetIndicesCached(g_module.quadIndices);
    uint32_t base = g_module.baseIndex;
    uint32_t vertices = 4 * uint32_t(inUse);
    // Strictly greater, so an exactly full batch is left to the draw after the loop, which would
    // otherwise be given zero vertices.
    while (vertices > MaxQuadVertices) {
        // The draw call goes straight to the device, so cached states have to reach it first.
        RwD3D9FlushStates();
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, int32_t(base), 0, MaxQuadVertices, 0, MaxQuadVertices / 2);
        base += MaxQuadVertices;
        vertices -= MaxQuadVertices;
    }
    RwD3D9FlushStates();
    device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, int32_t(base), 0, vertices, 0, vertices / 2);
}

void DrawSprites(IDirect3DDevice9* device, const RpPTankProperties& properties, int32_t inUse) {
    RwD3D9SetRenderStateCached(D3DRS_POINTSPRITEENABLE, 1);
    RwD3D9SetRenderStateCached(D3DRS_POINTSCALEENABLE, 1);
    // Float states travel as their raw bits in a 32-bit value. This size, the width alone, applies
    // when the vertices carry no point size.
    RwD3D9SetRenderStateCached(D3DRS_POINTSIZE, std::bit_cast<uint32_t>(properties.size[0]));
    RwD3D9SetRenderStateCached(D3DRS_POINTSIZE_MIN, std::bit_cast<uint32_t>(0.0f));
    RwD3D9SetRenderStateCached(D3DRS_POINTSIZE_MAX, std::bit_cast<uint32_t>(g_module.maxPointSize));
    RwD3D9SetRenderStateCached(D3DRS_POINTSCALE_A, std::bit_cast<uint32_t>(0.0f));
    RwD3D9SetRenderStateCached(D3DRS_POINTSCALE_B, std::bit_cast<uint32_t>(0.0f));
    // With A and B at 0, Direct3D computes the size on screen as viewport height * size * sqrt(1 /
    // (0.5 * distance^2)). Size 1 at distance 10 in a 600-pixel viewport gives about 85 pixels,
    // and twice the distance gives half of that.
    RwD3D9SetRenderStateCached(D3DRS_POINTSCALE_C, std::bit_cast<uint32_t>(0.5f));
    uint32_t base = g_module.baseIndex;
    uint32_t points = uint32_t(inUse);
    while (points > 0) {
        const uint32_t batch = std::min(points, MaxPoints);
        RwD3D9FlushStates();
        device->DrawPrimitive(D3DPT_POINTLIST, base, batch);
        base += batch;
        points -= batch;
    }
    // Left on, these two would turn later point lists into scaled sprites.
    RwD3D9SetRenderStateCached(D3DRS_POINTSPRITEENABLE, 0);
    RwD3D9SetRenderStateCached(D3DRS_POINTSCALEENABLE, 0);
}

}  // namespace

void* PTankD3D9EngineStart(void* instance, int32_t, int32_t) {
    // Defaults first, so that without caps a restarted engine does not keep the limits of the
    // previous device.
    g_module.maxPointSize = 1.0f;
    g_module.perVertexPointSize = false;
    if (const D3DCAPS9* caps = RwD3D9GetCaps()) {
        g_module.maxPointSize = caps->MaxPointSize;
        g_module.perVertexPointSize = (caps->FVFCaps & D3DFVFCAPS_PSIZE) != 0;
    }
    return instance;
}

void* PTankD3D9EngineStop(void* instance, int32_t, int32_t) {
    ReleaseQuadIndices();
    // Only forgotten, not released: it came from the driver's dynamic buffers.
    g_module.buffer = nullptr;
    return instance;
}

// The tank record must already be attached to the atomic, because the steps are written through
// it. A failure returns 0 before any step is set.
RwBool PTankD3D9Create(RpAtomic* atomic, RpPTankTankData* tank, int32_t maxParticles, uint32_t dataFlags,
                       uint32_t platformFlags) {
    uint32_t geometryFlags = rpGEOMETRYPOSITIONS;
    if (dataFlags & rpPTANKDFLAGNORMAL)
        geometryFlags = rpGEOMETRYPOSITIONS | rpGEOMETRYNORMALS | rpGEOMETRYLIGHT | rpGEOMETRYMODULATEMATERIALCOLOR;
    // Only colours stored per particle or per corner go into the vertices. A tank with just the
    // constant colour stays without them and gets it through the texture factor when drawn.
    if (dataFlags & (rpPTANKDFLAGCOLOR | rpPTANKDFLAGVTXCOLOR | rpPTANKDFLAGCNSVTXCOLOR))
        geometryFlags |= rpGEOMETRYPRELIT;
    const bool sprites = UseSpritesFor(dataFlags, platformFlags);
    if (!sprites)
        geometryFlags |= rpGEOMETRYTEXTURED;

    RpGeometry* geometry = RpGeometryCreateEmpty(1.0f);
    if (!geometry)
        return 0;
    geometry->flags = geometryFlags;
    RpMaterial* material = MaterialCreate();
    if (!material) {
        RpGeometryDestroy(geometry);
        return 0;
    }
    material->surfaceProps = {0.3f, 1.0f, 1.0f};
    const bool added = RpMaterialListAdd(&geometry->matList, material) >= 0;
    // Drops the creator's reference whether or not the add worked; after a successful add the list
    // keeps the material alive. The geometry is handled the same way below, with the atomic as its
    // holder.
    RpMaterialDestroy(material);
    if (added)
        AtomicSetGeometry(atomic, geometry, 0);
    RpGeometryDestroy(geometry);
    if (!added)
        return 0;

    // The result is not checked here: without an index buffer the tank is still created, and the
    // render callback skips its quads.
    if (!sprites)
        EnsureQuadIndices(maxParticles);
    tank->properties.color = {0, 0, 0, 255};

    RpPTankSteps& steps = RpPTankAtomicGetData(atomic)->steps;
    // Has to come before the sprite changes below, which wrap or replace the steps chosen here.
    PTankSelectInstanceCallBacks(&steps, dataFlags);
    if (sprites) {
        steps.lock = SpriteLock;
        steps.position = PTankSpritePositionStep(steps.position);
        steps.texCoords = nullptr;
        // Replaced only when a step was chosen, so a tank without normals keeps a null step.
        if (steps.normal)
            steps.normal = PTankSpriteNormal;
        if (steps.color == PTankQuadColor)
            steps.color = PTankSpriteColor;
    } else {
        steps.lock = QuadLock;
    }
    steps.unlock = BufferUnlock;
    return 1;
}

RwBool PTankD3D9Instance(RpAtomic* atomic, RpPTankTankData*, int32_t inUse, uint32_t updateFlags) {
    RpPTankData* data = RpPTankAtomicGetData(atomic);
    RpPTankTankData* tank = &data->tank;
    const RpPTankSteps& steps = data->steps;
    // Zeroed, so a field that the lock step leaves out, or a failed lock, reads as null and its
    // step is skipped.
    RpPTankInstanceLock lock{};
    if (steps.lock)
        steps.lock(&lock, atomic, tank, inUse, updateFlags);
    if (steps.position && lock.position.data)
        steps.position(&lock.position, &lock.right, &lock.up, inUse, tank);
    if (steps.texCoords && lock.texCoords.data)
        steps.texCoords(&lock.texCoords, inUse, tank);
    if (steps.color && lock.color.data)
        steps.color(&lock.color, inUse, tank);
    if (steps.normal && lock.normal.data)
        steps.normal(&lock.normal, inUse, tank);
    // Runs after a failed lock too; BufferUnlock finds the null buffer and does nothing.
    if (steps.unlock)
        steps.unlock(&lock, atomic, tank, inUse, updateFlags);
    return 1;
}

// `inUse` must not exceed the count given to the last instancing, since the draw reads that many
// particles from the locked range.
RwBool PTankD3D9Render(RpAtomic* atomic, RpPTankTankData* tank, int32_t inUse) {
    IDirect3DDevice9* device = RwD3D9GetDevice();
    RpMaterial* material = FirstMaterial(atomic);
    // After a failed lock the buffer holds nothing of this tank.
    if (!g_module.buffer || !device || !material || (!g_module.pointSprites && !g_module.quadIndices))
        return 0;
    const RpPTankProperties& properties = tank->properties;
    const uint32_t geometryFlags = atomic->geometry->flags;
    const bool pointSize = g_module.pointSprites && (properties.dataFlags & rpPTANKDFLAGSIZE);
    const uint32_t stride = VertexStride(geometryFlags, pointSize);

    // Comes before D3DRS_LIGHTING is read below, as that value decides where the colour comes
    // from.
    RwD3D9AtomicDefaultLightingCallBack(atomic);
    // Positions are already in world space, so the atomic's own matrix must not be applied again.
    RwD3D9SetWorldMatrixCached(nullptr);
    uint32_t lighting = 0;
    uint32_t shadeMode = 0;
    RwD3D9GetRenderStateCached(D3DRS_LIGHTING, &lighting);
    RwD3D9GetRenderStateCached(D3DRS_SHADEMODE, &shadeMode);
    RwD3D9SetRenderStateCached(D3DRS_SPECULARENABLE, 0);
    const uint32_t operation = material->texture ? D3DTOP_MODULATE : D3DTOP_SELECTARG2;
    // Unlit vertices without a colour take the tank's constant colour from the texture factor.
    // Otherwise the diffuse colour is used, from the lights or from the vertices.
    if (!lighting && !(geometryFlags & rpGEOMETRYPRELIT)) {
        RwD3D9SetRenderStateCached(D3DRS_TEXTUREFACTOR, PTankArgb(properties.color));
        RwD3D9SetRenderStateCached(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        SetStageZero(operation, D3DTA_TFACTOR);
    } else {
        // One colour for a whole particle needs no blending across its corners; corner colours and
        // lit vertices keep the current shade mode.
        if (!lighting && !(properties.dataFlags & (rpPTANKDFLAGVTXCOLOR | rpPTANKDFLAGCNSVTXCOLOR)))
            RwD3D9SetRenderStateCached(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        SetStageZero(operation, D3DTA_DIFFUSE);
    }
    RwD3D9SetRenderStateCached(D3DRS_COLORVERTEX, 1);
    RwD3D9SetPixelShaderCached(nullptr);
    RwD3D9SetVertexShaderCached(nullptr);
    RwD3D9SetFVFCached(VertexFormat(geometryFlags, pointSize));
    RwD3D9SetTexture(material->texture, 0);

    const bool blended = properties.vertexAlpha != 0;
    uint32_t savedSource = 0;
    uint32_t savedDestination = 0;
    if (blended) {
        savedSource = EngineState(rwRENDERSTATESRCBLEND);
        savedDestination = EngineState(rwRENDERSTATEDESTBLEND);
        SetEngineState(rwRENDERSTATESRCBLEND, uint32_t(properties.srcBlend));
        SetEngineState(rwRENDERSTATEDESTBLEND, uint32_t(properties.dstBlend));
    }
    // Set for opaque tanks as well, so that blending left on by an earlier draw does not reach
    // them.
    SetEngineState(rwRENDERSTATEVERTEXALPHAENABLE, blended ? 1 : 0);
    if (lighting)
        RwD3D9SetSurfaceProperties(&material->surfaceProps, &material->color, geometryFlags);
    RwD3D9SetStreamSourceCached(0, g_module.buffer, 0, stride);

    if (g_module.pointSprites)
        DrawSprites(device, properties, inUse);
    else
        DrawQuads(device, inUse);

    // Put back in every case, including when it was never changed, so flat shading does not leak
    // into later draws.
    RwD3D9SetRenderStateCached(D3DRS_SHADEMODE, shadeMode);
    if (blended) {
        SetEngineState(rwRENDERSTATESRCBLEND, savedSource);
        SetEngineState(rwRENDERSTATEDESTBLEND, savedDestination);
    }
    return 0;
}

// Asks the tank's own lock step, because the module's pointSprites flag only tells about the tank
// locked last. False for an atomic without a tank.
bool RpPTankD3D9UsesPointSprites(RpAtomic* atomic) {
    RpPTankData* data = RpPTankAtomicGetData(atomic);
    return data && data->steps.lock == SpriteLock;
}

uint32_t RpPTankD3D9QuadIndexCapacity() {
    return g_module.quadIndexCapacity;
}
