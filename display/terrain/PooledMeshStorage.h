#pragma once

#include "display/terrain/TerrainRegionDevice.h"
#include "render/ext/VBAllocation.h"

#include <cstdint>

namespace D3D9 {
class IDirect3DIndexBuffer9;
}

namespace ED {

// A region's mesh in a pool's vertex buffers and an index buffer of its own
// in the managed pool (so it outlives a lost device); the terrain and the
// shore strips use it with their own vertex format.
class CPooledMeshStorage final : public ITerrainMeshStorage {
public:
    CPooledMeshStorage(QNRw::IVBPool* pool, uint32_t stride, uint32_t vertexFormat);
    ~CPooledMeshStorage() override;
    CPooledMeshStorage(const CPooledMeshStorage&) = delete;
    CPooledMeshStorage& operator=(const CPooledMeshStorage&) = delete;

    bool NeedsRefill() const override { return m_vertices.NeedsRefill(); }
    void* LockVertices(uint32_t count) override { return m_vertices.Lock(count * m_stride); }
    void UnlockVertices() override { m_vertices.Unlock(); }
    uint16_t* LockIndices(uint32_t count) override;
    void UnlockIndices() override;
    void Draw(const STerrainDrawRange& range) override;

private:
    bool MakeIndexBuffer(uint32_t count);

    QNRw::CVBAllocation m_vertices;
    uint32_t m_stride;
    uint32_t m_vertexFormat;
    D3D9::IDirect3DIndexBuffer9* m_indices = nullptr;
    uint32_t m_indexCapacity = 0;
};

}  // namespace ED
