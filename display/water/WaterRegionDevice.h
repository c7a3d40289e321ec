#pragma once

#include "display/water/WaterRegion.h"

#include <cstdint>
#include <memory>

namespace QNRw {
class IVBPool;
}

namespace ED {

class CTerrainRenderResources;

// The water regions' device over the display globals: water meshes live in
// the terrain's vertex pool (same 44-byte format), shore-wave strips in a
// pool of their own (4096 vertices of 36 bytes: position, normal, colour,
// one texture-coordinate pair), made with the first strip. Each mesh keeps
// its indices in a buffer of the managed pool. Without terrain resources or
// a device nothing can be stored, so nothing is drawn.
class CWaterRegionDevice final : public IWaterRegionDevice {
public:
    static constexpr uint32_t ShorePoolVertices = 4096;
    static constexpr uint32_t ShoreVertexFormat = 0x152;

    // The resources are not owned and outlive the device.
    explicit CWaterRegionDevice(CTerrainRenderResources* terrain);
    ~CWaterRegionDevice() override;
    CWaterRegionDevice(const CWaterRegionDevice&) = delete;
    CWaterRegionDevice& operator=(const CWaterRegionDevice&) = delete;

    std::unique_ptr<ITerrainMeshStorage> CreateStorage() override;
    std::unique_ptr<ITerrainMeshStorage> CreateShoreStorage() override;
    void SetTexture(uint32_t stage, RwTexture* texture) override;

private:
    CTerrainRenderResources* m_terrain;
    QNRw::IVBPool* m_shorePool = nullptr;
};

}  // namespace ED
