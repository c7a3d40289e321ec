#pragma once

#include "platform/devices/d3d9/DeviceState.h"
#include "platform/devices/d3d9/VertexLayout.h"

#include <array>
#include <cstddef>
#include <vector>

namespace D3D9 {

class CSurface;

// The vertices one stream gives a draw: vertex 0 of the draw's range at
// `data`, `bytes` readable from there. A stream of a vertex buffer names it,
// so that a renderer may keep its own copy until the bytes change.
struct DrawStream {
    const uint8_t* data = nullptr;
    uint32_t stride = 0;
    size_t bytes = 0;
    // 0 for the caller's memory of an UP draw.
    uint32_t bufferId = 0;
    uint32_t bufferGeneration = 0;
    // Where `data` lies in the whole buffer, which starts at `buffer`.
    size_t bufferOffset = 0;
    const std::vector<uint8_t>* buffer = nullptr;
};

// One checked draw: every stream the layout reads holds the range's
// vertices, every index already lies inside the range.
struct DrawCall {
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    uint32_t vertexCount = 0;
    uint32_t rangeVertices = 0;
    std::array<DrawStream, kMaxVertexStreams> streams{};
    // Indices (null for an unindexed draw), relative to the range's first vertex.
    const void* indices = nullptr;
    bool index32 = false;
    int32_t indexBias = 0;
    VertexLayout layout;
};

// What a renderer reports about its work since it started.
struct RendererStats {
    uint64_t draws = 0;
    uint64_t programHits = 0;
    uint64_t programsBuilt = 0;
};

// What a drawing back end does with the calls the device has checked and
// recorded. The device keeps every resource in memory; a renderer keeps its
// own copies, keyed by object number, until told to forget them. Surfaces a
// renderer holds (the back buffer, the depth-stencil buffers, render-target
// and depth textures, the back buffers of further swap chains) live in the
// renderer alone: the device passes every use of them to it.
class IRenderer {
public:
    virtual ~IRenderer() = default;
    // Makes the back buffer and, when given, the depth-stencil buffer; false when it cannot.
    virtual bool Start(const CSurface& backBuffer, const CSurface* depthStencil) = 0;
    // True for a surface the renderer keeps.
    virtual bool Holds(const CSurface& surface) const = 0;
    // Both draw into the state's render target and depth-stencil surface.
    virtual void Clear(const DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour,
                       float z, DWORD stencil) = 0;
    virtual void Draw(const DeviceState& state, const DrawCall& draw) = 0;
    virtual void Present() = 0;
    // The presented frame as RGBA rows from the top.
    virtual bool ReadFrame(std::vector<uint8_t>& rgba) = 0;
    // Copies a held surface into a memory surface of its size and format.
    virtual bool ReadSurface(const CSurface& source, CSurface& dest) = 0;
    // Writes a rectangle of a memory surface into a held surface of its format at `to`.
    virtual bool WriteSurface(const CSurface& source, const RECT& from, const CSurface& dest, const POINT& to) = 0;
    // Stretches between surfaces of one format of which at least the destination is held.
    virtual bool Stretch(const CSurface& source, const RECT& from, const CSurface& dest, const RECT& to,
                         D3DTEXTUREFILTERTYPE filter) = 0;
    virtual bool Fill(const CSurface& surface, const RECT& rect, D3DCOLOR colour) = 0;
    // Forgets the copies of an object, a query's mark included.
    virtual void Forget(uint32_t objectId) = 0;
    // Marks the work sent so far for the query `queryId` (replacing its mark).
    virtual void MarkQuery(uint32_t queryId) = 0;
    // Whether the work before the query's mark is done (true without a mark);
    // `flush` sends queued work first.
    virtual bool QueryDone(uint32_t queryId, bool flush) = 0;
    // Drops the copies of managed textures, which come back when next drawn.
    virtual void EvictManaged() = 0;
    // Bytes of texture and target memory the renderer holds.
    virtual uint64_t BytesHeld() const = 0;
    virtual RendererStats Stats() const = 0;
};

}  // namespace D3D9
