/*
 * Hands water regions their mesh storage and sets their stage textures. Water meshes come straight
 * from the terrain resources. Shore strips take the pool shared through the display globals if it
 * can be had, otherwise a pool created here on demand and reused for later strips.
 */
#include "display/water/WaterRegionDevice.h"

#include "display/GlobalsBase.h"
#include "display/terrain/PooledMeshStorage.h"
#include "display/water/WaterShoreWaves.h"
#include "display/terrain/TerrainRenderResources.h"
#include "platform/devices/d3d9/D3D9.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/ext/VBPool.h"

namespace ED {

namespace {

// Twelve bytes each for position and normal, 4 for colour and 8 for the coordinate pair; must
// agree with ShoreVertexFormat.
constexpr uint32_t ShoreStride = 36;
constexpr uint32_t ShoreBuffers = 4;

}  // namespace

CWaterRegionDevice::CWaterRegionDevice(CTerrainRenderResources* terrain) : m_terrain(terrain) {}

CWaterRegionDevice::~CWaterRegionDevice() {
    // Only a pool created here is released; a shared one is never stored in this member.
    if (m_shorePool)
        m_shorePool->Release();
}

std::unique_ptr<ITerrainMeshStorage> CWaterRegionDevice::CreateStorage() {
    return m_terrain ? m_terrain->CreateStorage() : nullptr;
}

std::unique_ptr<ITerrainMeshStorage> CWaterRegionDevice::CreateShoreStorage() {
    // The shore waves' pool when the display has one.
    CGlobalsBaseEx* globals = GetDisplayGlobals();
    // A shared object whose GetPool gives null also falls through to the pool below.
    if (QNRw::IVBPool* shared = globals && globals->waterShoreWaves ? globals->waterShoreWaves->GetPool() : nullptr)
        return std::make_unique<CPooledMeshStorage>(shared, ShoreStride, ShoreVertexFormat);
    // Else one of its own, made with the first strip: a map without shore waves holds no buffers.
    if (!m_shorePool && m_terrain)
        if (D3D9::IDirect3DDevice9* device = RwD3D9GetDevice())
            m_shorePool = QNRw::CreateVBPool(device, ShorePoolVertices, ShoreBuffers, 0, ShoreVertexFormat);
    if (!m_shorePool)
        return nullptr;
    return std::make_unique<CPooledMeshStorage>(m_shorePool, ShoreStride, ShoreVertexFormat);
}

void CWaterRegionDevice::SetTexture(uint32_t stage, RwTexture* texture) {
    RwD3D9SetRaster(texture ? texture->raster : nullptr, stage);
}

}  // namespace ED
