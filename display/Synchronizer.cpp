/*
 * Holds the caller back until the graphics card has passed the triangle of the previous call, by
 * spinning on an event query issued behind it. Construction fetches the effect and fills the
 * vertex slice; only when the slice succeeds is the wait switched on, which makes the query. The
 * device signals drop and remake the query alone, while the slice is kept from construction to
 * destruction.
 */
#include "display/Synchronizer.h"

#include "platform/devices/d3d9/D3D9.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"
#include "render/ext/Effect.h"
#include "render/ext/Engine.h"

#include <cstring>

namespace ED {

namespace {

// Position, normal, texture coordinate of the three vertices.
constexpr float TriangleVertices[3][8] = {
    {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f},
    {0.0625f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.0f},
    {0.125f, 0.0625f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f},
};
// Three vertices of eight 4-byte floats: 3 * 8 * 4 = 96 bytes, the amount MakeSlice locks and
// copies.
static_assert(sizeof(TriangleVertices) == CSynchronizer::SliceBytes);

}  // namespace

CSynchronizer::CSynchronizer(QNRw::IEngine* engine) : m_engine(engine) {
    if (!m_engine)
        return;
    m_engine->deviceReleased.Connect(this, &CSynchronizer::OnDeviceReleased);
    m_engine->deviceRestored.Connect(this, &CSynchronizer::OnDeviceRestored);
    if (m_engine->effects) {
        m_effect = m_engine->effects->GetHandle("Synchronizer");
        m_effect.Get();
    }
    MakeSlice();
}

CSynchronizer::~CSynchronizer() {
    m_frames = 0;
    OnDeviceReleased();
    if (m_buffer)
        RwD3D9DestroyVertexBuffer(Stride, SliceBytes, m_buffer, m_offset);
    // Disconnected so that neither signal calls into a destroyed object.
    if (m_engine) {
        m_engine->deviceReleased.DisconnectTarget(this);
        m_engine->deviceRestored.DisconnectTarget(this);
    }
    m_effect.Release();
}

void CSynchronizer::MakeSlice() {
    D3D9::IDirect3DVertexBuffer9* buffer = nullptr;
    uint32_t offset = 0;
    if (!RwD3D9CreateVertexBuffer(Stride, SliceBytes, &buffer, &offset) || !buffer)
        return;
    void* data = nullptr;
    // An offset off the stride could not be drawn from as whole vertices.
    if (offset % Stride == 0 && D3D9::SUCCEEDED(buffer->Lock(offset, SliceBytes, &data, 0)) && data) {
        std::memcpy(data, TriangleVertices, SliceBytes);
        if (D3D9::SUCCEEDED(buffer->Unlock())) {
            m_buffer = buffer;
            m_offset = offset;
            SetNumberOfFrames(1);
            return;
        }
    }
    // Reached when the offset, the lock or the unlock failed; m_buffer is still null, so
    // Synchronize returns early.
    RwD3D9DestroyVertexBuffer(Stride, SliceBytes, buffer, offset);
}

void CSynchronizer::MakeQuery() {
    D3D9::IDirect3DDevice9* device = RwD3D9GetDevice();
    if (!m_query && device)
        device->CreateQuery(D3D9::D3DQUERYTYPE_EVENT, &m_query);
}

void CSynchronizer::SetNumberOfFrames(int32_t frames) {
    if (frames == -1)
        frames = m_frames == 0 ? 1 : 0;
    // 5 becomes 1 and -3 becomes 0. Turning the wait off keeps an existing query for the next time
    // it is turned on.
    m_frames = frames < 0 ? 0 : (frames > 1 ? 1 : frames);
    if (m_frames != 0)
        MakeQuery();
}

void CSynchronizer::Synchronize() {
    QNRw::CEffect* effect = m_effect.Get();
    if (m_frames == 0 || !m_query || !m_buffer || !effect)
        return;
    // Only S_FALSE, the answer while the query is pending, keeps this spinning; an error code ends
    // the wait as well.
    while (m_query->GetData(nullptr, 0, D3D9::D3DGETDATA_FLUSH) == D3D9::S_FALSE) {
    }
    // Saved before the effect begins and written back at the end, so that later drawing finds the
    // same view and projection.
    D3D9::D3DMATRIX view;
    D3D9::D3DMATRIX projection;
    RwD3D9GetTransformCached(D3D9::D3DTS_VIEW, &view);
    RwD3D9GetTransformCached(D3D9::D3DTS_PROJECTION, &projection);
    if (effect->Begin()) {
        RwD3D9SetFVFCached(VertexFormat);
        RwD3D9SetStreamSourceCached(0, m_buffer, 0, Stride);
        RwD3D9FlushStates();
        // The stream starts at the buffer's beginning, so the slice's byte offset is turned into a
        // first vertex: 320 / 32 = 10.
        if (D3D9::IDirect3DDevice9* device = RwD3D9GetDevice())
            device->DrawPrimitive(D3D9::D3DPT_TRIANGLELIST, m_offset / Stride, 1);
        // Issued after the draw call, so the query completes only once the card has got past this
        // triangle.
        m_query->Issue(D3D9::D3DISSUE_END);
        effect->End();
    }
    RwD3D9SetTransformCached(D3D9::D3DTS_VIEW, &view);
    RwD3D9SetTransformCached(D3D9::D3DTS_PROJECTION, &projection);
}

void CSynchronizer::OnDeviceReleased() {
    // m_frames is left as it is, so that OnDeviceRestored can tell whether to make the query
    // again.
    if (m_query) {
        m_query->Release();
        m_query = nullptr;
    }
}

void CSynchronizer::OnDeviceRestored() {
    if (m_frames > 0)
        MakeQuery();
}

}  // namespace ED
