/*
 * Draws screen-space lines, triangles and primitives at once by copying the caller's vertices into
 * a Direct3D vertex buffer. The draws share one path: check the arguments, find the target
 * raster's offset, lock room, copy, unlock, set the 2D states, draw, and move the next vertex on.
 * They share g_im2D, whose next vertex marks the start of the block just written until the draw is
 * issued, so the advance has to come last. RwD3D9Im2DOpen creates the index buffer, the
 * declaration and, on some devices, an own vertex buffer; RwD3D9Im2DClose gives them back.
 */
#include "render/core/d3d9/RwD3D9Im2D.h"

#include "render/core/RwCamera.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Camera.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9DriverState.h"
#include "render/core/d3d9/RwD3D9Primitive.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Steps.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"
#include "platform/devices/d3d9/D3D9.h"

#include <cstring>

using namespace D3D9;

namespace {

constexpr uint32_t kStride = sizeof(RwIm2DVertex);
// D3D9 accepts the discard and no-overwrite locks used below only on dynamic buffers.
constexpr DWORD kUsage = D3DUSAGE_WRITEONLY | D3DUSAGE_DONOTCLIP | D3DUSAGE_DYNAMIC;
// 8 MiB. Free texture memory must be above this, not equal to it, before an own buffer is tried.
constexpr UINT kOwnBufferMinTextureMemory = 0x800000;

struct Im2D {
    bool ownBuffer = false;
    // Owned only while ownBuffer is set. Otherwise it is the shared buffer of the latest lock,
    // borrowed and not released here.
    IDirect3DVertexBuffer9* vertexBuffer = nullptr;
    // Counted in vertices, not bytes.
    uint32_t nextVertex = 0;
    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    // Counted in 16-bit indices, so the byte offset is twice this value.
    uint32_t nextIndex = 0;
    IDirect3DVertexDeclaration9* declaration = nullptr;
};

Im2D g_im2D;

// Reserves and locks space for n vertices; the first one's index becomes the next vertex.
RwIm2DVertex* LockVertices(uint32_t n) {
    void* data = nullptr;
    if (g_im2D.ownBuffer) {
        // A batch larger than the whole buffer would not fit even after a wrap. 262144 / 28 gives
        // 9362 vertices, so a batch of 10000 fails here although ValidVertices accepts it.
        if (!g_im2D.vertexBuffer || n > RwD3D9Im2DOwnBufferVertices)
            return nullptr;
        HRESULT result;
        // No-overwrite promises D3D that vertices of earlier draws stay untouched, which holds
        // because the block starts behind them. With next vertex 9000, a batch of 362 ends exactly
        // at 9362 and still fits, while 363 wraps.
        if (g_im2D.nextVertex + n <= RwD3D9Im2DOwnBufferVertices) {
            result = g_im2D.vertexBuffer->Lock(g_im2D.nextVertex * kStride, n * kStride, &data,
                                               D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK);
        } else {
            // Discard makes D3D hand out fresh memory, so pending draws keep their old vertices
            // while writing starts again at 0.
            g_im2D.nextVertex = 0;
            result = g_im2D.vertexBuffer->Lock(0, n * kStride, &data, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK);
        }
        return FAILED(result) ? nullptr : static_cast<RwIm2DVertex*>(data);
    }
    uint32_t base = 0;
    IDirect3DVertexBuffer9* buffer = nullptr;
    if (!RwD3D9DynamicVertexBufferLock(kStride, n, &buffer, &data, &base) || !data)
        return nullptr;
    // The shared buffer can differ from one lock to the next, so the stream must be bound after
    // this point, as RwD3D9Im2DPrepareStates does.
    g_im2D.vertexBuffer = buffer;
    g_im2D.nextVertex = base;
    return static_cast<RwIm2DVertex*>(data);
}

// A current camera decides alone, even when its frame buffer is null. The context raster is asked
// only without a camera and only when the caller allows it.
RwRaster* TargetRaster(bool contextFallback) {
    if (RwCamera* camera = RwD3D9GetCurrentCamera())
        return camera->frameBuffer;
    return contextFallback ? RwRasterGetCurrentContext() : nullptr;
}

// Without a raster the offset is 0 and the vertices keep their coordinates.
void Offset(RwRaster* raster, float& x, float& y) {
    x = raster ? float(raster->nOffsetX) : 0.0f;
    y = raster ? float(raster->nOffsetY) : 0.0f;
}

void Put(RwIm2DVertex& out, const RwIm2DVertex& in, float x, float y) {
    out = in;
    out.x += x;
    out.y += y;
}

// The sign is tested before the cast, so a negative count cannot pass as a large unsigned one.
bool ValidVertices(const RwIm2DVertex* vertices, int32_t numVertices) {
    return vertices && numVertices > 0 && uint32_t(numVertices) <= 0xFFFF;
}

bool InRange(int32_t index, int32_t numVertices) {
    return index >= 0 && index < numVertices;
}

// Copies the listed vertices with the offset, unlocks, prepares and draws a list.
RwBool DrawListed(D3DPRIMITIVETYPE type, const RwIm2DVertex* vertices, const int32_t* which, uint32_t n) {
    float x, y;
    Offset(TargetRaster(false), x, y);
    RwIm2DVertex* out = LockVertices(n);
    if (!out)
        return 0;
    // Only the vertices named in `which` are copied, in that order: a line from 5 to 2 writes
    // vertex 5, then vertex 2, and the draw reads them in sequence.
    for (uint32_t i = 0; i < n; ++i)
        Put(out[i], vertices[which[i]], x, y);
    g_im2D.vertexBuffer->Unlock();
    RwD3D9Im2DPrepareStates();
    // Two vertices for a line or three for a triangle make exactly one primitive, hence the count
    // of 1.
    const HRESULT result = RwD3D9State().device->DrawPrimitive(type, g_im2D.nextVertex, 1);
    g_im2D.nextVertex += n;
    return SUCCEEDED(result) ? 1 : 0;
}

// Copies all vertices with the offset of the target raster.
bool WriteVertices(const RwIm2DVertex* vertices, uint32_t n, bool contextFallback) {
    float x, y;
    Offset(TargetRaster(contextFallback), x, y);
    RwIm2DVertex* out = LockVertices(n);
    if (!out)
        return false;
    // With no offset the vertices go over unchanged, so a block copy gives the same result as the
    // loop.
    if (x == 0.0f && y == 0.0f) {
        std::memcpy(out, vertices, n * kStride);
    } else {
        for (uint32_t i = 0; i < n; ++i)
            Put(out[i], vertices[i], x, y);
    }
    g_im2D.vertexBuffer->Unlock();
    return true;
}

}  // namespace

RwBool RwD3D9Im2DOpen() {
    RwD3D9DriverState& driver = RwD3D9State();
    g_im2D.ownBuffer = false;
    if (!driver.device)
        return 0;
    // Only a device without hardware transform and lighting gets an own buffer. If creating it
    // fails, opening goes on and LockVertices takes the shared buffers.
    if (!(driver.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) &&
        driver.device->GetAvailableTextureMem() > kOwnBufferMinTextureMemory) {
        IDirect3DVertexBuffer9* buffer = nullptr;
        if (SUCCEEDED(driver.device->CreateVertexBuffer(RwD3D9Im2DOwnBufferBytes, kUsage, 0, D3DPOOL_DEFAULT, &buffer,
                                                         nullptr)) &&
            buffer) {
            g_im2D.ownBuffer = true;
            g_im2D.vertexBuffer = buffer;
            g_im2D.nextVertex = 0;
        }
    }
    // Indices take 2 bytes each. There is no shared substitute for this buffer, so a failure
    // undoes the opening, own vertex buffer included.
    if (FAILED(driver.device->CreateIndexBuffer(RwD3D9Im2DMaxIndices * 2, kUsage, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                                &g_im2D.indexBuffer, nullptr))) {
        g_im2D.indexBuffer = nullptr;
        RwD3D9Im2DClose();
        return 0;
    }
    g_im2D.nextIndex = 0;
    // The offsets mirror RwIm2DVertex: x, y, z and rhw fill bytes 0 to 15, the colour 16 to 19, u
    // and v 20 to 27. POSITIONT marks the position as already transformed, so D3D applies no
    // matrices to it.
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
        {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 20, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END(),
    };
    RwD3D9CreateVertexDeclarationCached(elements, &g_im2D.declaration);
    return 1;
}

void RwD3D9Im2DClose() {
    if (g_im2D.declaration) {
        RwD3D9ReleaseVertexDeclaration(g_im2D.declaration);
        g_im2D.declaration = nullptr;
    }
    // A shared buffer is only forgotten, since this module holds no ownership of it.
    if (g_im2D.ownBuffer && g_im2D.vertexBuffer)
        g_im2D.vertexBuffer->Release();
    g_im2D.vertexBuffer = nullptr;
    g_im2D.ownBuffer = false;
    if (g_im2D.indexBuffer) {
        g_im2D.indexBuffer->Release();
        g_im2D.indexBuffer = nullptr;
    }
}

// Binds whatever g_im2D.vertexBuffer holds, so call it after LockVertices and before the draw.
void RwD3D9Im2DPrepareStates() {
    RwD3D9SetVertexDeclarationCached(g_im2D.declaration);
    RwD3D9SetVertexShaderCached(nullptr);
    RwD3D9SetPixelShaderCached(nullptr);
    RwD3D9SetRenderStateCached(D3DRS_CLIPPING, 0);
    RwD3D9SetRenderStateCached(D3DRS_LIGHTING, 0);
    // With no raster on stage 0 the vertex colour passes through alone; with one, texture and
    // vertex colour are multiplied, alpha included.
    if (!RwD3D9GetRaster(0)) {
        RwD3D9SetTextureStageStateCached(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        RwD3D9SetTextureStageStateCached(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        RwD3D9SetTextureStageStateCached(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        RwD3D9SetTextureStageStateCached(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    } else {
        RwD3D9SetTextureStageStateCached(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        RwD3D9SetTextureStageStateCached(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        RwD3D9SetTextureStageStateCached(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        RwD3D9SetTextureStageStateCached(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        RwD3D9SetTextureStageStateCached(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        RwD3D9SetTextureStageStateCached(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }
    RwD3D9SetStreamSourceCached(0, g_im2D.vertexBuffer, 0, kStride);
    RwD3D9FlushStates();
}

RwBool RwD3D9Im2DRenderLine(RwIm2DVertex* vertices, int32_t numVertices, int32_t vert1, int32_t vert2) {
    // The range checks also reject an empty array, because no index is below a count of 0.
    if (!RwD3D9State().device || !vertices || !InRange(vert1, numVertices) || !InRange(vert2, numVertices))
        return 0;
    const int32_t which[] = {vert1, vert2};
    return DrawListed(D3DPT_LINELIST, vertices, which, 2);
}

RwBool RwD3D9Im2DRenderTriangle(RwIm2DVertex* vertices, int32_t numVertices, int32_t vert1, int32_t vert2,
                                int32_t vert3) {
    if (!RwD3D9State().device || !vertices || !InRange(vert1, numVertices) || !InRange(vert2, numVertices) ||
        !InRange(vert3, numVertices))
        return 0;
    const int32_t which[] = {vert1, vert2, vert3};
    return DrawListed(D3DPT_TRIANGLELIST, vertices, which, 3);
}

RwBool RwD3D9Im2DRenderPrimitive(int32_t primitiveType, RwIm2DVertex* vertices, int32_t numVertices) {
    IDirect3DDevice9* device = RwD3D9State().device;
    if (!device || !ValidVertices(vertices, numVertices))
        return 0;
    const uint32_t n = uint32_t(numVertices);
    // The one draw whose offset may come from the context raster when no camera is current.
    if (!WriteVertices(vertices, n, true))
        return 0;
    RwD3D9Im2DPrepareStates();
    const RwD3D9Primitive primitive = RwD3D9PrimitiveOf(primitiveType, n, true);
    const HRESULT result = device->DrawPrimitive(primitive.type, g_im2D.nextVertex, primitive.count);
    g_im2D.nextVertex += n;
    return SUCCEEDED(result) ? 1 : 0;
}

RwBool RwD3D9Im2DRenderIndexedPrimitive(int32_t primitiveType, RwIm2DVertex* vertices, int32_t numVertices,
                                        uint16_t* indices, int32_t numIndices) {
    IDirect3DDevice9* device = RwD3D9State().device;
    if (!device || !ValidVertices(vertices, numVertices) || !indices || numIndices <= 0)
        return 0;
    const uint32_t count = uint32_t(numIndices);
    // Indices are checked before anything is locked, so a bad one leaves the buffers and the next
    // positions as they were.
    for (uint32_t i = 0; i < count; ++i) {
        if (indices[i] >= uint32_t(numVertices))
            return 0;
    }
    const RwD3D9Primitive primitive = RwD3D9PrimitiveOf(primitiveType, count, true);
    // A strip of four indices over four vertices comes here and is copied in index order. A quad
    // as two listed triangles has six indices for four vertices and goes through the index buffer.
    if (numIndices <= numVertices) {
        // Small primitives are drawn without indices.
        float x, y;
        Offset(TargetRaster(false), x, y);
        RwIm2DVertex* out = LockVertices(count);
        if (!out)
            return 0;
        for (uint32_t i = 0; i < count; ++i)
            Put(out[i], vertices[indices[i]], x, y);
        g_im2D.vertexBuffer->Unlock();
        RwD3D9Im2DPrepareStates();
        const HRESULT result = device->DrawPrimitive(primitive.type, g_im2D.nextVertex, primitive.count);
        g_im2D.nextVertex += count;
        return SUCCEEDED(result) ? 1 : 0;
    }
    if (!g_im2D.indexBuffer || count > RwD3D9Im2DMaxIndices)
        return 0;
    if (!WriteVertices(vertices, uint32_t(numVertices), false))
        return 0;
    HRESULT result;
    void* data = nullptr;
    // Same ring scheme as for the vertices: at next index 9990, ten more indices fit, while eleven
    // start again at 0 with a discard.
    if (g_im2D.nextIndex + count <= RwD3D9Im2DMaxIndices) {
        result = g_im2D.indexBuffer->Lock(g_im2D.nextIndex * 2, count * 2, &data,
                                          D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK);
    } else {
        g_im2D.nextIndex = 0;
        result = g_im2D.indexBuffer->Lock(0, count * 2, &data, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK);
    }
    if (SUCCEEDED(result) && data) {
        std::memcpy(data, indices, count * 2);
        g_im2D.indexBuffer->Unlock();
        RwD3D9Im2DPrepareStates();
        RwD3D9SetIndicesCached(g_im2D.indexBuffer);
        // The indices stay relative to the caller's array and the base vertex shifts them to the
        // copy: with next vertex 500, index 3 reads vertex 503.
        result = device->DrawIndexedPrimitive(primitive.type, int32_t(g_im2D.nextVertex), 0, uint32_t(numVertices),
                                              g_im2D.nextIndex, primitive.count);
        g_im2D.nextIndex += count;
    }
    // The vertices were written even if the index lock failed, so their space is passed over
    // either way.
    g_im2D.nextVertex += uint32_t(numVertices);
    return SUCCEEDED(result) ? 1 : 0;
}

bool RwD3D9Im2DHasOwnBuffer() {
    return g_im2D.ownBuffer;
}
uint32_t RwD3D9Im2DNextVertex() {
    return g_im2D.nextVertex;
}
uint32_t RwD3D9Im2DNextIndex() {
    return g_im2D.nextIndex;
}
// Matters only with the own buffer, as a shared lock replaces the value with its own base.
void RwD3D9Im2DSetNextVertex(uint32_t vertex) {
    g_im2D.nextVertex = vertex;
}
