#include "display/water/WaterRegionDevice.h"

#include "display/terrain/TerrainRenderResources.h"
#include "platform/d3d9/D3D9.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/ext/FrameCounter.h"
#include "render/ext/VBAllocation.h"
#include "render/ext/VBBucket.h"
#include "render/ext/VBPool.h"

namespace ED {

namespace {

constexpr uint32_t ShoreStride = 36;
constexpr uint32_t ShoreBuffers = 4;

// A strip in the shore pool's vertex buffers and an index buffer of its own
// in the managed pool (so it outlives a lost device).
class CPooledShoreStorage final : public ITerrainMeshStorage {
public:
    explicit CPooledShoreStorage(QNRw::IVBPool* pool) { m_vertices.Init(pool); }
    ~CPooledShoreStorage() override {
        m_vertices.Free();
        if (m_indices)
            m_indices->Release();
    }

    bool NeedsRefill() const override { return m_vertices.NeedsRefill(); }
    void* LockVertices(uint32_t count) override { return m_vertices.Lock(count * ShoreStride); }
    void UnlockVertices() override { m_vertices.Unlock(); }

    uint16_t* LockIndices(uint32_t count) override {
        if (count > m_indexCapacity && !MakeIndexBuffer(count))
            return nullptr;
        void* data = nullptr;
        if (D3D9::FAILED(m_indices->Lock(0, count * sizeof(uint16_t), &data, 0)) || !data)
            return nullptr;
        return static_cast<uint16_t*>(data);
    }
    void UnlockIndices() override { m_indices->Unlock(); }

    void Draw(const STerrainDrawRange& range) override {
        D3D9::IDirect3DDevice9* device = RwD3D9GetDevice();
        D3D9::IDirect3DVertexBuffer9* buffer = m_vertices.Buffer();
        if (!device || !buffer || !m_indices || m_vertices.NeedsRefill())
            return;
        m_vertices.Bucket()->SetLastDrawFrame(FrameCounter);
        RwD3D9SetFVFCached(CWaterRegionDevice::ShoreVertexFormat);
        RwD3D9SetStreamSourceCached(0, buffer, 0, ShoreStride);
        RwD3D9SetIndicesCached(m_indices);
        RwD3D9FlushStates();
        device->DrawIndexedPrimitive(D3D9::D3DPT_TRIANGLELIST, static_cast<int32_t>(m_vertices.Offset() / ShoreStride),
                                     range.firstVertex, range.vertexCount, range.firstIndex, range.triangleCount);
    }

private:
    bool MakeIndexBuffer(uint32_t count) {
        D3D9::IDirect3DDevice9* device = RwD3D9GetDevice();
        if (!device)
            return false;
        if (m_indices) {
            m_indices->Release();
            m_indices = nullptr;
            m_indexCapacity = 0;
        }
        if (D3D9::FAILED(device->CreateIndexBuffer(count * sizeof(uint16_t), D3D9::D3DUSAGE_WRITEONLY,
                                                   D3D9::D3DFMT_INDEX16, D3D9::D3DPOOL_MANAGED, &m_indices,
                                                   nullptr)) ||
            !m_indices) {
            m_indices = nullptr;
            return false;
        }
        m_indexCapacity = count;
        return true;
    }

    QNRw::CVBAllocation m_vertices;
    D3D9::IDirect3DIndexBuffer9* m_indices = nullptr;
    uint32_t m_indexCapacity = 0;
};

}  // namespace

CWaterRegionDevice::CWaterRegionDevice(CTerrainRenderResources* terrain) : m_terrain(terrain) {}

CWaterRegionDevice::~CWaterRegionDevice() {
    if (m_shorePool)
        m_shorePool->Release();
}

std::unique_ptr<ITerrainMeshStorage> CWaterRegionDevice::CreateStorage() {
    return m_terrain ? m_terrain->CreateStorage() : nullptr;
}

std::unique_ptr<ITerrainMeshStorage> CWaterRegionDevice::CreateShoreStorage() {
    // Made with the first strip: a map without shore waves holds no buffers.
    if (!m_shorePool && m_terrain)
        if (D3D9::IDirect3DDevice9* device = RwD3D9GetDevice())
            m_shorePool = QNRw::CreateVBPool(device, ShorePoolVertices, ShoreBuffers, 0, ShoreVertexFormat);
    if (!m_shorePool)
        return nullptr;
    return std::make_unique<CPooledShoreStorage>(m_shorePool);
}

void CWaterRegionDevice::SetTexture(uint32_t stage, RwTexture* texture) {
    RwD3D9SetRaster(texture ? texture->raster : nullptr, stage);
}

}  // namespace ED
