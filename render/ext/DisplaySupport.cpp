/*
 * Supplies helpers for cameras, pipelines and immediate drawing on top of the engine and its
 * Direct3D 9 back end. The camera creators undo their partial work on failure, and each destroy
 * function differs in how much it releases, so it has to match the way the camera was made. The
 * draw helpers copy their data into dynamic buffers, set state through the back end's caches and
 * flush those caches right before the device call.
 */
#include "render/ext/DisplaySupport.h"

#include "core/FieldTable.h"
#include "core/TypeHandler.h"
#include "platform/devices/d3d9/D3D9.h"
#include "platform/devices/d3dx9/D3DX9.h"
#include "render/core/RpGeometry.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9AtomicAllInOne.h"
#include "render/core/d3d9/RwD3D9Camera.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"
#include "render/ext/DynamicResources.h"

#include <cstring>
#include <utility>

namespace QNRw {

namespace {

constexpr uint32_t QuadVertexBytes = 20;
constexpr uint32_t PositionAndOneTexCoord = 0x102;

struct SQuadVertex {
    float x, y, z, u, v;
};
static_assert(sizeof(SQuadVertex) == QuadVertexBytes);

D3DX9::D3DXMATRIX g_viewProjection;

}  // namespace

RwCamera* CreateCameraWithFrame() {
    RwCamera* camera = RwCameraCreate();
    if (!camera)
        return nullptr;
    RwFrame* frame = RwFrameCreate();
    if (!frame) {
        RwCameraDestroy(camera);
        return nullptr;
    }
    RwCameraSetFrame(camera, frame);
    return camera;
}

RwCamera* CreateCameraWithRaster(int32_t size) {
    RwCamera* camera = CreateCameraWithFrame();
    if (!camera)
        return nullptr;
    RwRaster* zBuffer = RwRasterCreate(size, size, 0, rwRASTERTYPEZBUFFER);
    if (!zBuffer) {
        // The frame made by the inner call has to go too, so destroying the camera alone would not
        // do.
        DestroyCameraWithFrame(camera);
        return nullptr;
    }
    camera->zBuffer = zBuffer;
    return camera;
}

// Releases the camera and its frame but no rasters. Both raster pointers are only cleared, so
// whoever owns the rasters must keep other pointers to them or destroy them first.
void DestroyCameraWithFrame(RwCamera* camera) {
    if (!camera)
        return;
    camera->frameBuffer = nullptr;
    camera->zBuffer = nullptr;
    if (RwFrame* frame = RwCameraGetFrame(camera)) {
        // The frame is detached before it is destroyed, so the camera never refers to a dead
        // frame.
        RwCameraSetFrame(camera, nullptr);
        RwFrameDestroy(frame);
    }
    RwCameraDestroy(camera);
}

void DestroyCameraWithRaster(RwCamera* camera) {
    if (!camera)
        return;
    // The depth raster must go first, because the call below would clear the pointer and lose it.
    // A frame buffer is not destroyed on either path.
    if (camera->zBuffer)
        RwRasterDestroy(std::exchange(camera->zBuffer, nullptr));
    DestroyCameraWithFrame(camera);
}

// Destroys the camera alone; an attached frame or raster stays with its owner.
void DestroyCameraPointer(RwCamera*& camera) {
    if (RwCamera* held = std::exchange(camera, nullptr))
        RwCameraDestroy(held);
}

RwPipeline* CreateAllInOneAtomicPipeline() {
    RwPipeline* pipeline = RwPipelineCreate();
    if (!pipeline)
        return nullptr;
    // Nodes can be added only between lock and unlock; a failure of either destroys the pipeline,
    // so callers get a usable one or null.
    if (!RwPipelineLock(pipeline)) {
        RwPipelineDestroy(pipeline);
        return nullptr;
    }
    RwPipelineAddNodes(pipeline, nullptr, RwD3D9GetAtomicAllInOneNode(), nullptr);
    if (!RwPipelineUnlock(pipeline)) {
        RwPipelineDestroy(pipeline);
        return nullptr;
    }
    return pipeline;
}

RwPipelineNode* FindAllInOneAtomicNode(RwPipeline* pipeline) {
    if (!pipeline)
        return nullptr;
    return RwPipelineFindNodeByName(pipeline, RwD3D9GetAtomicAllInOneNode()->name, nullptr, nullptr);
}

const D3D9::D3DMATRIX* GetViewProjectionMatrix() {
    // Null means no product is cached, so view times projection is computed on demand. The result
    // lives in a file-level matrix, so the pointer given to the back end stays valid after this
    // call.
    if (!RwD3D9GetViewProjection()) {
        D3DX9::D3DXMatrixMultiply(&g_viewProjection, static_cast<const D3DX9::D3DXMATRIX*>(RwD3D9GetViewMatrix()),
                                  static_cast<const D3DX9::D3DXMATRIX*>(RwD3D9GetProjectionMatrix()));
        RwD3D9SetViewProjection(&g_viewProjection);
    }
    return RwD3D9GetViewProjection();
}

D3D9::HRESULT DrawScreenQuad(float x0, float y0, float x1, float y1, float z) {
    D3D9::IDirect3DVertexBuffer9* buffer = nullptr;
    void* data = nullptr;
    uint32_t base = 0;
    // A failed lock answers 0, the same value as S_OK, with nothing drawn.
    if (!RwD3D9DynamicVertexBufferLock(QuadVertexBytes, 4, &buffer, &data, &base))
        return 0;
    // Left top, left bottom, right top, right bottom when y grows downwards: in this order four
    // vertices form two strip triangles that cover the rectangle.
    const SQuadVertex strip[4] = {{x0, y0, z, 0, 0}, {x0, y1, z, 0, 1}, {x1, y0, z, 1, 0}, {x1, y1, z, 1, 1}};
    std::memcpy(data, strip, sizeof strip);
    RwD3D9DynamicVertexBufferUnlock(buffer);
    RwD3D9SetFVFCached(PositionAndOneTexCoord);
    RwD3D9SetStreamSourceCached(0, buffer, 0, QuadVertexBytes);
    RwD3D9FlushStates();
    // The stream is bound at offset 0, so the position in the dynamic buffer enters as the start
    // vertex.
    return RwD3D9GetDevice()->DrawPrimitive(D3D9::D3DPT_TRIANGLESTRIP, base, 2);
}

void DrawIndexedTriangles(const SIndexedTriangles& triangles, uint32_t vertexCount,
                          D3D9::IDirect3DVertexBuffer9* vertexBuffer, uint32_t offset, uint32_t stride) {
    IDynamicIB16* indexBuffer = triangles.indexBuffer;
    const uint32_t count = uint32_t(triangles.indices.size());
    uint16_t* indices = nullptr;
    uint32_t start = 0;
    // Fewer than three indices make no triangle, so the buffer is not even locked.
    if (!indexBuffer || count < 3 || !indexBuffer->Lock(count, &indices, &start))
        return;
    std::memcpy(indices, triangles.indices.data(), size_t(count) * sizeof(uint16_t));
    indexBuffer->Unlock();
    indexBuffer->Bind();
    RwD3D9SetStreamSourceCached(0, vertexBuffer, offset, stride);
    RwD3D9FlushStates();
    // The division drops an incomplete last triangle: 7 indices draw 2 triangles. The indices
    // count from the stream offset bound above, as the base vertex is 0.
    RwD3D9GetDevice()->DrawIndexedPrimitive(D3D9::D3DPT_TRIANGLELIST, 0, 0, vertexCount, start, count / 3);
}

RwV3d* GetGeometryVertices(RpGeometry* geometry) {
    // Only the first morph target is used, and its vertex pointer is returned without a copy.
    if (!geometry || geometry->numMorphTargets <= 0 || !geometry->morphTarget)
        return nullptr;
    return geometry->morphTarget[0].verts;
}

const QN::CFieldInfo* GetColorRGBAFieldInfo() {
    // The table is static so that the returned pointer stays valid; the End entry marks where a
    // walk over it stops.
    static const QN::CFieldInfo table[] = {
        QN::CFieldInfo::Member("R", 0, 1, &QN::UCharFieldHandler),
        QN::CFieldInfo::Member("G", 1, 1, &QN::UCharFieldHandler),
        QN::CFieldInfo::Member("B", 2, 1, &QN::UCharFieldHandler),
        QN::CFieldInfo::Member("A", 3, 1, &QN::UCharFieldHandler),
        QN::CFieldInfo::End(),
    };
    return table;
}

}  // namespace QNRw
