/*
 * Implements the decal set's drawing device on Direct3D 9 effects and the engine's dynamic vertex
 * and index buffers. The constructor looks up one effect per decal kind, and the other methods
 * reach it through GetEffect. Lock keeps the buffer, stride and both start offsets in members, and
 * Draw unlocks the buffers and draws from those values, so each successful Lock needs its Draw
 * before the next Lock.
 */
#include "display/decals/TerrainDecalsDevice.h"

#include "display/ModelLoad.h"
#include "platform/devices/d3d9/D3D9.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"
#include "render/ext/DisplayServices.h"
#include "render/ext/Effect.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"

#include <cstring>

namespace ED {

namespace {

constexpr const char* DoodadTextureName = "XD_Decals";
// Indexed by decal kind, so the order must match the kind constants. The null entry is not looked
// up, because the constructor's loop starts after DecalKindNone.
constexpr const char* EffectNames[DecalKindCount] = {nullptr, "DecalShadow", "DecalSelection", "DecalDoodad"};

D3D9::D3DMATRIX Identity() {
    D3D9::D3DMATRIX identity{};
    for (int i = 0; i < 4; ++i)
        identity.m[i][i] = 1.0f;
    return identity;
}

bool ValidKind(int32_t kind) {
    return kind > DecalKindNone && kind < DecalKindCount;
}

}  // namespace

CTerrainDecalsDevice::CTerrainDecalsDevice(QNRw::IEngine* engine) : m_engine(engine) {
    if (!engine || !engine->effects)
        return;
    for (int32_t kind = DecalKindNone + 1; kind < DecalKindCount; ++kind)
        m_effects[static_cast<size_t>(kind)] = engine->effects->GetHandle(EffectNames[kind]);
    m_doodadTexture = LoadTexture(DoodadTextureName);
}

CTerrainDecalsDevice::~CTerrainDecalsDevice() {
    if (m_doodadTexture)
        FreeTexture(m_doodadTexture);
}

// Turns an invalid kind into null, which the callers treat as nothing to do, so none of them
// checks the range itself.
QNRw::CEffect* CTerrainDecalsDevice::GetEffect(int32_t kind) {
    return ValidKind(kind) ? m_effects[static_cast<size_t>(kind)].Get() : nullptr;
}

bool CTerrainDecalsDevice::BeginEffect(int32_t kind) {
    QNRw::CEffect* effect = GetEffect(kind);
    if (!effect || !(effect->GetFlags() & QNRw::CEffect::FlagUsable))
        return false;
    return effect->Begin();
}

void CTerrainDecalsDevice::EndEffect(int32_t kind) {
    if (QNRw::CEffect* effect = GetEffect(kind))
        effect->End();
}

void CTerrainDecalsDevice::SetTexture(int32_t kind, RwTexture* texture) {
    QNRw::CEffect* effect = GetEffect(kind);
    D3DX9::ID3DXEffect* d3dx = effect ? effect->GetD3DXEffect() : nullptr;
    // A null texture clears the parameter. When the effect has already begun, the change reaches
    // the device through CommitChanges in Draw.
    if (D3DX9::D3DXHANDLE handle = effect ? effect->GetHandle(QNRw::CEffect::HandleDiffuse0) : nullptr; d3dx && handle)
        d3dx->SetTexture(handle, texture ? QNRw::GetTextureD3DTexture(texture) : nullptr);
}

void CTerrainDecalsDevice::SetTextureTransform(int32_t kind, const std::array<float, 16>& matrix) {
    QNRw::CEffect* effect = GetEffect(kind);
    D3DX9::ID3DXEffect* d3dx = effect ? effect->GetD3DXEffect() : nullptr;
    D3DX9::D3DXHANDLE handle = effect ? effect->GetHandle(QNRw::CEffect::HandleTextureTransform0) : nullptr;
    if (!d3dx || !handle)
        return;
    D3DX9::D3DXMATRIX value;
    // Element 4 * r + c lands in m[r][c], so element 12, the first of the last row, becomes
    // m[3][0].
    std::memcpy(&value.m[0][0], matrix.data(), sizeof(float) * 16);
    d3dx->SetMatrix(handle, &value);
}

void CTerrainDecalsDevice::ResetTextureTransform() {
    const D3D9::D3DMATRIX identity = Identity();
    // Goes through the transform cache, so that the cache and the device keep agreeing.
    RwD3D9SetTransformCached(D3D9::D3DTS_TEXTURE0, &identity);
    RwD3D9SetTransformCached(D3D9::D3DTRANSFORMSTATETYPE(D3D9::D3DTS_TEXTURE0 + 1), &identity);
}

bool CTerrainDecalsDevice::HasIndexBuffer() const {
    return m_engine && m_engine->dynamicIB;
}

bool CTerrainDecalsDevice::Lock(uint32_t stride, uint32_t vertices, uint32_t indices, void** vertexData,
                                uint16_t** indexData) {
    if (!HasIndexBuffer() || vertices == 0 || indices == 0)
        return false;
    void* data = nullptr;
    if (!RwD3D9DynamicVertexBufferLock(stride, vertices, &m_buffer, &data, &m_baseVertex) || !data)
        return false;
    uint16_t* written = nullptr;
    // The vertex buffer is already locked here. A caller that gets false does not go on to Draw,
    // which would unlock it, so it has to be unlocked on this path.
    if (!m_engine->dynamicIB->Lock(indices, &written, &m_startIndex) || !written) {
        RwD3D9DynamicVertexBufferUnlock(m_buffer);
        return false;
    }
    m_stride = stride;
    *vertexData = data;
    *indexData = written;
    return true;
}

void CTerrainDecalsDevice::Draw(int32_t kind, uint32_t vertexFormat, uint32_t vertices, uint32_t triangles) {
    // Both buffers must be unlocked before the device may draw from them.
    RwD3D9DynamicVertexBufferUnlock(m_buffer);
    m_engine->dynamicIB->Unlock();
    QNRw::CEffect* effect = GetEffect(kind);
    if (D3DX9::ID3DXEffect* d3dx = effect ? effect->GetD3DXEffect() : nullptr)
        d3dx->CommitChanges();
    // The geometry is written in world space.
    const D3D9::D3DMATRIX identity = Identity();
    RwD3D9SetTransformCached(D3D9::D3DTS_WORLD, &identity);
    RwD3D9SetFVFCached(vertexFormat);
    // The stream offset stays 0 because m_baseVertex is given to the draw call, which adds it to
    // each index. With a base of 300, index 5 reads vertex 305, so callers can number their
    // vertices from 0.
    RwD3D9SetStreamSourceCached(0, m_buffer, 0, m_stride);
    m_engine->dynamicIB->Bind();
    // Comes after the cached setters and before the draw, so that any state still pending applies
    // to it.
    RwD3D9FlushStates();
    if (D3D9::IDirect3DDevice9* device = RwD3D9GetDevice())
        device->DrawIndexedPrimitive(D3D9::D3DPT_TRIANGLELIST, static_cast<int32_t>(m_baseVertex), 0, vertices,
                                     m_startIndex, triangles);
    ++m_draws;
}

}  // namespace ED
