/*
 * Hands out vertex memory by three routes over one global set of pools. Static requests carve
 * ranges from per-stride free lists; dynamic requests recycle whole buffers through records that
 * remember the holder's variable; short-lived locks go through shared slots, which themselves hold
 * dynamic records. Hence the order around a device reset: slots are detached before records lose
 * their buffers, and records are refilled before the slots are set up again.
 */
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"

#include "render/core/d3d9/RwD3D9DriverState.h"
#include "platform/devices/d3d9/D3D9.h"

#include <algorithm>
#include <array>
#include <list>
#include <memory>
#include <vector>

using namespace D3D9;

namespace {

struct FreeRegion {
    uint32_t offset;
    uint32_t size;
    IDirect3DVertexBuffer9* buffer;
};

struct StridePool {
    uint32_t stride = 0;
    std::list<FreeRegion> regions;  // head first
    std::vector<IDirect3DVertexBuffer9*> buffers;
};

// Stays listed after a hand-back, with inUse false, so its buffer can be taken again. `owner` must
// point at a variable that outlives the use, because release and restore write through it.
struct DynamicRecord {
    uint32_t size = 0;
    bool inUse = false;
    IDirect3DVertexBuffer9* buffer = nullptr;
    IDirect3DVertexBuffer9** owner = nullptr;
};

struct SharedSlot {
    uint32_t used = 0;
    uint32_t capacity = 0;
    IDirect3DVertexBuffer9* buffer = nullptr;
};

constexpr DWORD kDynamicUsage = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;

struct Pools {
    std::list<StridePool> strides;     // new strides at the head
    std::list<DynamicRecord> dynamic;  // new records at the head
    std::array<SharedSlot, RwD3D9SharedVertexBufferCount> shared{};
    uint32_t current = 0;
};

Pools g_pools;

bool HardwareTnL() {
    return (RwD3D9State().caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
}

// Default-pool buffers must be released before a device reset, system-memory ones survive it. The
// release and restore functions below test the same capability and must stay in step with this
// choice.
D3DPOOL DynamicPool() {
    return HardwareTnL() ? D3DPOOL_DEFAULT : D3DPOOL_SYSTEMMEM;
}

StridePool* FindStride(uint32_t stride) {
    for (StridePool& pool : g_pools.strides) {
        if (pool.stride == stride)
            return &pool;
    }
    return nullptr;
}

std::list<FreeRegion>::iterator FindTouching(StridePool& pool, IDirect3DVertexBuffer9* buffer, uint32_t offset,
                                             uint32_t size, std::list<FreeRegion>::iterator skip) {
    for (auto it = pool.regions.begin(); it != pool.regions.end(); ++it) {
        if (it == skip || it->buffer != buffer)
            continue;
        if (it->offset + it->size == offset || it->offset == offset + size)
            return it;
    }
    return pool.regions.end();
}

// The range must touch the region. A region that follows the range moves its start back: {64, 32}
// absorbing offset 32, size 32 becomes {32, 64}. One that precedes it only grows.
void Absorb(FreeRegion& region, uint32_t offset, uint32_t size) {
    if (region.offset == offset + size)
        region.offset = offset;
    region.size += size;
}

void ReleaseBuffer(IDirect3DVertexBuffer9*& buffer) {
    if (buffer) {
        buffer->Release();
        buffer = nullptr;
    }
}

DynamicRecord* RecordOf(IDirect3DVertexBuffer9* buffer) {
    if (!buffer)
        return nullptr;
    for (DynamicRecord& record : g_pools.dynamic) {
        if (record.buffer == buffer)
            return &record;
    }
    return nullptr;
}

void AdvanceSlot() {
    g_pools.current = (g_pools.current + 1) % RwD3D9SharedVertexBufferCount;
}

uint32_t RoundUp(uint32_t value, uint32_t multiple) {
    return (value + multiple - 1) / multiple * multiple;
}

}  // namespace

// Cuts the range from the front of the first region large enough. Offsets stay multiples of the
// stride only while callers ask for sizes that are.
RwBool RwD3D9CreateVertexBuffer(uint32_t stride, uint32_t size, IDirect3DVertexBuffer9** buffer, uint32_t* offset) {
    IDirect3DDevice9* device = RwD3D9State().device;
    if (!device || stride == 0 || size == 0 || !buffer || !offset)
        return 0;
    StridePool* pool = FindStride(stride);
    if (!pool) {
        g_pools.strides.emplace_front();
        pool = &g_pools.strides.front();
        pool->stride = stride;
    }
    auto fit = std::find_if(pool->regions.begin(), pool->regions.end(),
                            [size](const FreeRegion& region) { return region.size >= size; });
    if (fit == pool->regions.end()) {
        // Rounding makes a fresh buffer a whole number of vertices: for stride 24, 131072 becomes
        // 131088. A larger request gets a buffer of exactly its size and leaves no free region.
        const uint32_t bytes = std::max(RoundUp(RwD3D9DefaultVertexPoolBytes, stride), size);
        IDirect3DVertexBuffer9* created = nullptr;
        if (FAILED(device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &created, nullptr)) ||
            !created)
            return 0;
        pool->buffers.push_back(created);
        pool->regions.push_front(FreeRegion{0, bytes, created});
        fit = pool->regions.begin();
    }
    *buffer = fit->buffer;
    *offset = fit->offset;
    fit->offset += size;
    fit->size -= size;
    if (fit->size == 0)
        pool->regions.erase(fit);
    return 1;
}

// Size and offset must be those of the reservation, since merging goes by adjacency alone. A
// wholly free buffer stays in the pool until the pools close.
void RwD3D9DestroyVertexBuffer(uint32_t stride, uint32_t size, IDirect3DVertexBuffer9* buffer, uint32_t offset) {
    StridePool* pool = FindStride(stride);
    if (!pool || !buffer || size == 0)
        return;
    auto merged = FindTouching(*pool, buffer, offset, size, pool->regions.end());
    if (merged == pool->regions.end()) {
        pool->regions.push_front(FreeRegion{offset, size, buffer});
        return;
    }
    Absorb(*merged, offset, size);
    // The grown region may now touch a free one on its other side. With {0, 100} and {150, 50}
    // free, in that order, giving back offset 100, size 50 makes {0, 150}, then {0, 200}.
    for (;;) {
        auto other = FindTouching(*pool, buffer, merged->offset, merged->size, merged);
        if (other == pool->regions.end())
            return;
        Absorb(*other, merged->offset, merged->size);
        pool->regions.erase(merged);
        merged = other;
    }
}

RwBool RwD3D9CreateIndexBuffer(uint32_t numIndices, IDirect3DIndexBuffer9** indexBuffer) {
    IDirect3DDevice9* device = RwD3D9State().device;
    // The upper limit keeps the byte count within 32 bits: 0x7FFFFFFF indices take 0xFFFFFFFE
    // bytes, and one more would wrap to 0.
    if (!device || !indexBuffer || numIndices == 0 || numIndices > 0x7FFFFFFFu)
        return 0;
    return SUCCEEDED(device->CreateIndexBuffer(numIndices * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED,
                                               indexBuffer, nullptr))
               ? 1
               : 0;
}

// An idle record of exactly this size is reused with its buffer. Failing that, the largest idle
// record gives up its buffer and is refilled at the new size, so the list grows only when no
// record is idle.
RwBool RwD3D9DynamicVertexBufferCreate(uint32_t size, IDirect3DVertexBuffer9** buffer) {
    IDirect3DDevice9* device = RwD3D9State().device;
    if (!device || !buffer || size == 0)
        return 0;
    DynamicRecord* largest = nullptr;
    for (DynamicRecord& record : g_pools.dynamic) {
        if (record.inUse)
            continue;
        if (record.size == size && record.buffer) {
            record.inUse = true;
            record.owner = buffer;
            *buffer = record.buffer;
            return 1;
        }
        if (!largest || record.size > largest->size)
            largest = &record;
    }
    DynamicRecord* record = largest;
    if (record) {
        ReleaseBuffer(record->buffer);
    } else {
        g_pools.dynamic.emplace_front();
        record = &g_pools.dynamic.front();
    }
    IDirect3DVertexBuffer9* created = nullptr;
    if (FAILED(device->CreateVertexBuffer(size, kDynamicUsage, 0, DynamicPool(), &created, nullptr)) || !created) {
        *record = DynamicRecord{};
        return 0;
    }
    *record = DynamicRecord{size, true, created, buffer};
    *buffer = created;
    return 1;
}

// The Direct3D buffer is kept for a later request of its size. The owner is forgotten because its
// variable may be gone when a reset next writes through the records.
void RwD3D9DynamicVertexBufferDestroy(IDirect3DVertexBuffer9* buffer) {
    if (DynamicRecord* record = RecordOf(buffer)) {
        record->inUse = false;
        record->owner = nullptr;
    }
}

RwBool RwD3D9DynamicVertexBufferLock(uint32_t stride, uint32_t numVertices, IDirect3DVertexBuffer9** buffer,
                                     void** data, uint32_t* baseIndex) {
    if (stride == 0 || numVertices == 0 || !buffer || !data || !baseIndex)
        return 0;
    const uint64_t wanted = uint64_t(stride) * numVertices;
    if (wanted > 0x7FFFFFFFu)
        return 0;
    const uint32_t size = uint32_t(wanted);
    uint32_t offset = 0;
    if (HardwareTnL()) {
        // Sets `offset` as a side effect, so it belongs to the last slot tested. Rounding up to
        // the stride lets the data be addressed by vertex number: 100 bytes used and a stride of
        // 32 give offset 128 and base index 4.
        auto fits = [&](uint32_t slot) {
            const SharedSlot& shared = g_pools.shared[slot];
            offset = RoundUp(shared.used, stride);
            return uint64_t(offset) + size <= shared.capacity;
        };
        if (!fits(g_pools.current)) {
            uint32_t slot = 0;
            while (slot < RwD3D9SharedVertexBufferCount && !fits(slot))
                ++slot;
            if (slot < RwD3D9SharedVertexBufferCount) {
                g_pools.current = slot;
            } else {
                // No slot has room, so the next one in turn starts over at 0. The discard lock
                // gives it fresh memory while draws already issued keep the old contents.
                AdvanceSlot();
                offset = 0;
            }
        }
    }
    SharedSlot& slot = g_pools.shared[g_pools.current];
    // Entered with offset 0 only, as a slot that passed the fit test is large enough. A slot at
    // capacity 0 gets its first buffer here.
    if (size > slot.capacity) {
        // The old buffer stays the slot's until the larger one exists.
        IDirect3DVertexBuffer9* grown = nullptr;
        if (!RwD3D9DynamicVertexBufferCreate(size, &grown))
            return 0;
        if (DynamicRecord* old = RecordOf(slot.buffer)) {
            old->inUse = false;
            old->owner = nullptr;
        }
        slot.buffer = grown;
        slot.capacity = size;
        // The record still names the local `grown` as its owner; it must name the slot before this
        // function returns, or a later release would write to a dead stack address.
        if (DynamicRecord* record = RecordOf(grown))
            record->owner = &slot.buffer;
    }
    if (!slot.buffer)
        return 0;
    HRESULT result;
    if (offset == 0) {
        result = slot.buffer->Lock(0, size, data, D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK);
        slot.used = size;
        *baseIndex = 0;
    } else {
        result = slot.buffer->Lock(offset, size, data, D3DLOCK_NOOVERWRITE | D3DLOCK_NOSYSLOCK);
        slot.used = offset + size;
        *baseIndex = offset / stride;
    }
    *buffer = slot.buffer;
    return SUCCEEDED(result) ? 1 : 0;
}

RwBool RwD3D9DynamicVertexBufferUnlock(IDirect3DVertexBuffer9* buffer) {
    return buffer && SUCCEEDED(buffer->Unlock()) ? 1 : 0;
}

// The new frame starts on another slot than the current one. With `used` at 0 the fit test yields
// offset 0, which is what selects the discard lock.
void RwD3D9DynamicVertexBufferNextFrame() {
    AdvanceSlot();
    for (SharedSlot& slot : g_pools.shared)
        slot.used = 0;
}

// Without hardware transform only the first slot is filled; the others get a buffer in the lock
// when their turn comes. Slots still attached must be detached first, or their old records would
// stay marked in use.
RwBool RwD3D9DynamicVertexBufferCreateShared() {
    g_pools.current = 0;
    const uint32_t count = HardwareTnL() ? RwD3D9SharedVertexBufferCount : 1;
    for (uint32_t i = 0; i < count; ++i) {
        SharedSlot& slot = g_pools.shared[i];
        slot.used = 0;
        slot.capacity = RwD3D9SharedVertexBufferBytes;
        if (!RwD3D9DynamicVertexBufferCreate(RwD3D9SharedVertexBufferBytes, &slot.buffer))
            return 0;
    }
    return 1;
}

void RwD3D9DynamicVertexBufferDetachShared() {
    g_pools.current = 0;
    for (SharedSlot& slot : g_pools.shared) {
        RwD3D9DynamicVertexBufferDestroy(slot.buffer);
        slot = SharedSlot{};
    }
}

void RwD3D9DynamicVertexBufferDestroyAll() {
    for (DynamicRecord& record : g_pools.dynamic) {
        ReleaseBuffer(record.buffer);
        if (record.owner)
            *record.owner = nullptr;
    }
    g_pools.dynamic.clear();
}

RwBool RwD3D9VertexBufferPoolsOpen() {
    RwD3D9VertexBufferPoolsClose();
    RwD3D9DynamicVertexBufferCreateShared();
    return 1;
}

void RwD3D9VertexBufferPoolsClose() {
    RwD3D9DynamicVertexBufferDetachShared();
    RwD3D9DynamicVertexBufferDestroyAll();
    for (StridePool& pool : g_pools.strides) {
        for (IDirect3DVertexBuffer9*& buffer : pool.buffers)
            ReleaseBuffer(buffer);
    }
    g_pools.strides.clear();
}

// The records keep their sizes and owner addresses with a null buffer, which is what the restore
// works from. Managed buffers survive a reset and are not touched.
void RwD3D9VertexBufferPoolsRelease() {
    RwD3D9DynamicVertexBufferDetachShared();
    if (!HardwareTnL())
        return;
    for (DynamicRecord& record : g_pools.dynamic) {
        ReleaseBuffer(record.buffer);
        if (record.owner)
            *record.owner = nullptr;
    }
}

// Idle records are refilled too, so the former shared buffers are ready when the slots ask for
// their size again. After a failure part way, another call skips the records that already have a
// buffer.
RwBool RwD3D9VertexBufferPoolsRestore() {
    IDirect3DDevice9* device = RwD3D9State().device;
    if (!device)
        return 0;
    if (HardwareTnL()) {
        for (DynamicRecord& record : g_pools.dynamic) {
            if (record.buffer)
                continue;
            if (FAILED(device->CreateVertexBuffer(record.size, kDynamicUsage, 0, D3DPOOL_DEFAULT, &record.buffer,
                                                  nullptr)))
                return 0;
            if (record.owner)
                *record.owner = record.buffer;
        }
    }
    return RwD3D9DynamicVertexBufferCreateShared();
}

uint32_t RwD3D9VertexPoolFreeRegionCount(uint32_t stride) {
    const StridePool* pool = FindStride(stride);
    return pool ? uint32_t(pool->regions.size()) : 0;
}

uint32_t RwD3D9VertexPoolBufferCount(uint32_t stride) {
    const StridePool* pool = FindStride(stride);
    return pool ? uint32_t(pool->buffers.size()) : 0;
}
