/*
 * Turns the listed clumps into ground squares and draws them all with one call from a dynamic
 * vertex buffer. Render first collects the squares from the clumps' display data, then counts
 * their auras, locks room for that many vertices and fills it. The list holds plain clump pointers
 * that are read during Render, so a clump must stay alive from Add until the list is cleared.
 */
#include "display/Auras.h"

#include "display/DisplayProps.h"
#include "display/ModelClumpExtension.h"
#include "display/ModelLoad.h"
#include "platform/devices/d3d9/D3D9.h"
#include "render/core/RwFrame.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"
#include "render/ext/DisplayServices.h"
#include "render/ext/Effect.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"
#include "render/world/objects/RpClump.h"

namespace ED {

namespace {

// The lock and the stream source must use the same stride, or the base vertex would point to the
// wrong place.
constexpr uint32_t Stride = sizeof(CAuras::SVertex);

// The corners in drawing order as (u, v); the position follows from them.
constexpr float Corners[CAuras::VerticesPerAura][2] = {{0, 0}, {1, 0}, {0, 1}, {0, 1}, {1, 0}, {1, 1}};

}  // namespace

// Without an engine neither effect nor texture is set, and Render then returns early.
CAuras::CAuras(const CDisplayProps& props, QNRw::IEngine* engine) : m_props(props) {
    if (!engine)
        return;
    if (engine->effects) {
        m_effect = engine->effects->GetHandle("Aura");
        m_effect.Get();
    }
    if (!m_props.auraTexture.empty())
        m_texture = LoadTexture(m_props.auraTexture.c_str());
}

CAuras::~CAuras() {
    if (m_texture)
        FreeTexture(m_texture);
}

std::vector<CAuras::SSquare> CAuras::CollectSquares() const {
    std::vector<SSquare> squares;
    squares.reserve(m_clumps.size());
    for (const RpClump* clump : m_clumps) {
        const SClumpDisplayData* data = GetClumpDisplayData(clump);
        RwFrame* frame = clump ? RpClumpGetFrame(clump) : nullptr;
        if (!data || !frame || data->auraCount == 0)
            continue;
        const RwV3d& position = RwFrameGetWorldMatrix(frame)->pos;
        // The height is the properties' offset plus the clump's ground height; the frame's own z
        // is not used, so a raised model keeps its aura on the ground.
        squares.push_back({position.x, position.y, m_props.auraHeight + data->groundHeight, data->auraCount});
    }
    return squares;
}

uint32_t CAuras::CountAuras(const std::vector<SSquare>& squares) {
    uint32_t n = 0;
    for (const SSquare& square : squares)
        n += square.count;
    return n;
}

// The caller provides room for VerticesPerAura x CountAuras vertices, as nothing is checked here.
// A square at (10, 20) with radius 2 runs from (8, 18) to (12, 22). A count of 3 writes the same
// square three times, 18 vertices in all.
uint32_t CAuras::WriteVertices(const std::vector<SSquare>& squares, float radius, SVertex* out) {
    uint32_t written = 0;
    for (const SSquare& square : squares) {
        for (uint32_t i = 0; i < square.count; ++i) {
            for (const auto& corner : Corners) {
                out[written++] = {square.x - radius + 2.0f * radius * corner[0],
                                  square.y - radius + 2.0f * radius * corner[1], square.z, corner[0], corner[1]};
            }
        }
    }
    return written;
}

void CAuras::Render() {
    const std::vector<SSquare> squares = CollectSquares();
    const uint32_t n = CountAuras(squares);
    QNRw::CEffect* effect = m_effect.Get();
    // These tests come before Begin, so that leaving here needs no End.
    if (n == 0 || !m_texture || !effect || !(effect->GetFlags() & QNRw::CEffect::FlagUsable))
        return;
    QNRw::CEffectParamHandle texture;
    texture.SetTexture(effect, "Diffuse0", QNRw::GetTextureD3DTexture(m_texture));
    if (!effect->Begin())
        return;
    D3D9::IDirect3DVertexBuffer9* buffer = nullptr;
    void* data = nullptr;
    uint32_t base = 0;
    if (RwD3D9DynamicVertexBufferLock(Stride, VerticesPerAura * n, &buffer, &data, &base) && data) {
        WriteVertices(squares, m_props.auraRadius, static_cast<SVertex*>(data));
        RwD3D9DynamicVertexBufferUnlock(buffer);
        // The squares are written in world space.
        D3D9::D3DMATRIX identity;
        for (int i = 0; i < 4; ++i)
            identity.m[i][i] = 1.0f;
        RwD3D9SetTransformCached(D3D9::D3DTS_WORLD, &identity);
        RwD3D9SetFVFCached(VertexFormat);
        RwD3D9SetStreamSourceCached(0, buffer, 0, Stride);
        // The draw call goes straight to the device, so the cached states have to be flushed
        // first.
        RwD3D9FlushStates();
        // The stream offset is 0, so base selects the first vertex; 6 x n vertices make 2 x n
        // triangles.
        if (D3D9::IDirect3DDevice9* device = RwD3D9GetDevice())
            device->DrawPrimitive(D3D9::D3DPT_TRIANGLELIST, base, 2 * n);
    }
    effect->End();
}

}  // namespace ED
