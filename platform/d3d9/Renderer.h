#pragma once

#include "platform/d3d9/DeviceState.h"
#include "platform/d3d9/VertexLayout.h"

#include <vector>

namespace D3D9 {

class CSurface;

// One checked draw: the vertices it reads start at `vertices` (vertex 0 of
// the range), every index already lies inside the range.
struct DrawCall {
    D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST;
    uint32_t vertexCount = 0;
    const uint8_t* vertices = nullptr;
    uint32_t stride = 0;
    uint32_t rangeVertices = 0;
    // Indices (null for an unindexed draw), relative to the range's first vertex.
    const void* indices = nullptr;
    bool index32 = false;
    int32_t indexBias = 0;
    VertexLayout layout;
};

// What a drawing back end does with the calls the device has checked and
// recorded. The device keeps every resource in memory; a renderer keeps its
// own copies, keyed by object number, until told to forget them.
class IRenderer {
public:
    virtual ~IRenderer() = default;
    // Makes the back buffer and depth-stencil buffer; false when it cannot.
    virtual bool Start(uint32_t width, uint32_t height, bool depthStencil) = 0;
    // Target is the device's back buffer.
    virtual void Clear(const DeviceState& state, DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour,
                       float z, DWORD stencil) = 0;
    virtual void Draw(const DeviceState& state, const DrawCall& draw) = 0;
    virtual void Present() = 0;
    // The presented frame as RGBA rows from the top.
    virtual bool ReadFrame(std::vector<uint8_t>& rgba) = 0;
    // Copies the back buffer into a surface of its size and format.
    virtual bool ReadBackBuffer(CSurface& dest) = 0;
    virtual void Forget(uint32_t objectId) = 0;
};

}  // namespace D3D9
