/*
 * Backs the terrain regions' device with the Direct3D 9 driver: mesh storage comes from one shared
 * vertex-buffer pool, and textures, fog, blending and the texture factor are set through the
 * driver's functions. The constructor builds the texture set and the colours and takes the effect
 * handle, while the pool waits for the first call that needs it. The effect is fetched through its
 * handle at each use; when that gives null, BeginPass does nothing and GetEffect answers false.
 */
#include "display/terrain/TerrainRenderResources.h"

#include "display/GlobalsBase.h"
#include "display/terrain/PooledMeshStorage.h"
#include "display/terrain/TerrainTextures.h"
#include "platform/devices/d3d9/D3D9.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/ext/Effect.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"
#include "render/ext/VBPool.h"

namespace ED {

namespace {

constexpr uint32_t VertexStride = 44;
constexpr uint32_t PlainBuffers = 12;
constexpr uint32_t ShaderBuffers = 18;
constexpr uint32_t ColorFill = 0x00FFFF00;
constexpr uint8_t Greys[3] = {31, 143, 255};

uint32_t OpaqueGrey(uint8_t level) {
    // The level fills all three colour bytes under a full alpha byte: 143 is 0x8F and gives
    // 0xFF8F8F8F.
    return 0xFF000000u | uint32_t(level) << 16 | uint32_t(level) << 8 | level;
}

bool HasShaders() {
    const D3D9::D3DCAPS9* caps = RwD3D9GetCaps();
    // Without device caps the answer is false, so the pool gets the smaller buffer count.
    return caps && caps->VertexShaderVersion >= D3D9::D3DVS_VERSION(1, 1) &&
           caps->PixelShaderVersion >= D3D9::D3DPS_VERSION(2, 0);
}

}  // namespace

// The view is declared before the texture set, so it is already set when the set's constructor
// receives it.
CTerrainRenderResources::CTerrainRenderResources(CGlobalsBaseEx& globals)
    : m_terrainView(static_cast<const GGlue::CTerrainDisplayTable*>(globals.terrainView)),
      m_textures(std::make_unique<CTerrainTextures>(m_terrainView, globals.renderOptions)) {
    m_colors.fill(ColorFill);
    for (size_t i = 0; i < std::size(Greys); ++i)
        m_colors[i] = OpaqueGrey(Greys[i]);
    if (!globals.engine)
        return;
    if (globals.engine->effects)
        m_effect = globals.engine->effects->GetHandle("LandscapeTerrain");
    m_hasEngine = true;
}

QNRw::IVBPool* CTerrainRenderResources::GetPool() {
    // Made with the first mesh: a display that draws no terrain holds no buffers.
    if (!m_pool && m_hasEngine)
        if (D3D9::IDirect3DDevice9* device = RwD3D9GetDevice())
            m_pool = QNRw::CreateVBPool(device, PoolVertices, HasShaders() ? ShaderBuffers : PlainBuffers, 0,
                                        VertexFormat);
    // Without a device m_pool is still null here, and the next call tries again.
    return m_pool;
}

CTerrainRenderResources::~CTerrainRenderResources() {
    if (m_pool)
        m_pool->Release();
    m_effect.Release();
}

QNRw::CEffect* CTerrainRenderResources::GetEffect() {
    return m_effect.Get();
}

std::unique_ptr<ITerrainMeshStorage> CTerrainRenderResources::CreateStorage() {
    QNRw::IVBPool* pool = GetPool();
    if (!pool)
        return nullptr;
    return std::make_unique<CPooledMeshStorage>(pool, VertexStride, VertexFormat);
}

bool CTerrainRenderResources::GetEffect(uint32_t& flags) {
    QNRw::CEffect* effect = GetEffect();
    if (!effect)
        return false;
    flags = effect->GetFlags();
    return true;
}

void CTerrainRenderResources::BeginPass(uint32_t pass) {
    QNRw::CEffect* effect = GetEffect();
    if (effect && effect->GetCurrentPass() != static_cast<int32_t>(pass))
        effect->BeginPass(pass);
}

void CTerrainRenderResources::SetTexture(uint32_t stage, RwTexture* texture) {
    RwD3D9SetRaster(texture ? texture->raster : nullptr, stage);
}

void CTerrainRenderResources::SetTextureFactor(uint32_t factor) {
    RwD3D9SetRenderStateCached(D3D9::D3DRS_TEXTUREFACTOR, factor);
}

bool CTerrainRenderResources::SetFog(bool on) {
    // The old state is read before the new one is written, so the caller can pass the returned
    // value back to restore it.
    uint32_t fog = 0;
    RwD3D9GetRenderStateCached(D3D9::D3DRS_FOGENABLE, &fog);
    const bool was = fog != 0;
    RwD3D9SetRenderStateCached(D3D9::D3DRS_FOGENABLE, on ? 1 : 0);
    return was;
}

void CTerrainRenderResources::SetDestBlend(uint32_t blend) {
    RwD3D9SetRenderStateCached(D3D9::D3DRS_DESTBLEND, blend);
}

}  // namespace ED
