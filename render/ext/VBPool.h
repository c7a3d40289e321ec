#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace D3D9 {
class IDirect3DDevice9;
}

namespace QNRw {

class CVBAllocation;
class CVBBucket;

// What a pool is made of: `bufferCount` vertex buffers of `vertexCount`
// vertices each, in the flexible vertex format `fvf`. A stride of 0 is taken
// from the format.
struct SVBPoolSettings {
    D3D9::IDirect3DDevice9* device = nullptr;
    uint32_t vertexCount = 0;
    uint32_t bufferCount = 0;
    uint32_t stride = 0;
    uint32_t fvf = 0;
};

// Equally sized vertex buffers in the device's default pool, shared by
// callers that own CVBAllocation records. Each frame a caller places its
// allocation with Alloc and, when the allocation's refill mark is set, writes
// its vertices through the locked pointer; otherwise it draws what it wrote
// before. Space is taken first-fit; when it runs short, allocations unused for
// more than two frames are given up, then all. On a device loss every
// allocation is given up and the buffers are released; a reset makes them again.
class IVBPool {
public:
    virtual ~IVBPool() = default;
    virtual void Release() = 0;
    // Places `allocation` for `size` bytes, locks its range and answers the
    // write pointer in `pointer`. False (pointer null) when no buffer can hold
    // it even after giving up every allocation, or when the lock fails.
    virtual bool Alloc(CVBAllocation& allocation, uint32_t size, void** pointer) = 0;
};

class CVBPool final : public IVBPool {
public:
    explicit CVBPool(const SVBPoolSettings& settings);
    CVBPool(const CVBPool&) = delete;
    CVBPool& operator=(const CVBPool&) = delete;

    void Release() override { delete this; }
    bool Alloc(CVBAllocation& allocation, uint32_t size, void** pointer) override;

    // Gives up every allocation and releases the buffers.
    void OnDeviceLost();
    // The same, then makes every bucket's buffer again.
    void OnDeviceReset();

    D3D9::IDirect3DDevice9* Device() const { return m_device; }
    uint32_t VertexCount() const { return m_vertexCount; }
    uint32_t Stride() const { return m_stride; }
    uint32_t FVF() const { return m_fvf; }
    const std::vector<std::unique_ptr<CVBBucket>>& Buckets() const { return m_buckets; }

private:
    ~CVBPool() override;

    bool AllocAnywhere(CVBAllocation& allocation, uint32_t size, void** pointer);
    bool TryBuckets(CVBAllocation& allocation, uint32_t size, void** pointer);

    D3D9::IDirect3DDevice9* m_device;
    uint32_t m_vertexCount;
    uint32_t m_bufferCount;
    uint32_t m_stride;
    uint32_t m_fvf;
    std::vector<std::unique_ptr<CVBBucket>> m_buckets;
};

// A pool on the settings, its device slots on the engine object's lists
// while one exists; null when out of memory.
IVBPool* CreateVBPool(const SVBPoolSettings& settings);
// The same from the five settings in their order.
IVBPool* CreateVBPool(D3D9::IDirect3DDevice9* device, uint32_t vertexCount, uint32_t bufferCount, uint32_t stride,
                      uint32_t fvf);

}  // namespace QNRw
