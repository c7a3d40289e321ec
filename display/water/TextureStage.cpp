/*
 * Binds a texture handle's raster to a stage and turns the driver's integer answer into a bool.
 */
#include "display/water/TextureStage.h"

#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9StateCache.h"

namespace ED {

bool SetStageTexture(const QN::TResourcePtr<RwTexture*>& texture, uint32_t stage) {
    RwTexture* loaded = texture.Get();
    return RwD3D9SetRaster(loaded ? loaded->raster : nullptr, stage) != 0;
}

}  // namespace ED
