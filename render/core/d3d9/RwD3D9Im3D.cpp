/*
 * Draws immediate-mode 3D batches through two pipeline nodes: the instance node stores the batch
 * pointer in g_im3D and the submit node sets the states and draws it. The submit node copies
 * vertices, cut down to a small layout, into shared dynamic vertex buffers, and sends them in
 * plain order, unrolled by index, or with indices from a ring buffer owned here. When such a draw
 * fails, it draws straight from the caller's arrays with the full layout. RwD3D9Im3DOpen creates
 * the ring and the three vertex declarations, RwD3D9Im3DClose drops them, and the release and
 * restore functions wrap these two.
 */
#include "render/core/d3d9/RwD3D9Im3D.h"

#include "render/core/RwImmediate3D.h"
#include "render/core/RwPipeline.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9DriverState.h"
#include "render/core/d3d9/RwD3D9Primitive.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Steps.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"
#include "platform/devices/d3d9/D3D9.h"

#include <cstring>

using namespace D3D9;

namespace {

constexpr uint32_t kFullStride = sizeof(RwIm3DVertex);
// Position 12 bytes, colour 4, u and v 8. Must agree with Put and with the `textured` declaration
// in RwD3D9Im3DOpen.
constexpr uint32_t kTexturedStride = 24;
// The same without u and v: 12 + 4 bytes.
constexpr uint32_t kPlainStride = 16;
// The most indices a batch may have to be unrolled into plain vertices.
constexpr uint32_t kMaxDeIndexed = 8;

struct Im3D {
    // Borrowed from the pipeline's parameters and not cleared after a submit, so the batch must
    // stay alive for as long as the submit node may run on it.
    const RwIm3DBatch* batch = nullptr;
    IDirect3DIndexBuffer9* indexBuffer = nullptr;
    // Next free place in the ring, counted in indices rather than bytes.
    uint32_t indexOffset = 0;
    // Counts the wraps of the index ring; opening and closing leave it as it is.
    uint64_t discards = 0;
    IDirect3DVertexDeclaration9* full = nullptr;
    IDirect3DVertexDeclaration9* textured = nullptr;
    IDirect3DVertexDeclaration9* plain = nullptr;
};

Im3D g_im3D;

RwNodeDefinition g_instanceNode{"ImmInstance.csl", RwD3D9Im3DInstanceNodeBody, nullptr, nullptr, nullptr, nullptr,
                                nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, 0, 0, 0};
RwNodeDefinition g_submitNode{"nodeD3D9SubmitNoLight.csl", RwD3D9Im3DSubmitNodeBody, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr, 0, 0, 0};

// Writes one vertex in the small layout: position, colour and, textured, u and v.
char* Put(char* out, const RwIm3DVertex& vertex, bool textured) {
    // The normal is left out, since lighting is off for these draws. The return value is where the
    // next vertex goes.
    std::memcpy(out, &vertex.objVertex, 12);
    std::memcpy(out + 12, &vertex.color, 4);
    if (!textured)
        return out + kPlainStride;
    std::memcpy(out + 16, &vertex.u, 4);
    std::memcpy(out + 20, &vertex.v, 4);
    return out + kTexturedStride;
}

// Locks room for n vertices in the shared dynamic buffers and writes them; false when the lock failed.
bool WriteVertices(const RwIm3DVertex* vertices, const uint16_t* order, uint32_t n, bool textured,
                   IDirect3DVertexBuffer9** buffer, uint32_t* base) {
    // The stride also sets the unit of `base`, which the draws pass on as their first or base
    // vertex.
    const uint32_t stride = textured ? kTexturedStride : kPlainStride;
    void* data = nullptr;
    if (!RwD3D9DynamicVertexBufferLock(stride, n, buffer, &data, base) || !data)
        return false;
    char* out = static_cast<char*>(data);
    // With `order` the vertices are picked by index, so order {2, 0, 1} writes vertex 2 first;
    // without it they go over as they stand.
    for (uint32_t i = 0; i < n; ++i)
        out = Put(out, vertices[order ? order[i] : i], textured);
    RwD3D9DynamicVertexBufferUnlock(*buffer);
    return true;
}

// Chooses the small layout's declaration, so DrawFromCaller has to replace it before it draws.
// Nothing is flushed here; each draw path flushes once its stream is set.
void SetStates(const RwIm3DBatch& batch, bool textured) {
    RwD3D9SetWorldMatrixCached(batch.render.matrix);
    RwD3D9SetRenderStateCached(D3DRS_LIGHTING, 0);
    RwD3D9SetRenderStateCached(D3DRS_NORMALIZENORMALS, 0);
    // Clipping stays on unless the batch carries the no-clip flag.
    RwD3D9SetRenderStateCached(D3DRS_CLIPPING, (batch.render.flags & RwIm3DNoClip) ? 0 : 1);
    // With no raster on stage 0 the vertex colour is used alone; otherwise it is multiplied with
    // the texture, for colour and alpha alike.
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
    RwD3D9SetVertexDeclarationCached(textured ? g_im3D.textured : g_im3D.plain);
    RwD3D9SetVertexShaderCached(nullptr);
    RwD3D9SetPixelShaderCached(nullptr);
}

// The caller's memory with the full declaration, when the fast paths failed.
void DrawFromCaller(IDirect3DDevice9* device, const RwIm3DBatch& batch, RwD3D9Primitive primitive, bool indexed) {
    // The caller's vertices still hold their normals, so they need the full declaration and
    // stride.
    RwD3D9SetVertexDeclarationCached(g_im3D.full);
    // D3D9 itself clears stream 0 after a draw from user memory, and the index buffer too after an
    // indexed one. Setting both to null through the cache keeps it in step with the device, so the
    // next batch binds its buffers anew.
    RwD3D9SetStreamSourceCached(0, nullptr, 0, 0);
    if (indexed)
        RwD3D9SetIndicesCached(nullptr);
    RwD3D9FlushStates();
    if (indexed) {
        device->DrawIndexedPrimitiveUP(primitive.type, 0, batch.numVertices, primitive.count, batch.render.indices,
                                       D3DFMT_INDEX16, batch.vertices, kFullStride);
    } else {
        device->DrawPrimitiveUP(primitive.type, primitive.count, batch.vertices, kFullStride);
    }
}

// Copies the indices into the ring; false when the lock failed.
bool WriteIndices(const uint16_t* indices, uint32_t count) {
    void* data = nullptr;
    HRESULT result;
    // The caller has already checked that `count` fits an empty ring. A block that ends exactly at
    // the limit is still appended; one index more wraps.
    if (g_im3D.indexOffset + count <= RwD3D9Im3DMaxIndices) {
        result = g_im3D.indexBuffer->Lock(g_im3D.indexOffset * 2, count * 2, &data,
                                          D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK);
    } else {
        // Earlier draws may still read the old indices; discard gives the ring fresh memory, so
        // starting again at 0 does not disturb them.
        g_im3D.indexOffset = 0;
        ++g_im3D.discards;
        result = g_im3D.indexBuffer->Lock(0, count * 2, &data, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK);
    }
    if (FAILED(result) || !data)
        return false;
    std::memcpy(data, indices, count * 2);
    g_im3D.indexBuffer->Unlock();
    return true;
}

// Draws through the index buffer; false when the batch must come from the caller's memory.
bool DrawIndexed(IDirect3DDevice9* device, const RwIm3DBatch& batch, RwD3D9Primitive primitive, bool textured) {
    const uint32_t count = uint32_t(batch.render.numIndices);
    // More indices than the whole ring holds can never fit, so such a batch is drawn from the
    // caller's memory.
    if (!g_im3D.indexBuffer || count > RwD3D9Im3DMaxIndices)
        return false;
    IDirect3DVertexBuffer9* buffer = nullptr;
    uint32_t base = 0;
    // Vertices go first; if the index lock then fails, they stay unused in the shared buffer and
    // the batch is drawn from the caller's memory instead.
    if (!WriteVertices(batch.vertices, nullptr, batch.numVertices, textured, &buffer, &base) ||
        !WriteIndices(batch.render.indices, count))
        return false;
    RwD3D9SetStreamSourceCached(0, buffer, 0, textured ? kTexturedStride : kPlainStride);
    RwD3D9SetIndicesCached(g_im3D.indexBuffer);
    RwD3D9FlushStates();
    // The indices are copied unchanged and `base` moves them to the written block: with base 200,
    // index 3 reads vertex 203.
    const HRESULT result = device->DrawIndexedPrimitive(primitive.type, int32_t(base), 0, batch.numVertices,
                                                        g_im3D.indexOffset, primitive.count);
    // Advanced even when the draw failed, but only after it, because the draw uses the offset as
    // its start index.
    g_im3D.indexOffset += count;
    return SUCCEEDED(result);
}

// Few indices: the vertices are written in index order and drawn without indices.
bool DrawDeIndexed(IDirect3DDevice9* device, const RwIm3DBatch& batch, RwD3D9Primitive primitive, bool textured) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    uint32_t base = 0;
    // The index count serves as the vertex count: a strip of indices {0, 1, 2, 1} writes four
    // vertices, vertex 1 twice.
    if (!WriteVertices(batch.vertices, batch.render.indices, uint32_t(batch.render.numIndices), textured, &buffer,
                       &base))
        return false;
    RwD3D9SetStreamSourceCached(0, buffer, 0, textured ? kTexturedStride : kPlainStride);
    RwD3D9FlushStates();
    return SUCCEEDED(device->DrawPrimitive(primitive.type, base, primitive.count));
}

bool DrawVertices(IDirect3DDevice9* device, const RwIm3DBatch& batch, RwD3D9Primitive primitive, bool textured) {
    IDirect3DVertexBuffer9* buffer = nullptr;
    uint32_t base = 0;
    if (!WriteVertices(batch.vertices, nullptr, batch.numVertices, textured, &buffer, &base))
        return false;
    RwD3D9SetStreamSourceCached(0, buffer, 0, textured ? kTexturedStride : kPlainStride);
    RwD3D9FlushStates();
    return SUCCEEDED(device->DrawPrimitive(primitive.type, base, primitive.count));
}

bool IndicesInRange(const uint16_t* indices, uint32_t count, uint32_t vertices) {
    for (uint32_t i = 0; i < count; ++i) {
        if (indices[i] >= vertices)
            return false;
    }
    return true;
}

}  // namespace

RwNodeDefinition* RwD3D9GetIm3DInstanceNode() {
    return &g_instanceNode;
}

RwNodeDefinition* RwD3D9GetIm3DSubmitNode() {
    return &g_submitNode;
}

// Only remembers the batch; nothing is copied, so this node has to run before the submit node.
RwBool RwD3D9Im3DInstanceNodeBody(RwPipelineNode*, const RwPipelineExecParams* params) {
    g_im3D.batch = static_cast<const RwIm3DBatch*>(params->data);
    return 1;
}

// Answers 1 in every case, also when nothing was drawn or a draw failed.
RwBool RwD3D9Im3DSubmitNodeBody(RwPipelineNode*, const RwPipelineExecParams*) {
    IDirect3DDevice9* device = RwD3D9State().device;
    const RwIm3DBatch* current = g_im3D.batch;
    if (!device || !current)
        return 1;
    const RwIm3DBatch& batch = *current;
    const bool textured = (batch.render.flags & RwIm3DVertexUV) != 0;
    // Comes before the test for an empty batch, so even a batch without vertices changes the
    // cached states.
    SetStates(batch, textured);
    if (!batch.vertices || batch.numVertices == 0)
        return 1;
    // A null index array or a count of 0 or less means the vertices are drawn in their own order.
    const bool indexed = batch.render.indices && batch.render.numIndices > 0;
    // The primitive count follows from what the draw walks through: indices if there are any, else
    // vertices. This is why one `primitive` fits both the unrolled and the indexed path.
    const uint32_t n = indexed ? uint32_t(batch.render.numIndices) : batch.numVertices;
    const RwD3D9Primitive primitive = RwD3D9PrimitiveOf(batch.render.primitiveType, n, false);
    if (primitive.count == 0)
        return 1;
    if (!indexed) {
        if (!DrawVertices(device, batch, primitive, textured))
            DrawFromCaller(device, batch, primitive, false);
        return 1;
    }
    // Four vertices with a four-index strip are unrolled. Four vertices with six indices are not,
    // as 6 exceeds 4, and neither are 20 vertices with nine indices, as 9 exceeds 8.
    const bool few = n <= batch.numVertices && n <= kMaxDeIndexed;
    // The de-indexed copy reads the caller's vertices by index.
    if (few && !IndicesInRange(batch.render.indices, n, batch.numVertices))
        return 1;
    const bool drawn = few ? DrawDeIndexed(device, batch, primitive, textured)
                           : DrawIndexed(device, batch, primitive, textured);
    if (!drawn)
        DrawFromCaller(device, batch, primitive, true);
    return 1;
}

// With no device this still answers 1 and creates nothing, whereas a failed index buffer answers
// 0.
RwBool RwD3D9Im3DOpen() {
    RwD3D9DriverState& driver = RwD3D9State();
    g_im3D.indexOffset = 0;
    if (!driver.device)
        return 1;
    // Hardware transform and lighting puts the ring in the default pool; without it the ring lives
    // in system memory.
    const D3DPOOL pool =
        (driver.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? D3DPOOL_DEFAULT : D3DPOOL_SYSTEMMEM;
    if (FAILED(driver.device->CreateIndexBuffer(RwD3D9Im3DMaxIndices * 2, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC,
                                                D3DFMT_INDEX16, pool, &g_im3D.indexBuffer, nullptr))) {
        g_im3D.indexBuffer = nullptr;
        RwD3D9Im3DClose();
        return 0;
    }
    // Matches the caller's RwIm3DVertex layout, normal at byte 12, and is used only by
    // DrawFromCaller.
    const D3DVERTEXELEMENT9 full[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 28, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END(),
    };
    // The layouts written by Put: this one is 24 bytes long, the plain one below stops after the
    // colour at 16.
    const D3DVERTEXELEMENT9 textured[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        {0, 16, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END(),
    };
    const D3DVERTEXELEMENT9 plain[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        D3DDECL_END(),
    };
    RwD3D9CreateVertexDeclarationCached(full, &g_im3D.full);
    RwD3D9CreateVertexDeclarationCached(textured, &g_im3D.textured);
    RwD3D9CreateVertexDeclarationCached(plain, &g_im3D.plain);
    return 1;
}

// Each pointer is tested and then set to null, so closing twice or after a half-done opening does
// no harm.
void RwD3D9Im3DClose() {
    if (g_im3D.indexBuffer) {
        g_im3D.indexBuffer->Release();
        g_im3D.indexBuffer = nullptr;
    }
    for (IDirect3DVertexDeclaration9** declaration : {&g_im3D.plain, &g_im3D.textured, &g_im3D.full}) {
        if (*declaration)
            RwD3D9ReleaseVertexDeclaration(*declaration);
        *declaration = nullptr;
    }
}

// D3D9 refuses to reset a device while default-pool resources exist, so the ring has to go before
// a reset.
void RwD3D9Im3DReleaseResources() {
    RwD3D9Im3DClose();
}

// Creates the ring anew with the offset at 0; older index positions mean nothing afterwards.
RwBool RwD3D9Im3DRestoreResources() {
    return RwD3D9Im3DOpen();
}

uint32_t RwD3D9Im3DIndexOffset() {
    return g_im3D.indexOffset;
}

// Takes a position in indices. One close to the ring's end makes the next larger batch wrap, which
// shows in RwD3D9Im3DDiscardCount.
void RwD3D9Im3DSetIndexOffset(uint32_t offset) {
    g_im3D.indexOffset = offset;
}

uint64_t RwD3D9Im3DDiscardCount() {
    return g_im3D.discards;
}

bool RwD3D9Im3DHasIndexBuffer() {
    return g_im3D.indexBuffer != nullptr;
}
