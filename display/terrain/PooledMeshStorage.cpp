/*
 * Keeps one mesh as a slice of a pooled vertex buffer plus a 16-bit index buffer, and draws ranges
 * of it. Vertices and indices are locked, filled and unlocked separately. The index buffer is
 * replaced when a request exceeds its capacity, and Draw does nothing while either buffer is
 * absent or the vertices need a refill.
 */
#include "display/terrain/PooledMeshStorage.h"

#include "platform/devices/d3d9/D3D9.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/ext/FrameCounter.h"
#include "render/ext/VBBucket.h"

namespace ED {

CPooledMeshStorage::CPooledMeshStorage(QNRw::IVBPool* pool, uint32_t stride, uint32_t vertexFormat)
    : m_stride(stride), m_vertexFormat(vertexFormat) {
    m_vertices.Init(pool);
}

CPooledMeshStorage::~CPooledMeshStorage() {
    m_vertices.Free();
    if (m_indices)
        m_indices->Release();
}

// Growing discards the old indices, so the caller must write the whole set again. After a null
// result there is nothing to unlock.
uint16_t* CPooledMeshStorage::LockIndices(uint32_t count) {
    if (count > m_indexCapacity && !MakeIndexBuffer(count))
        return nullptr;
    void* data = nullptr;
    if (D3D9::FAILED(m_indices->Lock(0, count * sizeof(uint16_t), &data, 0)) || !data)
        return nullptr;
    return static_cast<uint16_t*>(data);
}

void CPooledMeshStorage::UnlockIndices() {
    m_indices->Unlock();
}

void CPooledMeshStorage::Draw(const STerrainDrawRange& range) {
    D3D9::IDirect3DDevice9* device = RwD3D9GetDevice();
    D3D9::IDirect3DVertexBuffer9* buffer = m_vertices.Buffer();
    if (!device || !buffer || !m_indices || m_vertices.NeedsRefill())
        return;
    m_vertices.Bucket()->SetLastDrawFrame(FrameCounter);
    RwD3D9SetFVFCached(m_vertexFormat);
    RwD3D9SetStreamSourceCached(0, buffer, 0, m_stride);
    RwD3D9SetIndicesCached(m_indices);
    RwD3D9FlushStates();
    // Indices count from the mesh's own first vertex; the base vertex moves them to the slice. A
    // byte offset of 3600 at stride 36 gives 100.
    device->DrawIndexedPrimitive(D3D9::D3DPT_TRIANGLELIST, static_cast<int32_t>(m_vertices.Offset() / m_stride),
                                 range.firstVertex, range.vertexCount, range.firstIndex, range.triangleCount);
}

bool CPooledMeshStorage::MakeIndexBuffer(uint32_t count) {
    D3D9::IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!device)
        return false;
    // Pointer and capacity are cleared before creation, so after a failure the next lock tries
    // again.
    if (m_indices) {
        m_indices->Release();
        m_indices = nullptr;
        m_indexCapacity = 0;
    }
    if (D3D9::FAILED(device->CreateIndexBuffer(count * sizeof(uint16_t), D3D9::D3DUSAGE_WRITEONLY,
                                               D3D9::D3DFMT_INDEX16, D3D9::D3DPOOL_MANAGED, &m_indices, nullptr)) ||
        !m_indices) {
        m_indices = nullptr;
        return false;
    }
    m_indexCapacity = count;
    return true;
}

}  // namespace ED
